// Texts for XML: entities for the five special characters, U+FFFD for bytes
// and characters that XML cannot hold.
#include <gtest/gtest.h>

#include "tools/psmtool/XmlText.h"

namespace psmtool {
namespace {

TEST(XmlText, Escapes) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"plain", "plain"},
      {"a<b & c>d", "a&lt;b &amp; c&gt;d"},
      {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
      {"tab\tline\n", "tab\tline\n"},
      {"\xC2\xB0"
       "C \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC2\xB0"
       "C \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"latin1 \xB0", "latin1 \xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nonchar \xEF\xBF\xBF", "nonchar \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlEscaped(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace psmtool
