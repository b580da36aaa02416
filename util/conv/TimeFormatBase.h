// What the time formats of every format version share: the reference count
// and the operations that are only another form of SetPattern, Parse and
// Format. A format version provides those three.
#pragma once

#include <cstdint>
#include <vector>

#include "util/conv/ITimeFormat.h"
#include "util/conv/TimePattern.h"

namespace hx::util::conv {

class TimeFormatBase : public ITimeFormat {
 public:
  TimeFormatBase(const TimeFormatBase&) = delete;
  TimeFormatBase& operator=(const TimeFormatBase&) = delete;

  uint32_t Release() final;
  uint32_t AddRef() final;
  hx::dsc::WString FormatValue(const TimeStamp& time) final;
  TimeStamp ParseValue(const hx::dsc::WString& text) final;
  bool SetLocalizedPattern(const hx::dsc::WString& pattern, const hx::dsc::WString& letters) final;
  TimeStamp& Parse(TimeStamp& out, const hx::dsc::WString& text) final;

 protected:
  TimeFormatBase() = default;
  // Objects live on the heap only and go with their last Release.
  virtual ~TimeFormatBase() = default;

  std::vector<PatternElement> elements_;
  uint32_t parseMode_ = 1;  // 1 fixed-width, 0 separator-driven
  std::vector<char> scratch_;

 private:
  uint32_t refCount_ = 1;
};

}  // namespace hx::util::conv
