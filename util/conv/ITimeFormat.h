#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace hx::util::conv {

// Conversion between texts and TimeStamp under a pattern of field letters (Y year, M month,
// D day, h hour, m minute, s second, f fraction; P and p AM/PM where the format knows them).
// Reference-counted; the object is destroyed by its last Release, never by delete. The virtual
// operations keep this order.
class ITimeFormat {
 public:
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;
  virtual hx::dsc::WString FormatValue(const TimeStamp& time) = 0;
  virtual TimeStamp ParseValue(const hx::dsc::WString& text) = 0;
  // letters: the caller's letters for Y, M, D, h, m, s, f, p, P at positions 0 to 8.
  virtual bool SetLocalizedPattern(const hx::dsc::WString& pattern,
                                   const hx::dsc::WString& letters) = 0;
  // Replaces the pattern; always true.
  virtual bool SetPattern(const hx::dsc::WString& pattern) = 0;
  // Never fails: missing or non-numeric fields give 0.
  virtual TimeStamp& ParseText(TimeStamp& out, const char16_t* text, uint32_t length) = 0;
  virtual TimeStamp& Parse(TimeStamp& out, const hx::dsc::WString& text) = 0;
  // Literal text is written only between two fields.
  virtual hx::dsc::WString& Format(hx::dsc::WString& out, const TimeStamp& time) = 0;

 protected:
  ~ITimeFormat() = default;
};

// A new current time format (TimeFormatImp) with one reference, from a pattern or from a
// localized pattern and its letters. Throw std::bad_alloc when out of memory.
ITimeFormat* CreateTimeFormat(const hx::dsc::WString& pattern);
ITimeFormat* CreateTimeFormat(const hx::dsc::WString& pattern, const hx::dsc::WString& letters);

}  // namespace hx::util::conv
