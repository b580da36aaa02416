#pragma once

#include <cstdint>
#include <vector>

#include "util/conv/TimeFormatBase.h"
#include "util/conv/TimePattern.h"

namespace hx::util::conv {

// The current time format: knows the AM/PM letters P and p (12-hour clock), writes two-letter
// years as the year modulo 100 and reads them into 1960 to 2059.
class TimeFormatImp final : public TimeFormatBase {
 public:
  explicit TimeFormatImp(const hx::dsc::WString& pattern);
  TimeFormatImp(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);

  bool SetPattern(const hx::dsc::WString& pattern) override;
  TimeStamp& ParseText(TimeStamp& out, const char16_t* text, uint32_t length) override;
  hx::dsc::WString& Format(hx::dsc::WString& out, const TimeStamp& time) override;

  static constexpr std::u16string_view kFieldLetters = u"YMDhmsfPp";

 private:
  ~TimeFormatImp() override = default;

  void AppendField(hx::dsc::WString& out, const PatternElement& element, const TimeStamp& time);

  bool twelveHour_ = false;
};

}  // namespace hx::util::conv
