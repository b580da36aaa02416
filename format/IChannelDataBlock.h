// The properties of one column of a segment and access to its values. Two
// kinds exist: a column of a segment in the file (psmChannelDataBlock: values
// read through the segment, properties fixed) and the in-memory store of a
// channel being written (psmChannelMemoryBlock: properties and values
// settable). Channels combine them.
//
// The virtual operations keep this order; the destructor comes last.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace hx {

// Kinds of column.
inline constexpr uint32_t kColumnValues = 0;
inline constexpr uint32_t kColumnXValues = 1;
inline constexpr uint32_t kColumnComment = 2;

class IChannelDataBlock {
 public:
  // An empty X dimension becomes "Time".
  IChannelDataBlock(const dsc::WString& name, const dsc::WString& xDimension, uint32_t samples,
                    const dsc::WString& unit, const dsc::WString& xUnit,
                    const util::conv::TimeStamp& date, double x0, double deltaX, uint32_t kind);
  IChannelDataBlock(const IChannelDataBlock&) = delete;
  IChannelDataBlock& operator=(const IChannelDataBlock&) = delete;

  virtual void SetName(const dsc::WString& name) = 0;
  // The number of values the block holds; here the number of samples.
  virtual uint32_t GetValueCount();
  virtual void SetSamples(uint32_t samples) = 0;
  // Up to count values from start into buffer (which holds count doubles);
  // read is the number delivered.
  virtual void ReadValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer) = 0;
  virtual void WriteValues(uint32_t start, uint32_t count, const double* data) = 0;
  // DT_STRING for a comment column, DT_DOUBLE for every other.
  virtual uint32_t GetDataType();
  virtual void SetUnit(const dsc::WString& unit) = 0;
  virtual void SetDate(const util::conv::TimeStamp& date) = 0;
  virtual void SetX0(double x0) = 0;
  virtual void SetDeltaX(double deltaX) = 0;
  virtual void GetXDimension(dsc::WString& out);
  virtual void SetXDimension(const dsc::WString& xDimension) = 0;
  virtual void GetXUnit(dsc::WString& out);
  virtual void SetXUnit(const dsc::WString& xUnit) = 0;
  virtual void ClearValues() = 0;
  virtual ~IChannelDataBlock();

  void GetName(dsc::WString& out) const { out = name_; }
  uint32_t GetSamples() const { return samples_; }
  void GetUnit(dsc::WString& out) const { out = unit_; }
  void GetDate(util::conv::TimeStamp& out) const { out = date_; }
  double GetX0() const { return x0_; }
  double GetDeltaX() const { return deltaX_; }
  uint32_t GetKind() const { return kind_; }

 protected:
  dsc::WString name_;
  uint32_t samples_;
  dsc::WString unit_;
  util::conv::TimeStamp date_;
  double x0_;
  double deltaX_;
  uint32_t kind_;
  dsc::WString xDimension_;
  dsc::WString xUnit_;
};

}  // namespace hx
