// One typed value array of a binary channel file. Reference-counted; the
// file holds the reference the channel was created with.
#pragma once

#include <cstdint>

#include "util/binaryfiles/ChannelRecord.h"

namespace hx::util::file::bin {

class IFile;

class IChannel {
 public:
  // Grows or shrinks the channel.
  virtual void SetCount(const uint64_t& count) = 0;
  virtual uint64_t GetCount() = 0;
  virtual bool IsDeleted() = 0;
  // Returns the channel's area to the free list and empties the record.
  virtual void Delete() = 0;
  // Reads up to count values from index start; read tells how many.
  virtual void Read(uint32_t type, const uint64_t& start, const uint64_t& count, uint64_t& read,
                    void* buffer) = 0;
  // Writes count values at index start, growing the channel as needed.
  virtual void Write(uint32_t type, const uint64_t& start, const uint64_t& count,
                     const void* values) = 0;
  virtual IFile* GetFile() = 0;
  virtual ChannelRecord& GetRecord() = 0;
  // Sets every byte of the channel's area (capacity values) to value.
  virtual void FillArea(uint8_t value) = 0;
  // Exchanges the areas of two channels of the same type and file.
  virtual void Swap(IChannel* other) = 0;
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;

 protected:
  ~IChannel() = default;
};

}  // namespace hx::util::file::bin
