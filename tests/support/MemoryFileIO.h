// An IFileIO over bytes in memory that records how it is used: the sizes
// asked of ReadSome and given to Write, the seeks and the bytes handed out.
// Failures can be injected into reads and seeks. Reference-counted like every
// file object (count 1 at creation); tests that need to look at it after the
// reader or writer is gone keep a reference (hx::dsc::Ref).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hx/dsc/Ref.h"
#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file::testing {

class MemoryFileIO final : public IFileIO {
 public:
  // Count 1.
  static MemoryFileIO* Create(std::vector<uint8_t> bytes = {});
  static MemoryFileIO* FromText(std::string_view bytes);
  // Little-endian UTF-16 units.
  static MemoryFileIO* FromUtf16(std::u16string_view units);

  void Open(uint8_t) override {}
  void Delete() override {}
  void Close() override {}
  void Flush() override {}
  void Seek(const uint64_t& position) override;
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
  void Resize(const uint64_t& size) override;

  uint32_t References() const { return references_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The bytes as text, one character a byte.
  std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
  // The bytes as little-endian UTF-16 units.
  std::u16string Units() const;
  uint64_t Position() const { return position_; }

  // What the readers asked for.
  const std::vector<uint64_t>& ReadRequests() const { return readRequests_; }
  const std::vector<uint64_t>& Seeks() const { return seeks_; }
  // The count of each Write call, in order.
  const std::vector<uint64_t>& WriteSizes() const { return writeSizes_; }
  uint64_t BytesRead() const { return bytesRead_; }
  // The smallest file position handed out by a read since the last ResetCounters.
  uint64_t LowestByteRead() const { return lowestByteRead_; }
  void ResetCounters();

  // The read with this index (0 = the next one) throws -14 "Reading data
  // from file produced error!"; -1 disables.
  void FailRead(int64_t index) { failReadAt_ = index; }
  // Every seek throws -18 "unable to move the file pointer!".
  void FailSeeks(bool fail) { failSeeks_ = fail; }

 private:
  explicit MemoryFileIO(std::vector<uint8_t> bytes);
  ~MemoryFileIO() = default;

  uint64_t Take(uint64_t count, uint8_t* buffer);

  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  dsc::WString name_;
  uint32_t references_ = 1;
  std::vector<uint64_t> readRequests_;
  std::vector<uint64_t> seeks_;
  std::vector<uint64_t> writeSizes_;
  uint64_t bytesRead_ = 0;
  uint64_t lowestByteRead_ = UINT64_MAX;
  int64_t failReadAt_ = -1;
  int64_t readsDone_ = 0;
  bool failSeeks_ = false;
};

// One reference on a memory file, given back at the end of the scope.
using FileRef = dsc::Ref<MemoryFileIO>;

}  // namespace hx::util::file::testing
