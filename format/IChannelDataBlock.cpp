/*
 * Stores the properties of a column and answers the simple queries from them, while setters and
 * access to the values are left to derived classes.
 */
#include "format/IChannelDataBlock.h"

#include "DataCache/Values.h"
#include "format/psmKeys.h"

namespace hx {

IChannelDataBlock::IChannelDataBlock(const dsc::WString& name, const dsc::WString& xDimension,
                                     uint32_t samples, const dsc::WString& unit,
                                     const dsc::WString& xUnit, const util::conv::TimeStamp& date,
                                     double x0, double deltaX, uint32_t kind)
    : name_(name),
      samples_(samples),
      unit_(unit),
      date_(date),
      x0_(x0),
      deltaX_(deltaX),
      kind_(kind),
      xDimension_(xDimension.empty() ? dsc::WString(psmKeys::kDefaultXDimension) : xDimension),
      xUnit_(xUnit) {}

IChannelDataBlock::~IChannelDataBlock() = default;

// Assumes one value per sample; a block whose stored values can differ in number from samples_ has
// to override this.
uint32_t IChannelDataBlock::GetValueCount() {
  return samples_;
}

uint32_t IChannelDataBlock::GetDataType() {
  // Only the comment kind yields text, so X values are reported as doubles too.
  return kind_ == kColumnComment ? DataCache::DT_STRING : DataCache::DT_DOUBLE;
}

void IChannelDataBlock::GetXDimension(dsc::WString& out) {
  out = xDimension_;
}

void IChannelDataBlock::GetXUnit(dsc::WString& out) {
  out = xUnit_;
}

}  // namespace hx
