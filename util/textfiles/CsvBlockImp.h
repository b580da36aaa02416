// The block reader over a character stream. Every token operation goes
// through ReadToken, the one place where lines, fields, quotes, whitespace,
// comment lines and the no-value marker are interpreted.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "util/textfiles/CharacterStream.h"
#include "util/textfiles/CsvConfiguration.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/TokenBuffer.h"
#include "util/textfiles/TokenScanner.h"

namespace hx::util::file {

class CsvBlockImp : public ICsvBlock {
 public:
  // The version whose time format blocks make (the current one).
  static constexpr double kFormatVersion = 1.4;

  CsvBlockImp(IFileIO* file, Encoding encoding, const uint64_t& start, char16_t separator);
  CsvBlockImp(const CsvBlockImp&) = delete;
  CsvBlockImp& operator=(const CsvBlockImp&) = delete;

  void SetSeparators(const CharSet& separators) override;
  void SetTimeFormat(const dsc::WString& pattern) override;
  void SetLineEnds(const CharSet& lineEnds) override;
  void SetWhitespace(const CharSet& whitespace) override;
  void SetQuote(char16_t quote) override;
  void SetCommentSigns(const CharSet& signs) override;
  void SetCommentSign(char16_t sign) override;
  void SetThousandsSeparator(char16_t unit) override;
  void SetExponentChar(char16_t unit) override;
  void SetDecimalSeparator(char16_t unit) override;
  char16_t GetDecimalSeparator() override;
  void SetEncoding(Encoding encoding) override;
  void SetLocale(const dsc::WString& name) override;
  Encoding GetEncoding() override;
  void SetNoValueString(const dsc::WString& text) override;
  void GetNoValueString(std::vector<char16_t>& out) override;
  void Seek(const uint64_t& position) override;
  uint64_t GetPosition() override;
  bool SkipLine() override;
  bool NextLine() override;
  bool SkipLines(const uint64_t& count) override;
  uint64_t SkipLinesCount(const uint64_t& count) override;
  bool SkipToken() override;
  bool SkipToken(uint64_t& start, uint16_t& length, ICsvFormatter* formatter) override;
  bool SkipTokens(const uint64_t& count) override;
  uint64_t SkipTokensCount(const uint64_t& count) override;

  int32_t GetNextToken(int8_t& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(uint8_t& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(dsc::WString& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(conv::TimeStamp& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(int64_t& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(int32_t& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(int16_t& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(double& value, ICsvFormatter* formatter) override;
  int32_t GetNextToken(float& value, ICsvFormatter* formatter) override;

  int32_t GetTokenAt(const uint64_t& start, uint16_t length, int8_t& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, uint8_t& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, dsc::WString& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, conv::TimeStamp& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, int64_t& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, int32_t& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, int16_t& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, double& value,
                     ICsvFormatter* formatter) override;
  int32_t GetTokenAt(const uint64_t& start, uint16_t length, float& value,
                     ICsvFormatter* formatter) override;

  int32_t ReadLine(dsc::WString& out, uint32_t maxChars) override;
  int32_t ReadChars(dsc::WString& out, uint32_t count) override;
  int32_t SkipValue(ValueType dataType, ICsvFormatter* formatter) override;
  int32_t GetNextToken(dsc::WString& out, uint64_t& start, uint16_t& length,
                       ICsvFormatter* formatter) override;
  int32_t GetNextTokenRaw(std::vector<char16_t>& out, ICsvFormatter* formatter) override;
  void Reserved49() override {}
  bool IsValid() override { return true; }
  ICsvOStream* CreateOStream() override;
  conv::INumericFormat* GetNumericFormat() override;
  conv::ITimeFormat* GetTimeFormat() override;
  uint32_t Release() override;
  uint32_t AddRef() override { return ++refCount_; }
  void SetTimeFormatObject(conv::ITimeFormat* format) override;
  ICsvFormatter* GetFormatter() override { return &configuration_.formatter; }
  uint64_t CountLinesBefore(const uint64_t& most, const char16_t* key) override;
  uint64_t CountLinesStartingBefore(uint64_t most, const char16_t* key, uint64_t before) override;

  // See CsvLineDoubles.
  void ReadLineDoubles(const std::vector<double*>& targets, uint64_t index, double noValue,
                       ICsvFormatter* formatter);
  bool ReadLinesDoubles(const std::vector<double*>& targets, uint64_t index, uint64_t count,
                        double noValue, ICsvFormatter* formatter);

  // See CreateCsvBlockLike.
  CsvBlockImp* CreateLike(IFileIO* file);

 protected:
  virtual ~CsvBlockImp();

  // Reads the next token of the current line into token_ (zero-terminated)
  // and returns its status (see ICsvBlock.h) with its start and length.
  virtual int32_t ReadToken(uint64_t& start, uint16_t& length, ICsvFormatter* formatter);

 private:
  ICsvFormatter& FormatterOr(ICsvFormatter* formatter) {
    return formatter != nullptr ? *formatter : configuration_.formatter;
  }
  // The block's own formatter is asked directly (its class is known).
  bool IsNoValue(ICsvFormatter* formatter, const char16_t* token) {
    return formatter != nullptr ? formatter->IsNoValue(token)
                                : configuration_.formatter.IsNoValue(token);
  }
  bool IsNoValue(ICsvFormatter* formatter, const char* token, size_t size) {
    return formatter != nullptr ? formatter->IsNoValueBytes(token, size)
                                : configuration_.formatter.IsNoValueBytes(token, size);
  }
  // Passes over comment lines (and the line ends after them); the first
  // character of the next other line stays unread. False when nothing but
  // comments, line ends or the end of the file followed.
  bool SkipCommentLines();
  // ReadToken's common case: an unquoted token that lies, with the
  // character ending it, in the stream's cache as plain bytes. Scans it in
  // place and returns its status; kNotPlain, with nothing consumed, when the
  // token is of any other kind.
  static constexpr int32_t kNotPlain = 2;
  // Where an unquoted token of plain bytes starts (after whitespace) and the
  // byte that ends it, both within [bytes, bytes + count); false when the
  // token is of any other kind or its end is not there.
  inline bool FindPlainToken(const uint8_t* bytes, size_t count, size_t& first, size_t& last) const;
  // A line that starts with this byte begins a token, and not the key.
  bool BeginsNoKey(uint8_t byte, const std::array<bool, 0x80>& mayBeginKey) const {
    return byte < 0x80 && (byteClasses_[byte] & (kByteStop | kByteWhitespace | kByteQuote)) == 0 &&
           !mayBeginKey[byte];
  }
  // An unquoted token of plain bytes that lies, with the byte ending it, in
  // the stream's cache, taken (lineEnded_ follows its end): its bytes stay
  // where they are until the stream reads again. False, with nothing taken,
  // for a token of any other kind.
  struct PlainToken {
    const uint8_t* bytes = nullptr;  // without the whitespace around it
    size_t size = 0;
    size_t readable = 0;  // bytes in the cache from `bytes` on
    uint64_t start = 0;   // the position of `bytes`
  };
  inline bool TakePlainToken(PlainToken& token);
  inline int32_t ReadPlainToken(uint64_t& start, uint16_t& length, ICsvFormatter* formatter);
  // What the double reads ask of the formatter, asked once for a line: the
  // numeric format and its table of the simple form only when a token needs
  // them. `marker`: whether the formatter has a no-value marker.
  struct DoubleReading {
    ICsvFormatter& formatter;
    bool marker;
    conv::INumericFormat* numeric = nullptr;
    const uint8_t* table = nullptr;  // the numeric format's SimpleDecimalTable
    conv::INumericFormat& Numeric();
  };
  // GetNextToken(double&)'s common case, as ReadPlainToken's: the token's
  // bytes are converted where they stand.
  inline int32_t ReadPlainDouble(double& value, DoubleReading& reading);
  // ReadLineDoubles with what it asks of the formatter already asked.
  inline void ReadLineDoublesWith(const std::vector<double*>& targets, uint64_t index,
                                  double noValue, ICsvFormatter* formatter, DoubleReading& reading);
  // Follows the setters of separators, line ends, whitespace, quotes and
  // comment signs.
  void UpdateTokenStops();
  // The common case of passing over lines, from the first character of a
  // line that NextLine reached: passes over at most `most` whole lines that
  // lie in the stream's cache as plain bytes and are followed there by the
  // first character of another line, as as many NextLine calls would. With
  // `mayBeginKey`, only lines that start with a plain character that begins
  // a token and is not marked there; none that starts at byte `before` or
  // later. Leaves the stream at the next line's first character and returns
  // the lines passed.
  uint64_t PassOverPlainLines(uint64_t most, const std::array<bool, 0x80>* mayBeginKey,
                              uint64_t before = UINT64_MAX);
  // The next token converted into value, or the status of a token that is
  // not there (value unchanged).
  template <class Value>
  int32_t NextConverted(Value& value, ICsvFormatter* formatter);
  // Exactly `length` characters from start into positioned_: 0, or -1 when
  // there are not that many.
  int32_t ReadAt(const uint64_t& start, uint16_t length);
  template <class Value>
  int32_t ConvertedAt(const uint64_t& start, uint16_t length, Value& value,
                      ICsvFormatter* formatter);

  CsvConfiguration configuration_;
  CharacterStream stream_;
  uint64_t start_;
  TokenBuffer token_;
  bool lineEnded_ = false;
  bool started_ = false;
  uint32_t refCount_ = 1;
  double formatVersion_ = kFormatVersion;
  // The characters of the last positioned read (kept for its capacity).
  std::vector<char16_t> positioned_;
  // Where the plain run of an unquoted token ends.
  TokenScanner tokenEnds_;
  // The sets that each byte below 0x80 belongs to (kByte... bits), for the
  // plain token reads; a byte from 0x80 on counts as a stop.
  static constexpr uint8_t kByteStop = 1;  // separator or line end
  static constexpr uint8_t kByteSeparator = 2;
  static constexpr uint8_t kByteWhitespace = 4;
  static constexpr uint8_t kByteQuote = 8;
  static constexpr uint8_t kByteLineEnd = 16;
  static constexpr uint8_t kByteCommentSign = 32;
  // A digit or sign that may start a number read to its end in place, and
  // the classes of which no byte of such a number may be.
  static constexpr uint8_t kByteNumberStart = 64;
  static constexpr uint8_t kByteNotInNumber = kByteStop | kByteWhitespace | kByteQuote;
  uint8_t byteClasses_[256] = {};
  // Where the plain rest of a line ends.
  TokenScanner lineEnds_;
};

}  // namespace hx::util::file
