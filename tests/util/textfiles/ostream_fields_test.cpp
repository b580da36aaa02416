// CsvOStreamImp: fields, numbers, quotes, comments, line ends and the three
// output encodings, over a configuration as a block reader holds it.
#include <gtest/gtest.h>

#include <algorithm>

#include <charconv>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "tests/util/textfiles/support/columns_Support.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CsvConfiguration.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvOStream.h"

namespace hx::util::file {
namespace {

using testing::ExpectFileError;
using testing::MemoryFileIO;
using testing::Ref;
using testing::Widen;

// Drives a CSV output stream through single writes and compares the text, bytes or exception that
// results. Most tests use a Writer, which holds a configuration and creates the stream from it on
// first request, so settings checked at creation must be made before that. Text collects in the
// stream, and WriteTo then encodes it into an in-memory file for comparison. Tables of cases cover
// layout and encodings, while seeded random values check number formatting against strtod and
// std::to_chars. The last group obtains the stream from a block instead.
constexpr char16_t kTab = u'\t';
constexpr char16_t kLf = u'\n';
constexpr char16_t kCr = u'\r';

// A configuration as a block holds it, and writers over it.
class Writer {
 public:
  // Gives just enough for a stream to be created: one separator and the line ends. Quotes and
  // comment signs are left alone, so tests that need them assign them.
  explicit Writer(Encoding encoding = kEncodingAnsi) : configuration_(encoding) {
    configuration_.separators = CharSet{kTab};
    configuration_.lineEnds = CharSet{kLf, kCr};
  }
  CsvConfiguration& Configuration() { return configuration_; }

  // Creation waits for the first call so that a test can change the configuration beforehand.
  // Later calls return the same stream, so writes add to the text already there. The double
  // dereference goes through the unique_ptr, which can express "not created yet", and then through
  // the Ref.
  ICsvOStream& Stream() {
    if (!stream_) stream_ = std::make_unique<Ref<ICsvOStream>>(CreateCsvOStream(configuration_));
    return **stream_;
  }

  // Everything written so far, through WriteTo into a fresh file.
  std::string Output(uint64_t* written = nullptr) {
    // A new file on each call keeps results apart, but the stream is not cleared: text still in
    // memory comes out again on the next call.
    Ref<MemoryFileIO> file(MemoryFileIO::Create());
    const uint64_t count = Stream().WriteTo(file.get());
    if (written != nullptr) *written = count;
    // Copied out because the file is released on return. Bytes() and Units() are therefore empty
    // before the first Output() and afterwards describe the latest one.
    bytes_ = file->Bytes();
    units_ = file->Units();
    return file->Text();
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  const std::u16string& Units() const { return units_; }

 private:
  // Declared before stream_ so that it is destroyed after it; the stream is released while its
  // configuration still exists.
  CsvConfiguration configuration_;
  std::unique_ptr<Ref<ICsvOStream>> stream_;
  std::vector<uint8_t> bytes_;
  std::u16string units_;
};

// One row of the table below: the settings to apply, the calls to make and the exact text they
// must give. The separators and line ends replace the Writer's defaults.
struct FieldCase {
  const char* name;
  std::vector<char16_t> separators;
  std::vector<char16_t> lineEnds;
  char16_t quote;             // 0: none
  char16_t decimalSeparator;  // of the formatter
  std::function<void(ICsvOStream&)> write;
  std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name in failure
// messages instead of the object's raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << c.name;
}

class OStreamFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(OStreamFields, WritesTheExpectedText) {
  const FieldCase& c = GetParam();
  Writer writer;
  // Every setting goes in through this reference before writer.Stream() is first called below,
  // because that call creates the stream.
  CsvConfiguration& configuration = writer.Configuration();
  configuration.separators = CharSet(c.separators.data(), c.separators.size());
  configuration.lineEnds = CharSet(c.lineEnds.data(), c.lineEnds.size());
  if (c.quote != 0) configuration.quotes.Assign(c.quote);
  configuration.formatter.GetNumericFormat()->SetDecimalSeparator(c.decimalSeparator);
  c.write(writer.Stream());
  EXPECT_EQ(writer.Output(), c.expected);
}

const std::vector<char16_t> kTabOnly{kTab};
const std::vector<char16_t> kLfCr{kLf, kCr};

// The case name also becomes the suffix of the test name, so it has to be unique within the table
// and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, OStreamFields,
    ::testing::Values(
        FieldCase{"TabAndCrLf", kTabOnly, kLfCr, 0, u'.',
                  [](ICsvOStream& s) {
                    // A field brings its own separator unless it starts the line: 1.5 has none, 2
                    // is preceded by a tab. With both line end characters in the set, EndLine
                    // writes CR before LF, although LF is listed first.
                    s.Write(1.5);
                    s.Write(int32_t{2});
                    s.EndLine();
                  },
                  "1.5\t2\r\n"},
        FieldCase{"LineFeedAlone",
                  kTabOnly,
                  {kLf},
                  0,
                  u'.',
                  [](ICsvOStream& s) {
                    // EndLine resets the line start, so the 2 gets no tab while the 3 does.
                    s.Write(int32_t{1});
                    s.EndLine();
                    s.Write(int32_t{2});
                    s.Write(int32_t{3});
                    s.EndLine();
                  },
                  "1\n2\t3\n"},
        FieldCase{"CarriageReturnAlone",
                  kTabOnly,
                  {kCr},
                  0,
                  u'.',
                  [](ICsvOStream& s) {
                    s.Write(int32_t{1});
                    s.EndLine();
                  },
                  "1\r"},
        FieldCase{"ThreeLineEndsGiveCrLf",
                  kTabOnly,
                  {kLf, kCr, u';'},
                  0,
                  u'.',
                  [](ICsvOStream& s) { s.EndLine(); },
                  "\r\n"},
        FieldCase{"FirstOfSortedSeparators",
                  {u',', kTab},
                  kLfCr,
                  0,
                  u'.',
                  [](ICsvOStream& s) {
                    // The set is sorted by character code and its first member is written: tab (9)
                    // comes before comma (44), whatever the order in the list.
                    s.Write(int32_t{1});
                    s.Write(int32_t{2});
                  },
                  "1\t2"},
        FieldCase{"CommaSeparator",
                  {u',', u';'},
                  kLfCr,
                  0,
                  u'.',
                  [](ICsvOStream& s) {
                    s.Write(int32_t{1});
                    s.Write(int32_t{2});
                  },
                  "1,2"},
        FieldCase{"DecimalComma", kTabOnly, kLfCr, 0, u',',
                  [](ICsvOStream& s) {
                    // Only the decimal point changes. 1e+20 has none to replace, and the integer
                    // 1000 gets no grouping. -2.25f is exact in binary, so widening it to double
                    // adds no digits.
                    s.Write(1.5);
                    s.Write(-2.25f);
                    s.Write(1e20);
                    s.Write(int64_t{1000});
                  },
                  "1,5\t-2,25\t1e+20\t1000"},
        FieldCase{"DecimalPoint", kTabOnly, kLfCr, 0, u'.', [](ICsvOStream& s) { s.Write(1.5); },
                  "1.5"},
        FieldCase{"NaNAndInfinitiesAreEmptyFields", kTabOnly, kLfCr, 0, u'.',
                  [](ICsvOStream& s) {
                    // A value that is not finite still takes its field, so columns stay aligned:
                    // 1, tab, nothing, tab, 2, tab, nothing, tab, nothing, line end.
                    s.Write(1.0);
                    s.Write(std::numeric_limits<double>::quiet_NaN());
                    s.Write(2.0);
                    s.Write(std::numeric_limits<double>::infinity());
                    s.Write(-std::numeric_limits<float>::infinity());
                    s.EndLine();
                  },
                  "1\t\t2\t\t\r\n"},
        // Fifteen significant digits where they give the value back, the
        // sixteen or seventeen it needs otherwise.
        FieldCase{"FifteenSignificantDigitsOrWhatTheValueNeeds", kTabOnly, kLfCr, 0, u'.',
                  [](ICsvOStream& s) {
                    // 0.1 reads back from fifteen digits and loses its trailing zeros. One third
                    // needs sixteen, 0.1 + 0.2 needs seventeen. 1e-5 is below the 0.0001 at which
                    // general notation turns scientific, and negative zero keeps its sign.
                    s.Write(0.1);
                    s.Write(1.0 / 3.0);
                    s.Write(123456789012345678.0);
                    s.Write(1e-5);
                    s.Write(-0.0);
                    s.Write(100.0);
                    s.Write(123456.789012345);
                    s.Write(0.1 + 0.2);
                  },
                  "0.1\t0.3333333333333333\t1.2345678901234568e+17\t1e-05\t-0\t100"
                  "\t123456.789012345\t0.30000000000000004"},
        FieldCase{"FloatIsWidenedFirst", kTabOnly, kLfCr, 0, u'.',
                  [](ICsvOStream& s) { s.Write(0.1f); }, "0.10000000149011612"},
        FieldCase{"Integers", kTabOnly, kLfCr, 0, u',',
                  [](ICsvOStream& s) {
                    // The lowest value of a signed type has no positive counterpart, so a
                    // conversion that simply negated first would overflow here. The decimal comma
                    // set for this case must not affect integers.
                    s.Write(std::numeric_limits<int64_t>::min());
                    s.Write(std::numeric_limits<int64_t>::max());
                    s.Write(std::numeric_limits<int32_t>::min());
                    s.Write(int32_t{1234567});
                    s.Write(std::numeric_limits<int16_t>::min());
                    s.Write(int16_t{-1});
                  },
                  "-9223372036854775808\t9223372036854775807\t-2147483648\t1234567\t-32768\t-1"},
        FieldCase{"QuotedTextAndUnquotedNumbers", kTabOnly, kLfCr, u'"', u'.',
                  [](ICsvOStream& s) {
                    // Quotes go around text only. An empty text still yields two quotes, which
                    // tells it apart from an empty field.
                    s.Write(dsc::WString(u"a b"));
                    s.Write(int32_t{7});
                    s.Write(dsc::WString(u""));
                  },
                  "\"a b\"\t7\t\"\""},
        FieldCase{"InnerQuotesAreNotDoubled", kTabOnly, kLfCr, u'"', u'.',
                  [](ICsvOStream& s) { s.Write(dsc::WString(u"say \"hi\"")); }, "\"say \"hi\"\""},
        FieldCase{"TextWithoutQuotes", kTabOnly, kLfCr, 0, u'.',
                  [](ICsvOStream& s) {
                    s.Write(dsc::WString(u"a b"));
                    s.Write(dsc::WString(u"c"));
                  },
                  "a b\tc"},
        FieldCase{"ExplicitNextFieldLeavesAnEmptyField", kTabOnly, kLfCr, 0, u'.',
                  [](ICsvOStream& s) {
                    // At a line start NextField writes nothing but counts a field, so the
                    // following 1 gets a tab. The second NextField writes the tab after the 1. On
                    // the next line the lone NextField leaves no trace, and only the line end
                    // appears.
                    s.NextField();
                    s.Write(int32_t{1});
                    s.NextField();
                    s.EndLine();
                    s.NextField();
                    s.EndLine();
                  },
                  "\t1\t\r\n\r\n"},
        FieldCase{"InsertionForms",
                  kTabOnly,
                  {kLf},
                  u'\'',
                  u'.',
                  [](ICsvOStream& s) {
                    // Each operator matches a Write overload or a line action. A null text pointer
                    // counts as empty text and gives two quotes. The final kCsvNextField stands at
                    // a line start, so the second line is a bare LF.
                    s << 1.5 << int64_t{-5} << int32_t{3} << dsc::WString(u"w") << u"z"
                      << static_cast<const char16_t*>(nullptr) << kCsvEndLine << kCsvNextField
                      << kCsvEndLine;
                  },
                  "1.5\t-5\t3\t'w'\t'z'\t''\n\n"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(OStreamNumbers, FollowTheFormattersCurrentDecimalSeparator) {
  Writer writer;
  writer.Stream().Write(1.5);
  // The separator is looked up at each write: the stream already exists here, yet the next number
  // uses the comma. The 1.5 already collected stays as it is.
  writer.Configuration().formatter.GetNumericFormat()->SetDecimalSeparator(u',');
  writer.Stream().Write(2.5);
  writer.Stream().Write(int32_t{3});
  EXPECT_EQ(writer.Output(), "1.5\t2,5\t3");
}

// A run of doubles in one call is the text of one Write after another, in
// every setting: the byte road (decimal point or comma), separators and
// decimal separators beyond ASCII, UTF-16, runs longer than the writer's
// batch, at a line start and after a field, NaN and infinities as empty
// fields.
TEST(OStreamNumbers, ARunOfDoublesIsTheTextOfOneWriteAfterAnother) {
  struct Setting {
    const char* name;
    Encoding encoding;
    char16_t separator;
    char16_t decimalSeparator;
  };
  const Setting settings[] = {{"tab and point", kEncodingAnsi, kTab, u'.'},
                              {"semicolon and comma", kEncodingAnsi, u';', u','},
                              {"separator beyond ASCII", kEncodingAnsi, u'\u00a7', u'.'},
                              {"decimal separator beyond ASCII", kEncodingAnsi, kTab, u'\u00b7'},
                              {"UTF-16", kEncodingUtf16, kTab, u','},
                              {"multi-byte", kEncodingMultiByte, u',', u'.'}};
  // A fixed seed repeats the same values on every run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937_64 random(20261225);
  std::uniform_int_distribution<uint64_t> bits;
  std::uniform_real_distribution<double> plain(-1e5, 1e5);
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-5,
                                123456.789,
                                0.30000000000000004,
                                1e15,
                                -1e300,
                                5e-324,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -2.5};
  for (int i = 0; i < 40; ++i) {
    double value = 0;
    const uint64_t b = bits(random);
    // Copying the bits reaches values a uniform range would practically never give, such as tiny,
    // huge or NaN ones. memcpy avoids the undefined behaviour of a pointer cast.
    std::memcpy(&value, &b, sizeof value);
    // Odd rounds give logger-like values with up to four decimals: 12345.67891 is scaled to
    // 123456789.1, rounded and divided back to 12345.6789. With the eleven fixed values the list
    // has 51 entries.
    values.push_back(i % 2 == 0 ? value : std::round(plain(random) * 1e4) / 1e4);
  }
  for (const Setting& setting : settings) {
    for (const bool afterAField : {false, true}) {
      // Zero must act as if nothing was written. Sixteen takes the eleven fixed values, NaN and
      // infinity among them, and five random ones.
      for (const size_t count : {size_t{0}, size_t{1}, size_t{16}, values.size()}) {
        std::string texts[2];
        for (int way = 0; way < 2; ++way) {
          // Each way gets its own writer, so neither text can contain anything from the other.
          Writer writer(setting.encoding);
          writer.Configuration().separators = CharSet{setting.separator};
          writer.Configuration().formatter.GetNumericFormat()->SetDecimalSeparator(
              setting.decimalSeparator);
          ICsvOStream& out = writer.Stream();
          // With a field in front, the first value of the run needs a separator; without one it
          // must have none.
          if (afterAField) out.Write(int32_t{7});
          if (way == 0) {
            out.WriteDoubles(values.data(), count);
          } else {
            for (size_t k = 0; k < count; ++k) out.Write(values[k]);
          }
          // Shows that the run left the line state right: 8 takes a separator after any value or
          // earlier field, but none after an empty run at a line start.
          out.Write(int32_t{8});
          out.EndLine();
          texts[way] = writer.Output();
        }
        EXPECT_EQ(texts[0], texts[1])
            << setting.name << ", " << count << " values" << (afterAField ? " after a field" : "");
      }
    }
  }
}

TEST(OStreamTime, WrittenWithTheFormattersTimeFormat) {
  Writer writer;
  writer.Configuration().formatter.CreateTimeFormat(u"YYYY/MM/DD hh:mm:ss", 1.4);
  writer.Stream().Write(int32_t{1});
  // A time is a field like the others, so a tab separates it from the 1.
  writer.Stream() << conv::TimeStamp{2004, 5, 6, 7, 8, 9, 0.0};
  writer.Stream().EndLine();
  EXPECT_EQ(writer.Output(), "1\t2004/05/06 07:08:09\r\n");
}

TEST(OStreamTime, WithoutATimeFormatThrows) {
  // The configuration starts without a time format, and writing a time then throws instead of
  // leaving an empty field.
  Writer writer;
  ExpectFileError(
      [&] {
        writer.Stream().Write(conv::TimeStamp{2004, 5, 6, 0, 0, 0, 0.0});
      },
      kStatusNoTimeFormat, u"No time format set!");
}

TEST(OStreamComment, AfterALineEndWritesSignTextAndLineEnd) {
  Writer writer;
  writer.Configuration().commentSigns = CharSet{u'#', u';'};
  writer.Configuration().quotes.Assign(u'"');  // comments are never quoted
  // A comment is allowed on the untouched stream and ends its own line, so the 1 that follows
  // starts a line and gets no separator.
  writer.Stream().WriteComment(u"first");
  writer.Stream().Write(int32_t{1});
  writer.Stream().EndLine();
  writer.Stream().WriteComment(u"a b");
  writer.Stream().Write(int32_t{2});
  EXPECT_EQ(writer.Output(), "#first\r\n1\r\n#a b\r\n2");
}

TEST(OStreamComment, AfterAFieldThrows) {
  Writer writer;
  writer.Configuration().commentSigns.Assign(u'#');
  writer.Stream().Write(int32_t{1});
  ExpectFileError([&] { writer.Stream().WriteComment(u"x"); }, kStatusInternal,
                  u"No comments allowed in non empty lines!");
  // An explicit empty field counts as a field as well.
  writer.Stream().EndLine();
  // This writes no character, yet the comment is still refused: what counts is whether a field was
  // begun, not whether the line has text.
  writer.Stream().NextField();
  ExpectFileError([&] { writer.Stream().WriteComment(u"x"); }, kStatusInternal,
                  u"No comments allowed in non empty lines!");
}

TEST(OStreamComment, WithoutACommentSignThrows) {
  // Comment signs are optional at creation. Their absence matters only once a comment is written,
  // which is where the exception comes from.
  Writer writer;
  ExpectFileError([&] { writer.Stream().WriteComment(u"x"); }, kStatusInternal,
                  u"No comment sign set. So we can't add comments!");
}

TEST(OStreamCreation, NeedsASeparatorAndALineEnd) {
  {
    Writer writer;
    // Only one of the two sets is emptied in each block, which shows that each is required on its
    // own.
    writer.Configuration().separators.Clear();
    ExpectFileError([&] { CreateCsvOStream(writer.Configuration()); }, kStatusInternal,
                    u"Csv configuration not O.K.!");
  }
  {
    Writer writer;
    writer.Configuration().lineEnds.Clear();
    ExpectFileError([&] { CreateCsvOStream(writer.Configuration()); }, kStatusInternal,
                    u"Csv configuration not O.K.!");
  }
}

TEST(OStreamCreation, ReferenceCounting) {
  Writer writer;
  // The raw pointer is deliberate, since a Ref would release once more at the end. Creation hands
  // over one reference, so AddRef gives 2, and the stream must not be used once Release has
  // returned 0.
  ICsvOStream* stream = CreateCsvOStream(writer.Configuration());
  EXPECT_EQ(stream->AddRef(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(stream->Release(), 0u);
}

struct EncodingCase {
  const char* name;
  Encoding encoding;
  std::u16string text;
  std::vector<uint8_t> bytes;
  // Counts characters, not bytes: the UTF-16 case puts out four bytes and expects 2.
  uint64_t written;  // WriteTo's result
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
  *out << c.name;
}

class OStreamEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(OStreamEncoding, EncodesTheText) {
  const EncodingCase& c = GetParam();
  Writer writer(c.encoding);
  writer.Stream().Write(dsc::WString(c.text.c_str()));
  uint64_t written = 0;
  // Has to run before Bytes() is read, because it fills that buffer.
  writer.Output(&written);
  EXPECT_EQ(writer.Bytes(), c.bytes);
  EXPECT_EQ(written, c.written);
}

// UTF-16 goes out low byte first, so U+03A9 becomes A9 03, with no byte order mark in front. In
// the ANSI cases the euro sign becomes the single byte 0x80, as in Windows-1252, and a Greek
// letter without a place there becomes a question mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, OStreamEncoding,
    ::testing::Values(
        EncodingCase{"Utf16UmlautNoByteOrderMark",
                     kEncodingUtf16,
                     u"\u00C4\u03A9",
                     {0xC4, 0x00, 0xA9, 0x03},
                     2},
        EncodingCase{"AnsiUmlaut", kEncodingAnsi, u"\u00C4", {0xC4}, 1},
        EncodingCase{"AnsiEuroSign", kEncodingAnsi, u"\u20ACx", {0x80, 'x'}, 2},
        EncodingCase{"AnsiUnmappableIsQuestionMark", kEncodingAnsi, u"\u03A9", {'?'}, 1},
        EncodingCase{"SystemCodePageUmlaut", kEncodingMultiByte, u"\u00C4b", {0xC4, 'b'}, 2},
        EncodingCase{"EmptyText", kEncodingAnsi, u"", {}, 0}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) {
      return std::string(info.param.name);
    });

TEST(OStreamEncoding, AnyOtherEncodingThrowsAtWriteTo) {
  // 0 and 4 lie just outside the valid encodings 1 to 3, and the last is the largest 32-bit value.
  // Creating the stream and writing to it still work, since the encoding is examined only in
  // WriteTo.
  for (Encoding encoding : {0u, 4u, 0xFFFFFFFFu}) {
    Writer writer(encoding);
    writer.Stream().Write(int32_t{1});
    Ref<MemoryFileIO> file(MemoryFileIO::Create());
    ExpectFileError([&] { writer.Stream().WriteTo(file.get()); }, kStatusNoEncoding,
                    u"No valid character encodig given!");
    // The encoding is refused before anything is put out, so a failed WriteTo leaves the file
    // untouched.
    EXPECT_TRUE(file->Bytes().empty());
  }
}

TEST(OStreamWriteTo, AppendsAtTheFilesPosition) {
  Writer writer;
  writer.Stream().Write(int32_t{42});
  Ref<MemoryFileIO> file(MemoryFileIO::Create());
  const uint8_t head[] = {'h', 'e', 'a', 'd'};
  // Moves the file position to 4. WriteTo continues from there without seeking, and its result
  // counts only its own two characters.
  file->Write(sizeof head, head);
  EXPECT_EQ(writer.Stream().WriteTo(file.get()), 2u);
  EXPECT_EQ(file->Text(), "head42");
}

TEST(OStreamWriteTo, LeavesTheLineStartSet) {
  Writer writer;
  writer.Configuration().commentSigns.Assign(u'#');
  writer.Stream().Write(int32_t{1});
  EXPECT_EQ(writer.Output(), "1");
  // After WriteTo a comment is allowed again, and the collected text stays.
  writer.Stream().WriteComment(u"c");
  // The comment follows the 1 directly because WriteTo resets the line state without adding a line
  // end. The 1 appears again because text in memory survives WriteTo.
  EXPECT_EQ(writer.Output(), "1#c\r\n");
}

TEST(OStreamFromBlock, UsesTheBlocksConfiguration) {
  MemoryFileIO* file = MemoryFileIO::Create();
  Ref<ICsvBlock> block(CreateCsvBlock(file, kEncodingAnsi, 0, u','));
  // Drops the creator's reference, so from here on the file lives only through the one the block
  // holds.
  file->Release();
  // The settings are made before CreateOStream so that the stream is created from them. The first
  // comma in the expected text separates the fields; the second belongs to the number.
  block->SetQuote(u'"');
  block->SetDecimalSeparator(u',');
  block->SetLineEnds(CharSet{kLf});
  Ref<ICsvOStream> stream(block->CreateOStream());
  stream->Write(dsc::WString(u"t"));
  stream->Write(2.5);
  stream->EndLine();
  Ref<MemoryFileIO> out(MemoryFileIO::Create());
  stream->WriteTo(out.get());
  EXPECT_EQ(out->Text(), "\"t\",2,5\n");
}

TEST(OStreamFromBlock, RefusesAConfigurationWithoutLineEnds) {
  MemoryFileIO* file = MemoryFileIO::Create();
  Ref<ICsvBlock> block(CreateCsvBlock(file, kEncodingAnsi, 0, u'\t'));
  file->Release();
  // The block accepts the empty set; the refusal comes from CreateOStream, with the same message
  // as direct creation.
  block->SetLineEnds(CharSet{});
  ExpectFileError([&] { block->CreateOStream(); }, kStatusInternal, u"Csv configuration not O.K.!");
}

// Every written double reads back to the same bits (written with '.' and
// read with strtod in the C locale).
TEST(OStreamNumbers, EveryWrittenDoubleReadsBackExactly) {
  std::mt19937_64 random(20261222);
  std::uniform_int_distribution<uint64_t> bits;
  std::uniform_real_distribution<double> plain(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) {
    double value = 0;
    if (i % 2 == 0) {
      const uint64_t b = bits(random);
      std::memcpy(&value, &b, sizeof value);
      // NaN and infinities are written as empty fields and have nothing to read back.
      if (!std::isfinite(value)) continue;
    } else {
      value = plain(random);
    }
    // A new writer for each value keeps the text to a single number, which strtod can then read
    // from the start.
    Writer writer;
    writer.Stream().Write(value);
    const std::string text = writer.Output();
    const double back = std::strtod(text.c_str(), nullptr);
    // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
    ASSERT_EQ(0, std::memcmp(&back, &value, sizeof value)) << text;
  }
}

// The text is printf's "%.15g", or "%.16g" / "%.17g" where fifteen digits
// would not give the value back: on random bit patterns and on values a
// logger writes, at every scale and around the points where %g changes
// between fixed and scientific notation.
TEST(OStreamNumbers, TextIsGeneralNotationWithFifteenToSeventeenDigits) {
  // Builds the expected text independently of the stream. First it finds how many digits the value
  // needs, then it formats with that many, but at least fifteen.
  auto reference = [](double value) {
    char shortest[32];
    // Without a precision, to_chars gives the fewest digits that read back to the same value.
    // Scientific form keeps padding zeros out of the count: 100 becomes 1e+02, one digit.
    const auto end =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific)
            .ptr;
    int digits = 0;
    // Stops at the exponent and skips sign and point. 0.1 + 0.2 is 3.0000000000000004e-01 and
    // counts 17.
    for (const char* p = shortest; p != end && *p != 'e'; ++p) digits += *p >= '0' && *p <= '9';
    char text[32];
    // General format drops trailing zeros as %g does, so 0.1 at fifteen digits is still "0.1".
    // to_chars writes no terminating zero, hence the string is built from the end pointer.
    const auto last = std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                                    std::max(digits, 15))
                          .ptr;
    return std::string(text, last);
  };
  std::mt19937_64 random(5);
  // Pairs around the changes of notation: 1e-4 stays fixed while 9.99999999999999e-5 turns
  // scientific. 999999999999999 stays fixed at fifteen digits, and 1e15 becomes 1e+15.
  // 9999999999999998 needs sixteen digits and so stays fixed.
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-5,
                                1e-4,
                                9.99999999999999e-5,
                                1e15,
                                1e16,
                                1e17,
                                999999999999999.0,
                                9999999999999998.0,
                                123456789012345678.0,
                                5e-324,
                                std::numeric_limits<double>::max(),
                                0.1,
                                1.0 / 3};
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    // Few digits at some scale, and neighbours of those.
    const double decimal = static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) *
                           std::pow(10.0, static_cast<int>(random() % 44) - 22);
    // An integer from -1000000 to 1000000 times a power of ten from -22 to 21. The remainder is
    // made signed before the subtraction, which would otherwise wrap around for small values.
    values.push_back(decimal);
    // The next double upwards usually needs sixteen or seventeen digits: after 1.0 comes
    // 1.0000000000000002.
    values.push_back(std::nextafter(decimal, HUGE_VAL));
  }
  for (const double value : values) {
    Writer writer;
    writer.Stream().Write(value);
    // The hexadecimal form in the message identifies the value exactly, which default stream
    // output with its six digits would not.
    ASSERT_EQ(writer.Output(), reference(value)) << std::hexfloat << value;
  }
}

}  // namespace
}  // namespace hx::util::file
