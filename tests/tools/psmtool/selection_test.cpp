// Picking ranges, groups and channels by name or position.
#include <gtest/gtest.h>

#include "tools/psmtool/Selection.h"

namespace psmtool {
namespace {

// Checks how texts from the command line become ranges and indices, using groups built in memory,
// so no file is read. A range is "first:count", where a missing first means 0 and a missing count
// stays unset. Names are looked up among the groups or the channels of a group, and the answer is
// a position. What cannot be resolved throws SelectionError, and since its text is what the user
// reads, several tests compare it word for word.
TEST(Selection, Ranges) {
  const struct {
    const char* text;
    uint64_t first;
    std::optional<uint64_t> count;
  } good[] = {
      {"0:10", 0, 10},
      {"5:0", 5, 0},
      {"7:", 7, std::nullopt},
      {":3", 0, 3},
      {"18446744073709551615:1", 18446744073709551615ull, 1},
  };
  for (const auto& c : good) {
    const ValueRange r = ParseRange(c.text);
    EXPECT_EQ(r.first, c.first) << c.text;
    EXPECT_EQ(r.count, c.count) << c.text;
  }
  // The colon is required, and at least one side of it must be filled. Signs, spaces and fractions
  // are refused, as is 18446744073709551616, one above the largest 64-bit value.
  for (const char* bad : {"", ":", "5", "a:1", "1:b", "-1:2", "1:-2", "1:2:3", " 1:2", "1.5:2",
                          "18446744073709551616:1"})
    EXPECT_THROW(ParseRange(bad), SelectionError) << bad;
}

// Builds a group with names only; the other fields keep their defaults.
psm::host::GroupInfo Group(const std::string& name, std::vector<std::string> channels) {
  psm::host::GroupInfo g;
  g.name = name;
  for (auto& c : channels) {
    g.channels.emplace_back();
    g.channels.back().name = std::move(c);
  }
  return g;
}

TEST(Selection, GroupsByNameThenPosition) {
  const std::vector<psm::host::GroupInfo> groups{Group("Run1", {}), Group("0", {}),
                                                 Group("Run3", {})};
  EXPECT_EQ(SelectGroup(groups, "Run3"), 2u);
  EXPECT_EQ(SelectGroup(groups, "0"), 1u);  // a name wins over a position
  EXPECT_EQ(SelectGroup(groups, "2"), 2u);
  // With three groups the positions end at 2, so "3" is neither a name nor a position.
  EXPECT_THROW(SelectGroup(groups, "3"), SelectionError);
  EXPECT_THROW(SelectGroup({}, "0"), SelectionError);
}

// The exact name first, then a position, then the one name that differs
// only in case; several such names are refused rather than guessed.
TEST(Selection, NamesWithoutRegardToCase) {
  const std::vector<psm::host::GroupInfo> groups{Group("Run1", {}), Group("run1", {}),
                                                 Group("Load", {})};
  // The exact name wins, although "Run1" comes earlier and differs only in case.
  EXPECT_EQ(SelectGroup(groups, "run1"), 1u);
  EXPECT_EQ(SelectGroup(groups, "LOAD"), 2u);
  try {
    SelectGroup(groups, "RUN1");
    // Reached only if nothing was thrown; it ends the test.
    FAIL();
  } catch (const SelectionError& e) {
    EXPECT_STREQ(e.what(),
                 "group \"RUN1\" differs only in case from \"Run1\", \"run1\"; give "
                 "the name exactly");
  }
  EXPECT_EQ(SelectChannels(Group("G", {"Speed", "Torque"}), {"torque", "SPEED"}),
            (std::vector<size_t>{1, 0}));
}

TEST(Selection, ANameNotFoundListsTheNamesThere) {
  const std::vector<psm::host::GroupInfo> groups{Group("Run1", {"A", "B"}), Group("Run2", {"C"})};
  const struct {
    std::vector<std::string> which;
    const char* message;
  } cases[] = {
      {{"Z"}, "no channel \"Z\" in group \"Run1\"; its channels are \"A\", \"B\""},
      {{"c"},
       "no channel \"c\" in group \"Run1\"; its channels are \"A\", \"B\"; \"C\" is in group "
       "\"Run2\" (--group Run2)"},
  };
  for (const auto& c : cases) {
    try {
      // Passing all the groups lets the message point elsewhere: "c" fits "C" in Run2 when case is
      // ignored, while "Z" fits nowhere and gets no hint.
      SelectChannels(groups[0], c.which, &groups);
      // Unlike FAIL this does not return, so the remaining rows still run.
      ADD_FAILURE() << c.message;
    } catch (const SelectionError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  try {
    SelectGroup(groups, "Run3");
    FAIL();
  } catch (const SelectionError& e) {
    EXPECT_STREQ(e.what(),
                 "no group \"Run3\"; the groups are \"Run1\", \"Run2\" (or a position from 0)");
  }
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("c" + std::to_string(i));
  // The views point into the strings of many, which must stay unchanged while they are used.
  std::vector<std::string_view> views(many.begin(), many.end());
  // Of the 20 names 12 are listed, c0 to c11, and the other 8 are only counted. The tail compared
  // is 16 characters long.
  EXPECT_EQ(NameList(views).substr(NameList(views).size() - 16), "\"c11\" and 8 more");
}

TEST(Selection, ChannelsInTheOrderAskedFor) {
  const auto g = Group("G", {"A", "B", "1", "C"});
  EXPECT_EQ(SelectChannels(g, {}), (std::vector<size_t>{0, 1, 2, 3}));
  // Order and repeats are kept. "C" is at 3 and "A" at 0; "0" is no name here and so means
  // position 0 again, while "1" is the name of the channel at position 2.
  EXPECT_EQ(SelectChannels(g, {"C", "A", "0", "1"}), (std::vector<size_t>{3, 0, 0, 2}));
  try {
    SelectChannels(g, {"A", "Z"});
    FAIL();
  } catch (const SelectionError& e) {
    EXPECT_STREQ(e.what(),
                 "no channel \"Z\" in group \"G\"; its channels are \"A\", \"B\", \"1\", \"C\"");
  }
  // Four channels have positions 0 to 3, so "4" is one past the end.
  EXPECT_THROW(SelectChannels(g, {"4"}), SelectionError);
}

TEST(Selection, PresentChannelsLeaveOutWhatAGroupLacks) {
  const auto g = Group("G", {"A", "B"});
  // "Z" and position 5 are dropped without an error, and the rest keep the order asked for.
  EXPECT_EQ(SelectChannelsPresent(g, {"B", "Z", "5", "0"}), (std::vector<size_t>{1, 0}));
  EXPECT_EQ(SelectChannelsPresent(g, {}), (std::vector<size_t>{0, 1}));
  // Asking for nothing selects every channel, but asking only for what is not there selects none.
  EXPECT_TRUE(SelectChannelsPresent(g, {"Z"}).empty());
}

}  // namespace
}  // namespace psmtool
