#include "util/textfiles/CachedFileIO.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "hx/dsc/ThreadPool.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {

namespace {

// Set once the spares are freed with the library: a reader that ends later
// (one a static object held) frees its buffer itself.
bool sparesGone = false;

// The spare buffers of the largest chunk; freed with the library.
class SpareBuffers {
 public:
  using Buffer = std::unique_ptr<uint8_t[]>;
  ~SpareBuffers() { sparesGone = true; }
  // A spare buffer, or none.
  Buffer Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return nullptr;
    Buffer buffer = std::move(spares_.back());
    spares_.pop_back();
    return buffer;
  }
  // Keeps the buffer unless enough are kept (or the list cannot grow: a
  // reader's destructor gives it back and must not throw).
  void Give(Buffer buffer) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() >= CachedFileIO::SpareBuffersKept()) return;
    try {
      spares_.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {
      // Freed with `buffer`.
    }
  }
  // Makes buffers until there are `count`, or fewer where memory is refused.
  void Provide(size_t count) {
    count = std::min(count, CachedFileIO::SpareBuffersKept());
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      spares_.reserve(count);
      while (spares_.size() < count) {
        spares_.push_back(
            std::make_unique_for_overwrite<uint8_t[]>(CachedFileIO::kLargestChunkSize));
      }
    } catch (const std::bad_alloc&) {
      // The readers make their own buffers, or report the failure.
    }
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return spares_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<Buffer> spares_;
};

SpareBuffers* Spares() {
  static SpareBuffers spares;
  return sparesGone ? nullptr : &spares;
}

}  // namespace

size_t CachedFileIO::SpareBuffersKept() {
  static const size_t kept = std::max(2u, dsc::ProcessorCount() + 1);
  return kept;
}

void CachedFileIO::ProvideSpareBuffers(size_t count) {
  if (SpareBuffers* spares = Spares()) spares->Provide(count);
}

size_t CachedFileIO::SpareBufferCount() {
  SpareBuffers* spares = Spares();
  return spares ? spares->Count() : 0;
}

CachedFileIO::CachedFileIO(IFileIO* file) : file_(file) {
  if (file_ == nullptr) HX_FILE_THROW(kStatusFileFailed, u"No file interface given!");
  file_->AddRef();
}

CachedFileIO::~CachedFileIO() {
  file_->Release();
  if (capacity_ != kLargestChunkSize) return;
  if (SpareBuffers* spares = Spares()) spares->Give(std::move(buffer_));
}

void CachedFileIO::Reserve(uint64_t bytes) {
  if (bytes <= capacity_) return;
  if (bytes > SIZE_MAX) throw std::bad_alloc();  // where size_t is narrower
  // The old chunk is used up: no need to keep it while the new one is made.
  buffer_.reset();
  capacity_ = 0;
  if (SpareBuffers* spares = Spares(); spares && bytes <= kLargestChunkSize) {
    buffer_ = spares->Take();
    if (buffer_) {
      capacity_ = kLargestChunkSize;
      return;
    }
  }
  buffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bytes));
  capacity_ = static_cast<size_t>(bytes);
}

void CachedFileIO::ThrowEnd() {
  HX_FILE_THROW(kStatusReadFailed, u"Not enough bytes read from file!");
}

void CachedFileIO::Fill(uint64_t count) {
  if (!Refill(count)) ThrowEnd();
}

bool CachedFileIO::Refill(uint64_t count) {
  size_ = 0;
  offset_ = 0;
  // A request beyond what can be counted can be allocated even less.
  bool made = count <= UINT64_MAX / chunkSize_;
  const uint64_t request = made ? count * chunkSize_ : 0;
  if (made) {
    try {
      Reserve(request);
    } catch (const std::bad_alloc&) {
      made = false;
    }
  }
  if (!made) HX_FILE_THROW(kStatusOutOfMemory, u"Unable to allocate enough memory!");
  uint64_t read = 0;
  file_->ReadSome(request, buffer_.get(), read);
  if (read == 0) return false;
  size_ = static_cast<size_t>(std::min(read, request));
  chunkSize_ = std::min(chunkSize_ * 10, kLargestChunkSize);
  return true;
}

bool CachedFileIO::ReadAcross(size_t count, uint8_t* destination) {
  while (count > 0) {
    if (offset_ == size_ && !Refill(count)) return false;
    const size_t part = std::min(count, size_ - offset_);
    std::memcpy(destination, buffer_.get() + offset_, part);
    offset_ += part;
    destination += part;
    count -= part;
  }
  return true;
}

void CachedFileIO::Reset(const uint64_t& position) {
  chunkSize_ = kFirstChunkSize;
  size_ = 0;
  offset_ = 0;
  file_->Seek(position);
}

}  // namespace hx::util::file
