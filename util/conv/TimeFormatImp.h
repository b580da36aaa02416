#pragma once

#include <cstdint>
#include <vector>

#include "util/conv/ITimeFormat.h"
#include "util/conv/TimePattern.h"

namespace hx::util::conv {

// The current time format: knows the AM/PM letters P and p (12-hour clock), writes two-letter
// years as the year modulo 100 and reads them into 1960 to 2059.
class TimeFormatImp final : public ITimeFormat {
 public:
  explicit TimeFormatImp(const hx::dsc::WString& pattern);
  TimeFormatImp(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);
  TimeFormatImp(const TimeFormatImp&) = delete;
  TimeFormatImp& operator=(const TimeFormatImp&) = delete;

  uint32_t Release() override;
  uint32_t AddRef() override;
  hx::dsc::WString FormatValue(const TimeStamp& time) override;
  TimeStamp ParseValue(const hx::dsc::WString& text) override;
  bool SetLocalizedPattern(const hx::dsc::WString& pattern,
                           const hx::dsc::WString& letters) override;
  bool SetPattern(const hx::dsc::WString& pattern) override;
  TimeStamp& ParseText(TimeStamp& out, const char16_t* text, uint32_t length) override;
  TimeStamp& Parse(TimeStamp& out, const hx::dsc::WString& text) override;
  hx::dsc::WString& Format(hx::dsc::WString& out, const TimeStamp& time) override;

  static constexpr std::u16string_view kFieldLetters = u"YMDhmsfPp";

 private:
  ~TimeFormatImp() = default;

  void AppendField(hx::dsc::WString& out, const PatternElement& element, const TimeStamp& time);

  std::vector<PatternElement> elements_;
  uint32_t parseMode_ = 1;  // 1 fixed-width, 0 separator-driven
  std::vector<char> scratch_;
  uint32_t refCount_ = 1;
  bool twelveHour_ = false;
};

}  // namespace hx::util::conv
