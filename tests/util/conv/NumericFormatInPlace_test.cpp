// NumericFormatImp::ToDouble (and ToDoubleBytes, over bytes) reads plain texts where they stand
// and narrows every other text into its buffer first. Whichever way a text goes, the result must be
// the one the documented narrowing (thousands separator dropped, decimal separator to '.', exponent
// letter to 'e', every other unit to its low byte, the whole text) followed by DecimalToDouble
// gives.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hx/dsc/osdep/winapi/CaseTable.h"
#include "util/conv/DecimalToDouble.h"
#include "util/conv/INumericFormat.h"
#include "util/conv/support/ConvPrinters.h"
#include "util/conv/support/DecimalCases.h"

namespace hx::util::conv {
namespace {

struct Releaser {
  void operator()(INumericFormat* format) const { format->Release(); }
};
using FormatPtr = std::unique_ptr<INumericFormat, Releaser>;

struct Separators {
  const char* name;
  char16_t decimal;
  std::optional<char16_t> thousands;
  std::optional<char16_t> exponent;
};

void PrintTo(const Separators& separators, std::ostream* out) {
  *out << separators.name;
}

FormatPtr MakeFormat(const Separators& separators) {
  FormatPtr format(CreateNumericFormat());
  format->SetDecimalSeparator(separators.decimal);
  if (separators.thousands) format->SetThousandsSeparator(*separators.thousands);
  if (separators.exponent) format->SetExponentChar(*separators.exponent);
  return format;
}

// The documented narrowing of the first `length` units (the text ends at its zero unit).
std::string Narrowed(const std::u16string& text, uint32_t length, const Separators& separators) {
  const char16_t exponent = separators.exponent.value_or(u'E');
  const char16_t upper = dsc::osdep::winapi::CharUpperW(exponent);
  const char16_t lower = dsc::osdep::winapi::CharLowerW(exponent);
  std::string narrowed;
  for (uint32_t i = 0; i < length && i < text.size() && text[i] != 0; ++i) {
    const char16_t unit = text[i];
    if (separators.thousands && unit == *separators.thousands) continue;
    if (unit == separators.decimal) {
      narrowed += '.';
    } else if (unit == upper || unit == lower) {
      narrowed += 'e';
    } else {
      narrowed += static_cast<char>(unit & 0xFF);
    }
  }
  return narrowed;
}

// A text of units below 0x100 as bytes, for ToDoubleBytes; nothing for other texts.
std::optional<std::string> AsBytes(const std::u16string& text) {
  std::string bytes;
  for (const char16_t unit : text) {
    if (unit > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(unit));
  }
  return bytes;
}

// ToDouble of the text with every length from 0 to its end, bit for bit, and ToDoubleBytes of
// the same units where they are bytes.
void ExpectEveryLengthAsNarrowed(INumericFormat& format, const std::u16string& text,
                                 const Separators& separators) {
  const std::optional<std::string> bytes = AsBytes(text);
  for (uint32_t length = 0; length <= text.size() + 1; ++length) {
    const double expected = DecimalToDouble(Narrowed(text, length, separators).c_str());
    const double got = format.ToDouble(text.c_str(), length);
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
        << separators.name << ": \"" << conv_test::Printable(text) << "\" length " << length
        << " gave " << got << ", expected " << expected;
    if (!bytes || length > bytes->size()) continue;
    const double fromBytes = format.ToDoubleBytes(bytes->data(), length);
    ASSERT_EQ(std::bit_cast<uint64_t>(fromBytes), std::bit_cast<uint64_t>(expected))
        << separators.name << ": bytes \"" << conv_test::Printable(text) << "\" length " << length
        << " gave " << fromBytes << ", expected " << expected;
  }
}

// Texts that stop a parser at every place it can stop, with units that read in place and units
// that need the narrowing: U+0135 narrows to '5', U+0131 to '1', U+012E to '.', U+0165 to 'e'.
const std::vector<std::u16string> kTrickyTexts = {
    u"",
    u"-",
    u"+",
    u".",
    u"-.",
    u"+-1",
    u"0",
    u"-0",
    u"-0.000",
    u"00.000",
    u"007",
    u"1.5",
    u"-123.456789",
    u"  \t-12.5",
    u"\v\f\r\n3",
    u"1e5",
    u"1E+5",
    u"1e-5",
    u"1d5",
    u"1D 5",
    u"1e",
    u"1e+",
    u"1e+x",
    u"1.5.5",
    u"12,5",
    u"1,234.5",
    u"1.234,5",
    u"1'234'567.25",
    u"1 234.5",
    u"1x3",
    u"1X-3",
    u".5",
    u",5",
    u"-,5e3",
    u"1e309",
    u"1e-400",
    u"0.1e-330",
    u"12345678901234567890",
    u"99999999999999999999",
    u"-9.9999999999999999999",
    u"1844674407370955161.6",
    u"0.00000000000000000000099999999999999999999",
    u"0.000123456789012345678901",
    u"123456789012345678901234567890123456789012345678901234567890123",
    u"1,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000",
    u"1\u0135",
    u"\u0131.5",
    u"1\u012E5",
    u"1.\u0135",
    u"2\u01653",
    u"1e\u0135",
    u"1e+\u0135",
    u"2\u00E93",
    u"2\u00C93",
    u"1\u00A0234,5",
    u"1.5 \u00E9",
    std::u16string(u"12\0"
                   u"34",
                   5),
    u"nan",
    u"inf",
    u"0x10",
    u"1_000",
    u"152",
};

class NumericFormatInPlace : public ::testing::TestWithParam<Separators> {};

TEST_P(NumericFormatInPlace, TrickyTextsReadAsNarrowed) {
  FormatPtr format = MakeFormat(GetParam());
  for (const std::u16string& text : kTrickyTexts) {
    ExpectEveryLengthAsNarrowed(*format, text, GetParam());
  }
}

TEST_P(NumericFormatInPlace, RandomTextsReadAsNarrowed) {
  FormatPtr format = MakeFormat(GetParam());
  std::mt19937_64 random(0xD1CE);
  // Mostly digits, with every unit the separators can be, and units from 0x80 on.
  const std::u16string alphabet =
      u"01234567890123456789012345678901234567890123456789..,,eE+-- \t'xXdD\u00A0\u00E9\u0135"
      u"\u0131";
  for (int i = 0; i < 20000; ++i) {
    std::u16string text;
    const size_t size = random() % 4 == 0 ? random() % 70 : random() % 16;
    for (size_t k = 0; k < size; ++k) text.push_back(alphabet[random() % alphabet.size()]);
    if (random() % 50 == 0 && !text.empty()) text[random() % text.size()] = 0;
    const uint32_t length = static_cast<uint32_t>(random() % (text.size() + 2));
    const double expected = DecimalToDouble(Narrowed(text, length, GetParam()).c_str());
    const double got = format->ToDouble(text.c_str(), length);
    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
        << GetParam().name << ": \"" << conv_test::Printable(text) << "\" length " << length;
    const std::optional<std::string> bytes = AsBytes(text);
    if (!bytes || length > bytes->size()) continue;
    ASSERT_EQ(std::bit_cast<uint64_t>(format->ToDoubleBytes(bytes->data(), length)),
              std::bit_cast<uint64_t>(expected))
        << GetParam().name << ": bytes \"" << conv_test::Printable(text) << "\" length " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NumericFormatInPlace,
    ::testing::Values(
        Separators{"Point", u'.', {}, {}}, Separators{"Comma", u',', {}, {}},
        Separators{"CommaGroupedByPoint", u',', u'.', {}},
        Separators{"PointGroupedByApostrophe", u'.', u'\'', {}},
        Separators{"PointGroupedBySpace", u'.', u' ', {}},
        Separators{"CommaGroupedByNoBreakSpace", u',', u'\u00A0', {}},
        Separators{"GroupedByMinus", u'.', u'-', {}}, Separators{"ExponentX", u'.', {}, u'x'},
        Separators{"ExponentEAcute", u',', {}, u'\u00E9'},
        Separators{"ExponentPoint", u'.', {}, u'.'}, Separators{"DecimalE", u'e', {}, {}},
        Separators{"DecimalDigit", u'5', {}, {}}, Separators{"DecimalFromU012E", u'\u012E', {}, {}},
        Separators{"DecimalZeroUnit", 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts that stress the rounding, read in place as UTF-16, give what DecimalToDouble gives.
TEST(NumericFormatInPlaceRounding, HardCasesMatchDecimalToDouble) {
  FormatPtr format(CreateNumericFormat());
  for (const conv_test::DecimalCaseKind kind : conv_test::kAllDecimalCaseKinds) {
    conv_test::DecimalCaseGenerator generator(0xF00D + static_cast<uint64_t>(kind));
    for (int i = 0; i < 5000; ++i) {
      const std::string text = generator.Next(kind);
      const std::u16string units(text.begin(), text.end());
      const double expected = DecimalToDouble(text.c_str());
      const double got = format->ToDouble(units.c_str(), static_cast<uint32_t>(units.size()));
      ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
          << conv_test::KindName(kind) << ": " << text;
    }
  }
}

}  // namespace
}  // namespace hx::util::conv
