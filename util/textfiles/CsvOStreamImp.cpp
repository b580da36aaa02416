/*
 * Turns values into delimited text. A Write opens its field with NextField and hands the
 * characters to the Append methods, which put them into one of two collectors, chosen by the
 * encoding. EndLine counts lines and lets Spill move the collected text to a temporary file;
 * WriteTo sends the spilled text first and the collected rest after it, which keeps the order of
 * writing. The encoding has to stay the same from the first field to WriteTo, since it picks both
 * the collector and the layout of the spilled bytes.
 */
#include "util/textfiles/CsvOStreamImp.h"

#include <algorithm>
#include <charconv>

#include "hx/dsc/osdep/winapi/CodePage.h"
#include "util/binaryfiles/Exception.h"
#include "util/conv/DoubleToText.h"

namespace hx::util::file {

namespace winapi = dsc::osdep::winapi;

namespace {

constexpr char16_t kCarriageReturn = 0x0D;
constexpr char16_t kLineFeed = 0x0A;

// Conversions take int counts: longer texts are converted piecewise.
constexpr uint64_t kMaxConvertUnits = 1u << 24;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// Appends the bytes of `count` units in `codePage` to `bytes`, piece by
// piece (a surrogate pair stays in one piece), and calls `done` after each.
template <class Bytes, class Done>
void EncodePieces(uint32_t codePage, const char16_t* units, uint64_t count, Bytes& bytes,
                  Done&& done) {
  while (count > 0) {
    uint64_t piece = std::min(count, kMaxConvertUnits);
    // Moves the cut back by one unit when it would split a pair: with more than 16777216 units
    // left and a high surrogate at index 16777215, the piece is 16777215 units long. The test for
    // more than one unit keeps a piece from shrinking to zero, which would never end the loop.
    if (piece < count && piece > 1 && IsHighSurrogate(units[piece - 1])) --piece;
    const int inLength = static_cast<int>(piece);
    // The first call only measures and the second fills exactly that room. A piece that measures
    // zero is passed over without calling `done`.
    const int needed =
        winapi::WideCharToMultiByte(codePage, 0, units, inLength, nullptr, 0, nullptr, nullptr);
    if (needed > 0) {
      // Taken anew for each piece, since `done` may have emptied the buffer, as the one in
      // EncodeAndWrite does.
      const size_t at = bytes.size();
      bytes.resize(at + static_cast<size_t>(needed));
      const int converted = winapi::WideCharToMultiByte(codePage, 0, units, inLength,
                                                        reinterpret_cast<char*>(bytes.data() + at),
                                                        needed, nullptr, nullptr);
      bytes.resize(at + static_cast<size_t>(std::max(converted, 0)));
      done();
    }
    units += piece;
    count -= piece;
  }
}

}  // namespace

ICsvOStream* CreateCsvOStream(CsvConfiguration& configuration) {
  // NextField takes the first separator without looking, so an empty set has to be stopped here.
  if (configuration.separators.empty() || configuration.lineEnds.empty()) {
    HX_FILE_THROW(kStatusInternal, u"Csv configuration not O.K.!");
  }
  return new CsvOStreamImp(configuration);
}

CsvOStreamImp::CsvOStreamImp(CsvConfiguration& configuration) : configuration_(&configuration) {}

// The count starts at 1 for the creator. The destructor is private, so this is the way a writer
// ends.
uint32_t CsvOStreamImp::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

// --- fields ----------------------------------------------------------------

void CsvOStreamImp::NextField() {
  // The separator goes in front of a field, not behind it, so a line does not end with one. It is
  // read from the configuration each time.
  if (!atLineStart_) AppendUnit(configuration_->separators[0]);
  atLineStart_ = false;
}

void CsvOStreamImp::Write(const conv::TimeStamp& time) {
  NextField();
  dsc::WString text;
  // A time format must have been set before: CsvFormatterImp::GetTimeFormat throws without one.
  // The text is appended without quotes.
  configuration_->formatter.GetTimeFormat()->Format(text, time);
  AppendText(text.data(), text.size());
}

void CsvOStreamImp::Write(int64_t value) {
  NextField();
  // The longest value, -9223372036854775808, has 20 characters. to_chars writes no terminating
  // zero, so the end is passed on as a pointer.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  AppendNumber(digits, result.ptr);
}

void CsvOStreamImp::Write(int32_t value) {
  NextField();
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  AppendNumber(digits, result.ptr);
}

void CsvOStreamImp::Write(int16_t value) {
  Write(static_cast<int32_t>(value));
}

// Numbers are written with fifteen significant digits, as the format has
// always been written, or the sixteen or seventeen that give the value back
// exactly, so that no written value changes when the file is read again.
void CsvOStreamImp::Write(double value) {
  NextField();
  char text[conv::kDoubleTextSize];
  AppendNumber(text, conv::DoubleToText(value, text));  // not finite: an empty field
}

void CsvOStreamImp::WriteDoubles(const double* values, size_t count) {
  if (count == 0) return;
  const char16_t separator = configuration_->separators[0];
  const char16_t point = configuration_->formatter.GetNumericFormat()->GetDecimalSeparator();
  // The batch below stores the separator and the decimal point as one byte each, which fits only
  // ASCII characters in the byte collector. Everything else goes field by field through Write.
  if (!CollectsBytes() || separator >= 0x80 || point >= 0x80) {
    for (size_t i = 0; i < count; ++i) Write(values[i]);
    return;
  }
  // The fields are laid out in a buffer on the stack, a batch at a time, and
  // appended in one piece: DoubleToText needs kDoubleTextSize bytes of room
  // ahead of every text it writes.
  constexpr size_t kBatch = 16;
  // The extra byte per field is for its separator, so that even the sixteenth number still has
  // kDoubleTextSize bytes ahead of it.
  char text[kBatch * (conv::kDoubleTextSize + 1)];
  for (size_t first = 0; first < count; first += kBatch) {
    const size_t last = std::min(count, first + kBatch);
    char* end = text;
    for (size_t i = first; i < last; ++i) {
      if (!atLineStart_) *end++ = static_cast<char>(separator);
      atLineStart_ = false;
      char* const number = end;
      end = conv::DoubleToText(values[i], number);
      // The search starts at this number, behind its separator, so a '.' that serves as separator
      // is not turned into a decimal point.
      if (point != u'.') std::replace(number, end, '.', static_cast<char>(point));
    }
    byteCollector_.append(text, end);
  }
}

void CsvOStreamImp::Write(float value) {
  // The digits are those of the widened value, so 0.1f is written as the double nearest to it in
  // storage, 0.10000000149011612, and not as 0.1.
  Write(static_cast<double>(value));
}

void CsvOStreamImp::Write(const dsc::WString& text) {
  NextField();
  AppendQuoted(text.data(), text.size());
}

// --- insertion forms -------------------------------------------------------

ICsvOStream& CsvOStreamImp::operator<<(CsvNextField) {
  // Write opens a field of its own as well, so inserting CsvNextField and then 5 at the start of a
  // line gives an empty field, a separator and 5.
  NextField();
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(CsvEndLine) {
  EndLine();
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(const conv::TimeStamp& time) {
  Write(time);
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(int64_t value) {
  Write(value);
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(int32_t value) {
  Write(value);
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(double value) {
  Write(value);
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(const dsc::WString& text) {
  Write(text);
  return *this;
}

ICsvOStream& CsvOStreamImp::operator<<(const char16_t* text) {
  NextField();
  // Null counts as an empty text: the field is still opened, and quotes, if configured, are still
  // written around nothing.
  const size_t count = text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
  AppendQuoted(text, count);
  return *this;
}

// --- lines -----------------------------------------------------------------

void CsvOStreamImp::WriteComment(const dsc::WString& text) {
  // A block recognises a comment sign only as the first unit of a line; behind a field it would be
  // read as data.
  if (!atLineStart_) HX_FILE_THROW(kStatusInternal, u"No comments allowed in non empty lines!");
  if (configuration_->commentSigns.empty()) {
    HX_FILE_THROW(kStatusInternal, u"No comment sign set. So we can't add comments!");
  }
  AppendUnit(configuration_->commentSigns[0]);
  AppendText(text.data(), text.size());
  // A comment takes the whole line and counts towards the next spill like any other line.
  EndLine();
}

void CsvOStreamImp::EndLine() {
  ++linesSinceSpill_;
  const CharSet& lineEnds = configuration_->lineEnds;
  // A single configured line end is written as it is. With several, as in a block's initial set of
  // LF and CR, the line ends with CR LF, whatever the order in the set.
  if (lineEnds.size() == 1) {
    AppendUnit(lineEnds[0]);
  } else {
    AppendUnit(kCarriageReturn);
    AppendUnit(kLineFeed);
  }
  atLineStart_ = true;
  // Tested after the line end is appended, so the collected text goes out in whole lines. With the
  // default of 50, the 51st line spills; with 0, every line does.
  if (linesSinceSpill_ > linesInMemory_) Spill();
}

void CsvOStreamImp::Spill() {
  if (!temporary_) temporary_.emplace();
  IFileIO* file = temporary_->Get();
  if (CollectsBytes()) {
    if (!byteCollector_.empty()) {
      file->Write(byteCollector_.size(), reinterpret_cast<const uint8_t*>(byteCollector_.data()));
    }
    byteCollector_.clear();
    spilled_ = true;
    linesSinceSpill_ = 0;
    return;
  }
  // Two bytes a unit, low byte first, whatever the machine's byte order.
  bytes_.resize(collector_.size() * 2);
  for (size_t i = 0; i < collector_.size(); ++i) {
    // 0x20AC is stored as AC 20; WriteTo puts the two bytes together again in the same order.
    bytes_[2 * i] = static_cast<uint8_t>(collector_[i] & 0xFF);
    bytes_[2 * i + 1] = static_cast<uint8_t>(collector_[i] >> 8);
  }
  if (!bytes_.empty()) file->Write(bytes_.size(), bytes_.data());
  collector_.clear();
  spilled_ = true;
  linesSinceSpill_ = 0;
}

// --- output ----------------------------------------------------------------

uint64_t CsvOStreamImp::WriteTo(IFileIO* file) {
  if (file == nullptr) HX_FILE_THROW(kStatusFileFailed, u"No file interface given!");
  uint64_t total = 0;
  if (CollectsBytes()) {
    // The bytes are the destination's already.
    if (spilled_ && temporary_) {
      IFileIO* spill = temporary_->Get();
      uint64_t remaining = spill->GetSize();
      // The spills were written one behind the other, so reading has to go back to the beginning
      // first.
      spill->Seek(0);
      while (remaining > 0) {
        const uint64_t count = std::min<uint64_t>(remaining, kReadBackBytes);
        bytes_.resize(count);
        spill->Read(count, bytes_.data());
        file->Write(count, bytes_.data());
        total += count;
        remaining -= count;
      }
    }
    if (!byteCollector_.empty()) {
      file->Write(byteCollector_.size(), reinterpret_cast<const uint8_t*>(byteCollector_.data()));
      total += byteCollector_.size();
    }
    // Reached only when no read or write above has thrown; after an exception the temporary file
    // is still there.
    ForgetSpill();
    return total;
  }
  if (spilled_ && temporary_) {
    IFileIO* spill = temporary_->Get();
    // The file holds two bytes for each unit, and the loop counts in units.
    uint64_t remaining = spill->GetSize() / 2;
    spill->Seek(0);
    while (remaining > 0) {
      const uint64_t units = std::min(remaining, kReadBackUnits);
      bytes_.resize(units * 2);
      spill->Read(bytes_.size(), bytes_.data());
      readBack_.resize(units);
      for (uint64_t i = 0; i < units; ++i) {
        readBack_[i] = static_cast<char16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
      }
      total += EncodeAndWrite(*file, readBack_.data(), units);
      remaining -= units;
    }
  }
  total += EncodeAndWrite(*file, collector_.data(), collector_.size());
  ForgetSpill();
  return total;
}

void CsvOStreamImp::Clear() {
  collector_.clear();
  byteCollector_.clear();
  ForgetSpill();
}

void CsvOStreamImp::ForgetSpill() {
  spilled_ = false;
  linesSinceSpill_ = 0;
  atLineStart_ = true;
  // Marking the text as not spilled would not be enough: the next Spill would reuse the file and
  // add to the old text.
  temporary_.reset();  // deletes the temporary file
}

uint64_t CsvOStreamImp::EncodeAndWrite(IFileIO& file, const char16_t* units, uint64_t count) {
  uint32_t codePage = 0;
  switch (configuration_->encoding) {
    case 1: {
      bytes_.resize(count * 2);
      for (uint64_t i = 0; i < count; ++i) {
        bytes_[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        bytes_[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
      }
      if (count > 0) file.Write(bytes_.size(), bytes_.data());
      return count;
    }
    case 3:
      codePage = winapi::CP_ACP;
      break;
    // Other encodings are collected as UTF-16 without complaint, so an invalid one shows up only
    // here, at WriteTo, even if no text was collected.
    default:
      HX_FILE_THROW(kStatusNoEncoding, u"No valid character encodig given!");
  }
  uint64_t written = 0;
  bytes_.clear();
  EncodePieces(codePage, units, count, bytes_, [&] {
    // Each piece is written out before the next one is encoded, so the buffer holds the bytes of
    // one piece at most.
    if (!bytes_.empty()) file.Write(bytes_.size(), bytes_.data());
    written += bytes_.size();
    bytes_.clear();
  });
  return written;
}

// --- text ------------------------------------------------------------------

void CsvOStreamImp::AppendUnit(char16_t unit) {
  if (!CollectsBytes()) {
    collector_.push_back(unit);
  } else if (unit < 0x80) {
    byteCollector_.push_back(static_cast<char>(unit));
  } else {
    // This does not come back here: AppendText sends a unit of 0x80 or above on to EncodePieces.
    AppendText(&unit, 1);
  }
}

void CsvOStreamImp::AppendText(const char16_t* text, size_t count) {
  if (count == 0) return;
  if (!CollectsBytes()) {
    collector_.append(text, count);
    return;
  }
  // Code page 1252 maps unit by unit, so a text encoded on its own gives the
  // bytes it would give within the whole.
  if (std::all_of(text, text + count, [](char16_t unit) { return unit < 0x80; })) {
    for (size_t i = 0; i < count; ++i) byteCollector_.push_back(static_cast<char>(text[i]));
    return;
  }
  EncodePieces(winapi::CP_WINDOWS_1252, text, count, byteCollector_, [] {});
}

// Only the first configured quote is used, on both sides. Without quotes the text is appended
// bare.
void CsvOStreamImp::AppendQuoted(const char16_t* text, size_t count) {
  const CharSet& quotes = configuration_->quotes;
  if (quotes.empty()) {
    AppendText(text, count);
    return;
  }
  AppendUnit(quotes[0]);
  AppendText(text, count);
  AppendUnit(quotes[0]);
}

void CsvOStreamImp::AppendNumber(const char* first, const char* last) {
  const char* const point = std::find(first, last, '.');
  // A number without a point does not ask for the numeric format, so integers can be written even
  // when none is set.
  const char16_t separator =
      point != last ? configuration_->formatter.GetNumericFormat()->GetDecimalSeparator() : u'.';
  if (CollectsBytes() && separator < 0x80) {
    const size_t at = byteCollector_.size();
    // The text is appended whole and its point then overwritten in place: 1.5 with the separator
    // ',' has its second byte replaced and becomes 1,5.
    byteCollector_.append(first, last);
    if (point != last)
      byteCollector_[at + static_cast<size_t>(point - first)] = static_cast<char>(separator);
    return;
  }
  // Taken for UTF-16, and for a separator outside ASCII, which AppendUnit has to encode first.
  for (; first != last; ++first) {
    const char16_t unit = static_cast<unsigned char>(*first);
    AppendUnit(unit == u'.' ? separator : unit);
  }
}

}  // namespace hx::util::file
