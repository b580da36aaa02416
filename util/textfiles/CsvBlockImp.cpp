/*
 * Splits a delimited text file into lines and fields and converts the fields to numbers, times or
 * text. ReadToken cuts the next field from stream_ into token_, and the typed GetNextToken
 * overloads convert it with the block's formatter or one passed in. started_ and lineEnded_ tie
 * the calls together: after a line's last field ReadToken gives kLineEnded until NextLine,
 * ReadLine or Seek moves on. Plain single-byte text takes short cuts inside the stream's cache,
 * driven by tables that UpdateTokenStops derives from the configuration. GetTokenAt rereads a
 * field at its reported position without disturbing this sequence.
 */
#include "util/textfiles/CsvBlockImp.h"

#include <array>
#include <new>
#include <stdexcept>
#include <string_view>

#include "hx/dsc/CompareNoCase.h"
#include "hx/dsc/Exception.h"
#include "util/binaryfiles/Exception.h"
#include "util/conv/SimpleDecimal.h"

namespace hx::util::file {

namespace {

constexpr char16_t kLineFeed = 0x0A;
constexpr char16_t kCarriageReturn = 0x0D;

// Token texts to values with the formatter's numeric or time format. The
// formatter's class is a parameter so that a block's own formatter (whose
// class is known) is asked without virtual calls.
template <class Formatter>
void Convert(const char16_t* text, uint32_t length, double& value, Formatter& formatter) {
  value = formatter.GetNumericFormat()->ToDouble(text, length);
}
template <class Formatter>
void Convert(const char16_t* text, uint32_t length, float& value, Formatter& formatter) {
  value = static_cast<float>(formatter.GetNumericFormat()->ToDouble(text, length));
}
template <class Formatter>
void Convert(const char16_t* text, uint32_t length, int64_t& value, Formatter& formatter) {
  value = formatter.GetNumericFormat()->ToInt64(text, length);
}
// The narrower integers keep the low bits of the 32-bit conversion.
template <class Integer, class Formatter>
void Convert(const char16_t* text, uint32_t length, Integer& value, Formatter& formatter) {
  // A token converted to 300 (0x12C) is stored as 44 (0x2C) in an 8-bit value; no range error is
  // raised here.
  value = static_cast<Integer>(formatter.GetNumericFormat()->ToInt32(text, length));
}
template <class Formatter>
void Convert(const char16_t* text, uint32_t length, conv::TimeStamp& value, Formatter& formatter) {
  formatter.GetTimeFormat()->ParseText(value, text, length);
}
template <class Formatter>
void Convert(const char16_t* text, uint32_t length, dsc::WString& value, Formatter&) {
  value.assign(text, length);
}

}  // namespace

// Only a failed allocation is turned into the file layer's out-of-memory exception; what the
// stream throws for a null file or a failing seek passes through unchanged.
ICsvBlock* CreateCsvBlock(IFileIO* file, Encoding encoding, const uint64_t& start,
                          char16_t separator) {
  try {
    return new CsvBlockImp(file, encoding, start, separator);
  } catch (const std::bad_alloc&) {
    HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create ICsvBlock!");
  }
}

// Null is an ordinary answer that the caller must handle: the model is another implementation, the
// file is null, or CreateLike declines the model's encoding or quotes.
ICsvBlock* CreateCsvBlockLike(ICsvBlock& model, IFileIO* file) {
  auto* block = dynamic_cast<CsvBlockImp*>(&model);
  if (block == nullptr || file == nullptr) return nullptr;
  try {
    return block->CreateLike(file);
  } catch (const std::bad_alloc&) {
    HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create ICsvBlock!");
  }
}

// The cast is done once here, so that the reads below go straight to the concrete class.
CsvLineDoubles::CsvLineDoubles(ICsvBlock& block) : block_(dynamic_cast<CsvBlockImp*>(&block)) {
  if (block_ == nullptr) throw std::invalid_argument("CsvLineDoubles: a block of another layer");
}

void CsvLineDoubles::Read(const std::vector<double*>& targets, uint64_t index, double noValue,
                          ICsvFormatter* formatter) {
  block_->ReadLineDoubles(targets, index, noValue, formatter);
}

bool CsvLineDoubles::ReadLines(const std::vector<double*>& targets, uint64_t index, uint64_t count,
                               double noValue, ICsvFormatter* formatter) {
  return block_->ReadLinesDoubles(targets, index, count, noValue, formatter);
}

// Builds a second block over another file with this block's character sets, number characters and
// no-value text. It begins at the start position this block was created with, not at the place
// this block has reached.
CsvBlockImp* CsvBlockImp::CreateLike(IFileIO* file) {
  if (stream_.GetEncoding() != kEncodingAnsi || !configuration_.quotes.empty()) return nullptr;
  // The tab only fills the constructor's parameter; the separators are replaced just below.
  // configuration_.encoding is the one given at construction, since SetEncoding changes the stream
  // alone, so the stream's current encoding is copied separately further down.
  auto* copy = new CsvBlockImp(file, configuration_.encoding, start_, u'\t');
  CsvConfiguration& to = copy->configuration_;
  to.separators = configuration_.separators;
  to.lineEnds = configuration_.lineEnds;
  to.whitespace = configuration_.whitespace;
  to.commentSigns = configuration_.commentSigns;
  conv::INumericFormat& numbers = *configuration_.formatter.GetNumericFormat();
  conv::INumericFormat& copied = *to.formatter.GetNumericFormat();
  copied.SetDecimalSeparator(numbers.GetDecimalSeparator());
  copied.SetThousandsSeparator(numbers.GetThousandsSeparator());
  copied.SetExponentChar(numbers.GetExponentChar());
  const std::vector<char16_t>& noValue = configuration_.formatter.GetNoValueString();
  if (!noValue.empty()) {
    to.formatter.SetNoValueString(dsc::WString(noValue.data(), noValue.size()));
  }
  copy->stream_.SetEncoding(stream_.GetEncoding());
  copy->formatVersion_ = formatVersion_;
  // The constructor built the tables for a tab separator, so they must be derived again once all
  // the sets are copied.
  copy->UpdateTokenStops();
  return copy;
}

// CR and LF are both line ends, and NextLine passes over a whole run of them, so CR LF counts as
// one end and blank lines are not seen as lines.
CsvBlockImp::CsvBlockImp(IFileIO* file, Encoding encoding, const uint64_t& start,
                         char16_t separator)
    : configuration_(encoding), stream_(file, encoding, start), start_(start) {
  configuration_.separators.Assign(separator);
  configuration_.lineEnds = CharSet{kLineFeed, kCarriageReturn};
  configuration_.formatter.GetNumericFormat()->SetDecimalSeparator(u'.');
  UpdateTokenStops();
}

// Rebuilds the byte tables that the in-place scans use. Every change to the separators, line ends,
// whitespace, quotes or comment signs must be followed by this call, or the scans would cut tokens
// by the old sets while the decoded path uses the new ones.
void CsvBlockImp::UpdateTokenStops() {
  tokenEnds_.Assign(configuration_.separators, configuration_.lineEnds);
  // With an empty first set the scan runs over separators and looks for line ends only, as
  // skipping whole lines needs.
  lineEnds_.Assign(CharSet{}, configuration_.lineEnds);
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t unit = static_cast<char16_t>(byte);
    uint8_t classes = 0;
    // A byte from 0x80 on may need decoding, so it halts every in-place scan. It gets no other
    // class, even if its character is in a configured set: the decoded path asks the sets
    // themselves.
    if (byte >= 0x80 || tokenEnds_.IsStop(static_cast<uint8_t>(byte))) classes |= kByteStop;
    if (byte < 0x80) {
      if (configuration_.separators.Contains(unit)) classes |= kByteSeparator;
      if (configuration_.whitespace.Contains(unit)) classes |= kByteWhitespace;
      if (configuration_.quotes.Contains(unit)) classes |= kByteQuote;
      if (configuration_.lineEnds.Contains(unit)) classes |= kByteLineEnd;
      if (configuration_.commentSigns.Contains(unit)) classes |= kByteCommentSign;
    }
    byteClasses_[byte] = classes;
  }
  // Where no digit is a stop, whitespace or quote, a digit or a sign that is
  // none of them may start a number read to its end in place.
  bool digitsPlain = true;
  for (char digit = '0'; digit <= '9'; ++digit) {
    digitsPlain &= (byteClasses_[static_cast<uint8_t>(digit)] & kByteNotInNumber) == 0;
  }
  // One unsuitable digit rules out all number starts. If '5' were a separator, reading "152" as
  // one number would run over the end of the token "1", even though '1' itself is harmless.
  for (const char start : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-'}) {
    uint8_t& classes = byteClasses_[static_cast<uint8_t>(start)];
    if (digitsPlain && (classes & kByteNotInNumber) == 0) classes |= kByteNumberStart;
  }
}

CsvBlockImp::~CsvBlockImp() = default;

// Returns the references that remain. At zero the block is gone, and the caller must not touch it
// again.
uint32_t CsvBlockImp::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

// --- configuration ---------------------------------------------------------

void CsvBlockImp::SetSeparators(const CharSet& separators) {
  configuration_.separators = separators;
  UpdateTokenStops();
}

// The formatter plays no part in finding where a token ends, so this and the number setters leave
// the byte tables alone.
void CsvBlockImp::SetTimeFormat(const dsc::WString& pattern) {
  configuration_.formatter.CreateTimeFormat(pattern, formatVersion_);
}

void CsvBlockImp::SetLineEnds(const CharSet& lineEnds) {
  configuration_.lineEnds = lineEnds;
  UpdateTokenStops();
}

void CsvBlockImp::SetWhitespace(const CharSet& whitespace) {
  configuration_.whitespace = whitespace;
  UpdateTokenStops();
}

void CsvBlockImp::SetQuote(char16_t quote) {
  configuration_.quotes.Assign(quote);
  UpdateTokenStops();
}

void CsvBlockImp::SetCommentSigns(const CharSet& signs) {
  configuration_.commentSigns = signs;
  UpdateTokenStops();
}

void CsvBlockImp::SetCommentSign(char16_t sign) {
  configuration_.commentSigns.Assign(sign);
  UpdateTokenStops();
}

void CsvBlockImp::SetThousandsSeparator(char16_t unit) {
  configuration_.formatter.GetNumericFormat()->SetThousandsSeparator(unit);
}

void CsvBlockImp::SetExponentChar(char16_t unit) {
  configuration_.formatter.GetNumericFormat()->SetExponentChar(unit);
}

void CsvBlockImp::SetDecimalSeparator(char16_t unit) {
  configuration_.formatter.GetNumericFormat()->SetDecimalSeparator(unit);
}

char16_t CsvBlockImp::GetDecimalSeparator() {
  return configuration_.formatter.GetNumericFormat()->GetDecimalSeparator();
}

// Affects the characters decoded from here on. The configuration keeps the encoding given at
// construction.
void CsvBlockImp::SetEncoding(Encoding encoding) {
  stream_.SetEncoding(encoding);
}

void CsvBlockImp::SetLocale(const dsc::WString& name) {
  stream_.SetLocale(name);
}

Encoding CsvBlockImp::GetEncoding() {
  return stream_.GetEncoding();
}

void CsvBlockImp::SetNoValueString(const dsc::WString& text) {
  configuration_.formatter.SetNoValueString(text);
}

void CsvBlockImp::GetNoValueString(std::vector<char16_t>& out) {
  out = configuration_.formatter.GetNoValueString();
}

ICsvOStream* CsvBlockImp::CreateOStream() {
  try {
    return CreateCsvOStream(configuration_);
  } catch (const std::bad_alloc&) {
    HX_FILE_THROW(kStatusOutOfMemory, u"No memory lft to create ICsvOStream!");
  }
}

conv::INumericFormat* CsvBlockImp::GetNumericFormat() {
  return configuration_.formatter.GetNumericFormat();
}

conv::ITimeFormat* CsvBlockImp::GetTimeFormat() {
  return configuration_.formatter.GetTimeFormat();
}

void CsvBlockImp::SetTimeFormatObject(conv::ITimeFormat* format) {
  configuration_.formatter.SetTimeFormatObject(format);
}

// --- positions and lines ---------------------------------------------------

void CsvBlockImp::Seek(const uint64_t& position) {
  stream_.Seek(position);
  lineEnded_ = false;
  started_ = false;
}

uint64_t CsvBlockImp::GetPosition() {
  return stream_.GetPosition();
}

bool CsvBlockImp::SkipCommentLines() {
  // Must be called at the start of a line, as it judges a line by its first character alone.
  // Returns whether a line follows, with that line's first character still unread.
  const CharSet& signs = configuration_.commentSigns;
  const CharSet& lineEnds = configuration_.lineEnds;
  for (;;) {
    char16_t unit = 0;
    // An ordinary line start seen in place needs no mark and rewind.
    if (stream_.PeekPlain(unit) && !signs.Contains(unit)) return true;
    // Outside the plain case the character has to be read to be known; the mark lets it be given
    // back if it begins an ordinary line.
    stream_.Mark();
    if (!stream_.GetChar(unit)) {
      stream_.Commit();
      return stream_.HasMore();
    }
    if (!signs.Contains(unit)) {
      stream_.Rewind();
      return stream_.HasMore();
    }
    // The mark is dropped before the rest of the comment is skipped, so that its characters are
    // not recorded for a replay.
    stream_.Commit();
    stream_.SkipPast(lineEnds);
    // Takes the remaining line ends too, so the LF of a CR LF and any empty lines after a comment
    // are not mistaken for a line.
    stream_.SkipChars(lineEnds);
  }
}

bool CsvBlockImp::SkipLine() {
  return NextLine();
}

bool CsvBlockImp::NextLine() {
  // Comment lines ahead of the first line are passed first; otherwise the skip below would remove
  // a comment instead of the current line.
  if (!started_) {
    SkipCommentLines();
    started_ = true;
  }
  // If the last token read has already consumed the line end, skipping past another one would lose
  // a whole line. In "a,b" LF "c", this skip is needed after reading a, but not after reading b.
  if (!lineEnded_) stream_.SkipPast(configuration_.lineEnds);
  stream_.SkipChars(configuration_.lineEnds);
  const bool more = SkipCommentLines();
  // With no line left the state stays "ended", so ReadToken answers kLineEnded instead of
  // reporting an empty field at the end of the file.
  lineEnded_ = !more;
  return more;
}

// False means the file ran out first; the lines that could be passed have been passed all the
// same.
bool CsvBlockImp::SkipLines(const uint64_t& count) {
  return SkipLinesCount(count) == count;
}

uint64_t CsvBlockImp::SkipLinesCount(const uint64_t& count) {
  uint64_t done = 0;
  while (done < count && NextLine()) {
    // NextLine has just put the stream at a line's start, which the bulk pass requires. That pass
    // may return 0 near the end of the cache; the next NextLine then goes on through the stream.
    ++done;
    done += PassOverPlainLines(count - done, nullptr);
  }
  return done;
}

uint64_t CsvBlockImp::CountLinesBefore(const uint64_t& most, const char16_t* key) {
  return CountLinesStartingBefore(most, key, UINT64_MAX);
}

// Counts lines from the current one until `most` is reached, a line starts at or after `before`,
// the file ends, or a line's first token equals the key without regard to case. For the lines
// "x;1", "y;2", "key;3" and the key "KEY" the result is 2, with the stream at the k of "key".
uint64_t CsvBlockImp::CountLinesStartingBefore(uint64_t most, const char16_t* key,
                                               uint64_t before) {
  // A null key counts as an empty one, and an empty key is never compared, so the lines are simply
  // counted.
  const std::u16string_view wanted(key != nullptr ? key : u"");
  // The plain characters that fold to the key's first one; a line starting
  // with any other character that begins a token holds no key.
  std::array<bool, 0x80> mayBeginKey{};
  if (!wanted.empty()) {
    for (char16_t unit = 0; unit < 0x80; ++unit) {
      mayBeginKey[unit] =
          dsc::CompareNoCase(std::u16string_view(&unit, 1), wanted.substr(0, 1)) == 0;
    }
  }
  if (!started_) {
    if (!SkipCommentLines()) lineEnded_ = true;
    started_ = true;
  }
  uint64_t lines = 0;
  bool atLineStart = false;  // the current line may have been read from already
  while (lines < most) {
    if (GetPosition() >= before) break;  // at a line's start: every pass ends at one
    if (atLineStart) {
      // Only allowed at a line's start, because the bulk pass takes the first byte it sees as the
      // first character of a line.
      lines += PassOverPlainLines(most - lines, &mayBeginKey, before);
      // The bulk pass may have reached either limit, so both are tested again before another line
      // is looked at.
      if (lines == most || GetPosition() >= before) break;
    }
    char16_t unit = 0;
    // The first character is enough to rule the key out here, which saves cutting the token.
    // Anything doubtful, such as a character that may begin the key or one outside the plain
    // range, goes through ReadToken.
    const bool passOver = !lineEnded_ && stream_.PeekPlain(unit) &&
                          BeginsNoKey(static_cast<uint8_t>(unit), mayBeginKey);
    if (!passOver) {
      const uint64_t lineStart = GetPosition();
      uint64_t start = 0;
      uint16_t length = 0;
      const int32_t status = ReadToken(start, length, nullptr);
      // Nothing is left to read: either the file has ended, or the current line had been read to
      // its end before the call.
      if (status == kLineEnded) break;
      if (status == kTokenRead && !wanted.empty() &&
          dsc::CompareNoCase(std::u16string_view(token_.data(), token_.size()), wanted) == 0) {
        // Gives the key's line back whole. Seek also clears the line state, which matters if the
        // key was the only token and its line end is already consumed.
        Seek(lineStart);
        break;
      }
    }
    ++lines;
    // The line without a successor has been counted above, so the last line of the file is
    // included.
    if (!NextLine()) break;
    atLineStart = true;
  }
  return lines;
}

uint64_t CsvBlockImp::PassOverPlainLines(uint64_t most, const std::array<bool, 0x80>* mayBeginKey,
                                         uint64_t before) {
  // Passes over whole lines inside the cached bytes and leaves the stream at the start of the
  // first line not passed. The stream must be at a line's start. 0 is a normal result, and the
  // caller then has to move on through NextLine.
  size_t count = 0;
  const uint8_t* bytes = stream_.PlainBytes(count);
  if (bytes == nullptr) return 0;
  const uint64_t position = stream_.GetPosition();
  // Lines starting at `before` or later are not passed.
  if (before <= position) return 0;
  // The cut also keeps back the last line before the limit: with position 100 and `before` 110
  // only 10 bytes are seen, so a line starting at 110 is not found here, and the caller steps to
  // it with NextLine.
  count = static_cast<size_t>(std::min<uint64_t>(count, before - position));
  // For the 11 bytes "a;1" CR LF "b;2" CR LF "c", `next` becomes 5 and then 10, giving two lines.
  // From 10 no further start is found, so 10 bytes are taken and "c" stays unread.
  uint64_t lines = 0;
  size_t at = 0;  // the first character of the current line
  while (lines < most && at < count) {
    if (mayBeginKey != nullptr && !BeginsNoKey(bytes[at], *mayBeginKey)) break;
    // The line's end, or a byte from 0x80 on that stops the scan.
    size_t next = at + 1 + lineEnds_.Find(bytes + at + 1, count - at - 1);
    while (next < count && (byteClasses_[bytes[next]] & kByteLineEnd) != 0) ++next;
    // NextLine would stop at the next line's first character only if it is
    // here, plain, and starts no comment.
    if (next >= count || bytes[next] >= 0x80 ||
        (byteClasses_[bytes[next]] & kByteCommentSign) != 0) {
      break;
    }
    ++lines;
    at = next;
  }
  // Consumes up to the start of the last line reached, never part of a line, so the caller's line
  // state remains right.
  stream_.TakePlain(at);
  return lines;
}

// --- tokens ----------------------------------------------------------------

inline bool CsvBlockImp::FindPlainToken(const uint8_t* bytes, size_t count, size_t& first,
                                        size_t& last) const {
  // Looks for an unquoted token without consuming anything. Leading whitespace goes first, as in
  // ReadToken, so a byte that is both whitespace and separator is passed over as whitespace by
  // both.
  first = 0;
  while (first < count && (byteClasses_[bytes[first]] & kByteWhitespace) != 0) ++first;
  // Empty fields, empty lines and quoted fields are left to ReadToken, as is a first byte that
  // needs decoding.
  if (first == count || (byteClasses_[bytes[first]] & (kByteStop | kByteQuote)) != 0) return false;
  last = first + 1 + tokenEnds_.Find(bytes + first + 1, count - first - 1);
  // The character that ends the token must be here too, and plain.
  return last != count && bytes[last] < 0x80;
}

// Consumes the token together with the character that ends it; on false nothing is consumed. The
// caller must have made sure that the line has begun and not ended. token.bytes points into the
// cache, so it must be used before the stream is read again.
inline bool CsvBlockImp::TakePlainToken(PlainToken& token) {
  size_t count = 0;
  const uint8_t* bytes = stream_.PlainBytes(count);
  size_t first = 0;
  size_t last = 0;
  if (bytes == nullptr || !FindPlainToken(bytes, count, first, last)) return false;
  // The position must be taken before TakePlain moves it. For two spaces, "ab", a space and ";"
  // the token starts at position + 2, its size shrinks from 3 to 2, and 6 bytes are consumed.
  token.start = stream_.GetPosition() + first;
  token.bytes = bytes + first;
  token.readable = count - first;
  token.size = last - first;
  // The first byte is no whitespace.
  while ((byteClasses_[bytes[first + token.size - 1]] & kByteWhitespace) != 0) --token.size;
  // The text is not copied here, so token_ is emptied rather than left holding the previous token.
  token_.Clear();
  // Without a branch: which of the two ends a token is hard to predict.
  lineEnded_ = (byteClasses_[bytes[last]] & kByteSeparator) == 0;
  stream_.TakePlain(last + 1);
  return true;
}

inline int32_t CsvBlockImp::ReadPlainToken(uint64_t& start, uint16_t& length,
                                           ICsvFormatter* formatter) {
  PlainToken plain;
  if (!TakePlainToken(plain)) return kNotPlain;
  start = plain.start;
  token_.AppendBytes(plain.bytes, plain.size, plain.readable);
  token_.Terminate();
  // The comparison reads the text up to its terminator, so Terminate has to come first. The field
  // is consumed either way, and a marker is reported like a missing value.
  if (IsNoValue(formatter, token_.data())) {
    start = kNoTokenStart;
    length = 0;
    return kNoToken;
  }
  // Only the low 16 bits fit: a token of 70000 characters reports 4464. token_ keeps the full
  // size, which the sequential conversions use.
  length = static_cast<uint16_t>(plain.size);
  return kTokenRead;
}

// Cuts the next field of the current line. kTokenRead leaves terminated text in token_; kNoToken
// means an empty field, the no-value marker or an unclosed quote; kLineEnded means the line was
// over before the call. The line "a,,b" gives a, kNoToken, b, then kLineEnded on each further
// call. In "a," the separator is followed by one last empty field.
int32_t CsvBlockImp::ReadToken(uint64_t& start, uint16_t& length, ICsvFormatter* formatter) {
  token_.Clear();
  try {
    if (!started_) {
      // A file that holds nothing but comment lines has no first line, so it answers kLineEnded at
      // once.
      if (!SkipCommentLines()) lineEnded_ = true;
      started_ = true;
    }
    if (lineEnded_) {
      start = kNoTokenStart;
      length = 0;
      return kLineEnded;
    }
    const CharSet& separators = configuration_.separators;
    const CharSet& lineEnds = configuration_.lineEnds;
    const CharSet& whitespace = configuration_.whitespace;

    // kNotPlain has consumed nothing, so the general path below starts from the same character.
    const int32_t plain = ReadPlainToken(start, length, formatter);
    if (plain != kNotPlain) return plain;

    stream_.SkipChars(whitespace);
    start = stream_.GetPosition();
    length = 0;
    char16_t unit = 0;
    if (!stream_.GetChar(unit) || lineEnds.Contains(unit)) {
      // The end of the file, an empty last field or an empty line.
      lineEnded_ = true;
      return kNoToken;
    }
    if (separators.Contains(unit)) return kNoToken;  // an empty field

    if (configuration_.quotes.Contains(unit)) {
      // The reported start moves behind the opening quote, so that a positioned read of `length`
      // characters gives the inner text.
      start = stream_.GetPosition();
      bool closed = false;
      // Separators and line ends between the quotes are ordinary text, so a quoted field may span
      // several lines.
      while (stream_.GetChar(unit)) {
        // A doubled quote is no escape: the first inner quote closes.
        if (configuration_.quotes.Contains(unit)) {
          closed = true;
          break;
        }
        token_.Append(unit);
      }
      // Without a closing quote the loop has run to the end of the file. The text is dropped, and
      // no further token can follow.
      if (!closed) {
        token_.Clear();
        lineEnded_ = true;
        return kNoToken;
      }
      // Quoted text is taken as it stands: it is neither trimmed nor compared with the no-value
      // marker.
      length = static_cast<uint16_t>(token_.size());
      token_.Terminate();
      // The rest of the field is discarded.
      for (;;) {
        if (!stream_.GetChar(unit)) {
          lineEnded_ = true;
          break;
        }
        if (separators.Contains(unit)) break;
        if (lineEnds.Contains(unit)) {
          lineEnded_ = true;
          break;
        }
      }
      return kTokenRead;
    }

    // Only a leading quote has a meaning; from here on quote characters are part of the token.
    token_.Append(unit);
    for (;;) {
      // Cached plain bytes are copied as one run. The GetChar below then handles what stopped the
      // run: an end character, one that must be decoded, or the end of the cache, which makes the
      // stream load more.
      size_t count = 0;
      if (const uint8_t* bytes = stream_.PlainBytes(count)) {
        const size_t run = tokenEnds_.Find(bytes, count);
        token_.AppendBytes(bytes, run);
        stream_.TakePlain(run);
      }
      // The end of the file ends the token as a line end would, so a last line without a line end
      // keeps its last field.
      if (!stream_.GetChar(unit)) {
        lineEnded_ = true;
        break;
      }
      if (separators.Contains(unit)) break;
      if (lineEnds.Contains(unit)) {
        lineEnded_ = true;
        break;
      }
      token_.Append(unit);
    }
    size_t size = token_.size();
    while (size > 0 && whitespace.Contains(token_[size - 1])) --size;
    token_.Shrink(size);
    token_.Terminate();
    if (IsNoValue(formatter, token_.data())) {
      start = kNoTokenStart;
      return kNoToken;
    }
    // The length counts UTF-16 units while start is a byte position; ReadAt uses the two in the
    // same sense.
    length = static_cast<uint16_t>(size);
    return kTokenRead;
  } catch (const std::bad_alloc&) {
    // A failed allocation is reported as a missing token. Length 0 is enough to make a later
    // GetTokenAt refuse it, whatever start holds.
    token_.Clear();
    length = 0;
    return kNoToken;
  }
}

bool CsvBlockImp::SkipToken() {
  // An unquoted token in the cache as plain bytes is passed over in place:
  // whether it is the no-value marker makes no difference here.
  PlainToken plain;
  // TakePlainToken does not look at the line state, so it is tested here. Before the first line,
  // ReadToken must also get the chance to pass over comments.
  if (started_ && !lineEnded_ && TakePlainToken(plain)) return true;
  uint64_t start = 0;
  uint16_t length = 0;
  return ReadToken(start, length, nullptr) != kLineEnded;
}

bool CsvBlockImp::SkipToken(uint64_t& start, uint16_t& length, ICsvFormatter* formatter) {
  return ReadToken(start, length, formatter) != kLineEnded;
}

bool CsvBlockImp::SkipTokens(const uint64_t& count) {
  return SkipTokensCount(count) == count;
}

// Empty fields count as tokens, and a line's end is never crossed: asking for 5 on a line of three
// fields returns 3.
uint64_t CsvBlockImp::SkipTokensCount(const uint64_t& count) {
  uint64_t done = 0;
  while (done < count && SkipToken()) ++done;
  return done;
}

template <class Value>
int32_t CsvBlockImp::NextConverted(Value& value, ICsvFormatter* formatter) {
  uint64_t start = 0;
  uint16_t length = 0;
  const int32_t status = ReadToken(start, length, formatter);
  // On any other status the value is left untouched, so a default set by the caller survives.
  // ReadLineDoublesWith depends on this.
  if (status != kTokenRead) return status;
  // The whole token, also when its length does not fit the reported one.
  const uint32_t size = static_cast<uint32_t>(token_.size());
  if (formatter == nullptr) {
    Convert(token_.data(), size, value, configuration_.formatter);
  } else {
    Convert(token_.data(), size, value, *formatter);
  }
  return kTokenRead;
}

int32_t CsvBlockImp::GetNextToken(int8_t& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}
int32_t CsvBlockImp::GetNextToken(uint8_t& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}
int32_t CsvBlockImp::GetNextToken(dsc::WString& value, ICsvFormatter* formatter) {
  const int32_t status = NextConverted(value, formatter);
  // The no-value marker arrives as kNoToken too, so it also reads as an empty text; only
  // kLineEnded is passed on.
  if (status != kNoToken) return status;
  value.clear();  // an empty field is an empty text
  return kTokenRead;
}
int32_t CsvBlockImp::GetNextToken(conv::TimeStamp& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}
int32_t CsvBlockImp::GetNextToken(int64_t& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}
int32_t CsvBlockImp::GetNextToken(int32_t& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}
int32_t CsvBlockImp::GetNextToken(int16_t& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}
conv::INumericFormat& CsvBlockImp::DoubleReading::Numeric() {
  // Fetched at the first number and kept for the life of this reading, so the numeric format must
  // not be changed while the reading is in use.
  if (numeric == nullptr) {
    numeric = formatter.GetNumericFormat();
    table = numeric->SimpleDecimalTable();
  }
  return *numeric;
}

// Tries two in-place ways to read a number. kNotPlain means that nothing was consumed and the
// caller must use NextConverted; kNoToken leaves the value as it was.
inline int32_t CsvBlockImp::ReadPlainDouble(double& value, DoubleReading& reading) {
  size_t count = 0;
  const uint8_t* bytes = started_ && !lineEnded_ ? stream_.PlainBytes(count) : nullptr;
  if (bytes == nullptr) return kNotPlain;
  // The commonest token, a plain number right before a separator or line
  // end: its end is found while the number is read. The number's bytes are
  // none of the token's stops, whitespace or quotes (digits and signs by
  // the block's classes, the point as it is met), so the token is the one
  // FindPlainToken finds, and its value the numeric format's.
  if ((byteClasses_[bytes[0]] & kByteNumberStart) != 0) {
    reading.Numeric();
    conv::SimpleDecimal simple;
    if (reading.table != nullptr &&
        conv::ReadSimpleDecimal(bytes, bytes + count, reading.table, simple) &&
        simple.wholeDigits > 0 && simple.stop != bytes + count) {
      // The number must be followed at once by a token's end. "12.5;" is taken here with size 4
      // and 5 bytes consumed, but in "12.5 ;" the space is no stop, so that token goes to
      // TakePlainToken, which trims it.
      const uint8_t end = *simple.stop;
      // If the decimal point is also a separator, "1,5" is two tokens and not one number, so the
      // point's own class has to be checked.
      const uint8_t point = simple.point != nullptr ? byteClasses_[*simple.point] : 0;
      if (end < 0x80 && (byteClasses_[end] & kByteStop) != 0 && (point & kByteNotInNumber) == 0) {
        const size_t size = static_cast<size_t>(simple.stop - bytes);
        token_.Clear();
        lineEnded_ = (byteClasses_[end] & kByteSeparator) == 0;
        stream_.TakePlain(size + 1);
        // The marker may itself look like a number, such as -999, so it is compared even after a
        // successful read. The field is already consumed, as it must be in both cases.
        if (reading.marker &&
            reading.formatter.IsNoValueBytes(reinterpret_cast<const char*>(bytes), size)) {
          return kNoToken;
        }
        value = simple.value;
        return kTokenRead;
      }
    }
  }
  PlainToken plain;
  if (!TakePlainToken(plain)) return kNotPlain;
  const char* token = reinterpret_cast<const char*>(plain.bytes);
  if (reading.marker && reading.formatter.IsNoValueBytes(token, plain.size)) return kNoToken;
  value = reading.Numeric().ToDoubleBytes(token, static_cast<uint32_t>(plain.size));
  return kTokenRead;
}

int32_t CsvBlockImp::GetNextToken(double& value, ICsvFormatter* formatter) {
  // The decoders' common case: an unquoted token of plain bytes is converted
  // where it stands, without its copy into token_.
  ICsvFormatter& format = FormatterOr(formatter);
  // With no marker set, the flag saves a comparison for every token.
  DoubleReading reading{format, !format.GetNoValueString().empty()};
  const int32_t status = ReadPlainDouble(value, reading);
  return status != kNotPlain ? status : NextConverted(value, formatter);
}

void CsvBlockImp::ReadLineDoubles(const std::vector<double*>& targets, uint64_t index,
                                  double noValue, ICsvFormatter* formatter) {
  ReadLinesDoubles(targets, index, 1, noValue, formatter);
}

// Fills one element per line in each target: index 10 and count 3 write elements 10, 11 and 12, so
// the targets must have room for index + count elements. False means the file ran out of lines;
// the elements for the lines not reached keep their contents.
bool CsvBlockImp::ReadLinesDoubles(const std::vector<double*>& targets, uint64_t index,
                                   uint64_t count, double noValue, ICsvFormatter* formatter) {
  // What the token reads would ask of the formatter for every field, asked
  // once for all the lines.
  ICsvFormatter& format = FormatterOr(formatter);
  DoubleReading reading{format, !format.GetNoValueString().empty()};
  for (uint64_t line = index; line < index + count; ++line) {
    // The first line read is the current one, so no step precedes it, and none follows the last:
    // the caller has to call NextLine before reading further lines. Naming the class makes this a
    // direct call instead of a virtual one.
    if (line != index && !CsvBlockImp::NextLine()) return false;
    ReadLineDoublesWith(targets, line, noValue, formatter, reading);
  }
  return true;
}

inline void CsvBlockImp::ReadLineDoublesWith(const std::vector<double*>& targets, uint64_t index,
                                             double noValue, ICsvFormatter* formatter,
                                             DoubleReading& reading) {
  // The targets follow the order of the line's fields, and a null target skips its field. Fields
  // beyond the last target stay unread until NextLine passes over them.
  const size_t count = targets.size();
  for (size_t k = 0; k < count; ++k) {
    double* const target = targets[k];
    bool ended = false;
    if (target == nullptr) {
      ended = !SkipToken();
    } else {
      // Set beforehand because an empty field, a marker or an ended line leaves the value
      // untouched.
      double value = noValue;
      int32_t status = ReadPlainDouble(value, reading);
      if (status == kNotPlain) status = NextConverted(value, formatter);
      target[index] = value;
      ended = status == kLineEnded;
    }
    if (ended) {
      // The line is shorter than the list. The current target has its value already, so filling
      // starts with the one after it; otherwise old contents would remain in the missing columns.
      for (++k; k < count; ++k) {
        if (targets[k] != nullptr) targets[k][index] = noValue;
      }
      break;
    }
  }
}
int32_t CsvBlockImp::GetNextToken(float& value, ICsvFormatter* formatter) {
  return NextConverted(value, formatter);
}

int32_t CsvBlockImp::GetNextToken(dsc::WString& out, uint64_t& start, uint16_t& length,
                                  ICsvFormatter* formatter) {
  const int32_t status = ReadToken(start, length, formatter);
  if (status == kLineEnded) return status;
  // An empty field counts as read, with empty text. Its length is 0, and for the no-value marker
  // start is kNoTokenStart as well.
  if (status == kNoToken) {
    out.clear();
    return kTokenRead;
  }
  out.assign(token_.data(), static_cast<uint32_t>(token_.size()));
  return kTokenRead;
}

int32_t CsvBlockImp::GetNextTokenRaw(std::vector<char16_t>& out, ICsvFormatter* formatter) {
  uint64_t start = 0;
  uint16_t length = 0;
  const int32_t status = ReadToken(start, length, formatter);
  if (status == kTokenRead) {
    // The extra element is the terminator that ReadToken has put behind the text. Without a token
    // the result is a lone zero, so the output is a terminated string in both cases.
    out.assign(token_.data(), token_.data() + token_.size() + 1);
  } else {
    out.assign(1, 0);
  }
  return status;
}

int32_t CsvBlockImp::SkipValue(ValueType dataType, ICsvFormatter* formatter) {
  uint64_t start = 0;
  uint16_t length = 0;
  const int32_t status = ReadToken(start, length, formatter);
  // Skipping a text column answers as reading it would: GetNextToken for text also turns an empty
  // field into kTokenRead.
  if (status == kNoToken && dataType == kValueText) return kTokenRead;
  return status;
}

// --- positioned reads ------------------------------------------------------

int32_t CsvBlockImp::ReadAt(const uint64_t& start, uint16_t length) {
  // Uses its own buffer, so the text of the current token in token_ stays intact.
  positioned_.clear();
  if (start == kNoTokenStart || length == 0) return kNoToken;
  // The stream is moved directly and not through the block's Seek, which would clear started_ and
  // lineEnded_. With the position put back, sequential reading goes on as if nothing had happened.
  const uint64_t back = stream_.GetPosition();
  stream_.Seek(start);
  try {
    char16_t unit = 0;
    while (positioned_.size() < length && stream_.GetChar(unit)) positioned_.push_back(unit);
  } catch (...) {
    // The position is restored on failure too, so that an exception here does not shift later
    // sequential reads.
    stream_.Seek(back);
    throw;
  }
  stream_.Seek(back);
  // A file that ends before `length` characters gives no token rather than a shortened one.
  return positioned_.size() == length ? kTokenRead : kNoToken;
}

template <class Value>
int32_t CsvBlockImp::ConvertedAt(const uint64_t& start, uint16_t length, Value& value,
                                 ICsvFormatter* formatter) {
  const int32_t status = ReadAt(start, length);
  if (status != kTokenRead) return status;
  Convert(positioned_.data(), length, value, FormatterOr(formatter));
  return kTokenRead;
}

int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, int8_t& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, uint8_t& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, dsc::WString& value,
                                ICsvFormatter* formatter) {
  const int32_t status = ConvertedAt(start, length, value, formatter);
  // An unusable position, a zero length or a short read all give an empty text that counts as
  // read, in line with the sequential overload.
  if (status != kNoToken) return status;
  value.clear();
  return kTokenRead;
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, conv::TimeStamp& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, int64_t& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, int32_t& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, int16_t& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, double& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}
int32_t CsvBlockImp::GetTokenAt(const uint64_t& start, uint16_t length, float& value,
                                ICsvFormatter* formatter) {
  return ConvertedAt(start, length, value, formatter);
}

// --- lines and raw characters ----------------------------------------------

int32_t CsvBlockImp::ReadLine(dsc::WString& out, uint32_t maxChars) {
  // Reads the rest of the current line, or the next line if the current one has ended, without
  // splitting it into fields. When maxChars cuts a long line, the following call continues where
  // this one stopped.
  const CharSet& lineEnds = configuration_.lineEnds;
  try {
    out.clear();
    if (!started_) {
      // Line ends before the first text are dropped, so a file that opens with empty lines does
      // not yield an empty first result.
      stream_.SkipChars(lineEnds);
      if (!SkipCommentLines()) lineEnded_ = true;
      started_ = true;
    }
    if (lineEnded_) {
      // The line end that ended the previous line is already consumed.
      stream_.SkipChars(lineEnds);
      lineEnded_ = !SkipCommentLines();
    }
    char16_t unit = 0;
    for (;;) {
      if (!stream_.GetChar(unit) || lineEnds.Contains(unit)) {
        lineEnded_ = true;
        break;
      }
      out.push_back(unit);
      // The size is at least 1 here, so a maxChars of 0 sets no limit. With 3, "abc" CR LF is one
      // complete line: the CR is consumed and the line marked as ended. In "abcd" the d is given
      // back and returned by the next call.
      if (out.size() == maxChars) {
        // A line end right after the limit belongs to this line.
        stream_.Mark();
        if (!stream_.GetChar(unit)) {
          stream_.Commit();
        } else if (lineEnds.Contains(unit)) {
          stream_.Commit();
          lineEnded_ = true;
        } else {
          stream_.Rewind();
        }
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    return kNoToken;
  } catch (const dsc::exception::Exception&) {
    return kNoToken;  // the text would exceed the string's bounds
  }
  return out.empty() ? kNoToken : kTokenRead;
}

// Reads raw characters across separators and line ends and appends them to out, which is not
// cleared first. started_ and lineEnded_ are not updated.
int32_t CsvBlockImp::ReadChars(dsc::WString& out, uint32_t count) {
  try {
    bool zeroSeen = false;
    char16_t unit = 0;
    for (uint32_t i = 0; i < count && stream_.GetChar(unit); ++i) {
      // From the first zero on, characters are dropped but still consumed, so a zero-padded field
      // of fixed width moves the stream by its full width.
      if (unit == 0) zeroSeen = true;
      if (!zeroSeen) out.push_back(unit);
    }
  } catch (const std::bad_alloc&) {
    return kNoToken;
  } catch (const dsc::exception::Exception&) {
    return kNoToken;
  }
  return out.empty() ? kNoToken : kTokenRead;
}

}  // namespace hx::util::file
