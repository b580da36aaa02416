// One channel of the measurement file model as the adapters see it: a name,
// a unit, the waveform properties (date and time of the first sample, X0,
// Delta_X, X dimension, X unit, number of samples) and a sequence of double
// values.
//
// The virtual operations keep this order; the destructor comes first.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace hx {

class IChannelGroup;

class IDataChannel {
 public:
  virtual ~IDataChannel() = default;

  // 0 values, 1 X values, 2 comment.
  virtual uint32_t GetKind() = 0;
  virtual void GetName(dsc::WString& out) = 0;
  virtual void SetName(const dsc::WString& name) = 0;
  virtual uint32_t GetValueCount() = 0;
  // Up to count values from start into buffer; read is the number delivered.
  // Error eErrIndex when start lies beyond the values.
  virtual void ReadValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer) = 0;
  virtual void WriteValues(uint32_t start, uint32_t count, const double* data) = 0;
  virtual IChannelGroup* GetGroup() = 0;
  // A DT_ code: DT_DOUBLE, or DT_STRING for a comment column.
  virtual uint32_t GetDataType() = 0;
  virtual void GetUnit(dsc::WString& out) = 0;
  virtual void SetUnit(const dsc::WString& unit) = 0;
  virtual void GetDate(util::conv::TimeStamp& out) = 0;
  virtual void SetDate(const util::conv::TimeStamp& date) = 0;
  virtual double GetX0() = 0;
  virtual void SetX0(double x0) = 0;
  virtual double GetDeltaX() = 0;
  virtual void SetDeltaX(double deltaX) = 0;
  virtual void GetXDimension(dsc::WString& out) = 0;
  virtual void SetXDimension(const dsc::WString& xDimension) = 0;
  virtual void GetXUnit(dsc::WString& out) = 0;
  virtual void SetXUnit(const dsc::WString& xUnit) = 0;
  virtual uint32_t GetSamples() = 0;
  virtual void SetSamples(uint32_t samples) = 0;
  // The position in the group; error eErrBadContent when the group does not list it.
  virtual uint32_t GetIndex() = 0;
  virtual void ClearMemoryValues() = 0;
  // Writes `count` values at `start` by taking the array `data` itself, to
  // be given back with `release` once the channel is done with it; true
  // then. False, and nothing changes, where the channel cannot keep it (the
  // caller then writes a copy). None can by default.
  virtual bool AdoptValues(uint32_t /*start*/, uint32_t /*count*/, double* /*data*/,
                           void (* /*release*/)(double*)) {
    return false;
  }

 protected:
  IDataChannel() = default;
  IDataChannel(const IDataChannel&) = default;
  IDataChannel& operator=(const IDataChannel&) = default;
};

}  // namespace hx
