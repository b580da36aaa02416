// Appends a long text to a file from a position on: the whole sectors of it
// go past the system's cache (IFileIO::CreateUnbufferedWriter), gathered a
// buffer at a time, the bytes before the first sector boundary and after the
// last as ordinary writes. No page of the cache is filled with the text, so
// none is waiting to be flushed when the file is synced. Where the file
// offers no such writer, or a write past the cache fails, the bytes are
// written as usual from there on: the file's bytes are the same either way.
//
// A full buffer is written on a thread of the appender's own while the next
// one fills, so that gathering the text and the disk's transfer overlap; a
// failure of that write is raised by the next Write or by Finish.
//
// As an IFileIO it takes sequential writes only (what a text stream's WriteTo
// gives it) and refuses the rest. It lives on its owner's stack: Release
// does not delete it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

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
  // Waits for the buffer being written, if any.
  ~UnbufferedAppender();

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
  // Hands the full buffer to the writing thread, once that has written the
  // one before, and goes on filling the other.
  void HandOver();
  // Until the writing thread has nothing left; raises what its write raised.
  void Wait();
  void WriteOnThread();
  // `count` bytes at `at`, a whole number of sectors: past the cache while
  // that works, as usual from the first refusal on.
  void WriteSectors(const uint8_t* data, uint64_t count, uint64_t at);

  IFileIO& file_;
  dsc::Ref<IFileIO> direct_;             // the writing thread's while it writes
  dsc::LargeArray<uint8_t> buffers_[2];  // sector-aligned: blocks of their own
  int filling_ = 0;
  uint64_t position_;      // of the next byte given
  uint64_t gathered_ = 0;  // bytes in the buffer filling, ending at position_

  std::mutex mutex_;
  std::condition_variable changed_;
  const uint8_t* handed_ = nullptr;  // the buffer to write, while it is written
  uint64_t handedAt_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread writer_;  // started at the first full buffer
};

}  // namespace hx::util::file
