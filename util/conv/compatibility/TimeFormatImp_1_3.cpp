/*
 * Reads and writes time text by a pattern in which P and p are ordinary literals. SetPattern cuts
 * the pattern into elements and picks the parse mode; ParseText and Format then walk those
 * elements, so a pattern must be set first. Both switch on an element's first character to choose
 * the TimeStamp member.
 */
#include "util/conv/compatibility/TimeFormatImp_1_3.h"

#include <algorithm>

namespace hx::util::conv::compatibility {

using hx::dsc::WString;

ITimeFormat* CreateTimeFormat_1_3(const WString& pattern) {
  return new TimeFormatImp_1_3(pattern);
}

ITimeFormat* CreateTimeFormat_1_3(const WString& pattern, const WString& letters) {
  return new TimeFormatImp_1_3(pattern, letters);
}

TimeFormatImp_1_3::TimeFormatImp_1_3(const WString& pattern) {
  SetPattern(pattern);
}

TimeFormatImp_1_3::TimeFormatImp_1_3(const WString& pattern, const WString& letters) {
  SetLocalizedPattern(pattern, letters);
}

bool TimeFormatImp_1_3::SetPattern(const WString& pattern) {
  // Without merging, "Pp" stays two literal elements. The mode is derived from the new elements,
  // so it has to be set after them.
  elements_ = detail::CutPattern(pattern.View(), false);
  parseMode_ = detail::IsFixedWidth(elements_, kFieldLetters, false) ? 1 : 0;
  return true;
}

TimeStamp& TimeFormatImp_1_3::ParseText(TimeStamp& out, const char16_t* text, uint32_t length) {
  // Members whose field is absent from the pattern or the text stay 0.
  out = TimeStamp{};
  // With length 0 the text pointer is not used, so it may be null.
  const std::u16string_view view(length != 0 ? text : u"", length);
  const detail::FieldList fields = parseMode_ == 1
                                       ? detail::SplitFixedWidth(elements_, view)
                                       : detail::SplitBySeparators(elements_, view, false);
  // The separator split can give more or fewer fields than there are elements; the surplus on
  // either side is ignored. "DD.MM.YYYY" with "7.3.2024" pairs up all five.
  const size_t count = std::min(elements_.size(), fields.size());
  for (size_t i = 0; i < count; ++i) {
    const std::u16string_view field = fields[i];
    // An element passed over in the split must not overwrite what an earlier field of the same
    // letter stored.
    if (field.empty()) continue;
    switch (elements_[i][0]) {
      case u'Y':
        out.year = detail::ReadFieldNumber(field, scratch_);
        break;
      case u'M':
        out.month = detail::ReadFieldNumber(field, scratch_);
        break;
      case u'D':
        out.day = detail::ReadFieldNumber(field, scratch_);
        break;
      case u'h':
        out.hour = detail::ReadFieldNumber(field, scratch_);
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
      default:
        break;  // literal text
    }
  }
  return out;
}

WString& TimeFormatImp_1_3::Format(WString& out, const TimeStamp& time) {
  out.clear();
  size_t pendingFrom = 0;  // the literal elements since the last field start here
  for (size_t i = 0; i < elements_.size(); ++i) {
    const PatternElement& element = elements_[i];
    if (kFieldLetters.find(element[0]) == std::u16string_view::npos) continue;
    // Literals are written only between fields: "[hh:mm]" at 7:05 gives "07:05". The opening
    // bracket is dropped because out is still empty, the closing one because no field follows to
    // write it.
    if (!out.empty()) {
      for (size_t k = pendingFrom; k < i; ++k) out += elements_[k];
    }
    pendingFrom = i + 1;
    // The width is a minimum, so "YY" still writes 2024 in full.
    const size_t width = element.size();
    switch (element[0]) {
      case u'Y':
        detail::AppendNumber(out, time.year, width);
        break;
      case u'M':
        detail::AppendNumber(out, time.month, width);
        break;
      case u'D':
        detail::AppendNumber(out, time.day, width);
        break;
      case u'h':
        detail::AppendNumber(out, time.hour, width);
        break;
      case u'm':
        detail::AppendNumber(out, time.minute, width);
        break;
      case u's':
        detail::AppendNumber(out, time.second, width);
        break;
      // Only f can arrive here, as the search above has passed over every other character.
      default:
        detail::AppendFraction(out, time.fraction, width);
        break;
    }
  }
  return out;
}

}  // namespace hx::util::conv::compatibility
