#pragma once

#include <cstdint>
#include <vector>

#include "util/conv/ITimeFormat.h"
#include "util/conv/TimePattern.h"

namespace hx::util::conv::compatibility {

// The time format of files of format version 1.3 and earlier: no AM/PM letters (P and p are
// literal text), years always written and read in full, a 24-hour clock.
class TimeFormatImp_1_3 final : public ITimeFormat {
 public:
  explicit TimeFormatImp_1_3(const hx::dsc::WString& pattern);
  TimeFormatImp_1_3(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);
  TimeFormatImp_1_3(const TimeFormatImp_1_3&) = delete;
  TimeFormatImp_1_3& operator=(const TimeFormatImp_1_3&) = delete;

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

  static constexpr std::u16string_view kFieldLetters = u"YMDhmsf";

 private:
  ~TimeFormatImp_1_3() = default;

  std::vector<PatternElement> elements_;
  uint32_t parseMode_ = 1;  // 1 fixed-width, 0 separator-driven
  std::vector<char> scratch_;
  uint32_t refCount_ = 1;
};

// A new version 1.3 time format with one reference, from a pattern or from a localized pattern
// and its letters. Throw std::bad_alloc when out of memory.
ITimeFormat* CreateTimeFormat_1_3(const hx::dsc::WString& pattern);
ITimeFormat* CreateTimeFormat_1_3(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);

}  // namespace hx::util::conv::compatibility
