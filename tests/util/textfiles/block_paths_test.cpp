// The block reader's two ways through a token: single-byte text lying in the
// cache is scanned in place, everything else is read character by character.
// The same text read as ANSI (mostly in place) and as UTF-16 (never in place)
// must give the same tokens, statuses, lengths and values, and starts that
// differ only by the two bytes a UTF-16 character takes.
#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/util/textfiles/support/BlockFixture.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::MemoryFileIO;
using testing::RawToken;

// What a block is set up with besides its text.
struct Settings {
  const char* name;
  std::u16string separators;
  std::u16string lineEnds;
  std::u16string whitespace;
  char16_t quote;        // 0: none
  char16_t commentSign;  // 0: none
  const char16_t* noValue;
};

void PrintTo(const Settings& settings, std::ostream* out) {
  *out << settings.name;
}

// Every read of a whole pass over the file, in order.
struct Pass {
  std::vector<RawToken> tokens;  // GetNextTokenRaw; status 1 ends a line
  std::vector<bool> nextLines;   // NextLine after each line
  std::vector<uint64_t> starts;  // SkipToken with start and length
  std::vector<uint16_t> lengths;
  std::vector<int32_t> valueStatuses;  // GetNextToken as double
  std::vector<uint64_t> values;        // the bits of the doubles read
  std::vector<RawToken> firstTokens;   // the first token of each line, the rest skipped
};

ICsvBlock* MakeConfigured(const std::u16string& text, Encoding encoding, const Settings& settings) {
  MemoryFileIO* file = nullptr;
  if (encoding == kEncodingUtf16) {
    file = MemoryFileIO::FromUtf16(text);
  } else {
    std::string bytes;
    for (char16_t unit : text) bytes.push_back(static_cast<char>(unit));
    file = MemoryFileIO::FromText(bytes);
  }
  ICsvBlock* block = CreateCsvBlock(file, encoding, 0, u'\t');
  file->Release();
  block->SetSeparators(CharSet(settings.separators));
  block->SetLineEnds(CharSet(settings.lineEnds));
  block->SetWhitespace(CharSet(settings.whitespace));
  if (settings.quote != 0) block->SetQuote(settings.quote);
  if (settings.commentSign != 0) block->SetCommentSign(settings.commentSign);
  if (settings.noValue != nullptr) block->SetNoValueString(settings.noValue);
  return block;
}

// A line of at most this many reads is longer than any the texts hold.
constexpr int kMostReadsOnALine = 400;

Pass ReadAll(const std::u16string& text, Encoding encoding, const Settings& settings) {
  Pass pass;
  {
    BlockRef block(MakeConfigured(text, encoding, settings));
    std::vector<char16_t> raw;
    do {
      for (int i = 0; i < kMostReadsOnALine; ++i) {
        const int32_t status = block->GetNextTokenRaw(raw, nullptr);
        pass.tokens.push_back({status, std::u16string(raw.begin(), raw.end() - 1)});
        if (status == 1) break;
      }
      pass.nextLines.push_back(block->NextLine());
    } while (pass.nextLines.back());
  }
  {
    BlockRef block(MakeConfigured(text, encoding, settings));
    do {
      uint64_t start = 0;
      uint16_t length = 0;
      for (int i = 0; i < kMostReadsOnALine && block->SkipToken(start, length, nullptr); ++i) {
        pass.starts.push_back(start);
        pass.lengths.push_back(length);
      }
    } while (block->NextLine());
  }
  {
    BlockRef block(MakeConfigured(text, encoding, settings));
    do {
      for (int i = 0; i < kMostReadsOnALine; ++i) {
        double value = -1.0;
        const int32_t status = block->GetNextToken(value, nullptr);
        pass.valueStatuses.push_back(status);
        pass.values.push_back(std::bit_cast<uint64_t>(value));
        if (status == 1) break;
      }
    } while (block->NextLine());
  }
  {
    BlockRef block(MakeConfigured(text, encoding, settings));
    std::vector<char16_t> raw;
    do {
      const int32_t status = block->GetNextTokenRaw(raw, nullptr);
      pass.firstTokens.push_back({status, std::u16string(raw.begin(), raw.end() - 1)});
    } while (block->NextLine());
  }
  return pass;
}

// Lines of fields drawn from the characters that the settings give a meaning
// to (their separators and line ends most often), numbers, words and a
// character from 0x80 on, with tokens short and long (beyond the sixteen
// bytes looked at a time), over some 30000 characters so that the cache's
// chunk ends (1024, 11264) fall inside tokens.
std::u16string RandomText(uint32_t seed, const Settings& settings) {
  std::mt19937 random(seed);
  // The settings' own separators and line ends come up most often.
  std::u16string punctuation = u"\t,;|  \"#\n\r.-+e";
  for (int i = 0; i < 3; ++i) punctuation += settings.separators + settings.lineEnds;
  std::erase_if(punctuation, [](char16_t unit) { return unit >= 0x80; });
  const std::u16string letters = u"0123456789012345678901234567890123456789abNn.-e\u00E4";
  std::u16string text;
  while (text.size() < 30000) {
    if (random() % 4 != 0) {
      const size_t length = random() % 8 == 0 ? 17 + random() % 40 : 1 + random() % 12;
      for (size_t i = 0; i < length; ++i) text.push_back(letters[random() % letters.size()]);
      if (random() % 6 == 0) text += u"nan";
    }
    text.push_back(punctuation[random() % punctuation.size()]);
  }
  return text;
}

class BlockPaths : public ::testing::TestWithParam<Settings> {};

TEST_P(BlockPaths, InPlaceAndCharacterByCharacterReadsAgree) {
  const Settings& settings = GetParam();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const std::u16string text = RandomText(seed, settings);
    const Pass ansi = ReadAll(text, kEncodingAnsi, settings);
    const Pass utf16 = ReadAll(text, kEncodingUtf16, settings);
    EXPECT_EQ(ansi.tokens, utf16.tokens) << "seed " << seed;
    EXPECT_EQ(ansi.nextLines, utf16.nextLines) << "seed " << seed;
    ASSERT_EQ(ansi.starts.size(), utf16.starts.size()) << "seed " << seed;
    for (size_t i = 0; i < ansi.starts.size(); ++i) {
      const uint64_t expected =
          ansi.starts[i] == kNoTokenStart ? kNoTokenStart : 2 * ansi.starts[i];
      ASSERT_EQ(utf16.starts[i], expected) << "seed " << seed << ", token " << i;
    }
    EXPECT_EQ(ansi.lengths, utf16.lengths) << "seed " << seed;
    EXPECT_EQ(ansi.valueStatuses, utf16.valueStatuses) << "seed " << seed;
    EXPECT_EQ(ansi.values, utf16.values) << "seed " << seed;
    EXPECT_EQ(ansi.firstTokens, utf16.firstTokens) << "seed " << seed;
    // The texts are meant to hold many tokens of every kind.
    EXPECT_GT(ansi.tokens.size(), 1500u);
  }
}

// Separator sets of one to five units give one to seven bytes that end a
// token with the two line ends (up to six are compared sixteen bytes at a
// time, more one byte at a time).
INSTANTIATE_TEST_SUITE_P(
    Settings, BlockPaths,
    ::testing::Values(
        Settings{"OneSeparator", u"\t", u"\n", u"", 0, 0, nullptr},
        Settings{"DataFile", u"\t,", u"\n\r", u" ", 0, 0, nullptr},
        Settings{"QuotesCommentsAndMarker", u"\t,", u"\n\r", u" ", u'"', u'#', u"NaN"},
        Settings{"FourSeparators", u"\t,;|", u"\n\r", u" .", u'"', 0, nullptr},
        Settings{"SeparatorsOverSixStops", u"\t,;| ", u"\n\r\u2028", u"", 0, u'#', nullptr},
        Settings{"SemicolonLineEnd", u"\t|", u";", u" ", u'"', 0, u"nan"},
        Settings{"WhitespaceAlsoSeparator", u"\t ", u"\n\r", u" ", 0, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::util::file
