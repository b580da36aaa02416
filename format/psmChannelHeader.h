// What a segment's header says about one of its columns, collected while the
// header is parsed and turned into the column's file data block.
#pragma once

#include <cstdint>

#include "format/IChannelDataBlock.h"
#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace hx {

struct psmChannelHeader {
  uint32_t samples = 0;
  util::conv::TimeStamp date;
  dsc::WString unit;
  dsc::WString xUnit;
  dsc::WString name;
  dsc::WString xDimension;
  double x0 = 0.0;
  double deltaX = 0.0;
  uint32_t kind = kColumnValues;
};

}  // namespace hx
