// The file model's name for the one reference holder, kept until the last
// files that use it are converted.
#pragma once

#include "hx/dsc/Ref.h"

namespace hx {

template <class Object>
using psmRef = dsc::Ref<Object>;

}  // namespace hx
