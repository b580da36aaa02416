// CsvBlockImp::ReadToken through the token reads: fields, line ends,
// quotes, whitespace, comment lines and the no-value marker.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/util/textfiles/support/BlockFixture.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::MakeBlock;
using testing::RawToken;
using testing::ReadLineSpans;
using testing::ReadLineTokens;
using testing::TokenSpan;

// Reads small in-memory texts through a block and compares the statuses, texts, byte starts and
// lengths of the tokens with values written out by hand. Each table case reads its first line
// twice, on two fresh blocks, because a read moves the block forward. The tests after the table
// mix token reads with NextLine, SkipToken and Seek, so that each call has to start from the
// position the one before it left. The long random text is checked against a list of tokens that
// the test builds together with the text.
constexpr int32_t kRead = 0;
// An empty field, a no-value marker and a quote left open at the end of the file all give this
// status with an empty text. Unlike status 1 it does not end the line, so the next read goes on
// with the next field.
constexpr int32_t kNone = -1;
constexpr int32_t kEnded = 1;
// Reported as the start of a no-value marker. An empty field differs from it: it has a real start
// and the length 0, such as {2, 0} for the middle field of "a,,b".
constexpr uint64_t kAbsent = kNoTokenStart;

// The tokens include the closing status 1, the spans have no entry for it, so a line of two fields
// has three tokens and two spans. A span's start is a byte offset in the file: in
// CommentBeforeFirstLine the two comment lines take 4 and 5 bytes, which puts "a" at 9.
struct LineCase {
  const char* name;
  std::string bytes;
  char16_t quote;        // 0: none
  char16_t commentSign;  // 0: none
  const char16_t* noValue;
  std::vector<RawToken> tokens;  // of the first line, through status 1
  std::vector<TokenSpan> spans;  // the same line read again with SkipToken
  bool nextLine;                 // NextLine afterwards
};

class BlockLine : public ::testing::TestWithParam<LineCase> {
 protected:
  // Makes a new block on each call, so that one test can read the same line from its beginning
  // more than once. The caller has to take the pointer into a BlockRef.
  ICsvBlock* Configured() const {
    const LineCase& c = GetParam();
    ICsvBlock* block = MakeBlock(c.bytes);
    if (c.quote != 0) block->SetQuote(c.quote);
    if (c.commentSign != 0) block->SetCommentSign(c.commentSign);
    if (c.noValue != nullptr) block->SetNoValueString(c.noValue);
    return block;
  }
};

// NextLine is checked on the block whose tokens were read up to status 1. The spans need a second
// block, as the first one has left the line by then.
TEST_P(BlockLine, TokensSpansAndNextLine) {
  const LineCase& c = GetParam();
  {
    BlockRef block(Configured());
    EXPECT_EQ(ReadLineTokens(*block.get()), c.tokens);
    EXPECT_EQ(block->NextLine(), c.nextLine);
  }
  BlockRef block(Configured());
  EXPECT_EQ(ReadLineSpans(*block.get()), c.spans);
}

// Starts show what is left out of a token. In "  x  ,y" the x starts at 2 and the y at 6, and a
// quoted token starts behind its quote. A separator before the line end opens one more field, so
// "a,b,\nc" has an empty third token at 4. The marker is compared after trimming and without
// regard to case, but a quoted "nan" stays a text.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, BlockLine,
    ::testing::Values(
        LineCase{"TwoFieldsCrLf",
                 "a,b\r\n",
                 0,
                 0,
                 nullptr,
                 {{kRead, u"a"}, {kRead, u"b"}, {kEnded, u""}},
                 {{0, 1}, {2, 1}},
                 false},
        LineCase{"EmptyFieldInside",
                 "a,,b",
                 0,
                 0,
                 nullptr,
                 {{kRead, u"a"}, {kNone, u""}, {kRead, u"b"}, {kEnded, u""}},
                 {{0, 1}, {2, 0}, {3, 1}},
                 false},
        LineCase{"EmptyLastField",
                 "a,b,\nc",
                 0,
                 0,
                 nullptr,
                 {{kRead, u"a"}, {kRead, u"b"}, {kNone, u""}, {kEnded, u""}},
                 {{0, 1}, {2, 1}, {4, 0}},
                 true},
        LineCase{"WhitespaceAround",
                 "  x  ,y",
                 0,
                 0,
                 nullptr,
                 {{kRead, u"x"}, {kRead, u"y"}, {kEnded, u""}},
                 {{2, 1}, {6, 1}},
                 false},
        LineCase{"InnerWhitespaceStays",
                 "a b  \tc",
                 0,
                 0,
                 nullptr,
                 {{kRead, u"a b"}, {kRead, u"c"}, {kEnded, u""}},
                 {{0, 3}, {6, 1}},
                 false},
        LineCase{"QuotedSeparator",
                 "\"a,b\"  ,c",
                 u'"',
                 0,
                 nullptr,
                 {{kRead, u"a,b"}, {kRead, u"c"}, {kEnded, u""}},
                 {{1, 3}, {8, 1}},
                 false},
        LineCase{"QuotedLineFeed",
                 "\"x\ny\"\nz",
                 u'"',
                 0,
                 nullptr,
                 {{kRead, u"x\ny"}, {kEnded, u""}},
                 {{1, 3}},
                 true},
        LineCase{"QuoteOpenAtEnd",
                 "\"abc",
                 u'"',
                 0,
                 nullptr,
                 {{kNone, u""}, {kEnded, u""}},
                 {{1, 0}},
                 false},
        // A doubled quote is no escape: the first inner one closes the
        // token and the rest of the field is dropped.
        LineCase{"DoubledQuoteCloses",
                 "\"ab\"\"cd\",e",
                 u'"',
                 0,
                 nullptr,
                 {{kRead, u"ab"}, {kRead, u"e"}, {kEnded, u""}},
                 {{1, 2}, {9, 1}},
                 false},
        LineCase{"TextAfterClosingQuoteToLineEnd",
                 "\"ab\"xy\nq",
                 u'"',
                 0,
                 nullptr,
                 {{kRead, u"ab"}, {kEnded, u""}},
                 {{1, 2}},
                 true},
        LineCase{"QuotedNotTrimmed",
                 "\" a \",b",
                 u'"',
                 0,
                 nullptr,
                 {{kRead, u" a "}, {kRead, u"b"}, {kEnded, u""}},
                 {{1, 3}, {6, 1}},
                 false},
        LineCase{"CommentBeforeFirstLine",
                 "#c1\n#c2\r\na\n#c3\nb",
                 0,
                 u'#',
                 nullptr,
                 {{kRead, u"a"}, {kEnded, u""}},
                 {{9, 1}},
                 true},
        LineCase{"SpaceBeforeCommentSign",
                 " #x\n",
                 0,
                 u'#',
                 nullptr,
                 {{kRead, u"#x"}, {kEnded, u""}},
                 {{1, 2}},
                 false},
        LineCase{"OnlyComments", "#one\n#two\n", 0, u'#', nullptr, {{kEnded, u""}}, {}, false},
        LineCase{"EmptyFile", "", 0, 0, nullptr, {{kEnded, u""}}, {}, false},
        LineCase{"StartsWithEmptyLine",
                 "\n\nabc",
                 0,
                 0,
                 nullptr,
                 {{kNone, u""}, {kEnded, u""}},
                 {{0, 0}},
                 true},
        LineCase{"NoValueMarker",
                 "NaN,\"nan\",x",
                 u'"',
                 0,
                 u"nan",
                 {{kNone, u""}, {kRead, u"nan"}, {kRead, u"x"}, {kEnded, u""}},
                 {{kAbsent, 0}, {5, 3}, {10, 1}},
                 false},
        LineCase{"NoValueMarkerTrimmed",
                 "  n/a  ,1",
                 0,
                 0,
                 u"N/A",
                 {{kNone, u""}, {kRead, u"1"}, {kEnded, u""}},
                 {{kAbsent, 0}, {8, 1}},
                 false}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// From "a" one NextLine passes over the empty line, the comment line and the line holding just CR
// LF, and stops at "b,c". The second finds nothing but a comment line before the end of the file
// and returns false.
TEST(BlockTokens, NextLineAfterCommentLinesAndEmptyLines) {
  BlockRef block(MakeBlock("a\n\n#c\n\r\nb,c\n#d\n"));
  block->SetCommentSign(u'#');
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kRead, u"a"}, {kEnded, u""}}));
  ASSERT_TRUE(block->NextLine());
  EXPECT_EQ(ReadLineTokens(*block.get()),
            (std::vector<RawToken>{{kRead, u"b"}, {kRead, u"c"}, {kEnded, u""}}));
  EXPECT_FALSE(block->NextLine());
  // After a failed NextLine the block reports an ended line instead of giving tokens of the
  // previous line again.
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kEnded, u""}}));
}

// One of three tokens is taken before NextLine, which must drop "b" and "c" unread and stop at
// "d".
TEST(BlockTokens, NextLineSkipsTheRestOfAPartlyReadLine) {
  BlockRef block(MakeBlock("a,b,c\nd"));
  ASSERT_TRUE(block->SkipToken());
  ASSERT_TRUE(block->NextLine());
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kRead, u"d"}, {kEnded, u""}}));
}

TEST(BlockTokens, SkipTokensCountsUntilTheLineEnds) {
  BlockRef block(MakeBlock("a,,c\nd"));
  // The empty field between the commas counts as a token, so two skips pass "a" and the empty
  // field and leave "c".
  EXPECT_EQ(block->SkipTokensCount(2), 2u);
  EXPECT_TRUE(block->SkipTokens(1));
  // The line has ended: no token is counted any more.
  EXPECT_EQ(block->SkipTokensCount(5), 0u);
  EXPECT_FALSE(block->SkipTokens(1));
  ASSERT_TRUE(block->NextLine());
  // The result is the number of tokens passed, not the number asked for: the last line holds "d"
  // alone.
  EXPECT_EQ(block->SkipTokensCount(5), 1u);
}

TEST(BlockTokens, SeekMakesTheReaderFreshAtAnyLine) {
  BlockRef block(MakeBlock("#c\nx,y\nz"));
  block->SetCommentSign(u'#');
  EXPECT_EQ(ReadLineTokens(*block.get()).size(), 3u);  // x, y, end
  const uint64_t lineOfZ = block->GetPosition();
  // Reading up to status 1 also takes the line feed at byte 6, so the position is already that of
  // "z", the first byte of the next line.
  EXPECT_EQ(lineOfZ, 7u);
  // Byte 0 lies on the comment line, which must be passed over again just as on the first read.
  block->Seek(0);
  EXPECT_EQ(ReadLineTokens(*block.get()),
            (std::vector<RawToken>{{kRead, u"x"}, {kRead, u"y"}, {kEnded, u""}}));
  block->Seek(lineOfZ);
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kRead, u"z"}, {kEnded, u""}}));
  // After a seek into the middle of a line that part is the current line.
  block->Seek(5);
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kRead, u"y"}, {kEnded, u""}}));
}

TEST(BlockTokens, Utf16FilePositionsCountBytes) {
  const std::u16string text = u"\u00E4b,\u20AC\n";
  std::string bytes;
  for (char16_t unit : text) {
    // The low byte goes first, the order in which the block is expected to read UTF-16 here.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  {
    BlockRef block(MakeBlock(bytes, kEncodingUtf16));
    EXPECT_EQ(ReadLineTokens(*block.get()),
              (std::vector<RawToken>{{kRead, u"\u00E4b"}, {kRead, u"\u20AC"}, {kEnded, u""}}));
  }
  BlockRef block(MakeBlock(bytes, kEncodingUtf16));
  // Starts count bytes and lengths count characters. The first token takes bytes 0 to 3, the comma
  // 4 and 5, so the euro sign starts at 6 and has the length 1.
  EXPECT_EQ(ReadLineSpans(*block.get()), (std::vector<TokenSpan>{{0, 2}, {6, 1}}));
}

TEST(BlockTokens, CommentSignsAndSeparatorsCanBeSets) {
  BlockRef block(MakeBlock(";x\n#y\na|b c\n"));
  block->SetCommentSigns(CharSet{u'#', u';'});
  block->SetSeparators(CharSet{u'|', u' '});
  // The space has just become a separator. Emptying the whitespace set leaves it with that one
  // meaning.
  block->SetWhitespace(CharSet{});
  EXPECT_EQ(ReadLineTokens(*block.get()),
            (std::vector<RawToken>{{kRead, u"a"}, {kRead, u"b"}, {kRead, u"c"}, {kEnded, u""}}));
}

TEST(BlockTokens, LineEndsCanBeReplaced) {
  BlockRef block(MakeBlock("a;b\nc;d"));
  // The new set replaces the old one as a whole, so the line feed loses its meaning and comes back
  // as part of the token "b\nc".
  block->SetLineEnds(CharSet{u';'});
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kRead, u"a"}, {kEnded, u""}}));
  ASSERT_TRUE(block->NextLine());
  EXPECT_EQ(ReadLineTokens(*block.get()), (std::vector<RawToken>{{kRead, u"b\nc"}, {kEnded, u""}}));
}

// Long and short tokens, padded with spaces and holding bytes from 0x80 on,
// that cross the cache's chunk ends (1024, 11264, 113664): every token, its
// start and its length as a plain splitter finds them.
TEST(BlockTokens, TokensAcrossChunkEndsMatchAPlainSplit) {
  // The fixed seed gives the same text on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // A space may stand inside a token, but there is no tab, comma or line end here, so a token
  // cannot fall apart into two fields. The byte from 0x80 on has to stay last, because plain
  // tokens leave it out by drawing from one letter fewer.
  const std::string alphabet = "abc019.- \xE4";
  std::string bytes;
  std::vector<std::vector<std::pair<std::u16string, uint64_t>>> lines;
  while (bytes.size() < 150000) {
    lines.emplace_back();
    const int fields = 1 + static_cast<int>(random() % 6);
    for (int f = 0; f < fields; ++f) {
      if (f > 0) bytes.push_back((random() & 1) != 0 ? '\t' : ',');
      bytes.append(random() % 3, ' ');
      // A quarter of the tokens have 500 to 2999 characters, the others 1 to 12. The long ones
      // make it likely that a chunk end falls inside a token, and all lengths fit the 16 bits of a
      // span.
      const size_t length = random() % 4 == 0 ? 500 + random() % 2500 : 1 + random() % 12;
      std::string token;
      // Some tokens hold bytes from 0x80 on, most are plain.
      const size_t letters = alphabet.size() - (random() % 4 == 0 ? 0 : 1);
      for (size_t i = 0; i < length; ++i) token.push_back(alphabet[random() % letters]);
      // A space drawn for the first or last place would be trimmed by the block and spoil the
      // expected start and length. Fixed letters at both ends prevent that. For a token of one
      // character the second assignment wins and leaves "y".
      token.front() = 'x';
      token.back() = 'y';
      std::u16string units;
      // Going through unsigned char keeps the byte 0xE4 at 0x00E4; a signed char would be widened
      // to 0xFFE4.
      for (unsigned char c : token) units.push_back(c);
      // Must come before the token is appended: at this point the size of the text is the token's
      // start, with the padding already counted.
      lines.back().emplace_back(units, bytes.size());
      bytes += token;
      bytes.append(random() % 3, ' ');
    }
    bytes += (random() & 1) != 0 ? "\n" : "\r\n";
  }
  std::vector<RawToken> expectedTokens;
  std::vector<TokenSpan> expectedSpans;
  for (const auto& line : lines) {
    for (const auto& [text, start] : line) {
      expectedTokens.push_back({kRead, text});
      expectedSpans.push_back({start, static_cast<uint16_t>(text.size())});
    }
  }
  std::vector<RawToken> tokens;
  std::vector<TokenSpan> spans;
  {
    BlockRef block(MakeBlock(bytes));
    do {
      for (const RawToken& token : ReadLineTokens(*block.get())) {
        // The expected list has no entries for line ends, so the closing status of each line is
        // dropped.
        if (token.status != kEnded) tokens.push_back(token);
      }
    } while (block->NextLine());
  }
  {
    BlockRef block(MakeBlock(bytes));
    do {
      for (const TokenSpan& span : ReadLineSpans(*block.get())) spans.push_back(span);
    } while (block->NextLine());
  }
  EXPECT_EQ(tokens, expectedTokens);
  EXPECT_EQ(spans, expectedSpans);

  // Tokens passed over with SkipToken, some here and some there, leave the
  // others as they were.
  std::vector<RawToken> kept;
  std::vector<RawToken> expectedKept;
  {
    BlockRef block(MakeBlock(bytes));
    // A generator of its own makes the choice between skipping and reading independent of the one
    // that built the text.
    std::mt19937 choice(3);
    // Counts skipped tokens as well as read ones, so that it names the expected token whichever
    // way the block went.
    size_t index = 0;  // into expectedTokens
    std::vector<char16_t> raw;
    do {
      for (;;) {
        if (choice() % 2 == 0) {
          if (!block->SkipToken()) break;
        } else {
          const int32_t status = block->GetNextTokenRaw(raw);
          if (status == kEnded) break;
          // The last unit of the raw token is its terminating zero and does not belong to the
          // text.
          kept.push_back({status, std::u16string(raw.begin(), raw.end() - 1)});
          // With at() a surplus token from the block raises an exception instead of reading behind
          // the expected list.
          expectedKept.push_back(expectedTokens.at(index));
        }
        ++index;
      }
    } while (block->NextLine());
    // Equal counts show that switching between the two calls neither lost a token nor gave one
    // twice.
    EXPECT_EQ(index, expectedTokens.size());
  }
  EXPECT_EQ(kept, expectedKept);
}

// A read error while looking for a token is not the end of the line.
TEST(BlockTokens, ReadErrorLeavesTheTokenRead) {
  testing::MemoryFileIO* file = testing::MemoryFileIO::Create(std::vector<uint8_t>(5000, 'x'));
  BlockRef block(CreateCsvBlock(file, kEncodingAnsi, 0, u'\t'));
  // Set after the block has been made, so that creation stays out of it, and before Release, while
  // the test still holds its own reference to the file.
  file->FailRead(1);
  file->Release();
  std::vector<char16_t> raw;
  EXPECT_THROW(block->GetNextTokenRaw(raw), Exception);
}

}  // namespace
}  // namespace hx::util::file
