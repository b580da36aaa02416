#pragma once

#include <cstdint>

namespace hx::util::conv {

// Number texts to numbers under a configurable decimal separator, thousands separator and
// exponent letter. Reference-counted; the object is destroyed by its last Release, never by
// delete. The virtual operations keep this order.
//
// Length-limited reads (ToDouble, ToInt32, ToInt64) take at most `length` units, stopping at a
// zero unit, and apply the separators: a thousands separator is dropped, the decimal separator
// reads as '.', either case of the exponent letter as 'e'. The "Until" reads take the text up to
// a space, tab, line feed, carriage return or zero unit, without translating separators, and set
// end to where they stopped. Each unit is read by its low byte. The number reads (ToDouble,
// ToDoubleUntil) take the whole text; the integer reads at most its first 60 characters.
class INumericFormat {
 public:
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;
  virtual void SetDecimalSeparator(char16_t unit) = 0;
  virtual char16_t GetDecimalSeparator() const = 0;
  virtual void SetThousandsSeparator(char16_t unit) = 0;
  // Keeps the upper-case and the lower-case form of the letter.
  virtual void SetExponentChar(char16_t unit) = 0;
  virtual double ToDouble(const char16_t* text, uint32_t length) = 0;
  // Also reads the words NaN, INF and -INF.
  virtual double ToDoubleUntil(const char16_t* text, const char16_t*& end) = 0;
  // Clamped to the 32-bit range.
  virtual int32_t ToInt32(const char16_t* text, uint32_t length) = 0;
  virtual int32_t ToInt32Until(const char16_t* text, const char16_t*& end) = 0;
  virtual int64_t ToInt64(const char16_t* text, uint32_t length) = 0;
  virtual int64_t ToInt64Until(const char16_t* text, const char16_t*& end) = 0;
  virtual int64_t ToInt64UntilAlt(const char16_t* text, const char16_t*& end) = 0;
  // 0 when nothing is read.
  virtual uint64_t ToUInt64Until(const char16_t* text, const char16_t*& end) = 0;
  // 0 when none is set.
  virtual char16_t GetThousandsSeparator() const = 0;
  // The upper-case form.
  virtual char16_t GetExponentChar() const = 0;
  // ToDouble of the text whose units are these bytes, each taken as it is: the delimited text
  // reader hands over single-byte tokens where they stand, without widening them first.
  virtual double ToDoubleBytes(const char* text, uint32_t length) = 0;
  // The narrowing table through which ToDoubleBytes reads a text of the form [sign] digits
  // [point digits] as ReadSimpleDecimal (util/conv/SimpleDecimal.h) does, for readers that find
  // such a token's end while they read it; null where this format reads such texts otherwise.
  // Its entry kDigitsAsTheyAre (after the 256 bytes) says whether every digit narrows to itself.
  virtual const uint8_t* SimpleDecimalTable() const = 0;

 protected:
  ~INumericFormat() = default;
};

// A new numeric format ('.' decimal separator, no thousands separator, exponent letter E) with
// one reference. Throws std::bad_alloc when out of memory.
INumericFormat* CreateNumericFormat();

}  // namespace hx::util::conv
