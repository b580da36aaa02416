#include "util/conv/NumericFormatImp.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "hx/dsc/osdep/winapi/CaseTable.h"
#include "util/conv/DecimalParser.h"
#include "util/conv/DecimalToDouble.h"
#include "util/conv/IntegerConversion.h"
#include "util/conv/SimpleDecimal.h"

namespace hx::util::conv {

namespace {

char LowByte(char16_t unit) {
  return static_cast<char>(unit & 0xFF);
}

// In the narrowing table: a unit that ToDouble cannot read in place.
constexpr uint8_t kNotInPlace = 0x80;

// Number texts are narrowed whole; integer texts only up to their first 60 characters.
constexpr size_t kWhole = std::numeric_limits<size_t>::max();

// The units of a length-limited text (UTF-16 units, or bytes each taken as a unit) as the
// separator-aware narrowing writes them, read in place through the table of a NumericFormatImp.
// A unit that the table cannot narrow (0x80 or above, or a thousands separator) reads as
// kNotInPlace, which belongs to no number: if the parser stops at one, the text is narrowed the
// general way instead.
template <class Unit>
class NarrowedInPlace {
 public:
  NarrowedInPlace(const Unit* text, uint32_t count, const uint8_t* table)
      : text_(text), count_(count), table_(table) {}

  uint32_t operator[](size_t index) const {
    if (index >= count_) return 0;
    // The last entry of the table stands for every unit from 0x80 on.
    const uint32_t unit = static_cast<std::make_unsigned_t<Unit>>(text_[index]);
    return table_[unit < 0x80 ? unit : 0x80];
  }

 private:
  const Unit* text_;
  uint32_t count_;
  const uint8_t* table_;
};

}  // namespace

NumericFormatImp::NumericFormatImp() {
  UpdateNarrowing();
}

void NumericFormatImp::UpdateNarrowing() {
  // The same checks in the same order as NarrowWithSeparators; a zero unit ends every text.
  for (char16_t unit = 1; unit < 0x80; ++unit) {
    uint8_t narrowed = static_cast<uint8_t>(unit);
    if (hasThousandsSeparator_ && unit == thousandsSeparator_) {
      narrowed = kNotInPlace;
    } else if (unit == decimalSeparator_) {
      narrowed = '.';
    } else if (unit == exponentUpper_ || unit == exponentLower_) {
      narrowed = 'e';
    }
    narrowed_[unit] = narrowed;
  }
  narrowed_[0] = 0;
  for (int byte = 0x80; byte < 0x100; ++byte) narrowed_[byte] = kNotInPlace;
  bool digitsAsTheyAre = true;
  for (char digit = '0'; digit <= '9'; ++digit) {
    digitsAsTheyAre &= narrowed_[static_cast<uint8_t>(digit)] == static_cast<uint8_t>(digit);
  }
  narrowed_[kDigitsAsTheyAre] = digitsAsTheyAre ? 1 : 0;
}

INumericFormat* CreateNumericFormat() {
  return new NumericFormatImp();
}

uint32_t NumericFormatImp::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

uint32_t NumericFormatImp::AddRef() {
  return ++refCount_;
}

void NumericFormatImp::SetDecimalSeparator(char16_t unit) {
  decimalSeparator_ = unit;
  UpdateNarrowing();
}

char16_t NumericFormatImp::GetDecimalSeparator() const {
  return decimalSeparator_;
}

void NumericFormatImp::SetThousandsSeparator(char16_t unit) {
  hasThousandsSeparator_ = true;
  thousandsSeparator_ = unit;
  UpdateNarrowing();
}

char16_t NumericFormatImp::GetThousandsSeparator() const {
  return hasThousandsSeparator_ ? thousandsSeparator_ : char16_t{0};
}

void NumericFormatImp::SetExponentChar(char16_t unit) {
  exponentUpper_ = dsc::osdep::winapi::CharUpperW(unit);
  exponentLower_ = dsc::osdep::winapi::CharLowerW(unit);
  UpdateNarrowing();
}

char16_t NumericFormatImp::GetExponentChar() const {
  return exponentUpper_;
}

const char* NumericFormatImp::NarrowWithSeparators(const char16_t* text, uint32_t length,
                                                   size_t limit) {
  buffer_.clear();
  for (uint32_t i = 0; i < length && text[i] != 0 && buffer_.size() < limit; ++i) {
    const char16_t unit = text[i];
    if (hasThousandsSeparator_ && unit == thousandsSeparator_) continue;
    if (unit == decimalSeparator_) {
      buffer_.push_back('.');
    } else if (unit == exponentUpper_ || unit == exponentLower_) {
      buffer_.push_back('e');
    } else {
      buffer_.push_back(LowByte(unit));
    }
  }
  return buffer_.c_str();
}

const char* NumericFormatImp::NarrowPlain(const char16_t* text, const char16_t*& end,
                                          size_t limit) {
  buffer_.clear();
  const char16_t* p = text;
  for (; buffer_.size() < limit; ++p) {
    const char16_t unit = *p;
    if (unit == 0 || unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r') break;
    buffer_.push_back(LowByte(unit));
  }
  end = p;
  return buffer_.c_str();
}

double NumericFormatImp::ToDouble(const char16_t* text, uint32_t length) {
  // Number texts are mostly plain ASCII: parse them where they stand, and narrow them only when
  // the parser met a unit that the table cannot narrow.
  const NarrowedInPlace<char16_t> inPlace(text, length, narrowed_);
  const detail::ParsedDecimal parsed = detail::ParseDecimal(inPlace);
  if (parsed.end == detail::kLongText) [[unlikely]]
    return ToDoubleLong(text, length);
  if (inPlace[parsed.stop] != kNotInPlace) return parsed.value;
  return DecimalToDouble(NarrowWithSeparators(text, length, kWhole));
}

double NumericFormatImp::ToDoubleLong(const char16_t* text, uint32_t length) {
  const NarrowedInPlace<char16_t> inPlace(text, length, narrowed_);
  const detail::ParsedDecimal parsed = detail::ParseLongDecimal(inPlace);
  if (inPlace[parsed.stop] != kNotInPlace) return parsed.value;
  return DecimalToDouble(NarrowWithSeparators(text, length, kWhole));
}

double NumericFormatImp::ToDoubleBytes(const char* text, uint32_t length) {
  // The same scan as ToDouble's over the bytes; the rare texts it leaves open (more than 19
  // significant digits, a unit the table cannot narrow) take ToDouble's own road.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  SimpleDecimal simple;
  if (ReadSimpleDecimal(bytes, bytes + length, narrowed_, simple) && simple.stop == bytes + length)
      [[likely]]
    return simple.value;
  const NarrowedInPlace<char> inPlace(text, length, narrowed_);
  const detail::ParsedDecimal parsed = detail::ParseDecimal(inPlace);
  if (parsed.end != detail::kLongText && inPlace[parsed.stop] != kNotInPlace) [[likely]]
    return parsed.value;
  return ToDoubleWidened(text, length);
}

const uint8_t* NumericFormatImp::SimpleDecimalTable() const {
  return narrowed_;
}

double NumericFormatImp::ToDoubleWidened(const char* text, uint32_t length) {
  wide_.resize(length);
  for (uint32_t i = 0; i < length; ++i) wide_[i] = static_cast<uint8_t>(text[i]);
  return ToDouble(wide_.data(), length);
}

double NumericFormatImp::ToDoubleUntil(const char16_t* text, const char16_t*& end) {
  const char* narrow = NarrowPlain(text, end, kWhole);
  if (std::strcmp(narrow, "NaN") == 0) return std::numeric_limits<double>::quiet_NaN();
  if (std::strcmp(narrow, "INF") == 0) return std::numeric_limits<double>::infinity();
  if (std::strcmp(narrow, "-INF") == 0) return -std::numeric_limits<double>::infinity();
  return DecimalToDouble(narrow);
}

int32_t NumericFormatImp::ToInt32(const char16_t* text, uint32_t length) {
  return TextToInt32(NarrowWithSeparators(text, length, kMaxIntegerCharacters));
}

int32_t NumericFormatImp::ToInt32Until(const char16_t* text, const char16_t*& end) {
  return TextToInt32(NarrowPlain(text, end, kMaxIntegerCharacters));
}

int64_t NumericFormatImp::ToInt64(const char16_t* text, uint32_t length) {
  return TextToInt64(NarrowWithSeparators(text, length, kMaxIntegerCharacters));
}

int64_t NumericFormatImp::ToInt64Until(const char16_t* text, const char16_t*& end) {
  return TextToInt64(NarrowPlain(text, end, kMaxIntegerCharacters));
}

int64_t NumericFormatImp::ToInt64UntilAlt(const char16_t* text, const char16_t*& end) {
  return ToInt64Until(text, end);
}

uint64_t NumericFormatImp::ToUInt64Until(const char16_t* text, const char16_t*& end) {
  return TextToUInt64(NarrowPlain(text, end, kMaxIntegerCharacters));
}

}  // namespace hx::util::conv
