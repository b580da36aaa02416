/*
 * Reads and writes an already open file at offsets passed with each request, while position_ lives
 * in the view. ReadAt and WriteAt set that position and continue in Read and Write, so a
 * positioned call also moves the start of the next sequential one. Calls on one view therefore
 * share state, while separate views keep separate positions.
 */
#include "util/binaryfiles/FileView.h"

#include <algorithm>

#include "util/binaryfiles/Exception.h"

namespace hx::util::file {

namespace winapi = dsc::osdep::winapi;

FileView::FileView(IFileIO* origin, winapi::HANDLE handle, bool writable, bool ownsHandle)
    : origin_(origin), handle_(handle), writable_(writable), ownsHandle_(ownsHandle) {
  origin_->AddRef();
}

FileView::~FileView() {
  // A borrowed handle is left for origin_ to close.
  if (ownsHandle_) winapi::CloseHandle(handle_);
  origin_->Release();
}

uint32_t FileView::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

void FileView::Refuse() {
  HX_FILE_THROW(kStatusWriteProtected, u"The file is open for reading only!");
}

namespace {

// A request at `position`.
winapi::OVERLAPPED At(uint64_t position) {
  winapi::OVERLAPPED at;
  // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<uint32_t>(position);
  at.OffsetHigh = static_cast<uint32_t>(position >> 32);
  return at;
}

// One request moves at most 2^31 bytes; larger counts take several.
uint32_t Chunk(uint64_t left) {
  return static_cast<uint32_t>(std::min<uint64_t>(left, 1u << 31));
}

}  // namespace

uint64_t FileView::ReadFrom(uint64_t position, uint64_t count, uint8_t* buffer) {
  uint64_t done = 0;
  while (done < count) {
    const uint32_t chunk = Chunk(count - done);
    winapi::OVERLAPPED at = At(position + done);
    uint32_t got = 0;
    if (!winapi::ReadFile(handle_, buffer + done, chunk, &got, &at)) {
      HX_FILE_THROW(kStatusReadFailed, u"Reading data from file produced error!");
    }
    done += got;
    // A short read marks the end of the file, so asking again would bring nothing more.
    if (got < chunk) break;
  }
  return done;
}

uint8_t FileView::ReadByteAt(const uint64_t& position) {
  uint8_t value = 0;
  ReadAt(position, 1, &value);
  return value;
}

uint64_t FileView::ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) {
  position_ = position;
  return Read(count, buffer);
}

// Reports a shortfall at the end of the file through read instead of throwing, and moves the
// position by what was actually read.
uint64_t FileView::ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) {
  read = ReadFrom(position_, count, buffer);
  position_ += read;
  return read;
}

uint64_t FileView::Read(const uint64_t& count, uint8_t* buffer) {
  uint64_t read = 0;
  ReadSome(count, buffer, read);
  // By now the position has moved past the bytes that were read, even though this throws.
  if (read != count) HX_FILE_THROW(kStatusReadFailed, u"Not enough bytes read from file!");
  return read;
}

uint64_t FileView::WriteAt(const uint64_t& position, const uint64_t& count, const uint8_t* buffer) {
  position_ = position;
  return Write(count, buffer);
}

uint64_t FileView::Write(const uint64_t& count, const uint8_t* buffer) {
  if (!writable_) Refuse();
  uint64_t done = 0;
  while (done < count) {
    const uint32_t chunk = Chunk(count - done);
    winapi::OVERLAPPED at = At(position_ + done);
    uint32_t put = 0;
    if (!winapi::WriteFile(handle_, buffer + done, chunk, &put, &at)) {
      HX_FILE_THROW(kStatusWriteFailed, u"Writing data to file produced error!");
    }
    done += put;
  }
  // Moved only once all the bytes are written; a failed write leaves the position at the start of
  // the request.
  position_ += done;
  return done;
}

uint64_t FileView::GetSize() {
  int64_t size = 0;
  if (!winapi::GetFileSizeEx(handle_, &size)) {
    HX_FILE_THROW(kStatusFileFailed, u"unable to determine file size!");
  }
  return static_cast<uint64_t>(size);
}

}  // namespace hx::util::file
