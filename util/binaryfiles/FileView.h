// A view of an open file with a position of its own: every read and write
// names its offset, so views of one file may be used on several threads at
// once, the file's own position untouched. A read-only view refuses writing
// with kStatusWriteProtected; no view resizes, deletes or flushes the file.
// The view holds a reference to its file, whose handle must stay open while
// the view is used; a view may instead own a handle of its own (another
// descriptor of the same file), closed with the view.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "hx/dsc/osdep/winapi/File.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {

class FileView final : public IFileIO {
 public:
  // A view (reference count 1) of `origin`, open on `handle`, which the
  // view closes when it owns it.
  FileView(IFileIO* origin, dsc::osdep::winapi::HANDLE handle, bool writable,
           bool ownsHandle = false);
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  void Open(uint8_t) override {}
  void Delete() override { Refuse(); }
  void Close() override {}
  void Flush() override {}
  void Seek(const uint64_t& position) override { position_ = position; }
  void WriteByteAt(const uint64_t&, const uint8_t*) override { Refuse(); }
  uint8_t ReadByteAt(const uint64_t& position) override;
  void Fill(const uint64_t&, const uint64_t&, uint8_t) override { Refuse(); }
  uint64_t Write(const uint64_t& count, const uint8_t* buffer) override;
  uint64_t WriteAt(const uint64_t& position, const uint64_t& count, const uint8_t* buffer) override;
  uint64_t ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) override;
  uint64_t ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) override;
  uint64_t Read(const uint64_t& count, uint8_t* buffer) override;
  uint64_t GetSize() override;
  const dsc::WString& GetName() const override { return origin_->GetName(); }
  uint32_t Release() override;
  uint32_t AddRef() override { return ++references_; }
  uint64_t GetBlockSize() const override { return origin_->GetBlockSize(); }
  void Resize(const uint64_t&) override { Refuse(); }

 private:
  ~FileView();
  [[noreturn]] static void Refuse();
  // Up to count bytes from position; fewer only at the end of the file.
  uint64_t ReadFrom(uint64_t position, uint64_t count, uint8_t* buffer);

  IFileIO* origin_;
  dsc::osdep::winapi::HANDLE handle_;
  bool writable_;
  bool ownsHandle_;
  uint64_t position_ = 0;
  uint32_t references_ = 1;
};

}  // namespace hx::util::file
