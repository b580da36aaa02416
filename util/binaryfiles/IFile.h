// A scratch file of typed value arrays (channels) with reuse of freed space.
// No header and no directory on disk: channel descriptions and the free list
// live in memory. Reference-counted.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/ChannelRecord.h"
#include "util/binaryfiles/IChannel.h"
#include "util/binaryfiles/Statistics.h"

namespace hx::util::file::bin {

class IFile {
 public:
  // Adopts a channel described by a record of this file.
  virtual IChannel* AddChannel(const ChannelRecord& record) = 0;
  // A new channel holding count values.
  virtual IChannel* CreateChannel(uint32_t type, const uint64_t& count, const void* values,
                                  uint32_t byteOrder) = 0;
  virtual IChannel* CreateEmptyChannel(uint32_t type, uint32_t byteOrder) = 0;
  // A copy of the channel's values at the end of the file, count values long.
  virtual IChannel* CopyChannel(IChannel* channel, const uint64_t& count) = 0;
  virtual IChannel* DuplicateChannel(IChannel* channel) = 0;
  // Rewrites the file without gaps when more than limit percent is unused.
  virtual void Compact(uint16_t limit) = 0;
  virtual const dsc::WString& GetName() const = 0;
  virtual void Flush() = 0;
  // The share of the file not covered by channel values, in percent.
  virtual uint16_t GetFreeSpacePercent() = 0;
  virtual bool IsValueTypeSupported(const uint32_t& type) = 0;
  virtual bool IsWriteProtected() = 0;
  virtual uint64_t GetFileSize() = 0;
  // At 0 destroys the file object; the file stays on disk.
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;
  virtual double GetGrowthFactor() = 0;
  virtual void SetGrowthFactor(const double& factor, const uint8_t& progressive) = 0;
  virtual void ResetStatistics() = 0;
  virtual void GetStatistics(Statistics& out) = 0;
  // Sets every capacity to its count and derives the free list from the gaps.
  virtual void RebuildFreeList() = 0;

 protected:
  ~IFile() = default;
};

// Creates the file object over the named file, opened with openMode (1 the
// existing file, anything else creates or truncates; a read-only file opens
// the existing file).
IFile* CreateBinaryFile(const dsc::WString& name, uint32_t defaultByteOrder, uint64_t openMode,
                        bool readOnly);

}  // namespace hx::util::file::bin
