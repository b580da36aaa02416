// Helpers of the column reader, guesser and writer tests: a destination file
// that records its writes, a private temporary folder, references that give
// themselves back, and a check of the file library's exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file::testing {

// A file in memory that keeps every byte written and the size of each Write
// call. Count 1 at creation.
class WriteLogFileIO final : public IFileIO {
 public:
  static WriteLogFileIO* Create() { return new WriteLogFileIO(); }

  void Open(uint8_t) override {}
  void Delete() override {}
  void Close() override {}
  void Flush() override {}
  void Seek(const uint64_t& position) override { position_ = position; }
  void WriteByteAt(const uint64_t& position, const uint8_t* value) override;
  uint8_t ReadByteAt(const uint64_t& position) override;
  void Fill(const uint64_t& position, const uint64_t& count, uint8_t value) override;
  uint64_t Write(const uint64_t& count, const uint8_t* buffer) override;
  uint64_t WriteAt(const uint64_t& position, const uint64_t& count, const uint8_t* buffer) override;
  uint64_t ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) override;
  uint64_t ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) override;
  uint64_t Read(const uint64_t& count, uint8_t* buffer) override;
  uint64_t GetSize() override { return bytes_.size(); }
  const dsc::WString& GetName() const override { return name_; }
  uint32_t Release() override;
  uint32_t AddRef() override { return ++references_; }
  uint64_t GetBlockSize() const override { return 52428800; }
  void Resize(const uint64_t& size) override { bytes_.resize(size); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The bytes as text, one character a byte.
  std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
  // The bytes as little-endian UTF-16 units.
  std::u16string Units() const;
  const std::vector<uint64_t>& WriteSizes() const { return writeSizes_; }

 private:
  WriteLogFileIO() : name_(u"destination") {}
  ~WriteLogFileIO() = default;

  std::vector<uint8_t> bytes_;
  std::vector<uint64_t> writeSizes_;
  uint64_t position_ = 0;
  dsc::WString name_;
  uint32_t references_ = 1;
};

// Holds one reference of any of the layer's reference-counted objects.
template <class Object>
class Ref {
 public:
  explicit Ref(Object* object) : object_(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (object_ != nullptr) object_->Release();
  }
  Object* operator->() const { return object_; }
  Object& operator*() const { return *object_; }
  Object* get() const { return object_; }

 private:
  Object* object_;
};

// The platform's temporary folder redirected to a new empty directory of
// its own for the lifetime of the object (removed afterwards).
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& Path() const { return path_; }
  // The regular files in the folder.
  std::vector<std::filesystem::path> Files() const;
  // The files of this process that were made in the folder and have lost
  // their name since, as paths under /proc/self/fd that read them.
  std::vector<std::filesystem::path> UnnamedOpenFiles() const;

 private:
  static const char* GetEnvironment(const char* name);

  std::filesystem::path path_;
  dsc::osdep::winapi::SystemCalls calls_;
  std::unique_ptr<dsc::osdep::winapi::SystemCallsOverride> override_;
};

// The file's bytes.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Little-endian bytes of UTF-16 units, and narrow text as units.
std::vector<uint8_t> Utf16LeBytes(std::u16string_view units);
std::u16string Widen(std::string_view text);

// The call throws hx::util::file::Exception with the status and message.
template <class Call>
void ExpectFileError(Call&& call, tStatus status, std::u16string_view message) {
  try {
    call();
    ADD_FAILURE() << "no exception; expected status " << status;
  } catch (const Exception& error) {
    EXPECT_EQ(error.GetStatus(), status);
    EXPECT_EQ(std::u16string(error.GetMessage().View()), std::u16string(message));
  }
}

}  // namespace hx::util::file::testing
