#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/conv/INumericFormat.h"

namespace hx::util::conv {

// The numeric format: narrows a text into its own buffer, then converts it with DecimalToDouble
// or the integer reads; ToDouble reads texts of plain ASCII where they stand instead, with the
// same result. One object serves one caller at a time.
class NumericFormatImp final : public INumericFormat {
 public:
  NumericFormatImp();
  NumericFormatImp(const NumericFormatImp&) = delete;
  NumericFormatImp& operator=(const NumericFormatImp&) = delete;

  uint32_t Release() override;
  uint32_t AddRef() override;
  void SetDecimalSeparator(char16_t unit) override;
  char16_t GetDecimalSeparator() const override;
  void SetThousandsSeparator(char16_t unit) override;
  void SetExponentChar(char16_t unit) override;
  double ToDouble(const char16_t* text, uint32_t length) override;
  double ToDoubleUntil(const char16_t* text, const char16_t*& end) override;
  int32_t ToInt32(const char16_t* text, uint32_t length) override;
  int32_t ToInt32Until(const char16_t* text, const char16_t*& end) override;
  int64_t ToInt64(const char16_t* text, uint32_t length) override;
  int64_t ToInt64Until(const char16_t* text, const char16_t*& end) override;
  int64_t ToInt64UntilAlt(const char16_t* text, const char16_t*& end) override;
  uint64_t ToUInt64Until(const char16_t* text, const char16_t*& end) override;
  char16_t GetThousandsSeparator() const override;
  char16_t GetExponentChar() const override;
  double ToDoubleBytes(const char* text, uint32_t length) override;
  const uint8_t* SimpleDecimalTable() const override;

  // What the integer reads take of a text at most.
  static constexpr size_t kMaxIntegerCharacters = 60;

 private:
  ~NumericFormatImp() = default;

  // Fill buffer_ with at most `limit` characters and return it.
  const char* NarrowWithSeparators(const char16_t* text, uint32_t length, size_t limit);
  const char* NarrowPlain(const char16_t* text, const char16_t*& end, size_t limit);
  // ToDouble of a text of more than 19 significant digits, kept out of its common path.
  [[gnu::noinline]] double ToDoubleLong(const char16_t* text, uint32_t length);
  // ToDouble of the bytes widened into wide_: the texts that ToDoubleBytes cannot read in place.
  [[gnu::noinline]] double ToDoubleWidened(const char* text, uint32_t length);
  // Refills narrowed_ after a separator or the exponent letter changed.
  void UpdateNarrowing();

  uint32_t refCount_ = 1;
  std::string buffer_;  // keeps its capacity from one text to the next
  std::u16string wide_;
  char16_t decimalSeparator_ = u'.';
  bool hasThousandsSeparator_ = false;
  char16_t thousandsSeparator_ = 0;
  char16_t exponentUpper_ = u'E';
  char16_t exponentLower_ = u'e';
  // What each unit below 0x80 narrows to with the separators, 0x80 for a thousands separator
  // (dropped by the narrowing) and, from entry 0x80 on, for every unit from 0x80 on: ToDouble
  // reads texts in place. ToDoubleBytes looks bytes up directly, hence the 256 entries.
  uint8_t narrowed_[257] = {};  // and kDigitsAsTheyAre
};

}  // namespace hx::util::conv
