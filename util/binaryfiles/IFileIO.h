// The reference-counted file object under every reader and writer of the
// system. Sizes and positions are unsigned 64-bit. Every operation except
// Open, Close, Delete, GetName, GetBlockSize, AddRef and Release opens a
// closed file first (open-or-create; read-only objects open the existing
// file), so a file object can be used without an explicit Open. Failures
// throw hx::util::file::Exception.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"

namespace hx::util::file {

class IFileIO {
 public:
  // No effect when open. Read-only objects open the existing file; otherwise
  // mode 1 opens the existing file and any other mode creates it, truncating.
  virtual void Open(uint8_t mode) = 0;
  // Closes, then deletes the file.
  virtual void Delete() = 0;
  // A failed close still leaves the object closed.
  virtual void Close() = 0;
  virtual void Flush() = 0;
  virtual void Seek(const uint64_t& position) = 0;
  virtual void WriteByteAt(const uint64_t& position, const uint8_t* value) = 0;
  virtual uint8_t ReadByteAt(const uint64_t& position) = 0;
  // Writes count copies of value from position on.
  virtual void Fill(const uint64_t& position, const uint64_t& count, uint8_t value) = 0;
  // At the current position; fewer bytes than count is a failure.
  virtual uint64_t Write(const uint64_t& count, const uint8_t* buffer) = 0;
  virtual uint64_t WriteAt(const uint64_t& position, const uint64_t& count,
                           const uint8_t* buffer) = 0;
  virtual uint64_t ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) = 0;
  // At the current position; a short read is no failure (0 at the end).
  virtual uint64_t ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) = 0;
  // At the current position; fewer bytes than count is a failure.
  virtual uint64_t Read(const uint64_t& count, uint8_t* buffer) = 0;
  virtual uint64_t GetSize() = 0;
  // The path as passed at creation.
  virtual const dsc::WString& GetName() const = 0;
  // At 0 the object closes and destroys itself.
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;
  // The largest buffer of a bulk operation.
  virtual uint64_t GetBlockSize() const = 0;
  // Makes size the end of the file.
  virtual void Resize(const uint64_t& size) = 0;
  // A read-only view of this open file (reference count 1) with its own
  // position, which may read on another thread while this object and other
  // views read; null when the object cannot give one (then it is read from
  // one thread only). Valid while this object stays open.
  virtual IFileIO* CreateConcurrentReader() { return nullptr; }
  // The same for writing at positions of its own (and reading); null also
  // when this object may not write.
  virtual IFileIO* CreateConcurrentWriter() { return nullptr; }
  // A writer at positions of its own whose writes bypass the system's cache
  // (large texts: no page of the cache is filled and flushed for them);
  // every position, count and buffer address must be a multiple of
  // dsc::osdep::winapi::kSectorAlignment. Null where the object or its file
  // system offers none. Valid while this object stays open.
  virtual IFileIO* CreateUnbufferedWriter() { return nullptr; }

 protected:
  ~IFileIO() = default;
};

// A closed file object with reference count 1 over the platform's files.
IFileIO* CreateFileIO(const dsc::WString& name, bool readOnly);

}  // namespace hx::util::file
