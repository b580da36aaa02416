#pragma once

// Readable test output for wide texts and time stamps.

#include <cstdio>
#include <ostream>
#include <string>

#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace conv_test {

// ASCII as it is, every other unit as \uXXXX.
inline std::string Printable(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}

}  // namespace conv_test

namespace hx::dsc {
inline void PrintTo(const WString& text, std::ostream* os) {
  *os << '"' << conv_test::Printable(text.View()) << '"';
}
}  // namespace hx::dsc

namespace hx::util::conv {
inline void PrintTo(const TimeStamp& t, std::ostream* os) {
  char text[128];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d + %.12g", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.fraction);
  *os << text;
}
}  // namespace hx::util::conv
