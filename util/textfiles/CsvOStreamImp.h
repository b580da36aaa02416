// The delimited text writer: collects its text in memory, moves it to a
// temporary file every 51 lines, and writes it to the destination at WriteTo.
// For the single-byte encoding (2) the text is collected and spilled as the
// bytes the destination gets, each field encoded as it is written; for the
// others it is collected as UTF-16 (spilled two bytes a unit, little-endian)
// and encoded at WriteTo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/binaryfiles/FileIOTmpPtr.h"
#include "util/textfiles/CsvConfiguration.h"
#include "util/textfiles/ICsvOStream.h"

namespace hx::util::file {

class CsvOStreamImp final : public ICsvOStream {
 public:
  // More lines than this since the last spill move the text to the
  // temporary file.
  static constexpr uint64_t kLinesInMemory = 50;
  // Units read back from the temporary file per conversion.
  static constexpr uint64_t kReadBackUnits = 1000;
  // Bytes copied from the temporary file at a time where no conversion is
  // needed.
  static constexpr uint64_t kReadBackBytes = 1u << 20;

  // The configuration must have a separator and a line end (checked by
  // CreateCsvOStream) and must outlive the writer. Its settings are read as
  // each field is written, so later changes to the block apply.
  explicit CsvOStreamImp(CsvConfiguration& configuration);
  CsvOStreamImp(const CsvOStreamImp&) = delete;
  CsvOStreamImp& operator=(const CsvOStreamImp&) = delete;

  void NextField() override;
  void Write(const conv::TimeStamp& time) override;
  void Write(int64_t value) override;
  void Write(int32_t value) override;
  void Write(int16_t value) override;
  void Write(double value) override;
  void Write(float value) override;
  void Write(const dsc::WString& text) override;

  ICsvOStream& operator<<(CsvNextField) override;
  ICsvOStream& operator<<(CsvEndLine) override;
  ICsvOStream& operator<<(const conv::TimeStamp& time) override;
  ICsvOStream& operator<<(int64_t value) override;
  ICsvOStream& operator<<(int32_t value) override;
  ICsvOStream& operator<<(double value) override;
  ICsvOStream& operator<<(const dsc::WString& text) override;
  ICsvOStream& operator<<(const char16_t* text) override;

  void WriteComment(const dsc::WString& text) override;
  void EndLine() override;
  uint64_t WriteTo(IFileIO* file) override;
  uint32_t Release() override;
  uint32_t AddRef() override { return ++refCount_; }
  void SetLinesInMemory(uint64_t lines) override { linesInMemory_ = lines; }
  void WriteDoubles(const double* values, size_t count) override;
  void Clear() override;

 private:
  ~CsvOStreamImp() = default;

  // Where the text goes: bytes of encoding 2, else UTF-16 units.
  bool CollectsBytes() const { return configuration_->encoding == 2; }
  void AppendUnit(char16_t unit);
  void AppendText(const char16_t* text, size_t count);
  void AppendQuoted(const char16_t* text, size_t count);
  // The narrow text of a number, widened; '.' becomes the formatter's
  // decimal separator.
  void AppendNumber(const char* first, const char* last);
  void Spill();
  // Drops the temporary file and starts a new line (what WriteTo leaves, and
  // Clear).
  void ForgetSpill();
  // The UTF-16 units collected for encodings 1 and 3, encoded and written to
  // the file; the number of units (1) or bytes (3) written. Encoding 2 is
  // collected as its bytes and written as they are.
  uint64_t EncodeAndWrite(IFileIO& file, const char16_t* units, uint64_t count);

  CsvConfiguration* configuration_;
  bool atLineStart_ = true;
  std::u16string collector_;
  std::string byteCollector_;
  uint32_t refCount_ = 1;
  bool spilled_ = false;
  // Made on the first spill, deleted by WriteTo and at destruction.
  std::optional<FileIOTmpPtr> temporary_;
  uint64_t linesSinceSpill_ = 0;
  uint64_t linesInMemory_ = kLinesInMemory;
  // Reused for the bytes of spills, read-backs and conversions.
  std::vector<uint8_t> bytes_;
  std::u16string readBack_;
};

}  // namespace hx::util::file
