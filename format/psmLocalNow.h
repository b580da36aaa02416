// The current local time as the file model stamps new headers and segments:
// seconds resolution, fraction 0.
#pragma once

#include "util/conv/TimeStamp.h"

namespace hx {

util::conv::TimeStamp psmLocalNow();

}  // namespace hx
