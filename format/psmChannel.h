// A channel: its first data block is the source of its properties (the
// setters go there, so a column in the file keeps its properties), and its
// values are those of all its blocks in order. A channel read from the file
// has its file block followed by a memory block for values added later; a
// channel made for writing has a memory block only until its segment is
// first written, which puts a file block in front of it. The memory block is
// always the last one. File blocks belong to the segment.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "format/IChannelDataBlock.h"
#include "format/IDataChannel.h"
#include "format/psmChannelMemoryBlock.h"

namespace hx {

class psmLogicalChannelGroup;

class psmChannel final : public IDataChannel {
 public:
  // A channel for writing; the memory block takes the header's multi
  // headings setting.
  explicit psmChannel(psmLogicalChannelGroup* group);
  // A channel over a column of a segment read from the file.
  psmChannel(psmLogicalChannelGroup* group, IChannelDataBlock* fileBlock);
  psmChannel(const psmChannel&) = delete;
  psmChannel& operator=(const psmChannel&) = delete;
  ~psmChannel() override;

  uint32_t GetKind() override { return First().GetKind(); }
  void GetName(dsc::WString& out) override { First().GetName(out); }
  void SetName(const dsc::WString& name) override { First().SetName(name); }
  uint32_t GetValueCount() override;
  void ReadValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer) override;
  // Values go to the memory block only: those already in the file stay. With
  // multi headings nothing goes beyond the number of samples. Error eErrIndex for a
  // position beyond the end of the memory values.
  void WriteValues(uint32_t start, uint32_t count, const double* data) override;
  IChannelGroup* GetGroup() override;
  uint32_t GetDataType() override { return First().GetDataType(); }
  void GetUnit(dsc::WString& out) override { First().GetUnit(out); }
  void SetUnit(const dsc::WString& unit) override { First().SetUnit(unit); }
  void GetDate(util::conv::TimeStamp& out) override { First().GetDate(out); }
  void SetDate(const util::conv::TimeStamp& date) override { First().SetDate(date); }
  double GetX0() override { return First().GetX0(); }
  void SetX0(double x0) override { First().SetX0(x0); }
  double GetDeltaX() override { return First().GetDeltaX(); }
  void SetDeltaX(double deltaX) override { First().SetDeltaX(deltaX); }
  void GetXDimension(dsc::WString& out) override { First().GetXDimension(out); }
  void SetXDimension(const dsc::WString& xDimension) override { First().SetXDimension(xDimension); }
  void GetXUnit(dsc::WString& out) override { First().GetXUnit(out); }
  void SetXUnit(const dsc::WString& xUnit) override { First().SetXUnit(xUnit); }
  uint32_t GetSamples() override { return First().GetSamples(); }
  // With multi headings a number below the values held is ignored.
  void SetSamples(uint32_t samples) override;
  uint32_t GetIndex() override;
  void ClearMemoryValues() override { memory_->ClearValues(); }
  // Only a whole run written to a channel that holds no values yet, and with
  // multi headings no more than its samples: what WriteValues would store
  // as it is.
  bool AdoptValues(uint32_t start, uint32_t count, double* data, void (*release)(double*)) override;

  // Puts the file block the segment wrote for this channel in front of its
  // blocks; it becomes the source of the properties.
  void PutInFront(IChannelDataBlock* fileBlock);
  // The source of the channel's properties: its file block once it has one.
  IChannelDataBlock* GetFirstBlock() const { return blocks_.front(); }
  // The number of values held in memory (not yet in the file).
  uint32_t GetMemoryValueCount() { return memory_->GetValueCount(); }
  // Where values [first, first + count) lie when they are all held in memory
  // (valid until the memory values change); null otherwise.
  const double* MemoryValues(uint64_t first, uint64_t count);

 private:
  IChannelDataBlock& First() { return *blocks_.front(); }
  bool MultiHeadings();

  std::vector<IChannelDataBlock*> blocks_;
  std::unique_ptr<psmChannelMemoryBlock> memory_;
  psmLogicalChannelGroup* group_;
};

}  // namespace hx
