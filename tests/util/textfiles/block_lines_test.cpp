// CsvBlockImp: whole lines (NextLine, SkipLinesCount, ReadLine) and raw
// characters (ReadChars).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/BlockFixture.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::MakeBlock;

constexpr uint64_t kAllLines = 0xFFFFFFFFFFFFFFFFull;

TEST(BlockLines, SkipLinesCountCountsTheLinesAfterTheCurrentOne) {
  struct Case {
    std::string bytes;
    uint64_t linesAfterFirst;
  };
  const Case cases[] = {
      {"l1\nl2\r\n\r\nl3\n\rl4", 3},  // \r\n, \n\r and empty lines are passed over
      {"l1\nl2\n", 1},
      {"only", 0},
      {"", 0},
      {"#c\nl1\n#c\nl2\n#c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    BlockRef block(MakeBlock(c.bytes));
    block->SetCommentSign(u'#');
    EXPECT_EQ(block->SkipLinesCount(kAllLines), c.linesAfterFirst);
    block->Seek(0);
    EXPECT_EQ(block->SkipLines(c.linesAfterFirst), true);
    block->Seek(0);
    EXPECT_EQ(block->SkipLines(c.linesAfterFirst + 1), false);
  }
}

TEST(BlockLines, SkipLineIsNextLine) {
  BlockRef block(MakeBlock("a\nb\nc"));
  ASSERT_TRUE(block->SkipLine());
  ASSERT_TRUE(block->NextLine());
  dsc::WString text;
  EXPECT_EQ(block->GetNextToken(text), 0);
  EXPECT_EQ(text, u"c");
  EXPECT_FALSE(block->SkipLine());
}

struct ReadLineStep {
  uint32_t maxChars;
  int32_t status;
  const char16_t* text;
};

struct ReadLineCase {
  const char* name;
  std::string bytes;
  std::vector<ReadLineStep> steps;
};

class BlockReadLine : public ::testing::TestWithParam<ReadLineCase> {};

TEST_P(BlockReadLine, Steps) {
  BlockRef block(MakeBlock(GetParam().bytes));
  block->SetCommentSign(u'#');
  for (const ReadLineStep& step : GetParam().steps) {
    SCOPED_TRACE(step.maxChars);
    dsc::WString out(u"stale");
    EXPECT_EQ(block->ReadLine(out, step.maxChars), step.status);
    EXPECT_EQ(out, step.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockReadLine,
    ::testing::Values(
        ReadLineCase{"WholeLines", "abc\r\ndef\n", {{0, 0, u"abc"}, {0, 0, u"def"}, {0, -1, u""}}},
        ReadLineCase{"LeadingEmptyLinesAndComments",
                     "\n\r\n#c\nabc\n#d\n\nxyz",
                     {{0, 0, u"abc"}, {0, 0, u"xyz"}, {0, -1, u""}}},
        // Separators and quotes mean nothing to a line.
        ReadLineCase{"SeparatorsStay", "a, \"b\"\t c\n", {{0, 0, u"a, \"b\"\t c"}}},
        // The limit cuts the line; a line end right after it ends the line.
        ReadLineCase{
            "Limited", "abcdef\nxy", {{3, 0, u"abc"}, {3, 0, u"def"}, {3, 0, u"xy"}, {3, -1, u""}}},
        ReadLineCase{"LimitOne", "ab\n", {{1, 0, u"a"}, {1, 0, u"b"}, {1, -1, u""}}},
        ReadLineCase{"LimitAtEndOfFile", "abc", {{3, 0, u"abc"}, {3, -1, u""}}}),
    [](const ::testing::TestParamInfo<ReadLineCase>& info) { return info.param.name; });

TEST(BlockLines, ReadLineAfterTokensTakesTheRestOfTheLine) {
  BlockRef block(MakeBlock("a,b,c\nd"));
  ASSERT_TRUE(block->SkipToken());
  dsc::WString out;
  EXPECT_EQ(block->ReadLine(out, 0), 0);
  EXPECT_EQ(out, u"b,c");
  EXPECT_EQ(block->ReadLine(out, 0), 0);
  EXPECT_EQ(out, u"d");
}

TEST(BlockLines, ReadCharsTakesRawCharactersUpToTheFirstZero) {
  struct Case {
    std::string bytes;
    uint32_t count;
    const char16_t* before;
    int32_t status;
    const char16_t* after;
    uint64_t position;
  };
  const Case cases[] = {
      {"a,\nb", 4, u"", 0, u"a,\nb", 4},
      {"abcdef", 3, u"", 0, u"abc", 3},
      {std::string("ab\0cd", 5), 5, u"", 0, u"ab", 5},  // read on, appended nothing
      {"ab", 10, u"x", 0, u"xab", 2},                   // appends; stops at the end
      {"", 3, u"", -1, u"", 0},
      {std::string("\0z", 2), 2, u"", -1, u"", 2},
      {"abc", 0, u"", -1, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    BlockRef block(MakeBlock(c.bytes));
    dsc::WString out(c.before);
    EXPECT_EQ(block->ReadChars(out, c.count), c.status);
    EXPECT_EQ(out, c.after);
    EXPECT_EQ(block->GetPosition(), c.position);
  }
}

}  // namespace
}  // namespace hx::util::file
