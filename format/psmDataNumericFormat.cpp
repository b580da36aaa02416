/*
 * Turns a data field into a double, answering the words for NaN and infinity itself and leaving
 * numbers to a wrapped base format. Plain numbers go straight to the base; other fields are cut at
 * a NUL, trimmed and looked up in the word list, then passed on only if they start like a number,
 * else the result is NaN. Byte input that is not plain is widened and takes the same path. The
 * object counts its references and holds one on the base for its whole life.
 */
#include "format/psmDataNumericFormat.h"

#include <array>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace hx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t';
}

template <class Unit>
bool IsDigit(Unit unit) {
  return unit >= u'0' && unit <= u'9';
}

char16_t AsciiLower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Only text is lowered, so word must be lower case already.
bool EqualsAsciiNoCase(std::u16string_view text, std::u16string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != word[i]) return false;
  }
  return true;
}

struct NamedValue {
  std::u16string_view word;  // lower case
  double value;
};

constexpr std::array<NamedValue, 9> kWords = {{
    {u"nan", kNaN},
    {u"inf", kInfinity},
    {u"+inf", kInfinity},
    {u"-inf", -kInfinity},
    {u"infinity", kInfinity},
    {u"+infinity", kInfinity},
    {u"-infinity", -kInfinity},
    {u"1.#inf", kInfinity},
    {u"-1.#inf", -kInfinity},
}};

// Most fields are plain numbers: a digit first (after a sign) and no '#' where the only words
// that start with a digit, 1.#INF and -1.#INF, have it; such a field is the base format's.
template <class Unit>
bool IsPlainNumber(const Unit* text, uint32_t length) {
  // For "-1.#INF" digit is 1 and text[3] is '#', so the field goes on to the word list; "-1.5" has
  // '5' there and counts as plain.
  const uint32_t digit = length > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return digit < length && IsDigit(text[digit]) && !(digit + 2 < length && text[digit + 2] == '#');
}

}  // namespace

psmDataNumericFormat* psmDataNumericFormat::Create(util::conv::INumericFormat* base) {
  return new psmDataNumericFormat(base);
}

psmDataNumericFormat::psmDataNumericFormat(util::conv::INumericFormat* base) : base_(base) {
  base_->AddRef();
}

psmDataNumericFormat::~psmDataNumericFormat() {
  base_->Release();
}

uint32_t psmDataNumericFormat::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

double psmDataNumericFormat::ToDouble(const char16_t* text, uint32_t length) {
  if (text == nullptr) return kNaN;
  if (IsPlainNumber(text, length)) return base_->ToDouble(text, length);
  std::u16string_view field(text, length);
  const size_t zero = field.find(u'\0');
  if (zero != std::u16string_view::npos) field = field.substr(0, zero);
  while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);

  for (const NamedValue& named : kWords) {
    if (EqualsAsciiNoCase(field, named.word)) return named.value;
  }

  size_t i = 0;
  if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) ++i;
  const bool startsWithDigit = i < field.size() && IsDigit(field[i]);
  // A leading point needs a digit after it: ".5" passes, "." alone gives NaN. The base's own
  // separator counts too, so ",5" passes where that is a comma.
  const bool startsWithPoint = i + 1 < field.size() &&
                               (field[i] == u'.' || field[i] == base_->GetDecimalSeparator()) &&
                               IsDigit(field[i + 1]);
  if (!startsWithDigit && !startsWithPoint) return kNaN;
  // The base gets the whole text, not the trimmed field, as on the short path above.
  return base_->ToDouble(text, length);
}

double psmDataNumericFormat::ToDoubleBytes(const char* text, uint32_t length) {
  if (text == nullptr) return kNaN;
  if (IsPlainNumber(text, length)) return base_->ToDoubleBytes(text, length);
  // Words and other rare fields: the text's road, over the bytes widened.
  std::u16string wide(length, u'\0');
  // Through uint8_t, since a signed char above 0x7F would widen to a unit such as 0xFFE9 instead
  // of 0x00E9.
  for (uint32_t i = 0; i < length; ++i) wide[i] = static_cast<uint8_t>(text[i]);
  return ToDouble(wide.data(), length);
}

}  // namespace hx
