// DecimalToDouble over any text: narrow and wide texts and the numeric format's ToDouble must
// agree, and the number at the start of the text must read as strtod reads it, bit for bit,
// however many digits it has.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/conv/DecimalToDouble.h"
#include "util/conv/INumericFormat.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number at the start of the text, found without DecimalToDouble and written as strtod
// reads it: an exponent letter 'd' or 'D' becomes 'e', an exponent sign ' ' becomes '+', so
// that every character keeps its position. Empty when the text starts with no number.
std::string NumberForStrtod(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return {};
  std::string number = text.substr(0, i);
  if (i < text.size() && std::strchr("eEdD", text[i]) != nullptr) {
    size_t e = i + 1;
    const bool sign = e < text.size() && (text[e] == '+' || text[e] == '-' || text[e] == ' ');
    if (sign) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      number += 'e';
      if (sign) number += text[i + 1] == ' ' ? '+' : text[i + 1];
      for (; e < text.size() && IsDigit(text[e]); ++e) number += text[e];
    }
  }
  return number;
}

void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: '%.200s'\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text up to its first zero byte, as the conversion sees it.
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  const char* end = nullptr;
  const double value = hx::util::conv::DecimalToDouble(text.c_str(), &end);
  if (end < text.c_str() || end > text.c_str() + text.size()) Fail("end outside the text", text);

  // The same text in UTF-16 units, converted directly and by the numeric format (which reads
  // ASCII in place and narrows other texts, each unit to its low byte: the text's own bytes).
  const std::u16string wide(text.begin(), text.end());
  const char16_t* wideEnd = nullptr;
  const double wideValue = hx::util::conv::DecimalToDouble(wide.c_str(), &wideEnd);
  if (std::memcmp(&value, &wideValue, sizeof value) != 0 ||
      wideEnd - wide.c_str() != end - text.c_str()) {
    Fail("narrow and wide texts differ", text);
  }
  hx::util::conv::INumericFormat* format = hx::util::conv::CreateNumericFormat();
  const double formatValue = format->ToDouble(wide.c_str(), static_cast<uint32_t>(wide.size()));
  format->Release();
  if (std::memcmp(&value, &formatValue, sizeof value) != 0) Fail("ToDouble differs", text);

  const std::string number = NumberForStrtod(text);
  if (number.empty()) {
    if (end != text.c_str() || value != 0) Fail("no number, but something read", text);
    return 0;
  }
  char* strtodEnd = nullptr;
  const double expected = std::strtod(number.c_str(), &strtodEnd);
  if (std::memcmp(&value, &expected, sizeof value) != 0) {
    std::fprintf(stderr, "%.17g, strtod %.17g\n", value, expected);
    Fail("value differs from strtod", text);
  }
  // The translation keeps every position: both must read the number to its end.
  if (end != text.c_str() + number.size() || strtodEnd != number.c_str() + number.size()) {
    Fail("the number's end differs from strtod's", text);
  }
  return 0;
}
