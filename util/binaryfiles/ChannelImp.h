// A channel of a binary channel file: a contiguous run of fixed-size values
// that grows in place, into a free block or at the end of the file.
#pragma once

#include <cstdint>

#include "util/binaryfiles/ChannelRecord.h"
#include "util/binaryfiles/IChannel.h"

namespace hx::util::file::bin {

class FileImp;

class ChannelImp final : public IChannel {
 public:
  ChannelImp(FileImp* file, const ChannelRecord& record);
  ChannelImp(const ChannelImp&) = delete;
  ChannelImp& operator=(const ChannelImp&) = delete;

  void SetCount(const uint64_t& count) override;
  uint64_t GetCount() override { return record_.count; }
  bool IsDeleted() override { return deleted_; }
  void Delete() override;
  void Read(uint32_t type, const uint64_t& start, const uint64_t& count, uint64_t& read,
            void* buffer) override;
  void Write(uint32_t type, const uint64_t& start, const uint64_t& count,
             const void* values) override;
  IFile* GetFile() override;
  ChannelRecord& GetRecord() override { return record_; }
  void FillArea(uint8_t value) override;
  void Swap(IChannel* other) override;
  uint32_t Release() override;
  uint32_t AddRef() override { return ++references_; }

  // The owning file, null once it is gone.
  FileImp* Owner() const { return file_; }
  // Called by the file when it is destroyed while the channel lives on.
  void Detach() { file_ = nullptr; }

 private:
  ~ChannelImp() = default;

  FileImp& File();
  // The checks of every modifying operation; returns the element size.
  uint64_t CheckModifiable();
  void Grow(uint64_t count, uint64_t elementSize);
  void WriteValues(uint64_t position, uint64_t count, uint64_t elementSize, const void* values);

  ChannelRecord record_;
  FileImp* file_;
  bool deleted_ = false;
  uint32_t references_ = 1;
};

}  // namespace hx::util::file::bin
