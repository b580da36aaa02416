// The formatter of a block reader: holds one reference to its time format and
// to its numeric format (a new NumericFormatImp at construction) and releases
// both when destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "util/textfiles/ICsvFormatter.h"

namespace hx::util::file {

class CsvFormatterImp final : public ICsvFormatter {
 public:
  CsvFormatterImp();
  CsvFormatterImp(const CsvFormatterImp&) = delete;
  CsvFormatterImp& operator=(const CsvFormatterImp&) = delete;
  ~CsvFormatterImp();

  void SetTimeFormatObject(conv::ITimeFormat* format) override;
  void CreateTimeFormat(const dsc::WString& pattern, double version) override;
  conv::ITimeFormat* GetTimeFormat() override;
  void SetNumericFormat(conv::INumericFormat* format) override;
  // Inline: typed token reads ask for it once a token.
  conv::INumericFormat* GetNumericFormat() override {
    if (numericFormat_ == nullptr) ThrowNoNumericFormat();
    return numericFormat_;
  }
  void SetNoValueString(const dsc::WString& text) override;
  const std::vector<char16_t>& GetNoValueString() override { return noValue_; }
  // Inline: blocks ask it about every token, and mostly there is no marker.
  bool IsNoValue(const char16_t* token) override {
    return !noValue_.empty() && MatchesNoValue(token);
  }
  bool IsNoValueBytes(const char* token, size_t size) override {
    return !noValue_.empty() && MatchesNoValue(token, size);
  }

 private:
  bool MatchesNoValue(const char16_t* token) const;
  bool MatchesNoValue(const char* token, size_t size) const;
  [[noreturn]] static void ThrowNoNumericFormat();

  conv::ITimeFormat* timeFormat_ = nullptr;
  conv::INumericFormat* numericFormat_ = nullptr;
  std::vector<char16_t> noValue_;
};

}  // namespace hx::util::file
