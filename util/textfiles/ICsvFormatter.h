// What a block reader and its writers need to turn tokens into values and
// values into text: a time format, a numeric format and the no-value marker
// (a word that stands for a missing value in a data field). Every block owns
// one; token reads may be given another one for a single call. There are no
// lifetime operations: the owner destroys it. The virtual operations keep
// this order.
#pragma once

#include <cstddef>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/conv/INumericFormat.h"
#include "util/conv/ITimeFormat.h"

namespace hx::util::file {

class ICsvFormatter {
 public:
  // Holds the given format (one reference taken) in place of the current
  // one; null leaves none.
  virtual void SetTimeFormatObject(conv::ITimeFormat* format) = 0;
  // Without a time format: makes one from the pattern (version above 1.3:
  // the current format, otherwise the 1.3 one). With one: gives it the new
  // pattern, keeping its class. Throws -1 or -20 "Unable to create time
  // string formater!".
  virtual void CreateTimeFormat(const dsc::WString& pattern, double version) = 0;
  // No reference added. Throws -20 "No time format set!" when none is held.
  virtual conv::ITimeFormat* GetTimeFormat() = 0;
  // Takes over the caller's reference; the held format is released.
  virtual void SetNumericFormat(conv::INumericFormat* format) = 0;
  // No reference added. Throws -20 "No numeric formater set!" when none is
  // held (only after SetNumericFormat(nullptr)).
  virtual conv::INumericFormat* GetNumericFormat() = 0;
  // The marker is kept with ASCII upper-case letters in lower case; an empty
  // text means no marker.
  virtual void SetNoValueString(const dsc::WString& text) = 0;
  virtual const std::vector<char16_t>& GetNoValueString() = 0;
  // Whether the zero-terminated token is the marker, ASCII letters compared
  // without regard to case. Never true without a marker.
  virtual bool IsNoValue(const char16_t* token) = 0;
  // IsNoValue of the token whose units are these bytes (each taken as it
  // is), which ends at its first zero byte as a zero-terminated one would.
  virtual bool IsNoValueBytes(const char* token, size_t size) = 0;

 protected:
  ~ICsvFormatter() = default;
};

}  // namespace hx::util::file
