/*
 * Keeps the formats with which tokens become numbers and time stamps, and decides whether a token
 * is the marker for a missing value. Each of the two format pointers carries one counted
 * reference, which the setters and the destructor keep in balance. The marker is folded to lower
 * case once, when it is set, so the two comparisons fold only the token.
 */
#include "util/textfiles/CsvFormatterImp.h"

#include <new>

#include "util/binaryfiles/Exception.h"
#include "util/conv/TimeFormatImp.h"
#include "util/conv/compatibility/TimeFormatImp_1_3.h"

namespace hx::util::file {

namespace {

// The marker compares ASCII letters without regard to case, and nothing
// else: other scripts' case pairs stay distinct.
constexpr char16_t AsciiLower(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Above this version blocks use the current time format.
constexpr double kLastVersionOfOldTimeFormat = 1.3;

}  // namespace

CsvFormatterImp::CsvFormatterImp() : numericFormat_(conv::CreateNumericFormat()) {}

CsvFormatterImp::~CsvFormatterImp() {
  if (numericFormat_ != nullptr) numericFormat_->Release();
  if (timeFormat_ != nullptr) timeFormat_->Release();
}

// The caller keeps its own reference. Null drops the held format, after which GetTimeFormat
// throws.
void CsvFormatterImp::SetTimeFormatObject(conv::ITimeFormat* format) {
  if (format == timeFormat_) return;
  // The new reference first: releasing the old one may destroy an object
  // that the new one keeps alive.
  if (format != nullptr) format->AddRef();
  conv::ITimeFormat* old = timeFormat_;
  timeFormat_ = format;
  if (old != nullptr) old->Release();
}

// The version counts only while no format is held: 1.3 gives the old class, 1.4 the current one. A
// held format keeps its class and has its pattern changed in place.
void CsvFormatterImp::CreateTimeFormat(const dsc::WString& pattern, double version) {
  if (timeFormat_ == nullptr) {
    try {
      if (version > kLastVersionOfOldTimeFormat) {
        timeFormat_ = new conv::TimeFormatImp(pattern);
      } else {
        timeFormat_ = new conv::compatibility::TimeFormatImp_1_3(pattern);
      }
    } catch (const std::bad_alloc&) {
      timeFormat_ = nullptr;
      HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create time string formater!");
    }
    return;
  }
  if (!timeFormat_->SetPattern(pattern)) {
    // A format that refused the pattern is dropped, so the next call creates a new one and looks
    // at the version again.
    timeFormat_->Release();
    timeFormat_ = nullptr;
    HX_FILE_THROW(kStatusNoTimeFormat, u"Unable to create time string formater!");
  }
}

conv::ITimeFormat* CsvFormatterImp::GetTimeFormat() {
  if (timeFormat_ == nullptr) HX_FILE_THROW(kStatusNoTimeFormat, u"No time format set!");
  return timeFormat_;
}

// Takes over the caller's reference without an AddRef, unlike SetTimeFormatObject.
void CsvFormatterImp::SetNumericFormat(conv::INumericFormat* format) {
  conv::INumericFormat* old = numericFormat_;
  numericFormat_ = format;
  if (old != nullptr) old->Release();
}

void CsvFormatterImp::ThrowNoNumericFormat() {
  HX_FILE_THROW(kStatusNoTimeFormat, u"No numeric formater set!");
}

void CsvFormatterImp::SetNoValueString(const dsc::WString& text) {
  std::vector<char16_t> marker(text.begin(), text.end());
  for (char16_t& unit : marker) unit = AsciiLower(unit);
  noValue_.swap(marker);
}

bool CsvFormatterImp::MatchesNoValue(const char16_t* token) const {
  const size_t length = noValue_.size();
  for (size_t i = 0; i < length; ++i) {
    // A shorter token ends at its terminating zero.
    if (token[i] == 0 || AsciiLower(token[i]) != noValue_[i]) return false;
  }
  // Both must end together: with the marker "n/a" the token "N/A" matches, while "N/A1" gets
  // through the loop and fails here.
  return token[length] == 0;
}

bool CsvFormatterImp::MatchesNoValue(const char* token, size_t size) const {
  const size_t length = noValue_.size();
  // The size may include a terminating zero: for a marker of three units, size 3 is accepted, and
  // size 4 only when the fourth byte is zero.
  if (size < length || (size > length && token[length] != 0)) return false;
  for (size_t i = 0; i < length; ++i) {
    // Widened through uint8_t, because a signed char holding 0xE4 would otherwise become 0xFFE4.
    const char16_t unit = static_cast<uint8_t>(token[i]);
    if (unit == 0 || AsciiLower(unit) != noValue_[i]) return false;
  }
  return true;
}

}  // namespace hx::util::file
