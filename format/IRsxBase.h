// What every format data object (root, group, channel) answers: its name,
// its base attributes by name and its instance (custom) attributes by index.
//
// Failures are thrown as host error codes: eErrIndex for an index out of range, eErrInvalidArgument
// for a missing object or an argument the format cannot take, eErrNoMemory when memory
// cannot be obtained, 83 for a write to something opened read-only.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"

namespace rsx_1_0 {

class IRsxBase {
 public:
  virtual ~IRsxBase() = default;

  // Fills `out` with the object's name and returns it.
  virtual hx::dsc::WString& GetName(hx::dsc::WString& out) = 0;
  // Fills `value` for a base attribute the format knows; leaves it empty (no
  // elements) for any other name.
  virtual void GetAttribute(const hx::dsc::WString& name, DataCache::AttributeValue& value) = 0;
  virtual uint32_t GetInstanceAttributeCount() = 0;
  // Entry `index` of the instance attributes; false past the last one. An
  // entry with an empty name is skipped by the reader, one whose value has
  // type DT_UNKNOWN ends the list.
  virtual bool GetInstanceAttribute(uint32_t index, hx::dsc::WString& name,
                                    DataCache::AttributeValue& value) = 0;

  // Writes of the host. A format ignores names and types it does not take;
  // by default it takes none.
  virtual void SetAttribute(const hx::dsc::WString& /*name*/,
                            const DataCache::AttributeValue& /*value*/) {}
  virtual void SetInstanceAttribute(const hx::dsc::WString& /*name*/,
                                    const DataCache::AttributeValue& /*value*/) {}
  // An attribute of the submatrix behind a channel (number_of_rows).
  virtual void SetSubmatrixAttribute(const hx::dsc::WString& /*name*/,
                                     const DataCache::AttributeValue& /*value*/) {}

 protected:
  IRsxBase() = default;
  IRsxBase(const IRsxBase&) = default;
  IRsxBase& operator=(const IRsxBase&) = default;
};

}  // namespace rsx_1_0
