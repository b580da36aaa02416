// The host's string records are viewed and edited in place through WString,
// so the two must keep one layout.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "DataCache/WStringDa.h"
#include "hx/dsc/StringBase.h"

namespace {

using hx::dsc::String;
using hx::dsc::WString;

TEST(StringLayout, IsThreePointersLikeTheHostsString) {
  static_assert(sizeof(WString) == 24 && sizeof(String) == 24);
  static_assert(std::is_standard_layout_v<WString>);
  static_assert(!std::is_polymorphic_v<WString>);
  static_assert(sizeof(WString) == sizeof(DataCache::WStringDa));
  WString s(u"abc");
  char16_t* pointers[3];
  std::memcpy(pointers, &s, sizeof pointers);
  EXPECT_EQ(pointers[0], s.data());
  EXPECT_EQ(pointers[1], s.data() + 3);
  EXPECT_EQ(pointers[2], s.data() + 4);  // end of capacity: one past the block
}

TEST(StringLayout, ViewsAndEditsTheHostsStringInPlace) {
  DataCache::WStringDa host(u"host text");
  WString& view = *reinterpret_cast<WString*>(&host);
  EXPECT_EQ(view.View(), u"host text");
  view.append(u" grown past its block");
  view.replace(0, 4, u"HOST");
  EXPECT_EQ(host.View(), u"HOST text grown past its block");
  EXPECT_EQ(host.CStr()[host.Size()], 0);

  DataCache::WStringDa movedFrom(u"x");
  DataCache::WStringDa taker(std::move(movedFrom));
  const WString& empty = *reinterpret_cast<const WString*>(&movedFrom);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.c_str()[0], 0);
}

}  // namespace
