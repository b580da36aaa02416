#include "util/binaryfiles/UnbufferedAppender.h"

#include <algorithm>
#include <cstring>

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
  if (!direct_) return;
  // Mapped memory starts at a page, which is a whole number of sectors.
  buffer_ = dsc::LargeArray<uint8_t>::Make(kBufferBytes);
  if (!buffer_) direct_.reset();
}

void UnbufferedAppender::Refuse() {
  HX_FILE_THROW(kStatusFileFailed, u"Only appending is possible here!");
}

uint64_t UnbufferedAppender::Write(const uint64_t& count, const uint8_t* buffer) {
  uint64_t done = 0;
  while (done < count) {
    if (!direct_) {
      file_.WriteAt(position_, count - done, buffer + done);
      position_ += count - done;
      break;
    }
    if (gathered_ == 0 && position_ % kSector != 0) {
      // Up to the first sector boundary as usual.
      const uint64_t head = std::min(count - done, kSector - position_ % kSector);
      file_.WriteAt(position_, head, buffer + done);
      position_ += head;
      done += head;
      continue;
    }
    const uint64_t part = std::min(count - done, kBufferBytes - gathered_);
    std::memcpy(buffer_.get() + gathered_, buffer + done, part);
    gathered_ += part;
    position_ += part;
    done += part;
    if (gathered_ == kBufferBytes) WriteGathered(kBufferBytes);
  }
  return count;
}

void UnbufferedAppender::WriteGathered(uint64_t count) {
  const uint64_t at = position_ - gathered_;
  bool written = false;
  if (direct_) {
    try {
      direct_->WriteAt(at, count, buffer_.get());
      written = true;
    } catch (const Exception&) {
      // A file system that opens such a writer but refuses its writes: the
      // ordinary write says whether the failure is the disk's.
      direct_.reset();
    }
  }
  if (!written) file_.WriteAt(at, count, buffer_.get());
  std::memmove(buffer_.get(), buffer_.get() + count, gathered_ - count);
  gathered_ -= count;
}

void UnbufferedAppender::Finish() {
  const uint64_t whole = gathered_ / kSector * kSector;
  if (whole != 0) WriteGathered(whole);
  if (gathered_ != 0) {
    file_.WriteAt(position_ - gathered_, gathered_, buffer_.get());
    gathered_ = 0;
  }
  file_.Seek(position_);
}

}  // namespace hx::util::file
