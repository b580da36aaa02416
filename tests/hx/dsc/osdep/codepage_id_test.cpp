/*
 * Checks that a few exact locale names give code page numbers, with null treated like the empty
 * name, and that others throw.
 */
#include "hx/dsc/osdep/CodePageID.h"

#include <gtest/gtest.h>

#include "hx/dsc/Exception.h"

namespace hx::dsc::osdep {
namespace {

TEST(GetCodePageID, MapsTheKnownNamesExactly) {
  EXPECT_EQ(_GetCodePageID(""), 0u);
  EXPECT_EQ(_GetCodePageID(nullptr), 0u);
  EXPECT_EQ(_GetCodePageID("US-ASCII"), 20127u);
  EXPECT_EQ(_GetCodePageID("cp932"), 932u);
  // Near misses: different case, a trailing space, or a bare number.
  for (const char* name : {"us-ascii", "US-ASCII ", "CP932", "cp1252", "C", "UTF-8", "932"}) {
    try {
      _GetCodePageID(name);
      ADD_FAILURE() << name;
    } catch (const exception::InvalidLocale& e) {
      EXPECT_STREQ(e.what(), "Invalid locale");
      EXPECT_EQ(e.GetPortableCode(), 0x8ABC7024u);
    }
  }
}

}  // namespace
}  // namespace hx::dsc::osdep
