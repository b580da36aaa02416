#pragma once

#include <cstdint>
#include <vector>

#include "util/conv/TimeFormatBase.h"
#include "util/conv/TimePattern.h"

namespace hx::util::conv::compatibility {

// The time format of files of format version 1.3 and earlier: no AM/PM letters (P and p are
// literal text), years always written and read in full, a 24-hour clock.
class TimeFormatImp_1_3 final : public TimeFormatBase {
 public:
  explicit TimeFormatImp_1_3(const hx::dsc::WString& pattern);
  TimeFormatImp_1_3(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);

  bool SetPattern(const hx::dsc::WString& pattern) override;
  TimeStamp& ParseText(TimeStamp& out, const char16_t* text, uint32_t length) override;
  hx::dsc::WString& Format(hx::dsc::WString& out, const TimeStamp& time) override;

  static constexpr std::u16string_view kFieldLetters = u"YMDhmsf";

 private:
  ~TimeFormatImp_1_3() override = default;
};

// A new version 1.3 time format with one reference, from a pattern or from a localized pattern
// and its letters. Throw std::bad_alloc when out of memory.
ITimeFormat* CreateTimeFormat_1_3(const hx::dsc::WString& pattern);
ITimeFormat* CreateTimeFormat_1_3(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);

}  // namespace hx::util::conv::compatibility
