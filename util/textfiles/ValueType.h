// Type codes of the column reader's status cache, of ICsvBlock::SkipValue and
// of the data type guesser.
#pragma once

#include <cstdint>

namespace hx::util::file {

enum ValueType : int32_t {
  kValueNone = -1,  // no value: empty token or absent field (guesser only)
  kValueInt16 = 2,
  kValueInt32 = 3,  // also the guesser's "integer"
  kValueInt64 = 4,
  kValueFloat = 5,
  kValueDouble = 6,  // also the guesser's "floating point"
  kValueText = 7,
  kValueTimeStamp = 13,  // time stamps and 8-bit integers
};

}  // namespace hx::util::file
