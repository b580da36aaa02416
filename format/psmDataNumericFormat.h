// The numeric format of data fields: the header block's numeric format, except
// that a field which holds no number reads as NaN rather than 0, and the words
// NaN, INF, -INF, Infinity (any letter case), 1.#INF and -1.#INF read as NaN or
// the infinity they name. A field that starts with a number keeps it.
#pragma once

#include <cstdint>

#include "util/conv/INumericFormat.h"

namespace hx {

class psmDataNumericFormat final : public util::conv::INumericFormat {
 public:
  // A new format (one reference) over `base` (a reference is taken).
  static psmDataNumericFormat* Create(util::conv::INumericFormat* base);

  uint32_t Release() override;
  uint32_t AddRef() override { return ++refCount_; }
  void SetDecimalSeparator(char16_t unit) override { base_->SetDecimalSeparator(unit); }
  char16_t GetDecimalSeparator() const override { return base_->GetDecimalSeparator(); }
  void SetThousandsSeparator(char16_t unit) override { base_->SetThousandsSeparator(unit); }
  void SetExponentChar(char16_t unit) override { base_->SetExponentChar(unit); }
  double ToDouble(const char16_t* text, uint32_t length) override;
  double ToDoubleBytes(const char* text, uint32_t length) override;
  // Texts of that form that start with a digit after their sign are the base format's.
  const uint8_t* SimpleDecimalTable() const override { return base_->SimpleDecimalTable(); }
  double ToDoubleUntil(const char16_t* text, const char16_t*& end) override {
    return base_->ToDoubleUntil(text, end);
  }
  int32_t ToInt32(const char16_t* text, uint32_t length) override {
    return base_->ToInt32(text, length);
  }
  int32_t ToInt32Until(const char16_t* text, const char16_t*& end) override {
    return base_->ToInt32Until(text, end);
  }
  int64_t ToInt64(const char16_t* text, uint32_t length) override {
    return base_->ToInt64(text, length);
  }
  int64_t ToInt64Until(const char16_t* text, const char16_t*& end) override {
    return base_->ToInt64Until(text, end);
  }
  int64_t ToInt64UntilAlt(const char16_t* text, const char16_t*& end) override {
    return base_->ToInt64UntilAlt(text, end);
  }
  uint64_t ToUInt64Until(const char16_t* text, const char16_t*& end) override {
    return base_->ToUInt64Until(text, end);
  }
  char16_t GetThousandsSeparator() const override { return base_->GetThousandsSeparator(); }
  char16_t GetExponentChar() const override { return base_->GetExponentChar(); }

 private:
  explicit psmDataNumericFormat(util::conv::INumericFormat* base);
  ~psmDataNumericFormat();

  util::conv::INumericFormat* base_;
  uint32_t refCount_ = 1;
};

}  // namespace hx
