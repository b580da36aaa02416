/*
 * Serves reads and writes from a byte vector through one shared position, keeping logs and
 * counters as it goes. Operations that take a position seek first and then run the plain Read or
 * Write, so they appear in the seek log and meet injected seek failures. Read and ReadSome both
 * draw their bytes from Take, where injected read failures and the byte counters are handled; Read
 * insists on the full count, while ReadSome accepts less. The factories hand out an object holding
 * one reference, and the Release that drops the last one deletes it.
 */
#include "tests/support/MemoryFileIO.h"

#include <algorithm>
#include <cstring>

#include "util/binaryfiles/Exception.h"

namespace hx::util::file::testing {

MemoryFileIO* MemoryFileIO::Create(std::vector<uint8_t> bytes) {
  return new MemoryFileIO(std::move(bytes));
}

MemoryFileIO* MemoryFileIO::FromText(std::string_view bytes) {
  return Create(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

MemoryFileIO* MemoryFileIO::FromUtf16(std::u16string_view units) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : units) {
    // Low byte first, whatever the host's byte order: 0x20AC is stored as AC 20.
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return Create(std::move(bytes));
}

MemoryFileIO::MemoryFileIO(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)), name_(u"memory") {}

uint32_t MemoryFileIO::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

void MemoryFileIO::Seek(const uint64_t& position) {
  // Thrown before the log and the position change, so a refused seek leaves both as they were.
  if (failSeeks_) HX_FILE_THROW(kStatusSeekFailed, u"unable to move the file pointer!");
  seeks_.push_back(position);
  position_ = position;
}

// Write sizes, the position and the count toward an injected read failure are kept.
void MemoryFileIO::ResetCounters() {
  readRequests_.clear();
  seeks_.clear();
  bytesRead_ = 0;
  lowestByteRead_ = UINT64_MAX;
}

uint64_t MemoryFileIO::Take(uint64_t count, uint8_t* buffer) {
  // The short circuit means reads are counted only while a failure is armed. On a new object with
  // index 2, two reads pass and the third throws before a byte is copied.
  if (failReadAt_ >= 0 && readsDone_++ == failReadAt_) {
    HX_FILE_THROW(kStatusReadFailed, u"Reading data from file produced error!");
  }
  // Seeking past the end is allowed; without the test the unsigned subtraction would wrap there
  // instead of giving 0.
  const uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const uint64_t taken = std::min(count, available);
  if (taken > 0) {
    std::memcpy(buffer, bytes_.data() + position_, taken);
    lowestByteRead_ = std::min(lowestByteRead_, position_);
  }
  position_ += taken;
  bytesRead_ += taken;
  return taken;
}

uint64_t MemoryFileIO::ReadSome(const uint64_t& count, uint8_t* buffer, uint64_t& read) {
  readRequests_.push_back(count);
  read = Take(count, buffer);
  return read;
}

uint64_t MemoryFileIO::Read(const uint64_t& count, uint8_t* buffer) {
  const uint64_t read = Take(count, buffer);
  // By now the position and BytesRead have moved past the bytes that were there, and those are in
  // the buffer.
  if (read < count) HX_FILE_THROW(kStatusReadFailed, u"Not enough bytes read from file!");
  return read;
}

uint64_t MemoryFileIO::ReadAt(const uint64_t& position, const uint64_t& count, uint8_t* buffer) {
  Seek(position);
  return Read(count, buffer);
}

uint8_t MemoryFileIO::ReadByteAt(const uint64_t& position) {
  uint8_t byte = 0;
  ReadAt(position, 1, &byte);
  return byte;
}

uint64_t MemoryFileIO::Write(const uint64_t& count, const uint8_t* buffer) {
  writeSizes_.push_back(count);
  // Writing past the end fills the gap with zeros: 4 bytes at position 6 of an empty file give 10
  // bytes, the first six 0.
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

uint64_t MemoryFileIO::WriteAt(const uint64_t& position, const uint64_t& count,
                               const uint8_t* buffer) {
  Seek(position);
  return Write(count, buffer);
}

void MemoryFileIO::WriteByteAt(const uint64_t& position, const uint8_t* value) {
  WriteAt(position, 1, value);
}

void MemoryFileIO::Fill(const uint64_t& position, const uint64_t& count, uint8_t value) {
  const std::vector<uint8_t> filler(count, value);
  WriteAt(position, count, filler.data());
}

std::u16string MemoryFileIO::Units() const {
  std::u16string units;
  // The bound leaves out an odd last byte: 5 bytes give 2 units.
  for (size_t i = 0; i + 1 < bytes_.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes_[i] | (bytes_[i + 1] << 8)));
  }
  return units;
}

void MemoryFileIO::Resize(const uint64_t& size) {
  // Leaves the position at the new end, so a following Write appends; a refused seek throws before
  // the size changes.
  Seek(size);
  bytes_.resize(size);
}

}  // namespace hx::util::file::testing
