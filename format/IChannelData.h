// One channel of a group: its values (and flags) as ranges, with the data
// type in which it delivers them.
#pragma once

#include <cstdint>

#include "format/IRsxBase.h"
#include "plugin/AttributeValue.h"

namespace rsx_1_0 {

class IChannelData : public IRsxBase {
 public:
  virtual uint32_t GetValueCount() = 0;
  // True when the values are described by a start and an increment only (the
  // host then sees two values).
  virtual bool IsImplicitLinear() = 0;
  // The DT_ code of the values.
  virtual uint32_t GetDataType() = 0;
  // `count` values from index `start` into `out`.
  virtual void GetValues(const uint32_t& start, const uint32_t& count,
                         DataCache::AttributeValue& out) = 0;
  // A format without flags answers 0 and does nothing on the flag calls.
  virtual uint32_t GetFlagCount() = 0;
  virtual void GetFlags(const uint32_t& start, const uint32_t& count,
                        DataCache::AttributeValue& out) = 0;
  virtual void SetValues(const uint32_t& start, const uint32_t& count,
                         const DataCache::AttributeValue& values) = 0;
  virtual void SetFlags(const uint32_t& start, const uint32_t& count,
                        const DataCache::AttributeValue& flags) = 0;
  // SetValues for values the caller owns and gives up: a channel that can
  // take their array as its own instead of copying it does so and leaves
  // `values` empty (true); false, and nothing changes, otherwise.
  virtual bool KeepValues(const uint32_t& /*start*/, DataCache::AttributeValue& /*values*/) {
    return false;
  }
};

}  // namespace rsx_1_0
