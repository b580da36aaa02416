// A writer of delimited text over the configuration of the block reader that
// made it (separators, line ends, quotes, comment signs, encoding, formatter).
// Fields and lines are collected as UTF-16 text; long output moves to a
// temporary file every 51 lines; WriteTo encodes everything to the block's
// encoding and writes it to a file.
//
// Fields are separated by NextField (every Write starts with one) and lines
// ended by EndLine. Lifetime by AddRef/Release (count 1 at creation); there is
// no virtual destructor, and the writer must be released before its block.
// The virtual operations keep this order (the numbers are the slots).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/conv/TimeStamp.h"

namespace hx::util::file {

// Markers for the insertion forms of NextField and EndLine:
// stream << 1.5 << 2 << kCsvEndLine. (Every value already starts its own
// field, so an explicit kCsvNextField before it leaves an empty field.)
struct CsvNextField {};
struct CsvEndLine {};
inline constexpr CsvNextField kCsvNextField{};
inline constexpr CsvEndLine kCsvEndLine{};

class ICsvOStream {
 public:
  // 0: at a line start only leaves the line start; otherwise writes the
  // configuration's first separator.
  virtual void NextField() = 0;
  // 1: formatted by the formatter's time format; throws -20 "No time format
  // set!" when there is none.
  virtual void Write(const conv::TimeStamp& time) = 0;
  // 2 to 4: decimal digits, a leading '-' when negative, no grouping.
  virtual void Write(int64_t value) = 0;
  virtual void Write(int32_t value) = 0;
  virtual void Write(int16_t value) = 0;
  // 5: general notation with 15 significant digits and the formatter's
  // decimal separator; NaN and infinities leave the field empty.
  virtual void Write(double value) = 0;
  // 6: as the double it widens to.
  virtual void Write(float value) = 0;
  // 7: between the configuration's first quote characters when it has any;
  // quotes inside the text are written as they are.
  virtual void Write(const dsc::WString& text) = 0;

  // 8 to 15: insertion forms of NextField, EndLine and the writes above.
  virtual ICsvOStream& operator<<(CsvNextField) = 0;
  virtual ICsvOStream& operator<<(CsvEndLine) = 0;
  virtual ICsvOStream& operator<<(const conv::TimeStamp& time) = 0;
  virtual ICsvOStream& operator<<(int64_t value) = 0;
  virtual ICsvOStream& operator<<(int32_t value) = 0;
  virtual ICsvOStream& operator<<(double value) = 0;
  virtual ICsvOStream& operator<<(const dsc::WString& text) = 0;
  // A zero-terminated text, written as the text form; null is the empty text.
  virtual ICsvOStream& operator<<(const char16_t* text) = 0;

  // 16: a whole comment line: the first comment sign, the text, a line end.
  // Throws -21 "No comments allowed in non empty lines!" after a field and
  // -21 "No comment sign set. So we can't add comments!" without a sign.
  virtual void WriteComment(const dsc::WString& text) = 0;
  // 17: the line end (the configuration's one when it has exactly one, else
  // "\r\n"); after more than 50 lines the text moves to the temporary file.
  virtual void EndLine() = 0;
  // 18: all text written so far, encoded, appended at the file's current
  // position; the number of units (UTF-16) or bytes written. Throws -19 "No
  // valid character encodig given!" for an encoding other than 1, 2 or 3.
  // The temporary file is deleted; the text still in memory stays there.
  virtual uint64_t WriteTo(IFileIO* file) = 0;
  // 19, 20: at 0 the writer deletes its temporary file and itself.
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;
  // 21: the text moves to the temporary file after more than `lines` lines
  // (50 unless set): a writer that holds a known small part of a larger
  // text keeps it in memory.
  virtual void SetLinesInMemory(uint64_t lines) = 0;
  // 22: `count` fields, each as Write(double) writes it (NaN leaves the field
  // empty), with the settings read once for them all: a line of numbers in
  // one call.
  virtual void WriteDoubles(const double* values, size_t count) = 0;
  // 23: forgets the text written so far (the temporary file is deleted) and
  // starts a new line, keeping its memory for the next text: a writer used
  // for one piece of a text after another grows once.
  virtual void Clear() = 0;

 protected:
  ~ICsvOStream() = default;
};

}  // namespace hx::util::file
