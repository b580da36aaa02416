// Appends a long text to a file from a position on: the whole sectors of it
// go past the system's cache (IFileIO::CreateUnbufferedWriter), gathered a
// buffer at a time, the bytes before the first sector boundary and after the
// last as ordinary writes. No page of the cache is filled with the text, so
// none is waiting to be flushed when the file is synced. Where the file
// offers no such writer, or a write past the cache fails, the bytes are
// written as usual from there on: the file's bytes are the same either way.
//
// As an IFileIO it takes sequential writes only (what a text stream's WriteTo
// gives it) and refuses the rest. It lives on its owner's stack: Release
// does not delete it.
#pragma once

#include <cstdint>

#include "hx/dsc/LargeArray.h"
#include "hx/dsc/Ref.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {

class UnbufferedAppender final : public IFileIO {
 public:
  static constexpr uint64_t kBufferBytes = uint64_t{4} << 20;

  // Appends to `file` from `position` on; `file` must stay open meanwhile.
  UnbufferedAppender(IFileIO& file, uint64_t position);
  UnbufferedAppender(const UnbufferedAppender&) = delete;
  UnbufferedAppender& operator=(const UnbufferedAppender&) = delete;
  ~UnbufferedAppender() = default;

  // Writes what is gathered and leaves the file's position at the end of the
  // bytes appended; once, after the last write (without it they are lost).
  void Finish();
  // Whether the sectors written so far went past the cache: for tests.
  bool Unbuffered() const { return static_cast<bool>(direct_); }

  uint64_t Write(const uint64_t& count, const uint8_t* buffer) override;
  uint64_t GetSize() override { return position_; }
  const dsc::WString& GetName() const override { return file_.GetName(); }
  uint64_t GetBlockSize() const override { return file_.GetBlockSize(); }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  void Open(uint8_t) override { Refuse(); }
  void Delete() override { Refuse(); }
  void Close() override { Refuse(); }
  void Flush() override { Refuse(); }
  void Seek(const uint64_t&) override { Refuse(); }
  void WriteByteAt(const uint64_t&, const uint8_t*) override { Refuse(); }
  uint8_t ReadByteAt(const uint64_t&) override { Refuse(); }
  void Fill(const uint64_t&, const uint64_t&, uint8_t) override { Refuse(); }
  uint64_t WriteAt(const uint64_t&, const uint64_t&, const uint8_t*) override { Refuse(); }
  uint64_t ReadAt(const uint64_t&, const uint64_t&, uint8_t*) override { Refuse(); }
  uint64_t ReadSome(const uint64_t&, uint8_t*, uint64_t&) override { Refuse(); }
  uint64_t Read(const uint64_t&, uint8_t*) override { Refuse(); }
  void Resize(const uint64_t&) override { Refuse(); }

 private:
  [[noreturn]] static void Refuse();
  // Writes the first `count` bytes gathered at their place; past the cache
  // while that works, as usual from the first failure on.
  void WriteGathered(uint64_t count);

  IFileIO& file_;
  dsc::Ref<IFileIO> direct_;
  dsc::LargeArray<uint8_t> buffer_;  // sector-aligned: a block of its own
  uint64_t position_;                // of the next byte given
  uint64_t gathered_ = 0;            // bytes in the buffer, ending at position_
};

}  // namespace hx::util::file
