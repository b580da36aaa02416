/*
 * Write gathers bytes in one of two buffers, and each full one goes through HandOver to a thread
 * that writes it while the other fills. Under mutex_, a non-null handed_ marks the buffer, file_
 * and direct_ as the thread's; Wait returns once it is null again. Finish must follow the last
 * Write, since it alone writes a partly filled buffer.
 */
#include "util/binaryfiles/UnbufferedAppender.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "hx/dsc/osdep/winapi/File.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {

namespace {

constexpr uint64_t kSector = dsc::osdep::winapi::kSectorAlignment;
static_assert(UnbufferedAppender::kBufferBytes % kSector == 0);

}  // namespace

UnbufferedAppender::UnbufferedAppender(IFileIO& file, uint64_t position)
    : file_(file), position_(position) {
  direct_.reset(file.CreateUnbufferedWriter());
  // The buffers stay empty here, which is what Write and Finish test to use file_ directly.
  if (!direct_) return;
  // Mapped memory starts at a page, which is a whole number of sectors.
  for (auto& buffer : buffers_) buffer = dsc::LargeArray<uint8_t>::Make(kBufferBytes);
  if (!buffers_[0] || !buffers_[1]) {
    direct_.reset();
    for (auto& buffer : buffers_) buffer = {};
  }
}

UnbufferedAppender::~UnbufferedAppender() {
  {
    // Set under the mutex, so the thread cannot miss it between testing its condition and going to
    // sleep.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void UnbufferedAppender::Refuse() {
  HX_FILE_THROW(kStatusFileFailed, u"Only appending is possible here!");
}

uint64_t UnbufferedAppender::Write(const uint64_t& count, const uint8_t* buffer) {
  uint64_t done = 0;
  while (done < count) {
    if (!buffers_[0]) {
      file_.WriteAt(position_, count - done, buffer + done);
      position_ += count - done;
      break;
    }
    // With sectors of 512 bytes, say, position 1000 gives a head of 512 - 488 = 24 bytes, and
    // gathering starts at 1024.
    if (gathered_ == 0 && position_ % kSector != 0) {
      // Up to the first sector boundary as usual (only before the first
      // buffer: a buffer holds whole sectors).
      const uint64_t head = std::min(count - done, kSector - position_ % kSector);
      file_.WriteAt(position_, head, buffer + done);
      position_ += head;
      done += head;
      continue;
    }
    const uint64_t part = std::min(count - done, kBufferBytes - gathered_);
    std::memcpy(buffers_[filling_].get() + gathered_, buffer + done, part);
    gathered_ += part;
    position_ += part;
    done += part;
    if (gathered_ == kBufferBytes) HandOver();
  }
  return count;
}

void UnbufferedAppender::HandOver() {
  // Waiting comes first: the other buffer must be free before filling_ switches to it, and an
  // earlier failure surfaces here.
  Wait();
  const uint8_t* const full = buffers_[filling_].get();
  const uint64_t at = position_ - gathered_;
  if (!writer_.joinable()) {
    try {
      writer_ = std::thread([this] { WriteOnThread(); });
    } catch (const std::system_error&) {
      // No thread to be had: written here.
      WriteSectors(full, kBufferBytes, at);
      // filling_ stays as it is, because this buffer is already written and can be filled again.
      gathered_ = 0;
      return;
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    handed_ = full;
    handedAt_ = at;
  }
  changed_.notify_all();
  filling_ ^= 1;
  gathered_ = 0;
}

void UnbufferedAppender::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return handed_ == nullptr; });
  // The exchange clears the failure, so each one is raised once.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void UnbufferedAppender::WriteOnThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return handed_ != nullptr || stopping_; });
    if (handed_ == nullptr) return;  // stopping, with nothing left to write
    const uint8_t* const data = handed_;
    const uint64_t at = handedAt_;
    // The transfer runs unlocked; data stays untouched because handed_ is cleared only afterwards.
    lock.unlock();
    std::exception_ptr failure;
    try {
      WriteSectors(data, kBufferBytes, at);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    // Stored under the same lock that clears handed_, so a Wait that sees the buffer free also
    // sees its failure.
    failure_ = failure;
    handed_ = nullptr;
    changed_.notify_all();
  }
}

void UnbufferedAppender::WriteSectors(const uint8_t* data, uint64_t count, uint64_t at) {
  if (direct_) {
    try {
      direct_->WriteAt(at, count, data);
      return;
    } catch (const Exception&) {
      // A file system that opens such a writer but refuses its writes: the
      // ordinary write says whether the failure is the disk's.
      direct_.reset();
    }
  }
  // Repeats the whole range at the same position, covering whatever a refused write left behind.
  file_.WriteAt(at, count, data);
}

void UnbufferedAppender::Finish() {
  if (buffers_[0]) Wait();
  uint8_t* const buffer = buffers_[filling_].get();
  // With 512-byte sectors, 1300 gathered bytes split into 1024 for WriteSectors and a tail of 276,
  // moved to the buffer's start for an ordinary write.
  const uint64_t whole = gathered_ / kSector * kSector;
  if (whole != 0) {
    WriteSectors(buffer, whole, position_ - gathered_);
    std::memmove(buffer, buffer + whole, gathered_ - whole);
    gathered_ -= whole;
  }
  if (gathered_ != 0) {
    file_.WriteAt(position_ - gathered_, gathered_, buffer);
    gathered_ = 0;
  }
  // Writes through direct_ use a position of their own, so that of file_ has to be set explicitly.
  file_.Seek(position_);
}

}  // namespace hx::util::file
