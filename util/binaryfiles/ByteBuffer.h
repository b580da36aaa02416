// An owned byte array for bulk operations. With retry, a request that cannot
// be met is repeated with an eighth of the size (at least 1 byte) until one
// succeeds or a 1-byte request fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace hx::util::file {

class ByteBuffer {
 public:
  // Gives a block from the C heap (released with free), or null.
  using Allocator = void* (*)(size_t size);

  // size 0 gives an empty buffer. Every obtained byte is set to fill.
  // Failure: -1 "Unable to allocate memory for block mode operation!".
  ByteBuffer(bool retry, uint32_t size, uint8_t fill, Allocator allocate = nullptr);
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&&) noexcept = default;
  ByteBuffer& operator=(ByteBuffer&&) noexcept = default;
  ~ByteBuffer() = default;

  uint8_t* At(uint32_t offset) { return bytes_.get() + offset; }
  const uint8_t* At(uint32_t offset) const { return bytes_.get() + offset; }
  uint32_t GetSize() const { return size_; }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const;
  };

  std::unique_ptr<uint8_t, Free> bytes_;
  uint32_t size_ = 0;
};

}  // namespace hx::util::file
