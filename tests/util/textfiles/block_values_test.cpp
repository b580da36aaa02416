// CsvBlockImp: typed token reads, positioned reads, SkipValue, the raw token
// and the block's configuration operations.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/util/textfiles/support/BlockFixture.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CsvFormatterImp.h"
#include "util/textfiles/ICsvOStream.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::FileRef;
using testing::MakeBlock;
using testing::MemoryFileIO;

// Checks what a block turns its tokens into: integers, floating-point numbers, texts and time
// stamps, read in sequence or again from a reported start and length. Short texts are compared
// with values written by hand, and the helpers below read a whole first line as one type. Random
// texts have no such values; there the double reads and the whole-line reads are compared with raw
// tokens converted by the block's numeric format, on a second block that moves in step. The last
// part covers creation, references, time formats and the writers made from a block.
template <class Value>
struct Read {
  int32_t status;
  // What the variable holds after the read. For a status other than 0 the tests expect the
  // sentinel here, which shows that the read did not touch it.
  Value value;
};

// Reads every token of the first line as Value (starting from `sentinel`
// each time) up to the line's end.
template <class Value>
std::vector<Read<Value>> ReadAs(ICsvBlock& block, Value sentinel,
                                ICsvFormatter* formatter = nullptr) {
  std::vector<Read<Value>> reads;
  // The limit keeps a block that fails to report the end of the line from looping forever. The
  // longest line read this way has nine fields, so ten reads are enough.
  for (int i = 0; i < 20; ++i) {
    Value value = sentinel;
    const int32_t status = block.GetNextToken(value, formatter);
    reads.push_back({status, value});
    // The closing status is stored before the loop ends, so expected lists finish with an entry of
    // status 1 and the sentinel.
    if (status == 1) break;
  }
  return reads;
}

template <class Value>
void ExpectReads(const std::vector<Read<Value>>& got, const std::vector<Read<Value>>& expected) {
  // Stops before the loop can index past the shorter list. It leaves this helper alone; the
  // calling test goes on.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].status, expected[i].status) << "token " << i;
    EXPECT_EQ(got[i].value, expected[i].value) << "token " << i;
  }
}

// "300" and "70000" show which bits the narrow integers keep; empty fields
// and the no-value marker leave the value alone.
constexpr const char* kIntegers = "12,-3,300,70000,,nan,9000000000, 7 ,1.9\n";

// Narrow types take the low bits of the 32-bit result: 300 is 256 + 44 and gives 44 in 8 bits,
// 70000 gives 112 in 8 bits and 4464 in 16. 9000000000 is clamped to 2147483647 first, whose low
// bits are all ones, hence -1 or 255. Its own low byte is 0, so the expected values tell the two
// orders apart. 1.9 loses its fraction.
TEST(BlockValues, IntegersKeepTheLowBitsOfTheirConversion) {
  auto block = [] {
    ICsvBlock* b = MakeBlock(kIntegers);
    // Given in mixed case while the text holds "nan", so the sixth field also checks that case
    // does not matter.
    b->SetNoValueString(u"NaN");
    return b;
  };
  {
    BlockRef b(block());
    ExpectReads<int8_t>(ReadAs<int8_t>(*b.get(), 99), {{0, 12},
                                                       {0, -3},
                                                       {0, 44},
                                                       {0, 112},
                                                       {-1, 99},
                                                       {-1, 99},
                                                       {0, -1},
                                                       {0, 7},
                                                       {0, 1},
                                                       {1, 99}});
  }
  {
    BlockRef b(block());
    // The same low bits as for int8_t, read without a sign: -3 becomes 253 and the clamped value
    // 255.
    ExpectReads<uint8_t>(ReadAs<uint8_t>(*b.get(), 99), {{0, 12},
                                                         {0, 253},
                                                         {0, 44},
                                                         {0, 112},
                                                         {-1, 99},
                                                         {-1, 99},
                                                         {0, 255},
                                                         {0, 7},
                                                         {0, 1},
                                                         {1, 99}});
  }
  {
    BlockRef b(block());
    ExpectReads<int16_t>(ReadAs<int16_t>(*b.get(), 99), {{0, 12},
                                                         {0, -3},
                                                         {0, 300},
                                                         {0, 4464},
                                                         {-1, 99},
                                                         {-1, 99},
                                                         {0, -1},
                                                         {0, 7},
                                                         {0, 1},
                                                         {1, 99}});
  }
  {
    BlockRef b(block());
    // 9000000000 is clamped by the 32-bit conversion.
    ExpectReads<int32_t>(ReadAs<int32_t>(*b.get(), 99), {{0, 12},
                                                         {0, -3},
                                                         {0, 300},
                                                         {0, 70000},
                                                         {-1, 99},
                                                         {-1, 99},
                                                         {0, 2147483647},
                                                         {0, 7},
                                                         {0, 1},
                                                         {1, 99}});
  }
  {
    BlockRef b(block());
    // The 64-bit read has a conversion wide enough for 9000000000, so nothing is clamped.
    ExpectReads<int64_t>(ReadAs<int64_t>(*b.get(), 99), {{0, 12},
                                                         {0, -3},
                                                         {0, 300},
                                                         {0, 70000},
                                                         {-1, 99},
                                                         {-1, 99},
                                                         {0, 9000000000},
                                                         {0, 7},
                                                         {0, 1},
                                                         {1, 99}});
  }
}

TEST(BlockValues, FloatingPointUsesTheDecimalSeparator) {
  {
    BlockRef b(MakeBlock("1.5\t-2e3\t0.1\t\t1x2\n"));
    // "1x2" counts as a value: the conversion stops at the first character it cannot use and keeps
    // the 1, with status 0.
    ExpectReads<double>(ReadAs<double>(*b.get(), 42.0),
                        {{0, 1.5}, {0, -2000.0}, {0, 0.1}, {-1, 42.0}, {0, 1.0}, {1, 42.0}});
  }
  {
    BlockRef b(MakeBlock("1.5\t-2e3\t0.1\t\t1x2\n"));
    ExpectReads<float>(ReadAs<float>(*b.get(), 42.0f),
                       {{0, 1.5f}, {0, -2000.0f}, {0, 0.1f}, {-1, 42.0f}, {0, 1.0f}, {1, 42.0f}});
  }
  {
    // Tab-separated with decimal comma; a thousands separator and another
    // exponent letter.
    BlockRef b(MakeBlock("1,5\n"));
    // The comma has to leave the separators, or "1,5" would be cut into two fields before any
    // number is converted.
    b->SetSeparators(CharSet{u'\t'});
    b->SetDecimalSeparator(u',');
    EXPECT_EQ(b->GetDecimalSeparator(), u',');
    ExpectReads<double>(ReadAs<double>(*b.get(), 0.0), {{0, 1.5}, {1, 0.0}});
  }
  {
    BlockRef b(MakeBlock("1.234,5\t2x3\n"));
    b->SetSeparators(CharSet{u'\t'});
    b->SetDecimalSeparator(u',');
    b->SetThousandsSeparator(u'.');
    b->SetExponentChar(u'x');
    // The point is passed over as thousands separator, so "1.234,5" gives 1234.5, and with "x" as
    // exponent letter "2x3" is 2 times 10 to the third.
    ExpectReads<double>(ReadAs<double>(*b.get(), 0.0), {{0, 1234.5}, {0, 2000.0}, {1, 0.0}});
  }
}

TEST(BlockValues, GivenFormatterIsUsedForOneCall) {
  BlockRef b(MakeBlock("1;5\t2;5\tnull\n"));
  b->SetSeparators(CharSet{u'\t'});
  // Lives on the test's stack and is lent to single calls. The block's own formatter stays as it
  // was, which the read without a formatter shows.
  CsvFormatterImp semicolon;
  semicolon.GetNumericFormat()->SetDecimalSeparator(u';');
  semicolon.SetNoValueString(u"NULL");
  double value = 0;
  EXPECT_EQ(b->GetNextToken(value, &semicolon), 0);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(b->GetNextToken(value), 0);
  EXPECT_EQ(value, 2.0);  // the block's own '.' format stops at ';'
  // The marker comes from the formatter passed in, as the block itself was given none. "NULL"
  // matches the field "null".
  EXPECT_EQ(b->GetNextToken(value, &semicolon), -1);
}

TEST(BlockValues, TextsAndTimeStamps) {
  BlockRef b(MakeBlock("2004/05/06 07:08:09.123456,abc,,\"q,\"\n"));
  b->SetQuote(u'"');
  {
    conv::TimeStamp time;
    try {
      b->GetNextToken(time);
      // Reached when the read returns normally, so a missing exception fails the test instead of
      // passing unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.GetStatus(), -20);
      EXPECT_EQ(e.GetMessage(), u"No time format set!");
    }
  }
  // Puts the block back on the first field, whatever the failed read has taken of it.
  b->Seek(0);
  b->SetTimeFormat(u"YYYY/MM/DD hh:mm:ss.ffffff");
  conv::TimeStamp time;
  ASSERT_EQ(b->GetNextToken(time), 0);
  EXPECT_EQ(time.year, 2004);
  EXPECT_EQ(time.month, 5);
  EXPECT_EQ(time.day, 6);
  EXPECT_EQ(time.hour, 7);
  EXPECT_EQ(time.second, 9);
  // A decimal fraction has no exact binary form, so the comparison allows a tiny difference.
  EXPECT_NEAR(time.fraction, 0.123456, 1e-12);
  // For texts an empty field is a value: it has status 0 and replaces "old" with an empty text,
  // where the numeric reads give -1. The sentinel survives just at the end of the line.
  ExpectReads<dsc::WString>(ReadAs<dsc::WString>(*b.get(), dsc::WString(u"old")),
                            {{0, u"abc"}, {0, u""}, {0, u"q,"}, {1, u"old"}});
}

TEST(BlockValues, TextWithStartAndLength) {
  BlockRef b(MakeBlock(" ab ,,c"));
  dsc::WString out(u"old");
  uint64_t start = 0;
  // Starts at a value that none of the tokens has, so the lengths 2 and 0 must have been written
  // by the reads.
  uint16_t length = 9;
  EXPECT_EQ(b->GetNextToken(out, start, length), 0);
  EXPECT_EQ(out, u"ab");
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(b->GetNextToken(out, start, length), 0);
  EXPECT_EQ(out, u"");
  // The empty field lies between the commas at 4 and 5. Its start is the place where its text
  // would begin, the byte of the second comma.
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(b->GetNextToken(out, start, length), 0);
  EXPECT_EQ(out, u"c");
  out = u"kept";
  EXPECT_EQ(b->GetNextToken(out, start, length), 1);
  EXPECT_EQ(out, u"kept");
  // At the end of the line the text is left alone, but the start is overwritten with the value for
  // no token.
  EXPECT_EQ(start, kNoTokenStart);
}

// The type decides how an empty field counts: 0 for a text, -1 for the others. "x" gives 0 even as
// a number or time stamp, so the status does not tell whether the field could be converted.
TEST(BlockValues, SkipValueTreatsAnEmptyTextAsAValue) {
  struct Case {
    ValueType type;
    std::vector<int32_t> statuses;  // for "1,,x" and then the ended line
  };
  const Case cases[] = {
      {kValueText, {0, 0, 0, 1}},
      {kValueDouble, {0, -1, 0, 1}},
      {kValueInt32, {0, -1, 0, 1}},
      {kValueTimeStamp, {0, -1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    BlockRef b(MakeBlock("1,,x"));
    std::vector<int32_t> got;
    // One call more than the line has fields, so the last status must be 1.
    for (size_t i = 0; i < c.statuses.size(); ++i) got.push_back(b->SkipValue(c.type));
    EXPECT_EQ(got, c.statuses);
  }
}

// Settings and random lines for the in-place double reads: whichever way a
// field goes, its status and value must be those of the raw token converted
// by the numeric format (the general road).
struct DoubleSetting {
  const char* name;
  char16_t separator;
  char16_t decimal;
  const char16_t* marker;
};

// Two of these are there for their conflicts. With the comma as both separator and decimal sign,
// "1,5" can be seen as one number or as two fields, and with 7 as separator a digit ends the
// field. The in-place read has to decide such cases as the raw token read does.
constexpr DoubleSetting kDoubleSettings[] = {
    {"comma, point", u',', u'.', u""},         {"tab, comma decimal, marker", u'\t', u',', u"NA"},
    {"comma, comma decimal", u',', u',', u""}, {"semicolon, marker", u';', u'.', u"nan"},
    {"a digit as separator", u'7', u'.', u""},
};

// 1 to 3 lines of whole fields and single characters: what can stand in and
// around a number, the markers, quotes, a zero byte and a byte from 0x80 on.
std::string RandomLines(std::mt19937_64& random, int& lines) {
  // The zero byte is built with a count, because a literal holding just "\0" would become an empty
  // string.
  static const std::vector<std::string> pieces = {"0",
                                                  "7",
                                                  "-12.5",
                                                  "0.001",
                                                  "+3",
                                                  "1e5",
                                                  "2E-3",
                                                  "12345678901234567890",
                                                  "1,5",
                                                  "NA",
                                                  "na",
                                                  "nan",
                                                  "NaN",
                                                  " ",
                                                  "\t",
                                                  ",",
                                                  ";",
                                                  ".",
                                                  "-",
                                                  "\"",
                                                  "x",
                                                  "e",
                                                  "9",
                                                  "1",
                                                  std::string(1, '\0'),
                                                  "\xE9"};
  std::string text;
  // Counts the line ends written, which can be more than the lines a block finds: empty lines are
  // passed over and an open quote can take in a line end.
  lines = 1 + static_cast<int>(random() % 3);
  for (int line = 0; line < lines; ++line) {
    const size_t size = random() % 16;
    for (size_t k = 0; k < size; ++k) text += pieces[random() % pieces.size()];
    text += random() % 4 == 0 ? "\r\n" : "\n";
  }
  return text;
}

BlockRef MakeDoubleBlock(const std::string& text, const DoubleSetting& setting) {
  ICsvBlock* b = MakeBlock(text);
  // Replaces the whole separator set with one character, so the other punctuation among the pieces
  // stays inside the fields.
  b->SetSeparators(CharSet{setting.separator});
  b->SetDecimalSeparator(setting.decimal);
  b->SetQuote(u'"');
  b->SetNoValueString(setting.marker);
  return BlockRef(b);
}

// The general road: the raw token's status and its conversion (or `none`).
int32_t GeneralDouble(ICsvBlock& block, double none, double& value) {
  std::vector<char16_t> raw;
  const int32_t status = block.GetNextTokenRaw(raw);
  // The size includes the terminating zero, which must not reach the conversion. For a status
  // other than 0 the result is `none`, matching a typed read that leaves its variable as it was.
  value = status == 0 ? block.GetFormatter()->GetNumericFormat()->ToDouble(
                            raw.data(), static_cast<uint32_t>(raw.size() - 1))
                      : none;
  return status;
}

// Two blocks over the same text move in step, one with typed reads and one with raw tokens. A
// difference in how far either of them moves shows up as a wrong status or value in a later field.
TEST(BlockValues, DoublesReadInPlaceAsTheirRawTokens) {
  std::mt19937_64 random(0xB10C);
  for (const DoubleSetting& setting : kDoubleSettings) {
    for (int i = 0; i < 3000; ++i) {
      int lines = 0;
      const std::string text = RandomLines(random, lines);
      BlockRef fast = MakeDoubleBlock(text, setting);
      BlockRef general = MakeDoubleBlock(text, setting);
      for (int line = 0; line < lines; ++line) {
        // A bound against endless loops that no text comes near: there are at most 3 lines of 15
        // pieces, and no piece holds more than one separator.
        for (int token = 0; token < 400; ++token) {
          // The same number is passed to GeneralDouble as `none`, so a field without a value
          // compares equal when the read leaves this alone.
          double value = -1.0;
          const int32_t status = fast->GetNextToken(value);
          double expected = 0.0;
          ASSERT_EQ(status, GeneralDouble(*general.get(), -1.0, expected))
              << setting.name << " line " << line << " token " << token << " of \"" << text << "\"";
          if (status == 1) break;
          // Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, which == on doubles
          // would not do.
          ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected))
              << setting.name << " token " << token << " of \"" << text << "\"";
        }
        // The results are not needed: if the text has fewer lines than were written, both blocks
        // must report ended lines from then on.
        fast->NextLine();
        general->NextLine();
      }
    }
  }
}

// A line read in one call gives what the token reads give field by field:
// values, the no-value for empty fields, markers and missing fields, and
// fields passed over where the target is null; lines read in one call give
// what they give line by line, as far as the block has lines.
TEST(BlockValues, LineDoublesReadAsTokenAfterToken) {
  // Differs from the 0.0 that the columns are filled with, so a cell that was never written does
  // not pass for a missing field.
  constexpr double kNone = -7.0;
  std::mt19937_64 random(0x11E5);
  for (const DoubleSetting& setting : kDoubleSettings) {
    for (int i = 0; i < 3000; ++i) {
      int lines = 0;
      const std::string text = RandomLines(random, lines);
      // Chosen without regard to the text, so a line can have more fields than are asked for as
      // well as fewer.
      const size_t fields = 1 + random() % 12;
      std::vector<std::vector<double>> columns(fields, std::vector<double>(lines, 0.0));
      std::vector<double*> targets(fields, nullptr);
      for (size_t k = 0; k < fields; ++k) {
        // About a third of the targets stay null. The others point into the columns, which must
        // not be resized while the pointers are in use.
        if (random() % 3 != 0) targets[k] = columns[k].data();
      }
      BlockRef fast = MakeDoubleBlock(text, setting);
      BlockRef general = MakeDoubleBlock(text, setting);
      CsvLineDoubles reader(*fast.get());
      // The block's own formatter, given or not.
      ICsvFormatter* formatter = random() % 2 == 0 ? fast->GetFormatter() : nullptr;
      int reached = lines;  // the lines NextLine reaches, the first included
      for (int line = 0; line < lines; ++line) {
        // The second argument is the row: each field goes to the element with that index in its
        // column, and the rows written before stay as they are.
        reader.Read(targets, static_cast<uint64_t>(line), kNone, formatter);
        bool ended = false;
        for (size_t k = 0; k < fields; ++k) {
          double expected = kNone;
          // Once the line has ended, the remaining fields are missing and must hold kNone. The
          // general block is not read any further.
          if (!ended) {
            if (targets[k] == nullptr) {
              // The field still has to be passed over, or the general block would fall one field
              // behind. SkipToken returning false means the line ended here.
              ended = !general->SkipToken();
              continue;
            }
            ended = GeneralDouble(*general.get(), kNone, expected) == 1;
          }
          if (targets[k] == nullptr) continue;
          ASSERT_EQ(std::bit_cast<uint64_t>(columns[k][line]), std::bit_cast<uint64_t>(expected))
              << setting.name << " line " << line << " field " << k << " of \"" << text << "\"";
        }
        // A NextLine that fails after row 1 means two lines were reached. The comparison keeps the
        // first failure, because later rounds fail again with higher numbers.
        if (!fast->NextLine() && line + 1 < reached) reached = line + 1;
        general->NextLine();
      }

      BlockRef whole = MakeDoubleBlock(text, setting);
      // Separate columns, so that a row ReadLines leaves out cannot be hidden by what the
      // line-by-line read stored.
      std::vector<std::vector<double>> together(fields, std::vector<double>(lines, 0.0));
      std::vector<double*> into(fields, nullptr);
      for (size_t k = 0; k < fields; ++k) {
        if (targets[k] != nullptr) into[k] = together[k].data();
      }
      // The result must be true exactly when the block had all the lines asked for. The formatter
      // may belong to `fast`, which is still alive here.
      EXPECT_EQ(CsvLineDoubles(*whole.get()).ReadLines(into, 0, lines, kNone, formatter),
                reached == lines)
          << setting.name << " of \"" << text << "\"";
      for (size_t k = 0; k < fields; ++k) {
        // Rows from `reached` on are not compared. A null target ends the loop at once, before it
        // can touch a column that was not read.
        for (int line = 0; line < reached && into[k] != nullptr; ++line) {
          ASSERT_EQ(std::bit_cast<uint64_t>(together[k][line]),
                    std::bit_cast<uint64_t>(columns[k][line]))
              << setting.name << " line " << line << " field " << k << " of \"" << text << "\"";
        }
      }
    }
  }
}

TEST(BlockValues, RawTokenCarriesItsTerminatingZero) {
  BlockRef b(MakeBlock("ab,,"));
  // Starts longer than any token in the text, so leftovers would show if a read did not cut the
  // buffer to size.
  std::vector<char16_t> raw(5, u'z');
  EXPECT_EQ(b->GetNextTokenRaw(raw), 0);
  EXPECT_EQ(raw, (std::vector<char16_t>{u'a', u'b', 0}));
  EXPECT_EQ(b->GetNextTokenRaw(raw), -1);
  EXPECT_EQ(raw, (std::vector<char16_t>{0}));
  EXPECT_EQ(b->GetNextTokenRaw(raw), -1);
  EXPECT_EQ(b->GetNextTokenRaw(raw), 1);
  // Even the ended line leaves one zero in the buffer. The helpers rely on this when they take one
  // off the size or the end.
  EXPECT_EQ(raw, (std::vector<char16_t>{0}));
}

// Reading a token again from its reported start and length gives the same
// text and does not disturb the sequential reading.
TEST(BlockValues, PositionedReadsRepeatTokensWithoutDisturbingTheReader) {
  // The test keeps its own reference to the file next to the block's.
  FileRef file(MemoryFileIO::FromText("x,\"q,r\",  3.25 \n7,2004/05/06\n"));
  BlockRef b(CreateCsvBlock(file.get(), kEncodingAnsi, 0, u','));
  b->SetWhitespace(CharSet{u' '});
  b->SetQuote(u'"');
  b->SetTimeFormat(u"YYYY/MM/DD");
  struct Seen {
    uint64_t start;
    uint16_t length;
    std::u16string text;
  };
  std::vector<Seen> seen;
  for (int line = 0; line < 2; ++line) {
    // The line's end is the way out of this loop; NextLine then follows outside it, so the second
    // line starts with a fresh run of fields.
    for (;;) {
      dsc::WString text;
      uint64_t start = 0;
      uint16_t length = 0;
      if (b->GetNextToken(text, start, length) == 1) break;
      seen.push_back({start, length, std::u16string(text.View())});
      // A positioned read in the middle of the line.
      dsc::WString again;
      // Done between two sequential reads on purpose: if it moved the block, the next field or the
      // count of five would be wrong.
      ASSERT_EQ(b->GetTokenAt(start, length, again), 0);
      EXPECT_EQ(again, text);
    }
    b->NextLine();
  }
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1].text, u"q,r");
  // The quote stands at byte 2 and is not part of the token. Start and length cover q,r without
  // the quotes, and the positioned read must not cut it at the comma.
  EXPECT_EQ(seen[1].start, 3u);

  double number = 0;
  EXPECT_EQ(b->GetTokenAt(seen[2].start, seen[2].length, number), 0);
  EXPECT_EQ(number, 3.25);
  float single = 0;
  EXPECT_EQ(b->GetTokenAt(seen[2].start, seen[2].length, single), 0);
  EXPECT_EQ(single, 3.25f);
  int64_t wide = 0;
  int32_t plain = 0;
  int16_t narrow = 0;
  int8_t tiny = 0;
  uint8_t byte = 0;
  EXPECT_EQ(b->GetTokenAt(seen[3].start, seen[3].length, wide), 0);
  EXPECT_EQ(b->GetTokenAt(seen[3].start, seen[3].length, plain), 0);
  EXPECT_EQ(b->GetTokenAt(seen[3].start, seen[3].length, narrow), 0);
  EXPECT_EQ(b->GetTokenAt(seen[3].start, seen[3].length, tiny), 0);
  EXPECT_EQ(b->GetTokenAt(seen[3].start, seen[3].length, byte), 0);
  // Five reads of the field "7" through five integer types add up to 35.
  EXPECT_EQ(wide + plain + narrow + tiny + byte, 35);
  conv::TimeStamp time;
  EXPECT_EQ(b->GetTokenAt(seen[4].start, seen[4].length, time), 0);
  EXPECT_EQ(time.year, 2004);
  EXPECT_EQ(time.day, 6);

  // The reader's state survives: still at the end, line ended.
  dsc::WString text;
  // The last NextLine had failed, and the positioned reads since then must not have brought the
  // block back to a line.
  EXPECT_EQ(b->GetNextToken(text), 1);
}

TEST(BlockValues, PositionedReadOfAnAbsentToken) {
  BlockRef b(MakeBlock("abc"));
  double number = 5;
  EXPECT_EQ(b->GetTokenAt(kNoTokenStart, 0, number), -1);
  // A length of 0 is no number and gives -1, while the text read further down takes the same place
  // as an empty text with status 0.
  EXPECT_EQ(b->GetTokenAt(1, 0, number), -1);
  EXPECT_EQ(b->GetTokenAt(2, 4, number), -1);  // beyond the end of the file
  EXPECT_EQ(number, 5.0);
  dsc::WString text(u"old");
  EXPECT_EQ(b->GetTokenAt(1, 0, text), 0);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(b->GetTokenAt(1, 2, text), 0);
  EXPECT_EQ(text, u"bc");
  // The first sequential read still begins at byte 0, although the positioned reads have been at
  // other places in the file.
  EXPECT_EQ(b->GetNextToken(text), 0);
  EXPECT_EQ(text, u"abc");
}

// --- creation, lifetime and the configuration operations -----------------

TEST(BlockConfiguration, CreationDefaults) {
  FileRef file(MemoryFileIO::FromText("a\tb,c\rd"));
  BlockRef b(CreateCsvBlock(file.get(), kEncodingAnsi, 0, u'\t'));
  // One reference is the test's, the other was taken when the block was made.
  EXPECT_EQ(file->References(), 2u);
  EXPECT_EQ(b->GetEncoding(), kEncodingAnsi);
  EXPECT_EQ(b->GetDecimalSeparator(), u'.');
  EXPECT_TRUE(b->IsValid());
  b->Reserved49();
  // Filled beforehand, so that an empty result shows the block clearing it.
  std::vector<char16_t> marker(3, u'x');
  b->GetNoValueString(marker);
  EXPECT_TRUE(marker.empty());
  ASSERT_NE(b->GetFormatter(), nullptr);
  // Both ways lead to the same object, so a change made through one of them is seen through the
  // other.
  EXPECT_EQ(b->GetFormatter()->GetNumericFormat(), b->GetNumericFormat());
  // Separator tab only; CR ends a line.
  EXPECT_EQ(testing::ReadLineTokens(*b.get()),
            (std::vector<testing::RawToken>{{0, u"a"}, {0, u"b,c"}, {1, u""}}));
  EXPECT_TRUE(b->NextLine());
}

TEST(BlockConfiguration, StartPositionAndReferences) {
  FileRef file(MemoryFileIO::FromText("skip|x|y"));
  ICsvBlock* b = CreateCsvBlock(file.get(), kEncodingAnsi, 5, u'|');
  // "skip|" takes 5 bytes, so reading begins at "x" and the text before it is never seen.
  EXPECT_EQ(b->GetPosition(), 5u);
  EXPECT_EQ(b->AddRef(), 2u);
  EXPECT_EQ(b->Release(), 1u);
  dsc::WString text;
  EXPECT_EQ(b->GetNextToken(text), 0);
  EXPECT_EQ(text, u"x");
  // The last reference: the block must not be used after this line, which is why the file's count
  // is what gets checked next.
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(file->References(), 1u);  // the stream gave its reference back
}

TEST(BlockConfiguration, NullFileIsRefused) {
  try {
    CreateCsvBlock(nullptr, kEncodingAnsi, 0, u'\t');
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -16);
    EXPECT_EQ(e.GetMessage(), u"No file interface given!");
  }
}

// Creation moves the file to the start position and fails there. The count of 1 shows that a
// reference taken on the way was given back before the exception came out.
TEST(BlockConfiguration, FailingSeekAtCreationLeavesNoReference) {
  FileRef file(MemoryFileIO::FromText("abc"));
  file->FailSeeks(true);
  EXPECT_THROW(CreateCsvBlock(file.get(), kEncodingAnsi, 0, u'\t'), Exception);
  EXPECT_EQ(file->References(), 1u);
}

TEST(BlockConfiguration, EncodingAndLocaleAreTheStreams) {
  BlockRef b(MakeBlock("\x82\xA0,x"));
  // Set before the first read, so that the two leading bytes are decoded as multi-byte text.
  b->SetEncoding(kEncodingMultiByte);
  EXPECT_EQ(b->GetEncoding(), kEncodingMultiByte);
  b->SetLocale(u"Japanese_Japan.932");
  dsc::WString text;
  ASSERT_EQ(b->GetNextToken(text), 0);
  // In code page 932 the bytes 0x82 0xA0 are one character. The start of "x" still counts bytes:
  // two for the character and one for the comma make 3.
  EXPECT_EQ(text, u"\u3042");
  uint64_t start = 0;
  uint16_t length = 0;
  ASSERT_EQ(b->GetNextToken(text, start, length), 0);
  EXPECT_EQ(start, 3u);
}

TEST(BlockConfiguration, NoValueStringIsCopiedOutLowerCased) {
  BlockRef b(MakeBlock(""));
  b->SetNoValueString(u"NaN");
  std::vector<char16_t> marker;
  b->GetNoValueString(marker);
  // Three units and no terminating zero, unlike the raw token.
  EXPECT_EQ(marker, (std::vector<char16_t>{u'n', u'a', u'n'}));
}

TEST(BlockConfiguration, TimeFormatObjects) {
  BlockRef b(MakeBlock("07:08"));
  try {
    b->GetTimeFormat();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -20);
  }
  conv::ITimeFormat* mine = conv::CreateTimeFormat(u"hh:mm");
  // The block takes a reference of its own, which lets the test release its one below and go on
  // using the pointer for comparisons.
  b->SetTimeFormatObject(mine);
  EXPECT_EQ(b->GetTimeFormat(), mine);
  EXPECT_EQ(b->GetFormatter()->GetTimeFormat(), mine);
  mine->Release();  // the block keeps it alive
  conv::TimeStamp time;
  ASSERT_EQ(b->GetNextToken(time), 0);
  EXPECT_EQ(time.hour, 7);
  EXPECT_EQ(time.minute, 8);
  // SetTimeFormat now changes the pattern of the object held.
  b->SetTimeFormat(u"mm:hh");
  // The first read has taken the field, so it must be sought again for the new pattern. "07:08"
  // read as mm:hh gives hour 8.
  b->Seek(0);
  ASSERT_EQ(b->GetNextToken(time), 0);
  EXPECT_EQ(time.hour, 8);
  EXPECT_EQ(b->GetTimeFormat(), mine);
}

// Writers share the block's configuration: they see later changes of the
// sets, and encode with the encoding given at creation, not the stream's.
// (The decimal separator is taken when the writer is made.)
TEST(BlockConfiguration, WritersUseTheBlocksConfiguration) {
  BlockRef b(MakeBlock(""));
  // Has to come before CreateOStream, as the writer would not notice a later change of the decimal
  // separator.
  b->SetDecimalSeparator(u',');
  ICsvOStream* writer = b->CreateOStream();
  // Made after the writer and still seen by it: the output has ";" between the fields.
  b->SetSeparators(CharSet{u';'});
  b->SetEncoding(kEncodingUtf16);
  writer->Write(1.5);
  writer->Write(int32_t{2});
  writer->EndLine();
  FileRef out(MemoryFileIO::Create());
  writer->WriteTo(out.get());
  EXPECT_EQ(writer->Release(), 0u);
  // Single bytes although the block was switched to UTF-16 after the writer was made. The comma
  // comes from the decimal separator set before.
  EXPECT_EQ(std::string(out->Bytes().begin(), out->Bytes().end()), "1,5;2\r\n");
}

TEST(BlockConfiguration, WriterNeedsASeparatorAndALineEnd) {
  // Takes away one set per round, so either of them missing is enough for the refusal.
  for (const bool withoutSeparators : {true, false}) {
    BlockRef b(MakeBlock(""));
    if (withoutSeparators) {
      b->SetSeparators(CharSet{});
    } else {
      b->SetLineEnds(CharSet{});
    }
    try {
      b->CreateOStream();
      // Records the failure without leaving the test, so the second round still runs.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.GetStatus(), -21);
      EXPECT_EQ(e.GetMessage(), u"Csv configuration not O.K.!");
    }
  }
}

}  // namespace
}  // namespace hx::util::file
