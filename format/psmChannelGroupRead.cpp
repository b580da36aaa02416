// Reading a segment: its header rows, the extent of its data lines and the
// values of its columns, decoded in one pass or read column by column.
#include <algorithm>
#include <bit>

#include "DataCache/Errors.h"
#include "format/psmChannelDataBlock.h"
#include "format/psmChannelGroup.h"
#include "format/psmFileLayerGuard.h"
#include "format/psmGlobalHeader.h"
#include "format/psmKeys.h"
#include "format/psmLineCounter.h"
#include "hx/dsc/CompareNoCase.h"
#include "util/binaryfiles/Exception.h"

namespace hx {

namespace {

using dsc::WString;
using util::file::ICsvBlock;
using util::file::kLineEnded;
using util::file::kTokenRead;
namespace keys = psmKeys;

bool KeyIs(const WString& token, const char16_t* key) {
  return !token.empty() && dsc::CompareNoCase(token, key) == 0;
}

// An empty field in the buffer of a read: all bits set.
constexpr double kNoValue = std::bit_cast<double>(~uint64_t{0});

}  // namespace

// The rows of a segment header, entry texts in column order (leading X
// column first in mode Multi).
struct psmChannelGroup::Rows {
  std::vector<WString> samples;
  std::vector<WString> dates;
  std::vector<WString> times;
  std::vector<WString> yUnits;
  std::vector<WString> xUnits;
  std::vector<WString> xDimensions;
  std::vector<WString> x0;
  std::vector<WString> deltaX;
};

// Walks the lines of a segment header: finds rows by their key and reads
// their entries.
class psmChannelGroup::RowReader {
 public:
  // A row keeps at most `limit` entries: more cannot match the segment, and
  // a line of millions of fields must not become millions of texts.
  RowReader(ICsvBlock& block, bool pairs, uint64_t limit)
      : block_(block), pairs_(pairs), limit_(limit) {}

  bool AtEnd() const { return atEnd_; }
  void Next() {
    if (!block_.NextLine()) atEnd_ = true;
  }

  // Whether the current line's key is `key`; if it is not, the line is left
  // unread.
  bool CurrentKeyIs(const char16_t* key) {
    if (atEnd_) return false;
    const uint64_t lineStart = block_.GetPosition();
    WString token;
    if (block_.GetNextToken(token) == kTokenRead && KeyIs(token, key)) return true;
    block_.Seek(lineStart);
    return false;
  }

  // From the current line on, the first line whose key is `key`; its
  // entries are read next.
  bool Find(const char16_t* key) {
    while (!atEnd_) {
      WString token;
      if (block_.GetNextToken(token) == kTokenRead && KeyIs(token, key)) return true;
      Next();
    }
    return false;
  }

  // Every field of the rest of the line, empty ones included.
  void ReadFields(std::vector<WString>& fields) {
    WString token;
    while (block_.GetNextToken(token) == kTokenRead) {
      if (fields.size() < limit_) fields.push_back(token);
    }
  }

  // The entries of a row: the non-empty fields; in mode Multi two at a time,
  // the next non-empty field and the field after it, an empty second one
  // repeating the first.
  void ReadEntries(std::vector<WString>& entries) {
    WString first;
    if (!pairs_) {
      while (block_.GetNextToken(first) == kTokenRead) {
        if (!first.empty() && entries.size() < limit_) entries.push_back(first);
      }
      return;
    }
    for (;;) {
      int32_t status;
      do {
        status = block_.GetNextToken(first);
      } while (status == kTokenRead && first.empty());
      if (status != kTokenRead) return;
      WString second;
      if (block_.GetNextToken(second) != kTokenRead) {
        if (entries.size() < limit_) entries.push_back(first);
        return;
      }
      if (entries.size() >= limit_) continue;
      entries.push_back(first);
      entries.push_back(second.empty() ? first : second);
    }
  }

  // The entries of a unit row. In modes No and One one field per column as
  // the row is written: an empty field is an empty unit (skipping it would
  // give the units of later columns to earlier ones). In mode Multi the pair
  // rule of every other row, which reads rows with a field for every column
  // (X1, Y1, X2, Y2, ...) as their writers mean them; a row whose every
  // second field is empty, as this system writes them (Y1, X2, Y2, ... with
  // the X fields empty), is read by position instead, where the pair rule
  // gives the same entries except that an empty unit would take the next
  // channel's.
  void ReadUnitEntries(std::vector<WString>& entries) {
    std::vector<WString> fields;
    ReadFields(fields);
    if (!pairs_) {
      entries = std::move(fields);
      return;
    }
    bool ownLayout = true;
    for (size_t k = 1; k < fields.size(); k += 2) ownLayout = ownLayout && fields[k].empty();
    if (ownLayout) {
      for (size_t k = 0; k < fields.size(); k += 2) {
        entries.push_back(fields[k]);
        entries.push_back(fields[k]);
      }
      return;
    }
    for (size_t k = 0; k < fields.size();) {
      if (fields[k].empty()) {
        ++k;
        continue;
      }
      const bool second = k + 1 < fields.size();
      entries.push_back(fields[k]);
      if (second) entries.push_back(fields[k + 1].empty() ? fields[k] : fields[k + 1]);
      k += 2;
    }
  }

 private:
  ICsvBlock& block_;
  bool pairs_;
  uint64_t limit_;
  bool atEnd_ = false;
};

bool psmChannelGroup::Parse(ICsvBlock* block) {
  if (block == nullptr || header_ == nullptr) return false;
  try {
    if (!ParseHeader(*block)) {
      blocks_.clear();
      reader_.reset();
      return false;
    }
  } catch (const util::file::Exception&) {
    blocks_.clear();
    reader_.reset();
    return false;
  }
  state_ = kInFile;
  return true;
}

bool psmChannelGroup::ReadRows(RowReader& reader, Rows& rows) {
  if (!reader.Find(keys::kSamples)) return false;
  reader.ReadEntries(rows.samples);
  reader.Next();
  if (!reader.Find(keys::kDate)) return false;
  reader.ReadEntries(rows.dates);
  reader.Next();
  if (!reader.Find(keys::kTime)) return false;
  reader.ReadEntries(rows.times);
  reader.Next();
  // The unit rows count only directly after Time, Y units first.
  if (reader.CurrentKeyIs(keys::kYUnitLabel)) {
    reader.ReadUnitEntries(rows.yUnits);
    reader.Next();
  }
  if (reader.CurrentKeyIs(keys::kXUnitLabel)) {
    reader.ReadUnitEntries(rows.xUnits);
    reader.Next();
  }
  if (!reader.Find(keys::kXDimension)) return false;
  reader.ReadEntries(rows.xDimensions);
  reader.Next();
  if (!reader.Find(keys::kX0)) return false;
  reader.ReadEntries(rows.x0);
  reader.Next();
  if (!reader.Find(keys::kDeltaX)) return false;
  reader.ReadEntries(rows.deltaX);
  reader.Next();
  return true;
}

bool psmChannelGroup::ParseHeader(ICsvBlock& block) {
  const uint32_t mode = header_->GetXColumnMode();
  const bool multi = mode == kXColumnsMulti;
  const uint64_t expected = uint64_t{channelCount_} * (multi ? 2 : 1);

  // Two beyond the longest row or heading line that can be taken.
  RowReader reader(block, multi, expected + 4);
  Rows rows;
  if (!ReadRows(reader, rows)) return false;
  if (rows.samples.empty()) return false;
  // A row one entry short repeats its last entry.
  if (expected != 0) {
    for (std::vector<WString>* row : {&rows.samples, &rows.dates, &rows.times, &rows.yUnits,
                                      &rows.xUnits, &rows.xDimensions, &rows.x0, &rows.deltaX}) {
      if (!row->empty() && row->size() == expected - 1) row->push_back(row->back());
    }
  }

  // The heading line: X_Value, the channel names (with X_Value before each
  // but the first in mode Multi), Comment.
  const uint64_t headingCount = multi ? expected + 1 : expected + 2;
  std::vector<WString> headings;
  for (;;) {
    if (reader.AtEnd()) return false;
    reader.ReadFields(headings);
    if (headings.size() == headingCount && !headings.back().empty()) break;
    headings.clear();
    reader.Next();
  }
  reader.Next();

  if (rows.xDimensions.size() == expected + 1) rows.xDimensions.pop_back();
  for (const std::vector<WString>* row :
       {&rows.samples, &rows.dates, &rows.xDimensions, &rows.x0, &rows.deltaX}) {
    if (row->size() != expected) return false;
  }

  // A negative number of samples is no count (it would read as billions).
  util::conv::INumericFormat& numbers = *header_->GetBlock()->GetNumericFormat();
  for (const WString& entry : rows.samples) {
    if (numbers.ToInt32(entry.data(), entry.size()) < 0) return false;
  }

  std::vector<psmChannelHeader> records;
  MakeRecords(rows, headings, records);

  dataStart_ = block.GetPosition();
  maxSamples_ = 0;
  for (const psmChannelHeader& record : records) {
    if (record.kind != kColumnComment) maxSamples_ = std::max(maxSamples_, record.samples);
  }
  for (const psmChannelHeader& record : records) {
    blocks_.push_back(std::make_unique<psmChannelDataBlock>(record, this));
  }

  const bool hasData = !reader.AtEnd() && ReadFirstDataLine(block, records.size());
  if (header_->GetMultiHeadings()) {
    const uint64_t lines = hasData ? CountDataLines(block) : 0;
    reader_.reset(util::file::CreateCsvChannels(dataStart_, &block, lines));
  } else if (hasData) {
    reader_.reset(util::file::CreateCsvChannels(dataStart_, &block));
    // The search for further segments goes on after the first data line.
    block.Seek(dataStart_);
    block.NextLine();
  } else {
    reader_.reset(util::file::CreateCsvChannels(dataStart_, &block, 0));
  }
  // The next segment may start at the first line after the headings.
  if (!hasData) block.Seek(dataStart_);
  return true;
}

void psmChannelGroup::MakeRecords(const Rows& rows, const std::vector<WString>& headings,
                                  std::vector<psmChannelHeader>& records) const {
  const uint32_t mode = header_->GetXColumnMode();
  const bool multi = mode == kXColumnsMulti;
  const size_t expected = rows.samples.size();
  util::conv::INumericFormat& numbers = *header_->GetBlock()->GetNumericFormat();
  auto number = [&](const WString& text) { return numbers.ToDouble(text.data(), text.size()); };

  std::vector<uint32_t> samples;
  std::vector<util::conv::TimeStamp> dates;
  for (size_t i = 0; i < expected; ++i) {
    samples.push_back(
        static_cast<uint32_t>(numbers.ToInt32(rows.samples[i].data(), rows.samples[i].size())));
    util::conv::TimeStamp date = header_->ParseDate(rows.dates[i]);
    if (i < rows.times.size()) {
      const util::conv::TimeStamp time = header_->ParseTime(rows.times[i]);
      date.hour = time.hour;
      date.minute = time.minute;
      date.second = time.second;
      date.fraction = time.fraction;
    }
    dates.push_back(date);
  }
  auto entryOr = [](const std::vector<WString>& row, size_t i) {
    return i < row.size() ? row[i] : WString();
  };

  size_t heading = 0;
  bool xColumn = multi;
  if (!multi) {
    psmChannelHeader lead;
    lead.samples = mode == kXColumnsNo ? 0 : *std::max_element(samples.begin(), samples.end());
    lead.date = dates.front();
    lead.unit = lead.xUnit = entryOr(rows.xUnits, 0);
    lead.name = lead.xDimension = rows.xDimensions.front();
    lead.x0 = number(rows.x0.front());
    lead.deltaX = number(rows.deltaX.front());
    lead.kind = kColumnXValues;
    records.push_back(lead);
    heading = 1;
  }
  for (size_t i = 0; i < expected; ++i, ++heading) {
    psmChannelHeader record;
    record.kind = xColumn ? kColumnXValues : kColumnValues;
    if (xColumn) {
      record.name = rows.xDimensions[i];
      record.unit = record.xUnit = entryOr(rows.xUnits, i);
    } else {
      record.name = entryOr(headings, heading);
      record.unit = entryOr(rows.yUnits, i);
      record.xUnit = entryOr(rows.xUnits, i);
    }
    record.samples = samples[i];
    record.date = dates[i];
    record.xDimension = rows.xDimensions[i];
    record.x0 = number(rows.x0[i]);
    record.deltaX = number(rows.deltaX[i]);
    records.push_back(record);
    xColumn = !xColumn && multi;
  }
  if (heading < headings.size()) {
    psmChannelHeader comment;
    comment.samples = 1;
    comment.date = dates.back();
    comment.name = headings[heading];
    comment.x0 = number(rows.x0.back());
    comment.deltaX = number(rows.deltaX.back());
    comment.kind = kColumnComment;
    records.push_back(comment);
  }
}

bool psmChannelGroup::ReadFirstDataLine(ICsvBlock& block, size_t columns) {
  // One token per column; the comment column's token names the segment.
  WString token;
  bool gave = false;
  for (size_t column = 0; column < columns; ++column) {
    const int32_t status = block.GetNextToken(token);
    if (column == 0) {
      if (status == kLineEnded) return false;
      // With multi headings the next segment may follow without data lines.
      if (header_->GetMultiHeadings() && KeyIs(token, keys::kChannels)) return false;
    }
    gave = status == kTokenRead && !token.empty();
  }
  if (gave) name_ = token;
  return true;
}

uint64_t psmChannelGroup::CountDataLines(ICsvBlock& block) {
  // The data end after M lines, at the end of the file or before the next
  // segment, whichever comes first; the block is left at the line after.
  // On the way the start of every kIndexStep-th line is noted, so that a
  // range of values, or of a parallel pass, is found without passing over
  // the lines before it.
  lineStarts_.Clear();
  psmLineCounter::Count count;
  if (psmLineCounter::CountInParallel(block, *header_->GetFile(), dataStart_, maxSamples_,
                                      keys::kChannels, header_->GetDecodeThreads(), kIndexStep,
                                      lineStarts_, count, header_->GetCountStretchBytes())) {
    block.Seek(count.end);
    return count.lines;
  }
  lineStarts_.Clear();
  block.Seek(dataStart_);
  uint64_t counted = 0;
  while (counted < maxSamples_) {
    const uint64_t most = std::min<uint64_t>(kIndexStep, maxSamples_ - counted);
    const uint64_t lines = block.CountLinesBefore(most, keys::kChannels);
    counted += lines;
    if (lines < most || counted == maxSamples_) break;
    lineStarts_.Add(counted, block.GetPosition());
  }
  return counted;
}

uint32_t psmChannelGroup::GetBlockValueCount(const IChannelDataBlock* block) {
  if (!reader_ || maxSamples_ == 0 || block == nullptr) return 0;
  const uint64_t samples = block->GetSamples();
  const uint64_t lines = psmGuardFileLayer([&] { return reader_->GetNumberOfLines(); });
  const uint64_t values =
      header_->GetMultiHeadings() ? std::min(samples, lines) : (lines / maxSamples_) * samples;
  return static_cast<uint32_t>(std::min<uint64_t>(values, 0xFFFFFFFFu));
}

void psmChannelGroup::ReadBlockValues(uint32_t start, uint32_t count, uint32_t& read,
                                      double* buffer, const IChannelDataBlock* block) {
  read = 0;
  if (count == 0) return;
  const uint32_t available = GetBlockValueCount(block);
  if (available < start) throw DataCache::eErrIndex;
  const uint64_t wanted = std::min(count, available - start);
  std::fill_n(buffer + wanted, count - wanted, kNoValue);
  if (wanted == 0) return;
  const uint64_t column = IndexOfBlock(block);
  util::file::ICsvFormatter* formatter = header_->GetDataFormatter();
  uint64_t delivered = 0;
  psmGuardFileLayer([&] {
    if (ReadDecoded(column, start, wanted, available, buffer, *block)) {
      delivered = wanted;
      return;
    }
    // The reads from the file leave what they do not deliver as it is.
    std::fill_n(buffer, wanted, kNoValue);
    if (header_->GetMultiHeadings()) {
      ReadRange(column, start, wanted, delivered, buffer, formatter);
    } else {
      reader_->ReadChannelPeriodic(column, uint64_t{maxSamples_}, uint64_t{block->GetSamples()},
                                   uint64_t{start}, wanted, delivered, buffer, formatter);
    }
  });
  read = static_cast<uint32_t>(delivered);
}

void psmChannelGroup::ReadRange(uint64_t column, uint64_t start, uint64_t wanted,
                                uint64_t& delivered, double* buffer,
                                util::file::ICsvFormatter* formatter) {
  // One block of lines: value k is in line k.
  const psmLineStart from = lineStarts_.AtOrBefore(start, dataStart_);
  if (from.line == 0) {
    reader_->ReadDoubles(column, start, wanted, delivered, buffer, formatter);
    return;
  }
  if (!rangeReader_ || rangeReaderLine_ != from.line) {
    const uint64_t lines = reader_->GetNumberOfLines();
    rangeReader_.reset(
        util::file::CreateCsvChannels(from.position, reader_->GetBlock(), lines - from.line));
    rangeReaderLine_ = from.line;
  }
  rangeReader_->ReadDoubles(column, start - from.line, wanted, delivered, buffer, formatter);
}

bool psmChannelGroup::Decodes(const IChannelDataBlock& block) const {
  return block.GetKind() == kColumnValues ||
         (block.GetKind() == kColumnXValues && !header_->GetHideXChannels());
}

bool psmChannelGroup::ReadDecoded(uint64_t column, uint64_t start, uint64_t wanted,
                                  uint64_t available, double* buffer,
                                  const IChannelDataBlock& block) {
  if (!Decodes(block)) return false;
  if (!cache_.Holds(column)) {
    // In a long column a range that does not start it, or a short one, costs
    // what it holds: it is read from the file rather than decoding the column.
    if (available > kDecodedRead && (start != 0 || wanted < kDecodedRead)) return false;
    // A column read again after its end goes to the file rather than
    // decoding the section once more.
    if (decodeRefused_ || decodedAll_ || column == firstColumn_) return false;
    std::vector<bool> decode(blocks_.size(), false);
    const uint64_t lines = reader_->GetNumberOfLines();
    cache_.SetThreads(header_->GetDecodeThreads());
    if (firstColumn_ == kNoColumn) {
      // Alone: a program that reads a single channel pays for no other.
      firstColumn_ = column;
      decode[column] = true;
      // Asked for whole, value k in line k: decoded where it is wanted.
      if (header_->GetMultiHeadings() && start == 0 && wanted == available) {
        if (cache_.DecodeInto(*reader_->GetBlock(), header_->GetFile(), reader_->GetStartPosition(),
                              wanted, lineStarts_, column, header_->GetDataFormatter(), kNoValue,
                              buffer)) {
          return true;
        }
        decodeRefused_ = true;
        return false;
      }
    } else {
      // The rest in one pass, now that channel after channel is read.
      for (size_t k = 0; k < blocks_.size(); ++k) {
        decode[k] = k != firstColumn_ && Decodes(*blocks_[k]);
      }
      decodedAll_ = true;
    }
    if (!cache_.Fill(*reader_->GetBlock(), header_->GetFile(), reader_->GetStartPosition(), lines,
                     lineStarts_, decode, header_->GetDataFormatter(), kNoValue)) {
      // Not tried again for every read: the section is read column by
      // column until it changes.
      decodeRefused_ = true;
      return false;
    }
  }
  try {
    if (header_->GetMultiHeadings()) {
      // One block of lines: value k is in line k.
      cache_.Copy(column, start, wanted, buffer);
    } else {
      // Blocks of M lines whose first `samples` lines hold the column's values.
      cache_.CopyPeriodic(column, start, wanted, block.GetSamples(), maxSamples_, buffer);
    }
  } catch (const util::file::Exception&) {
    // The scratch file failed: the section is read column by column.
    cache_.Clear();
    decodeRefused_ = true;
    return false;
  }
  if (start + wanted == available) cache_.Release(column);
  return true;
}

}  // namespace hx
