/*
 * Converts instance numbers to the id text the host sees and back. Formatting appends plain
 * decimal digits to an empty string. ParsePair cuts its text at spaces and gives the first two
 * pieces to ParseIndex, which accepts malformed text, so a missing piece is the one input that
 * raises an error. Nothing is kept between calls.
 */
#include "plugins/util/rsx_1_0_plugin/InstanceIds.h"

#include <charconv>

#include "DataCache/Errors.h"

namespace rsx_1_0 {
namespace {

using hx::dsc::WString;

bool IsBlank(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

template <class Number>
void AppendNumber(WString& out, Number value) {
  // The longest number passed here has 11 characters with its sign, so the conversion cannot run
  // out of room and its error code needs no check. No terminator is written; the loop stops at
  // result.ptr.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  for (const char* p = digits; p != result.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

// The next piece between blanks, starting at `position`; empty at the end.
std::u16string_view NextPiece(std::u16string_view text, size_t& position) {
  while (position < text.size() && text[position] == u' ') ++position;
  const size_t start = position;
  while (position < text.size() && text[position] != u' ') ++position;
  return text.substr(start, position - start);
}

}  // namespace

WString FormatIndex(uint32_t index) {
  WString out;
  AppendNumber(out, index);
  return out;
}

WString FormatPair(uint32_t group, uint32_t channel) {
  WString out;
  AppendNumber(out, group);
  out.push_back(u' ');
  AppendNumber(out, channel);
  return out;
}

WString FormatTemporary(int32_t number) {
  WString out(u"#");
  AppendNumber(out, number);
  return out;
}

bool IsTemporaryId(std::u16string_view id) {
  return !id.empty() && id.front() == u'#';
}

uint32_t ParseIndex(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Wraps like the 32-bit integer it ends up as.
  uint32_t value = 0;
  // Unsigned arithmetic makes overflow well defined: "4294967296" gives 0 and "-1" gives
  // 0xFFFFFFFF. Reading "12x" stops at the x and gives 12.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - u'0');
  }
  return negative ? 0u - value : value;
}

void ParsePair(std::u16string_view text, uint32_t& group, uint32_t& channel) {
  size_t position = 0;
  const std::u16string_view first = NextPiece(text, position);
  const std::u16string_view second = NextPiece(text, position);
  // Further pieces are ignored: "2 5 9" gives group 2 and channel 5. Both outputs are still
  // untouched when this throws.
  if (first.empty() || second.empty()) throw DataCache::eErrInvalidInstance;
  group = ParseIndex(first);
  channel = ParseIndex(second);
}

}  // namespace rsx_1_0
