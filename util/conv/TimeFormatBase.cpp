/*
 * Counts references and reduces the convenience operations to the virtual SetPattern, ParseText
 * and Format, which the derived format supplies.
 */
#include "util/conv/TimeFormatBase.h"

namespace hx::util::conv {

using hx::dsc::WString;

uint32_t TimeFormatBase::Release() {
  if (--refCount_ != 0) return refCount_;
  // The virtual destructor takes the derived format along, so no member may be read after this.
  delete this;
  return 0;
}

uint32_t TimeFormatBase::AddRef() {
  return ++refCount_;
}

WString TimeFormatBase::FormatValue(const TimeStamp& time) {
  WString text;
  Format(text, time);
  return text;
}

TimeStamp TimeFormatBase::ParseValue(const WString& text) {
  TimeStamp time;
  Parse(time, text);
  return time;
}

bool TimeFormatBase::SetLocalizedPattern(const WString& pattern, const WString& letters) {
  return SetPattern(detail::TranslateLocalizedPattern(pattern.View(), letters.View()));
}

TimeStamp& TimeFormatBase::Parse(TimeStamp& out, const WString& text) {
  return ParseText(out, text.data(), text.size());
}

}  // namespace hx::util::conv
