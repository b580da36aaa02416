// Both UTF-8 converters.
#pragma once

#include "hx/dsc/Utf8ToWide.h"
#include "hx/dsc/WideToUtf8.h"
