#include "util/conv/NumericFormatImp.h"

#include <cstring>
#include <limits>

#include "hx/dsc/osdep/winapi/CaseTable.h"
#include "util/conv/DecimalToDouble.h"
#include "util/conv/IntegerConversion.h"

namespace hx::util::conv {

namespace {

char LowByte(char16_t unit) {
  return static_cast<char>(unit & 0xFF);
}

}  // namespace

INumericFormat* CreateNumericFormat() {
  return new NumericFormatImp();
}

uint32_t NumericFormatImp::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

uint32_t NumericFormatImp::AddRef() {
  return ++refCount_;
}

void NumericFormatImp::SetDecimalSeparator(char16_t unit) {
  decimalSeparator_ = unit;
}

char16_t NumericFormatImp::GetDecimalSeparator() const {
  return decimalSeparator_;
}

void NumericFormatImp::SetThousandsSeparator(char16_t unit) {
  hasThousandsSeparator_ = true;
  thousandsSeparator_ = unit;
}

char16_t NumericFormatImp::GetThousandsSeparator() const {
  return hasThousandsSeparator_ ? thousandsSeparator_ : char16_t{0};
}

void NumericFormatImp::SetExponentChar(char16_t unit) {
  exponentUpper_ = dsc::osdep::winapi::CharUpperW(unit);
  exponentLower_ = dsc::osdep::winapi::CharLowerW(unit);
}

char16_t NumericFormatImp::GetExponentChar() const {
  return exponentUpper_;
}

const char* NumericFormatImp::NarrowWithSeparators(const char16_t* text, uint32_t length) {
  uint32_t written = 0;
  for (uint32_t i = 0; i < length && text[i] != 0 && written < kMaxCharacters; ++i) {
    const char16_t unit = text[i];
    if (hasThousandsSeparator_ && unit == thousandsSeparator_) continue;
    if (unit == decimalSeparator_) {
      buffer_[written++] = '.';
    } else if (unit == exponentUpper_ || unit == exponentLower_) {
      buffer_[written++] = 'e';
    } else {
      buffer_[written++] = LowByte(unit);
    }
  }
  buffer_[written] = 0;
  return buffer_;
}

const char* NumericFormatImp::NarrowPlain(const char16_t* text, const char16_t*& end) {
  uint32_t written = 0;
  const char16_t* p = text;
  for (; written < kMaxCharacters; ++p) {
    const char16_t unit = *p;
    if (unit == 0 || unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r') break;
    buffer_[written++] = LowByte(unit);
  }
  buffer_[written] = 0;
  end = p;
  return buffer_;
}

double NumericFormatImp::ToDouble(const char16_t* text, uint32_t length) {
  return DecimalToDouble(NarrowWithSeparators(text, length));
}

double NumericFormatImp::ToDoubleUntil(const char16_t* text, const char16_t*& end) {
  const char* narrow = NarrowPlain(text, end);
  if (std::strcmp(narrow, "NaN") == 0) return std::numeric_limits<double>::quiet_NaN();
  if (std::strcmp(narrow, "INF") == 0) return std::numeric_limits<double>::infinity();
  if (std::strcmp(narrow, "-INF") == 0) return -std::numeric_limits<double>::infinity();
  return DecimalToDouble(narrow);
}

int32_t NumericFormatImp::ToInt32(const char16_t* text, uint32_t length) {
  return TextToInt32(NarrowWithSeparators(text, length));
}

int32_t NumericFormatImp::ToInt32Until(const char16_t* text, const char16_t*& end) {
  return TextToInt32(NarrowPlain(text, end));
}

int64_t NumericFormatImp::ToInt64(const char16_t* text, uint32_t length) {
  return TextToInt64(NarrowWithSeparators(text, length));
}

int64_t NumericFormatImp::ToInt64Until(const char16_t* text, const char16_t*& end) {
  return TextToInt64(NarrowPlain(text, end));
}

int64_t NumericFormatImp::ToInt64UntilAlt(const char16_t* text, const char16_t*& end) {
  return ToInt64Until(text, end);
}

uint64_t NumericFormatImp::ToUInt64Until(const char16_t* text, const char16_t*& end) {
  return TextToUInt64(NarrowPlain(text, end));
}

}  // namespace hx::util::conv
