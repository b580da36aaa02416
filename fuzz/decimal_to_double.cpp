// DecimalToDouble over any text (narrow and wide must agree), and against
// strtod on every text whose reading strtod can give.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/conv/DecimalToDouble.h"

namespace {

// The text strtod must read as DecimalToDouble reads `text`, or empty when
// there is none: an optional sign, digits with at most one point and an
// optional 'e' exponent, with at most 17 significant digits (later digits
// are not used by DecimalToDouble by design). The exponent is written as
// DecimalToDouble takes it: it stops growing once it exceeds 340.
std::string Comparable(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0, significant = 0;
  bool point = false, leading = true;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
      if (c != '0') leading = false;
      if (!leading) ++significant;
    } else {
      break;
    }
  }
  if (digits == 0 || significant > 17) return {};
  if (i == text.size()) return text;
  if (text[i] != 'e' && text[i] != 'E') return {};
  std::string same = text.substr(0, i + 1);
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) same += text[i++];
  const size_t exponentStart = i;
  long long exponent = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (exponent <= 340) exponent = exponent * 10 + (text[i] - '0');
  }
  if (i != text.size() || i == exponentStart) return {};
  return same + std::to_string(exponent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* end = nullptr;
  const double value = hx::util::conv::DecimalToDouble(text.c_str(), &end);
  if (end < text.c_str() || end > text.c_str() + std::strlen(text.c_str())) std::abort();
  // The same text in UTF-16 units.
  const std::u16string wide(text.begin(), text.end());
  const char16_t* wideEnd = nullptr;
  const double wideValue = hx::util::conv::DecimalToDouble(wide.c_str(), &wideEnd);
  if (std::memcmp(&value, &wideValue, sizeof value) != 0 ||
      wideEnd - wide.c_str() != end - text.c_str()) {
    std::fprintf(stderr, "narrow and wide texts differ\n");
    std::abort();
  }
  const std::string same = Comparable(text);
  if (!same.empty()) {
    const double expected = std::strtod(same.c_str(), nullptr);
    if (std::memcmp(&value, &expected, sizeof value) != 0 || end != text.c_str() + text.size()) {
      std::fprintf(stderr, "'%s': %.17g, strtod %.17g\n", text.c_str(), value, expected);
      std::abort();
    }
  }
  return 0;
}
