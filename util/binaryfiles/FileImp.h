// The binary channel file: channels in creation order, the free list, and
// the underlying file.
#pragma once

#include <cstdint>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileBase.h"
#include "util/binaryfiles/IFile.h"
#include "util/binaryfiles/UnusedBlockManager.h"

namespace hx::util::file::bin {

class ChannelImp;

class FileImp final : public IFile {
 public:
  // Takes over one reference of io; size is the file's current size.
  FileImp(const dsc::WString& name, uint32_t defaultByteOrder, IFileIO* io, bool readOnly,
          uint64_t size);
  FileImp(const FileImp&) = delete;
  FileImp& operator=(const FileImp&) = delete;

  IChannel* AddChannel(const ChannelRecord& record) override;
  IChannel* CreateChannel(uint32_t type, const uint64_t& count, const void* values,
                          uint32_t byteOrder) override;
  IChannel* CreateEmptyChannel(uint32_t type, uint32_t byteOrder) override;
  IChannel* CopyChannel(IChannel* channel, const uint64_t& count) override;
  IChannel* DuplicateChannel(IChannel* channel) override;
  void Compact(uint16_t limit) override;
  const dsc::WString& GetName() const override { return name_; }
  void Flush() override;
  uint16_t GetFreeSpacePercent() override;
  bool IsValueTypeSupported(const uint32_t& type) override;
  bool IsWriteProtected() override { return base_.IsReadOnly(); }
  uint64_t GetFileSize() override { return base_.GetSize(); }
  uint32_t Release() override;
  uint32_t AddRef() override { return ++references_; }
  double GetGrowthFactor() override;
  void SetGrowthFactor(const double& factor, const uint8_t& progressive) override;
  void ResetStatistics() override;
  void GetStatistics(Statistics& out) override;
  void RebuildFreeList() override;

  // For the file's channels.
  FileBase& Base() { return base_; }
  UnusedBlockManager& FreeList() { return freeList_; }
  Statistics& Counters() { return counters_; }

 private:
  struct Area {
    uint64_t start;
    uint64_t end;
  };
  struct Layout {
    std::vector<Area> areas;  // occupied byte ranges in file order
    uint64_t valueBytes = 0;  // bytes holding channel values
  };

  ~FileImp();

  IChannel* Adopt(const ChannelRecord& record, const char16_t* outOfMemory);
  void CheckWritable() const;
  // Where the live channels' values lie. Overlapping contiguous channels
  // throw status with message; channels laid out in blocks occupy the whole
  // span of their blocks and may interleave.
  Layout ChannelLayout(tStatus status, const char16_t* message);

  std::vector<ChannelImp*> channels_;
  UnusedBlockManager freeList_;
  uint32_t defaultByteOrder_;
  dsc::WString name_;  // before base_: a failed copy must not release the file
  FileBase base_;
  uint32_t references_ = 1;
  double growthFactor_ = 1.0;
  bool progressive_ = false;
  double multiplier_ = 0.8;
  Statistics counters_;
};

}  // namespace hx::util::file::bin
