/*
 * Finds the type of a token by trying the narrowest reading first: integer, then floating point,
 * then the time patterns, and text when nothing fits. GuessColumnTypes walks a block line by line,
 * types each token this way and folds the result into its column through CombineTypes. A time
 * pattern is recognised by a round trip, in which the text is parsed, formatted again and looked
 * for in the result. No state is kept between calls.
 */
#include "util/textfiles/CvsDataTypeGuesser.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "util/binaryfiles/Exception.h"
#include "util/conv/DecimalToDouble.h"
#include "util/conv/ITimeFormat.h"

namespace hx::util::file {

namespace {

// Time formats are counted objects, so the smart pointer gives its reference back with Release
// instead of deleting.
struct TimeFormatRelease {
  void operator()(conv::ITimeFormat* format) const { format->Release(); }
};
using TimeFormatPtr = std::unique_ptr<conv::ITimeFormat, TimeFormatRelease>;

bool IsSpaceOrTab(char16_t unit) {
  return unit == u' ' || unit == u'\t';
}

// What the runtime's decimal-to-long conversion skips before a number.
bool IsLeadingSpace(char16_t unit) {
  return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
}

bool OnlySpacesAndTabs(const char16_t* first, const char16_t* last) {
  return std::all_of(first, last, IsSpaceOrTab);
}

// Where the runtime's base-10 decimal-to-long conversion of the
// zero-terminated text stops: after the last digit, or at the text's start
// when there is no digit (overflow does not shorten the number).
const char16_t* IntegerEnd(const char16_t* text) {
  const char16_t* at = text;
  while (IsLeadingSpace(*at)) ++at;
  if (*at == u'+' || *at == u'-') ++at;
  const char16_t* digits = at;
  while (*at >= u'0' && *at <= u'9') ++at;
  // A sign alone is no number: for "-" the text's start is returned, and the caller then finds the
  // '-' left over.
  return at == digits ? text : at;
}

// The type of the zero-terminated text of `length` units.
ValueType GuessType(const char16_t* text, uint32_t length, const TimePatternList& patterns,
                    uint32_t& patternIndex, char16_t decimalSeparator) {
  if (length == 0) return kValueNone;
  const char16_t* const last = text + length;
  // Tested before floating point, which would accept the same digits, and before the time
  // patterns, so a date written only in digits, such as 20240131, counts as an integer.
  if (OnlySpacesAndTabs(IntegerEnd(text), last)) return kValueInt32;

  if (decimalSeparator == u'.') {
    const char16_t* end = text;
    conv::DecimalToDouble(text, &end);
    if (end != text && OnlySpacesAndTabs(end, last)) return kValueDouble;
  } else {
    // The conversion gets a copy in which the separator is a point: with ',' the text "1,5" is
    // tried as "1.5". A text already written with '.' passes unchanged.
    std::u16string dotted(text, length);
    std::replace(dotted.begin(), dotted.end(), decimalSeparator, u'.');
    const char16_t* end = dotted.c_str();
    conv::DecimalToDouble(dotted.c_str(), &end);
    if (end != dotted.c_str() && OnlySpacesAndTabs(end, dotted.c_str() + dotted.size())) {
      return kValueDouble;
    }
  }

  const std::u16string_view view(text, length);
  // The whole token has to equal one of these words, in this case and without spaces around it.
  if (view == u"1.#INF" || view == u"-1.#INF" || view == u"NaN") return kValueDouble;

  if (CvsDataTypeGuesser::MatchTimePattern(dsc::WString(view), patterns, patternIndex)) {
    return kValueTimeStamp;
  }
  return kValueText;
}

}  // namespace

ValueType CvsDataTypeGuesser::GuessTokenType(const dsc::WString& text,
                                             const TimePatternList& patterns,
                                             uint32_t& patternIndex, char16_t decimalSeparator) {
  return GuessType(text.c_str(), text.size(), patterns, patternIndex, decimalSeparator);
}

bool CvsDataTypeGuesser::MatchTimePattern(const dsc::WString& text, const TimePatternList& patterns,
                                          uint32_t& index) {
  for (uint32_t i = 0; i < patterns.size(); ++i) {
    // A new format is made for each pattern and released at the end of the round, also when Parse
    // or Format throws.
    const TimeFormatPtr format(conv::CreateTimeFormat(patterns[i]));
    conv::TimeStamp time;
    format->Parse(time, text);
    dsc::WString formatted;
    format->Format(formatted, time);
    // The text may be just a part of the formatted one, but a text longer than the formatted one
    // cannot match.
    if (formatted.find(text.data(), 0, text.size()) != dsc::WString::npos) {
      index = i;
      return true;
    }
  }
  return false;
}

uint32_t CvsDataTypeGuesser::GetTimePatternIndex(const dsc::WString& text,
                                                 const TimePatternList& patterns) {
  uint32_t index = 0;
  if (!MatchTimePattern(text, patterns, index)) {
    HX_FILE_THROW(kStatusUnknownType, u"Unable to determine time format string!");
  }
  return index;
}

ValueType CvsDataTypeGuesser::CombineTypes(ValueType held, ValueType next) {
  // An empty field says nothing about its column, so the type held so far stays.
  if (next == kValueNone || next == held) return held;
  switch (held) {
    case kValueNone:
      return next;
    case kValueInt32:
      // The order of the tokens matters: an integer followed by a time stamp gives a time stamp,
      // while a time stamp followed by an integer gives text.
      return next;  // widens to floating point, text or time stamps
    case kValueDouble:
      return next == kValueInt32 ? kValueDouble : kValueText;
    case kValueTimeStamp:
      return next == kValueTimeStamp ? kValueTimeStamp : kValueText;
    default:
      // Text is final: once a column holds it, no later token changes it.
      return kValueText;
  }
}

void CvsDataTypeGuesser::GuessColumnTypes(ICsvBlock* block, uint64_t lineCount,
                                          const TimePatternList& patterns,
                                          std::vector<ValueType>& types, uint32_t& patternIndex) {
  if (block == nullptr) throw tStatus{kStatusInternal};
  patternIndex = static_cast<uint32_t>(patterns.size()) - 1;
  types.clear();
  const char16_t decimalSeparator = block->GetDecimalSeparator();
  std::vector<char16_t> token;
  for (uint64_t line = 0; line < lineCount; ++line) {
    // The block already stands on the first line, so only later ones are moved to. A block with
    // fewer lines ends the loop early.
    if (line > 0 && !block->SkipLine()) break;
    for (size_t column = 0;; ++column) {
      const int32_t status = block->GetNextTokenRaw(token);
      if (status == kLineEnded) break;
      // A field without a token keeps this type but still takes its place, so the fields behind it
      // stay in their own columns.
      ValueType type = kValueNone;
      if (status == kTokenRead) {
        // The token is followed by its terminating zero.
        const uint32_t length = token.empty() ? 0 : static_cast<uint32_t>(token.size() - 1);
        uint32_t matched = patternIndex;
        type =
            GuessType(length > 0 ? token.data() : u"", length, patterns, matched, decimalSeparator);
        // The smallest index wins over all columns: time stamps matching patterns 2 and then 1
        // leave 1, and a later match of 3 does not change it.
        if (type == kValueTimeStamp) patternIndex = std::min(patternIndex, matched);
      }
      // Lines may differ in length: a longer one adds columns, and a shorter one leaves the types
      // of the missing columns alone. A column reading 1, 2.5 and an empty field ends as
      // kValueDouble.
      if (column < types.size()) {
        types[column] = CombineTypes(types[column], type);
      } else {
        types.push_back(type);
      }
    }
  }
}

}  // namespace hx::util::file
