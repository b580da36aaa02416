/*
 * Reads and writes time stamps by a pattern that SetPattern cuts once into elements_, each a run
 * of one field or literal text. ParseText splits a text into fields that match the elements by
 * position, by width or by separators as parseMode_ says, and stores each by its element's first
 * letter. Format walks the same elements the other way. SetPattern must have run before either,
 * which both constructors see to.
 */
#include "util/conv/TimeFormatImp.h"

#include <algorithm>
#include <cstdint>

namespace hx::util::conv {

using hx::dsc::WString;

namespace {

// Hour fields add up; numbers near the 32-bit limits wrap around instead of
// overflowing.
int32_t WrappingSum(int32_t a, int32_t b) {
  // Unsigned addition wraps by definition where signed overflow is undefined: 2147483647 + 1 gives
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

ITimeFormat* CreateTimeFormat(const WString& pattern) {
  return new TimeFormatImp(pattern);
}

ITimeFormat* CreateTimeFormat(const WString& pattern, const WString& letters) {
  return new TimeFormatImp(pattern, letters);
}

TimeFormatImp::TimeFormatImp(const WString& pattern) {
  SetPattern(pattern);
}

TimeFormatImp::TimeFormatImp(const WString& pattern, const WString& letters) {
  // The base translates the letters and calls SetPattern virtually; in this constructor's body
  // that call already reaches the override below.
  SetLocalizedPattern(pattern, letters);
}

bool TimeFormatImp::SetPattern(const WString& pattern) {
  elements_ = detail::CutPattern(pattern.View(), true);
  twelveHour_ = std::any_of(pattern.begin(), pattern.end(), detail::IsAmPmLetter);
  // Needs the new elements_ and twelveHour_, so it comes last.
  parseMode_ = detail::IsFixedWidth(elements_, kFieldLetters, twelveHour_) ? 1 : 0;
  return true;
}

TimeStamp& TimeFormatImp::ParseText(TimeStamp& out, const char16_t* text, uint32_t length) {
  out = TimeStamp{};
  // An empty text may come with a null pointer, which is replaced here.
  const std::u16string_view view(length != 0 ? text : u"", length);
  const detail::FieldList fields = parseMode_ == 1
                                       ? detail::SplitFixedWidth(elements_, view)
                                       : detail::SplitBySeparators(elements_, view, twelveHour_);
  enum { kNoMarker, kMorning, kAfternoon } marker = kNoMarker;
  // A short text leaves the remaining fields at their reset values; surplus fields are ignored.
  const size_t count = std::min(elements_.size(), fields.size());
  for (size_t i = 0; i < count; ++i) {
    const std::u16string_view field = fields[i];
    if (field.empty()) continue;
    const PatternElement& element = elements_[i];
    switch (element[0]) {
      case u'Y': {
        const int32_t year = detail::ReadFieldNumber(field, scratch_);
        // Two-letter years fall in 1960 to 2059: 59 gives 2059, 60 gives 1960, and 100 gives 2000.
        // Wider fields keep the number as read.
        if (element.size() == 2 && year >= 0 && year <= 100) {
          out.year = year < 60 ? year + 2000 : year + 1900;
        } else {
          out.year = year;
        }
        break;
      }
      case u'M':
        out.month = detail::ReadFieldNumber(field, scratch_);
        break;
      case u'D':
        out.day = detail::ReadFieldNumber(field, scratch_);
        break;
      case u'h':
        out.hour = WrappingSum(out.hour, detail::ReadFieldNumber(field, scratch_));
        break;
      case u'm':
        out.minute = detail::ReadFieldNumber(field, scratch_);
        break;
      case u's':
        out.second = detail::ReadFieldNumber(field, scratch_);
        break;
      case u'f':
        out.fraction = detail::ReadFieldFraction(field, scratch_);
        break;
      case u'P':
      case u'p':
        if (field[0] == u'A' || field[0] == u'a') marker = kMorning;
        if (field[0] == u'P' || field[0] == u'p') marker = kAfternoon;
        break;
      default:
        break;  // literal text
    }
  }
  // Applied after the loop because the marker may stand before the hour in the pattern. 12 AM
  // becomes 0, 12 PM stays 12, 3 PM becomes 15.
  if (marker == kMorning && out.hour == 12) out.hour = 0;
  if (marker == kAfternoon && out.hour != 12) out.hour = WrappingSum(out.hour, 12);
  return out;
}

WString& TimeFormatImp::Format(WString& out, const TimeStamp& time) {
  out.clear();
  size_t pendingFrom = 0;  // the literal elements since the last field start here
  for (size_t i = 0; i < elements_.size(); ++i) {
    const PatternElement& element = elements_[i];
    if (kFieldLetters.find(element[0]) == std::u16string_view::npos) continue;
    // While out is empty no field has been written, so leading literals are dropped; trailing ones
    // go because no later field flushes them.
    if (!out.empty()) {
      for (size_t k = pendingFrom; k < i; ++k) out += elements_[k];
    }
    AppendField(out, element, time);
    pendingFrom = i + 1;
  }
  return out;
}

void TimeFormatImp::AppendField(WString& out, const PatternElement& element,
                                const TimeStamp& time) {
  const size_t width = element.size();
  switch (element[0]) {
    case u'Y':
      detail::AppendNumber(out, width == 2 ? time.year % 100 : time.year, width);
      break;
    case u'M':
      detail::AppendNumber(out, time.month, width);
      break;
    case u'D':
      detail::AppendNumber(out, time.day, width);
      break;
    case u'h': {
      int32_t hour = time.hour;
      // With a marker in the pattern, 0 shows as 12, 13 as 1 and 23 as 11; hours outside 0 to 23
      // are written unchanged.
      if (twelveHour_ && hour == 0) hour = 12;
      if (twelveHour_ && hour >= 13 && hour <= 23) hour -= 12;
      detail::AppendNumber(out, hour, width);
      break;
    }
    case u'm':
      detail::AppendNumber(out, time.minute, width);
      break;
    case u's':
      detail::AppendNumber(out, time.second, width);
      break;
    case u'f':
      detail::AppendFraction(out, time.fraction, width);
      break;
    case u'P':
    case u'p': {
      const bool upper = element[0] == u'P';
      const bool morning = time.hour < 12;
      out.push_back(morning ? (upper ? u'A' : u'a') : (upper ? u'P' : u'p'));
      // The case of the first letter sets that of A or P, and a later letter that of M: at 15
      // hours "pp" gives "pm" and "P" just "P".
      if (width == 4) {
        out += element[2] == u'p' ? u".m." : u".M.";
      } else if (width == 2 || width == 3) {
        out.push_back(element[1] == u'p' ? u'm' : u'M');
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace hx::util::conv
