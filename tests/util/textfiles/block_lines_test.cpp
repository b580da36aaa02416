// CsvBlockImp: whole lines (NextLine, SkipLinesCount, CountLinesBefore,
// ReadLine) and raw characters (ReadChars).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hx/dsc/CompareNoCase.h"
#include "tests/util/textfiles/support/BlockFixture.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::MakeBlock;

// The largest uint64_t, a limit no text here reaches, so counting runs to the key or the end.
constexpr uint64_t kAllLines = 0xFFFFFFFFFFFFFFFFull;

// The expected number leaves out the line the block starts in: l1 is current in the first case,
// and l2, l3 and l4 make 3. Comment lines do not count, neither before the first line nor after
// the last.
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
    // Exactly as many lines as exist can be skipped, and one more fails, which pins the count from
    // both sides. The Seek calls are needed because each skip leaves the block further on.
    EXPECT_EQ(block->SkipLines(c.linesAfterFirst), true);
    block->Seek(0);
    EXPECT_EQ(block->SkipLines(c.linesAfterFirst + 1), false);
  }
}

// Mixing both calls shows that they move the same position: one step each leads from a to c, where
// no further line is left.
TEST(BlockLines, SkipLineIsNextLine) {
  BlockRef block(MakeBlock("a\nb\nc"));
  ASSERT_TRUE(block->SkipLine());
  ASSERT_TRUE(block->NextLine());
  dsc::WString text;
  EXPECT_EQ(block->GetNextToken(text), 0);
  EXPECT_EQ(text, u"c");
  EXPECT_FALSE(block->SkipLine());
}

// CountLinesBefore is a quick form of this loop: the first token of every
// line, compared with the key, then the next line.
uint64_t CountLinesByTokens(ICsvBlock& block, uint64_t most, const char16_t* key,
                            uint64_t before = UINT64_MAX) {
  // Counts lines whose first token was read and is not the key. With the limit reached the block
  // already stands in the next line: a limit of 2 on "1\n2\n3\n" returns 2 and leaves 3 to be
  // read.
  uint64_t lines = 0;
  dsc::WString token;
  while (lines < most) {
    const uint64_t lineStart = block.GetPosition();
    // The bound is held against the start of the line, before any token is read, so a line that
    // starts below it counts even if it reaches beyond. The default bound stops nothing here.
    if (lineStart >= before) break;
    const int32_t status = block.GetNextToken(token);
    // If not even a first token is left, as in an empty text, the line is not counted.
    if (status == kLineEnded) break;
    // An empty token is never taken for the key, so an empty key matches nothing.
    if (status == kTokenRead && !token.empty() && dsc::CompareNoCase(token, key) == 0) {
      // Reading the token moved past it; going back leaves the key line whole for the caller, and
      // Rest would show the difference.
      block.Seek(lineStart);
      break;
    }
    ++lines;
    if (!block.NextLine()) break;
  }
  return lines;
}

// What follows the count: the tokens of the line the block is in.
std::vector<testing::RawToken> Rest(ICsvBlock& block) {
  // Two lines are taken, not one, so that blocks left in different places are told apart even
  // where the rest of their current lines is alike.
  std::vector<testing::RawToken> rest = testing::ReadLineTokens(block);
  if (block.NextLine()) {
    const std::vector<testing::RawToken> next = testing::ReadLineTokens(block);
    rest.insert(rest.end(), next.begin(), next.end());
  }
  return rest;
}

// Puts a zero after each byte, which is UTF-16 with the low byte first: '\xe9' becomes U+00E9. The
// text doubles in length, and so do its byte positions.
std::string AsUtf16(const std::string& bytes) {
  std::string wide;
  for (const char byte : bytes) {
    wide.push_back(byte);
    wide.push_back('\0');
  }
  return wide;
}

// In both encodings, with comment sign '#' and quote '"': the quick way of
// counting lines gives the count of the reference way and leaves the block
// where the reference leaves it.
template <class Quick, class Reference>
void ExpectSameCount(const std::string& text, Quick quick, Reference reference) {
  for (const Encoding encoding : {kEncodingAnsi, kEncodingUtf16}) {
    SCOPED_TRACE(encoding);
    const std::string bytes = encoding == kEncodingUtf16 ? AsUtf16(text) : text;
    BlockRef a(MakeBlock(bytes, encoding));
    // Each way of counting gets a block of its own, as counting moves the position that Rest then
    // compares.
    BlockRef b(MakeBlock(bytes, encoding));
    for (ICsvBlock* block : {a.get(), b.get()}) {
      block->SetCommentSign(u'#');
      block->SetQuote(u'"');
    }
    EXPECT_EQ(quick(*a.get()), reference(*b.get()));
    EXPECT_EQ(Rest(*a.get()), Rest(*b.get()));
  }
}

void ExpectCountsAsByTokens(const std::string& text, uint64_t most, const char16_t* key) {
  ExpectSameCount(
      text, [&](ICsvBlock& block) { return block.CountLinesBefore(most, key); },
      [&](ICsvBlock& block) { return CountLinesByTokens(block, most, key); });
}

// SkipLinesCount passes over whole lines in place where it can: the same as
// one NextLine after the other.
void ExpectSkipsAsNextLine(const std::string& text, uint64_t most) {
  ExpectSameCount(
      text, [&](ICsvBlock& block) { return block.SkipLinesCount(most); },
      [&](ICsvBlock& block) {
        // Counts moves to a next line, so the line the block starts in is left out: "1\n2\n" gives
        // 1 here but 2 in CountLinesByTokens. The limit is tested first, so no move is made beyond
        // it.
        uint64_t lines = 0;
        while (lines < most && block.NextLine()) ++lines;
        return lines;
      });
}

// No expected numbers are listed, because CountLinesByTokens supplies them. In KeyAnyCase it
// counts 1 and stops before CHANNELS; in KeyFirst it counts 0. The words that only begin like the
// key, or continue after it, must be counted as ordinary lines.
TEST(BlockLines, CountLinesBeforeStopsAtTheKeyLikeReadingEachFirstToken) {
  struct Case {
    const char* name;
    std::string text;
    uint64_t most;
  };
  const Case cases[] = {
      {"NoKey", "1\t2\n3\t4\n5\t6\n", kAllLines},
      {"KeyAnyCase", "1\t2\nCHANNELS\t3\n4\n", kAllLines},
      {"KeyAfterBlanksAndQuoted", "1\n  channels\n\"Channels\"\t2\n", kAllLines},
      {"KeyFirst", "Channels\t1\n2\n", kAllLines},
      {"WordsThatStartLikeTheKey", "Chan\t1\nChannelsX\nC\n\"C\"\n1\n", kAllLines},
      {"EmptyAndBlankLinesAndComments", "\n\n#Channels\n1\n   \n\t2\n,3\n#x\n", kAllLines},
      {"CommentsOnly", "#a\n#b\n", kAllLines},
      {"Empty", "", kAllLines},
      {"Limit", "1\n2\n3\nChannels\n", 2},
      {"LimitZero", "1\n2\n", 0},
      {"NoLineEndAtTheEnd", "1\r\n2\r\n3", kAllLines},
      {"NotPlain", "\xe9t\xe9\n\"unclosed\nChannels\n", kAllLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCountsAsByTokens(c.text, c.most, u"Channels");
  }
  ExpectCountsAsByTokens("1\n\"\"\n2\n", kAllLines, u"");  // an empty key is never met
}

TEST(BlockLines, CountLinesStartingBeforeABytePositionStopsAtTheFirstLineFromThere) {
  // Bounds on every byte: at line starts, inside lines, inside line ends,
  // beyond the end; with the key before and after the bound, and a limit.
  const std::pair<std::string, uint64_t> cases[] = {
      {"1\t2\r\n33\t4\r\n555\t6\r\n", kAllLines},
      {"1\n#c\n\n2\nChannels\t3\n4\n", kAllLines},
      {"12\n34\n56\n78\n", 2},
      {"\xe9\n\"a\nb\"\n7\n", kAllLines},
      {"1\n2", kAllLines},
      {"1\n2\n3\n4\n5\n6\n7\n8\n", kAllLines},
  };
  for (const auto& testCase : cases) {
    const std::string& text = testCase.first;
    const uint64_t most = testCase.second;
    // Twice the size covers the UTF-16 form, with one position beyond its end. For "1\n2" in the
    // one-byte encoding, lines start at 0 and 2: bound 0 gives 0 lines, bounds 1 and 2 give 1, and
    // larger ones give 2.
    for (uint64_t before = 0; before <= 2 * text.size() + 1; ++before) {
      SCOPED_TRACE(::testing::Message() << text << " before " << before);
      ExpectSameCount(
          text,
          [&](ICsvBlock& block) {
            return block.CountLinesStartingBefore(most, u"Channels", before);
          },
          [&](ICsvBlock& block) { return CountLinesByTokens(block, most, u"Channels", before); });
    }
  }
}

TEST(BlockLines, CountLinesBeforeOverManyLinesAcrossReadChunks) {
  // Long texts reach the stream's chunk ends at every kind of place.
  const char* const pieces[] = {"12.5\t3",
                                "Chan\t1",
                                "-4,5",
                                "   7",
                                "#note",
                                "",
                                "\"8\"\t9",
                                "c1\tc2",
                                "\t10",
                                "x y z",
                                "1234567890.123\t4\t5"};
  // The engine's sequence is fixed by the standard, so a failing round can be repeated by its
  // number.
  std::mt19937 random(12);
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int lines = 50 + static_cast<int>(random() % 400);
    // keyAt may equal lines, and then the text has no key line.
    const int keyAt = static_cast<int>(random() % (lines + 1));
    for (int line = 0; line < lines; ++line) {
      text += line == keyAt ? "channels\t2" : pieces[random() % std::size(pieces)];
      text += random() % 3 == 0 ? "\r\n" : "\n";
    }
    SCOPED_TRACE(round);
    // About one round in four gets a limit below the number of lines; the others run without one.
    const uint64_t most = random() % 4 == 0 ? random() % lines : kAllLines;
    ExpectCountsAsByTokens(text, most, u"Channels");
    ExpectSkipsAsNextLine(text, most);
  }
}

// One call and its result: maxChars 0 sets no limit, status 0 comes with text and -1 when nothing
// is left.
struct ReadLineStep {
  uint32_t maxChars;
  int32_t status;
  const char16_t* text;
};

struct ReadLineCase {
  const char* name;
  std::string bytes;
  // The steps run in order on one block, each going on where the one before stopped.
  std::vector<ReadLineStep> steps;
};

class BlockReadLine : public ::testing::TestWithParam<ReadLineCase> {};

TEST_P(BlockReadLine, Steps) {
  BlockRef block(MakeBlock(GetParam().bytes));
  block->SetCommentSign(u'#');
  for (const ReadLineStep& step : GetParam().steps) {
    SCOPED_TRACE(step.maxChars);
    // The old content must be gone after each call, also after one that returns -1.
    dsc::WString out(u"stale");
    EXPECT_EQ(block->ReadLine(out, step.maxChars), step.status);
    EXPECT_EQ(out, step.text);
  }
}

// The name of each case becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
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

// SkipToken also takes the separator behind the token, so the rest is "b,c" without a leading
// comma.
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
  // The status tells whether anything was appended, not whether anything was read: "\0z" gives -1
  // although the position moves to 2. Strings with a zero inside are built with their length,
  // since a bare literal would end at it.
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
