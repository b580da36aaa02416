// The one UTF-8 encoder: the bytes of each code point at the borders of the
// byte counts.
#include <gtest/gtest.h>

#include <string>

#include "hx/dsc/osdep/winapi/Utf8Encode.h"

namespace {

using hx::dsc::osdep::winapi::EncodeUtf8;
using hx::dsc::osdep::winapi::Utf8Length;

TEST(Utf8Encode, BytesAtTheBordersOfEachLength) {
  struct Case {
    uint32_t codePoint;
    std::string bytes;
  };
  const Case cases[] = {
      {0x00, std::string(1, '\0')},
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"},  // a surrogate on its own, as unit-wise encoding writes it
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    char out[8] = {};
    char* const end = EncodeUtf8(c.codePoint, out);
    EXPECT_EQ(c.bytes, std::string(out, end)) << std::hex << c.codePoint;
    EXPECT_EQ(c.bytes.size(), Utf8Length(c.codePoint)) << std::hex << c.codePoint;
  }
}

}  // namespace
