// CharacterStream: decoding of the three encodings, byte positions, the end
// of the file and failures that must not look like one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CharacterStream.h"

namespace hx::util::file {
namespace {

using testing::FileRef;
using testing::MemoryFileIO;

struct Decoded {
  char16_t unit;
  uint64_t positionAfter;
};

struct DecodingCase {
  const char* name;
  Encoding encoding;
  const char16_t* locale;  // null: none set
  std::string bytes;
  std::vector<Decoded> expected;  // then GetChar returns false
};

std::vector<Decoded> ReadAll(CharacterStream& stream) {
  std::vector<Decoded> got;
  char16_t unit = 0;
  while (stream.GetChar(unit)) got.push_back({unit, stream.GetPosition()});
  return got;
}

class StreamDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(StreamDecoding, UnitsAndPositions) {
  const DecodingCase& c = GetParam();
  FileRef file(MemoryFileIO::FromText(c.bytes));
  CharacterStream stream(file.get(), c.encoding, 0);
  if (c.locale != nullptr) stream.SetLocale(c.locale);
  const std::vector<Decoded> got = ReadAll(stream);
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].unit, c.expected[i].unit) << "character " << i;
    EXPECT_EQ(got[i].positionAfter, c.expected[i].positionAfter) << "character " << i;
  }
  EXPECT_FALSE(stream.HasMore());
  EXPECT_TRUE(stream.IsAtEnd());
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, StreamDecoding,
    ::testing::Values(
        DecodingCase{"Utf16",
                     1,
                     nullptr,
                     std::string("A\0\xE4\0\xAC\x20", 6),
                     {{u'A', 2}, {0xE4, 4}, {0x20AC, 6}}},
        // The final single byte of an odd-sized file is not delivered.
        DecodingCase{"Utf16OddSize", 1, nullptr, std::string("A\0B", 3), {{u'A', 2}}},
        // 0x81 maps to nothing in the system code page.
        DecodingCase{
            "Ansi", 2, nullptr, "a\xE4\x80\x81", {{u'a', 1}, {0xE4, 2}, {0x20AC, 3}, {0x25D8, 4}}},
        DecodingCase{"AnsiZeroByte", 2, nullptr, std::string("\0z", 2), {{0, 1}, {u'z', 2}}},
        DecodingCase{"ShiftJis",
                     3,
                     u"Japanese_Japan.932",
                     "a\x82\xA0\xB1z",
                     {{u'a', 1}, {0x3042, 3}, {0xFF71, 4}, {u'z', 5}}},
        DecodingCase{"ShiftJisByTag", 3, u"ja-JP", "\x88\x9F", {{0x4E9C, 2}}},
        // A pair that is no character takes its two bytes and gives 0.
        DecodingCase{"ShiftJisInvalidPair", 3, u".932", "\x81\x20x", {{0, 2}, {u'x', 3}}},
        // A lead byte at the end of the file is not delivered.
        DecodingCase{"ShiftJisCutPair", 3, u".932", "a\x82", {{u'a', 1}}},
        // Without a locale the runtime's default ("C") takes every byte alone.
        DecodingCase{"MultiByteDefault", 3, nullptr, "\x82\xA0", {{0x82, 1}, {0xA0, 2}}},
        DecodingCase{"MultiByteUnusableLocale",
                     3,
                     u"Klingon_Qo'noS.999",
                     "\x82\xA0",
                     {{0x82, 1}, {0xA0, 2}}},
        DecodingCase{"MultiByteWesternLocale",
                     3,
                     u"English_United States.1252",
                     "\x80\x81",
                     {{0x20AC, 1}, {0, 2}}},
        DecodingCase{"EmptyAnsi", 2, nullptr, "", {}},
        DecodingCase{"EmptyUtf16", 1, nullptr, "", {}}),
    [](const ::testing::TestParamInfo<DecodingCase>& info) { return info.param.name; });

TEST(StreamDecoding, EmptyFileKeepsTheStartPosition) {
  FileRef file(MemoryFileIO::FromText(""));
  CharacterStream stream(file.get(), kEncodingAnsi, 0);
  EXPECT_TRUE(stream.HasMore());  // nothing tried yet
  char16_t unit = u'?';
  EXPECT_FALSE(stream.GetChar(unit));
  EXPECT_FALSE(stream.HasMore());
  EXPECT_EQ(stream.GetPosition(), 0u);
  EXPECT_EQ(unit, u'?');
}

TEST(StreamDecoding, StartsAtTheGivenPosition) {
  FileRef file(MemoryFileIO::FromText("abcdef"));
  CharacterStream stream(file.get(), kEncodingAnsi, 4);
  EXPECT_EQ(stream.GetPosition(), 4u);
  char16_t unit = 0;
  ASSERT_TRUE(stream.GetChar(unit));
  EXPECT_EQ(unit, u'e');
  EXPECT_EQ(file->Seeks(), std::vector<uint64_t>{4});
}

TEST(StreamDecoding, LocaleCanBeDroppedAgain) {
  FileRef file(MemoryFileIO::FromText("\x82\xA0\x82\xA0"));
  CharacterStream stream(file.get(), kEncodingMultiByte, 0);
  stream.SetLocale(u"Japanese");
  char16_t unit = 0;
  ASSERT_TRUE(stream.GetChar(unit));
  EXPECT_EQ(unit, 0x3042);
  stream.SetLocale(u"");
  ASSERT_TRUE(stream.GetChar(unit));
  EXPECT_EQ(unit, 0x82);
}

TEST(StreamDecoding, EncodingCanChangeBetweenCharacters) {
  FileRef file(MemoryFileIO::FromText(std::string("aB\0", 3)));
  CharacterStream stream(file.get(), kEncodingAnsi, 0);
  char16_t unit = 0;
  ASSERT_TRUE(stream.GetChar(unit));
  stream.SetEncoding(kEncodingUtf16);
  EXPECT_EQ(stream.GetEncoding(), kEncodingUtf16);
  ASSERT_TRUE(stream.GetChar(unit));
  EXPECT_EQ(unit, u'B');
  EXPECT_EQ(stream.GetPosition(), 3u);
}

TEST(StreamDecoding, UnknownEncodingThrowsAndEndsTheStream) {
  for (const Encoding encoding : {0u, 4u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(encoding);
    FileRef file(MemoryFileIO::FromText("abc"));
    CharacterStream stream(file.get(), encoding, 0);
    char16_t unit = 0;
    try {
      stream.GetChar(unit);
      FAIL() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.GetStatus(), -19);
      EXPECT_EQ(e.GetMessage(), u"No valid character encoding given!");
    }
    EXPECT_TRUE(stream.IsAtEnd());
    // The end flag stays until a seek, whatever the encoding now is.
    stream.SetEncoding(kEncodingAnsi);
    EXPECT_FALSE(stream.GetChar(unit));
    stream.Seek(1);
    ASSERT_TRUE(stream.GetChar(unit));
    EXPECT_EQ(unit, u'b');
  }
}

// A read error is no end of the file: it leaves the stream, in every
// encoding, also in the middle of a long file.
TEST(StreamDecoding, ReadErrorPropagatesInsteadOfEndingQuietly) {
  for (const Encoding encoding : {kEncodingUtf16, kEncodingAnsi, kEncodingMultiByte}) {
    SCOPED_TRACE(encoding);
    FileRef file(MemoryFileIO::Create(std::vector<uint8_t>(200000, 'x')));
    file->FailRead(2);  // the third refill
    CharacterStream stream(file.get(), encoding, 0);
    char16_t unit = 0;
    uint64_t delivered = 0;
    try {
      while (stream.GetChar(unit)) ++delivered;
      FAIL() << "the stream ended quietly after " << delivered << " characters";
    } catch (const Exception& e) {
      EXPECT_EQ(e.GetStatus(), -14);
      EXPECT_EQ(e.GetMessage(), u"Reading data from file produced error!");
    }
    // Everything of the two good refills came through.
    EXPECT_EQ(delivered, 1024u + 10240u);
    EXPECT_TRUE(stream.IsAtEnd());
  }
}

TEST(StreamDecoding, FailingSeekEndsTheStreamAndLeaves) {
  FileRef file(MemoryFileIO::FromText("abc"));
  CharacterStream stream(file.get(), kEncodingAnsi, 0);
  file->FailSeeks(true);
  try {
    stream.Seek(1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -18);
  }
  EXPECT_TRUE(stream.IsAtEnd());
  char16_t unit = 0;
  EXPECT_FALSE(stream.GetChar(unit));
}

TEST(StreamDecoding, NullFileIsRefused) {
  try {
    CharacterStream stream(nullptr, kEncodingAnsi, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -16);
    EXPECT_EQ(e.GetMessage(), u"No file interface given!");
  }
}

// Reading a 3 MB file character by character: 1024, 10240, 102400 and then
// 524288 bytes per refill, twice as many with UTF-16.
TEST(StreamDecoding, ThreeMegabyteFileShowsTheRefillSizes) {
  constexpr uint64_t kSize = 3 * 1024 * 1024;
  for (const Encoding encoding : {kEncodingAnsi, kEncodingUtf16}) {
    SCOPED_TRACE(encoding);
    std::vector<uint8_t> bytes(kSize);
    for (uint64_t i = 0; i < kSize; ++i) bytes[i] = (i % 64 == 63) ? '\n' : '0' + i % 10;
    FileRef file(MemoryFileIO::Create(std::move(bytes)));
    CharacterStream stream(file.get(), encoding, 0);
    const uint64_t factor = encoding == kEncodingUtf16 ? 2 : 1;
    char16_t unit = 0;
    uint64_t characters = 0;
    while (stream.GetChar(unit)) ++characters;
    EXPECT_EQ(characters, kSize / factor);
    EXPECT_EQ(stream.GetPosition(), kSize);

    std::vector<uint64_t> expected = {1024 * factor, 10240 * factor, 102400 * factor};
    uint64_t covered = (1024 + 10240 + 102400) * factor;
    while (covered < kSize) {
      expected.push_back(524288 * factor);
      covered += 524288 * factor;
    }
    expected.push_back(524288 * factor);  // the read that meets the end
    EXPECT_EQ(file->ReadRequests(), expected);
  }
}

}  // namespace
}  // namespace hx::util::file
