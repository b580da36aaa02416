// IFileIO over the platform layer's file functions: read-only objects open
// for reading shared with other readers; read-write objects open unshared.
#pragma once

#include <atomic>
#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "hx/dsc/osdep/winapi/File.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {

class FileWin32IO final : public IFileIO {
 public:
  static constexpr uint64_t kBlockSize = 52428800;  // 50 MiB

  FileWin32IO(const dsc::WString& name, bool readOnly);
  // Takes over a handle already open for reading and writing (the exclusive
  // create of a temporary file): the object starts open.
  FileWin32IO(const dsc::WString& name, dsc::osdep::winapi::HANDLE openHandle);
  FileWin32IO(const FileWin32IO&) = delete;
  FileWin32IO& operator=(const FileWin32IO&) = delete;

  void Open(uint8_t mode) override;
  void Delete() override;
  void Close() override;
  void Flush() override;
  void Seek(const uint64_t& position) override;
  void WriteByteAt(const uint64_t& position, const uint8_t* value) override;
  uint8_t ReadByteAt(const uint64_t& position) override;
  void Fill(const uint64_t& position, const uint64_t& count, uint8_t value) override;
  uint64_t Write(const uint64_t& count, const uint8_t* buffer) override;
  uint64_t WriteAt(const uint64_t& position, const uint64_t& count, const uint8_t* buffer) override;
  uint64_t ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) override;
  uint64_t ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) override;
  uint64_t Read(const uint64_t& count, uint8_t* buffer) override;
  uint64_t GetSize() override;
  const dsc::WString& GetName() const override { return name_; }
  uint32_t Release() override;
  uint32_t AddRef() override { return ++references_; }
  uint64_t GetBlockSize() const override { return kBlockSize; }
  void Resize(const uint64_t& size) override;
  IFileIO* CreateConcurrentReader() override;
  IFileIO* CreateConcurrentWriter() override;
  IFileIO* CreateUnbufferedWriter() override;

 private:
  enum class Disposition { kOpenExisting, kCreateAlways, kOpenOrCreate };

  ~FileWin32IO();  // closes; only Release destroys

  bool IsOpen() const;
  void OpenWith(Disposition disposition);
  void EnsureOpen();

  dsc::WString name_;
  bool readOnly_;
  dsc::osdep::winapi::HANDLE handle_;
  // Views that read on other threads take and give back references there.
  std::atomic<uint32_t> references_{1};
};

// A file object for a handle open for reading and writing, count 1, open.
// On failure the handle is closed and the file deleted.
IFileIO* CreateFileIOFromHandle(const dsc::WString& name, dsc::osdep::winapi::HANDLE openHandle);

// The system's text for an error number without a final "\r\n"; empty when
// there is none.
dsc::WString SystemErrorText(uint32_t error);

}  // namespace hx::util::file
