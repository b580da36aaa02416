// A text file read as a sequence of lines made of delimited tokens.
//
// A block is configured with character classes (separators, line ends,
// quotes, whitespace to trim, comment signs), an encoding and a formatter
// that converts tokens to numbers and time stamps. It can jump to any byte
// position it reported and read a token again from there.
//
// Reader state: fresh after creation and Seek (the line at the position is
// the current line); "in a line" once a token was read or NextLine returned
// true; "line ended" once a token read met a line end or the end of the file
// (then token reads return 1 without reading until NextLine).
//
// Token status, returned by every token read:
//   0  a token was read;
//  -1  no token: an empty field, the line or file ended while looking for
//      one, the token is the no-value marker, or memory ran out;
//   1  the current line had already ended; nothing was read.
// A token is described by the byte position of its first character (start)
// and its length in characters. An absent token has start kNoTokenStart and
// length 0.
//
// Where an operation takes a formatter, null means the block's own one.
// Lifetime by AddRef/Release (count 1 at creation); there is no virtual
// destructor. The virtual operations keep this order (the numbers are the
// slots).
#pragma once

#include <cstdint>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/conv/INumericFormat.h"
#include "util/conv/ITimeFormat.h"
#include "util/conv/TimeStamp.h"
#include "util/textfiles/CharSet.h"
#include "util/textfiles/Encoding.h"
#include "util/textfiles/ICsvFormatter.h"
#include "util/textfiles/ValueType.h"

namespace hx::util::file {

class ICsvOStream;

inline constexpr int32_t kTokenRead = 0;
inline constexpr int32_t kNoToken = -1;
inline constexpr int32_t kLineEnded = 1;
inline constexpr uint64_t kNoTokenStart = 0xFFFFFFFFFFFFFFFFull;

class ICsvBlock {
 public:
  // 0: replaces the separators.
  virtual void SetSeparators(const CharSet& separators) = 0;
  // 1: the formatter's CreateTimeFormat(pattern, format version 1.4), so a
  // block's time format is the current TimeFormatImp.
  virtual void SetTimeFormat(const dsc::WString& pattern) = 0;
  // 2: replaces the line ends (at creation {LF, CR}).
  virtual void SetLineEnds(const CharSet& lineEnds) = 0;
  // 3: replaces the whitespace.
  virtual void SetWhitespace(const CharSet& whitespace) = 0;
  // 4: quotes = {quote}.
  virtual void SetQuote(char16_t quote) = 0;
  // 5: replaces the comment signs (recognised only as a line's first unit).
  virtual void SetCommentSigns(const CharSet& signs) = 0;
  // 6: comment signs = {sign}.
  virtual void SetCommentSign(char16_t sign) = 0;
  // 7 to 10: the formatter's numeric format.
  virtual void SetThousandsSeparator(char16_t unit) = 0;
  virtual void SetExponentChar(char16_t unit) = 0;
  virtual void SetDecimalSeparator(char16_t unit) = 0;
  virtual char16_t GetDecimalSeparator() = 0;
  // 11: the stream's encoding only (writers keep the encoding given at
  // creation).
  virtual void SetEncoding(Encoding encoding) = 0;
  // 12: the stream's multi-byte locale for encoding 3; an unusable name
  // leaves the runtime's default.
  virtual void SetLocale(const dsc::WString& name) = 0;
  // 13: the stream's encoding.
  virtual Encoding GetEncoding() = 0;
  // 14: the formatter's no-value marker.
  virtual void SetNoValueString(const dsc::WString& text) = 0;
  // 15: the marker (lower-cased, no terminating zero) copied into out.
  virtual void GetNoValueString(std::vector<char16_t>& out) = 0;
  // 16: moves the stream; the reader becomes fresh.
  virtual void Seek(const uint64_t& position) = 0;
  // 17: the byte position of the next character.
  virtual uint64_t GetPosition() = 0;
  // 18: same as NextLine.
  virtual bool SkipLine() = 0;
  // 19: moves to the next line that is neither empty nor a comment line;
  // false at the end of the file (the reader is then "line ended").
  virtual bool NextLine() = 0;
  // 20: SkipLinesCount(count) == count.
  virtual bool SkipLines(const uint64_t& count) = 0;
  // 21: NextLine up to count times, stopping at the first false; the number
  // of true results.
  virtual uint64_t SkipLinesCount(const uint64_t& count) = 0;
  // 22: reads a token with the block's formatter; false only for status 1.
  virtual bool SkipToken() = 0;
  // 23: the same, reporting start and length.
  virtual bool SkipToken(uint64_t& start, uint16_t& length, ICsvFormatter* formatter) = 0;
  // 24: SkipTokensCount(count) == count.
  virtual bool SkipTokens(const uint64_t& count) = 0;
  // 25: SkipToken() up to count times, stopping at the first false.
  virtual uint64_t SkipTokensCount(const uint64_t& count) = 0;

  // 26 to 34: the next token converted; with a status other than 0 the value
  // is left unchanged, except that the text form stores an empty text and
  // returns 0 for an empty field (status -1). Numbers use the formatter's
  // numeric format (integers keep the low bits of its 32-bit conversion,
  // the 64-bit one its 64-bit conversion, float is the double narrowed);
  // time stamps its time format.
  virtual int32_t GetNextToken(int8_t& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(uint8_t& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(dsc::WString& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(conv::TimeStamp& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(int64_t& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(int32_t& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(int16_t& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(double& value, ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetNextToken(float& value, ICsvFormatter* formatter = nullptr) = 0;

  // 35 to 43: exactly `length` characters from `start` (no separator, quote
  // or line end handling), converted like the next-token reads; the stream
  // returns to where it was and the reader state is untouched. The text form
  // returns the characters themselves.
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, int8_t& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, uint8_t& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, dsc::WString& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, conv::TimeStamp& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, int64_t& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, int32_t& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, int16_t& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, double& value,
                             ICsvFormatter* formatter = nullptr) = 0;
  virtual int32_t GetTokenAt(const uint64_t& start, uint16_t length, float& value,
                             ICsvFormatter* formatter = nullptr) = 0;

  // 44: the rest of the current line (or the next line once the current one
  // ended), at most maxChars characters (0: no limit; at least one character
  // is read); a line end right after the limit is consumed. 0 when out is not
  // empty, else -1.
  virtual int32_t ReadLine(dsc::WString& out, uint32_t maxChars) = 0;
  // 45: up to count raw characters appended to out (nothing after the first
  // zero unit); stops at the end of the file. -1 when out is empty, else 0.
  virtual int32_t ReadChars(dsc::WString& out, uint32_t count) = 0;
  // 46: reads a token without converting it; -1 becomes 0 for kValueText (an
  // empty field is an empty text), 0 and 1 are returned as they are.
  virtual int32_t SkipValue(ValueType dataType, ICsvFormatter* formatter = nullptr) = 0;
  // 47: like the text form of GetNextToken, also reporting start and length.
  virtual int32_t GetNextToken(dsc::WString& out, uint64_t& start, uint16_t& length,
                               ICsvFormatter* formatter = nullptr) = 0;
  // 48: the token's units followed by its terminating zero.
  virtual int32_t GetNextTokenRaw(std::vector<char16_t>& out,
                                  ICsvFormatter* formatter = nullptr) = 0;
  // 49: no operation.
  virtual void Reserved49() = 0;
  // 50: always true.
  virtual bool IsValid() = 0;
  // 51: a new writer (count 1) over this block's configuration; it must be
  // released before the block. Throws -21 "Csv configuration not O.K.!"
  // without a separator or line end, -1 "No memory lft to create
  // ICsvOStream!" when out of memory.
  virtual ICsvOStream* CreateOStream() = 0;
  // 52: the block formatter's numeric format (no reference added).
  virtual conv::INumericFormat* GetNumericFormat() = 0;
  // 53: the block formatter's time format (no reference added); throws -20
  // "No time format set!" when none is set.
  virtual conv::ITimeFormat* GetTimeFormat() = 0;
  // 54: at 0 the block is destroyed (with its formatter and stream) and 0
  // returned.
  virtual uint32_t Release() = 0;
  // 55: the new count.
  virtual uint32_t AddRef() = 0;
  // 56: the formatter's SetTimeFormatObject.
  virtual void SetTimeFormatObject(conv::ITimeFormat* format) = 0;
  // 57: the block's own formatter (no reference added).
  virtual ICsvFormatter* GetFormatter() = 0;
  // 58: counts the lines from the current one on, at most `most`, as
  // reading each line's first token and then NextLine would, and stops
  // before a line whose first token equals `key` ignoring case (the block is
  // then fresh at that line's first character). Otherwise the block is left
  // where the last NextLine left it. A line whose first character cannot
  // begin the key is passed over without reading its token.
  virtual uint64_t CountLinesBefore(const uint64_t& most, const char16_t* key) = 0;
  // 59: CountLinesBefore that also stops before the first line starting at
  // byte `before` or later (the block is then fresh at that line's first
  // character): a stretch of the file is counted without passing its end.
  virtual uint64_t CountLinesStartingBefore(uint64_t most, const char16_t* key,
                                            uint64_t before) = 0;

 protected:
  ~ICsvBlock() = default;
};

// A block over the file (one reference taken on it) reading from `start` in
// the given encoding: separators {separator}, line ends {LF, CR}, no quotes,
// whitespace or comment signs, decimal separator '.', format version 1.4,
// reference count 1. Throws -1 "Unable to create ICsvBlock!" when out of
// memory and -16 "No file interface given!" for a null file; a failing seek
// to start leaves with the file layer's exception.
ICsvBlock* CreateCsvBlock(IFileIO* file, Encoding encoding, const uint64_t& start,
                          char16_t separator);

// A block over `file` (one reference taken) that reads tokens as `model`
// does: the same character classes, encoding, number settings and no-value
// marker; for reading one part of a file on another thread while `model`
// and other such blocks read the rest. Null when `model` is not of this
// layer, reads a multi-byte or UTF-16 encoding, or knows quotes (a quoted
// field may hold a line end, so lines could not be told apart from a
// position alone).
ICsvBlock* CreateCsvBlockLike(ICsvBlock& model, IFileIO* file);

class CsvBlockImp;

// Reads the fields of a block's current line as doubles, as the token reads
// would one after another: targets[k][index] gets the value of field k
// (GetNextToken), or noValue where the field holds none or the line ended
// before it; a field whose target is null is passed over (SkipToken).
// Fields after the last target are not looked at. For the decoders of whole
// sections: a line in one call, without a virtual call for every field. The
// block must be one of this layer's (CreateCsvBlock, CreateCsvBlockLike);
// another throws std::invalid_argument.
class CsvLineDoubles {
 public:
  explicit CsvLineDoubles(ICsvBlock& block);

  void Read(const std::vector<double*>& targets, uint64_t index, double noValue,
            ICsvFormatter* formatter);
  // `count` lines from the current one into targets[k][index + i], each
  // line after the first reached by NextLine: what the formatter gives is
  // asked once for all of them. False when the block has fewer lines.
  bool ReadLines(const std::vector<double*>& targets, uint64_t index, uint64_t count,
                 double noValue, ICsvFormatter* formatter);

 private:
  CsvBlockImp* block_;
};

}  // namespace hx::util::file
