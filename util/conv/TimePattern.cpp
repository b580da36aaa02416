/*
 * Turns a pattern such as "hh:mm" into elements, cuts text into fields that line up with them by
 * index, and converts between fields and numbers. CutPattern comes first; IsFixedWidth then judges
 * from its elements which of the two splits applies. No state is kept here: a FieldList only views
 * the text, which must outlive it, and the caller lends the scratch buffer.
 */
#include "util/conv/TimePattern.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "util/conv/DecimalToDouble.h"
#include "util/conv/IntegerConversion.h"

namespace hx::util::conv::detail {

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool SameLetter(char16_t a, char16_t b, bool mergeAmPm) {
  return a == b || (mergeAmPm && IsAmPmLetter(a) && IsAmPmLetter(b));
}

// Appends without clearing, so that a caller can put a prefix in first; the closing 0 is needed
// because the converters get only a pointer.
void Narrow(std::u16string_view field, std::vector<char>& scratch) {
  for (char16_t unit : field) scratch.push_back(static_cast<char>(unit & 0xFF));
  scratch.push_back(0);
}

}  // namespace

std::vector<PatternElement> CutPattern(std::u16string_view pattern, bool mergeAmPm) {
  std::vector<PatternElement> elements;
  size_t start = 0;
  // Runs one step past the last character so that the final run is cut too. An empty pattern gives
  // no elements, and no element is empty, so its first character can be read unchecked.
  for (size_t i = 1; i <= pattern.size(); ++i) {
    if (i == pattern.size() || !SameLetter(pattern[i], pattern[start], mergeAmPm)) {
      elements.emplace_back(pattern.substr(start, i - start));
      start = i;
    }
  }
  return elements;
}

hx::dsc::WString TranslateLocalizedPattern(std::u16string_view pattern,
                                           std::u16string_view letters) {
  hx::dsc::WString result(pattern);
  for (char16_t& c : result) {
    const size_t position = letters.find(c);
    // npos exceeds every position, so this one test passes over unknown characters and letters
    // beyond the ninth. With letters "JMThmsfpP", "TT.MM" becomes "DD.MM".
    if (position < kCanonicalLetters.size()) c = kCanonicalLetters[position];
  }
  return result;
}

bool IsFixedWidth(const std::vector<PatternElement>& elements, std::u16string_view fieldLetters,
                  bool amPmIsField) {
  int consecutive = 0;
  for (const PatternElement& e : elements) {
    if (fieldLetters.find(e[0]) == std::u16string_view::npos) {
      // "YYYYMMDD" reaches 2 at MM; in "YYYY-MM" the literal sets the count back.
      consecutive = 0;
    } else if (!(amPmIsField && IsAmPmLetter(e[0]) && consecutive > 0) && ++consecutive >= 2) {
      return true;
    }
  }
  return false;
}

FieldList SplitFixedWidth(const std::vector<PatternElement>& elements, std::u16string_view text) {
  FieldList fields;
  size_t position = 0;
  for (const PatternElement& e : elements) {
    // The first element that does not fit whole ends the split, leaving the remaining text unused.
    if (text.size() - position < e.size()) break;
    fields.push_back(text.substr(position, e.size()));
    position += e.size();
  }
  return fields;
}

FieldList SplitBySeparators(const std::vector<PatternElement>& elements, std::u16string_view text,
                            bool amPmIsField) {
  FieldList fields;  // fields.size() is the index of the current element
  size_t position = 0;
  while (position < text.size()) {
    const size_t current = fields.size();
    const size_t start = position;
    if (amPmIsField && current < elements.size() && IsAmPmLetter(elements[current][0])) {
      // Taken by width, since "AM" would otherwise fall into two runs of one character each.
      position += std::min<size_t>(elements[current].size(), text.size() - position);
      fields.push_back(text.substr(start, position - start));
      continue;
    }
    if (IsDigit(text[position])) {
      while (position < text.size() && IsDigit(text[position])) ++position;
      fields.push_back(text.substr(start, position - start));
      continue;
    }
    while (position < text.size() && text[position] == text[start]) ++position;
    const std::u16string_view run = text.substr(start, position - start);
    // The run belongs to the first element from here on that equals it; the elements passed
    // over get empty fields. An unknown run just takes the current position.
    for (size_t i = current; i < elements.size(); ++i) {
      if (elements[i].View() == run) {
        // With "hh:mm:ss" and the text ":05", the colon matches element 1, so hh gets an empty
        // field and 05 lands on mm.
        fields.resize(i);
        break;
      }
    }
    fields.push_back(run);
  }
  return fields;
}

void AppendNumber(hx::dsc::WString& out, int64_t value, size_t width) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const std::string_view text(digits, static_cast<size_t>(result.ptr - digits));
  size_t first = 0;
  if (value < 0) {
    out.push_back(u'-');
    first = 1;
  }
  // The zeros go between sign and digits: -5 at width 4 becomes "-005".
  if (text.size() < width) out.append(static_cast<uint32_t>(width - text.size()), u'0');
  for (size_t i = first; i < text.size(); ++i) out.push_back(static_cast<char16_t>(text[i]));
}

void AppendFraction(hx::dsc::WString& out, double fraction, size_t width) {
  // Only the part below one counts; garbage (negative, not finite) is folded into [0, 1].
  double value = std::isfinite(fraction) ? fraction - std::floor(fraction) : 0.0;
  char printed[32];
  const auto result =
      std::to_chars(printed, printed + sizeof printed, value, std::chars_format::fixed, 10);
  std::string_view text(printed, static_cast<size_t>(result.ptr - printed));
  if (text[0] == '1') text = "0.9999999999";  // within 5e-11 of a full second
  const std::string_view decimals = text.substr(2);
  auto decimal = [&](size_t i) { return i < decimals.size() ? decimals[i] : '0'; };
  // At width 3, 0.1234 gives "1234" but 0.12304 gives "123"; decimals past the tenth count as '0'.
  const size_t count = decimal(width) != '0' ? width + 1 : width;
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<char16_t>(decimal(i)));
}

int32_t ReadFieldNumber(std::u16string_view field, std::vector<char>& scratch) {
  scratch.clear();
  Narrow(field, scratch);
  return TextToInt32(scratch.data());
}

double ReadFieldFraction(std::u16string_view field, std::vector<char>& scratch) {
  // Leading zeros matter here: "5" reads as 0.5, "05" as 0.05.
  scratch.assign({'0', '.'});
  Narrow(field, scratch);
  return DecimalToDouble(scratch.data());
}

}  // namespace hx::util::conv::detail
