#include "format/psmChannelGroup.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <new>
#include <string>

#include "DataCache/Errors.h"
#include "format/psmChannel.h"
#include "format/psmChannelDataBlock.h"
#include "format/psmFileLayerGuard.h"
#include "format/psmGlobalHeader.h"
#include "format/psmLocalNow.h"
#include "format/psmLogicalChannelGroup.h"
#include "hx/dsc/CompareNoCase.h"
#include "util/binaryfiles/Exception.h"

namespace hx {

namespace {

using dsc::WString;
using util::file::ICsvBlock;
using util::file::ICsvOStream;
using util::file::kLineEnded;
using util::file::kTokenRead;

constexpr char16_t kChannelsKey[] = u"Channels";

bool KeyIs(const WString& token, const char16_t* key) {
  return !token.empty() && dsc::CompareNoCase(token, key) == 0;
}

// An empty field in the buffer of a read: all bits set.
constexpr double kNoValue = std::bit_cast<double>(~uint64_t{0});

bool OnlySpaces(const WString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit == u' '; });
}

}  // namespace

// One value column of the data lines to be written, with the values not yet
// in the file.
struct psmChannelGroup::WriteColumn {
  psmChannel* channel = nullptr;
  uint32_t samples = 0;
  uint64_t count = 0;  // the channel's values
  uint64_t first = 0;  // the index of values[0]
  std::vector<double> values;
};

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

  // The entries of a unit row, one field per column as the row is written:
  // an empty field is an empty unit (skipping it would give the units of
  // later columns to earlier ones). In mode Multi the fields are the Y
  // column of channel 1, then X and Y column of each further channel; an X
  // column takes its own field when it is not empty, else its channel's.
  void ReadUnitEntries(std::vector<WString>& entries) {
    std::vector<WString> fields;
    ReadFields(fields);
    if (!pairs_) {
      entries = std::move(fields);
      return;
    }
    for (size_t channel = 0; 2 * channel < fields.size(); ++channel) {
      const WString& y = fields[2 * channel];
      const bool ownX = channel > 0 && !fields[2 * channel - 1].empty();
      entries.push_back(ownX ? fields[2 * channel - 1] : y);
      entries.push_back(y);
    }
  }

 private:
  ICsvBlock& block_;
  bool pairs_;
  uint64_t limit_;
  bool atEnd_ = false;
};

psmChannelGroup::psmChannelGroup(uint32_t channelCount, psmGlobalHeader* header)
    : channelCount_(channelCount),
      header_(header),
      state_(kReading),
      creationTime_(psmLocalNow()) {}

psmChannelGroup::psmChannelGroup(psmGlobalHeader* header)
    : channelCount_(0), header_(header), state_(kNew), creationTime_(psmLocalNow()) {}

psmChannelGroup::~psmChannelGroup() {
  reader_.reset();
  blocks_.clear();
}

void psmChannelGroup::SetName(const WString& name) {
  if (state_ == kNew) name_ = name;
}

IChannelDataBlock* psmChannelGroup::GetBlock(uint32_t index) const {
  return index < blocks_.size() ? blocks_[index].get() : nullptr;
}

uint32_t psmChannelGroup::IndexOfBlock(const IChannelDataBlock* block) const {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].get() == block) return static_cast<uint32_t>(i);
  }
  throw DataCache::eErrInvalidArgument;
}

// ---------------------------------------------------------------------------
// Reading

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
  if (!reader.Find(u"Samples")) return false;
  reader.ReadEntries(rows.samples);
  reader.Next();
  if (!reader.Find(u"Date")) return false;
  reader.ReadEntries(rows.dates);
  reader.Next();
  if (!reader.Find(u"Time")) return false;
  reader.ReadEntries(rows.times);
  reader.Next();
  // The unit rows count only directly after Time, Y units first.
  if (reader.CurrentKeyIs(u"Y_Unit_Label")) {
    reader.ReadUnitEntries(rows.yUnits);
    reader.Next();
  }
  if (reader.CurrentKeyIs(u"X_Unit_Label")) {
    reader.ReadUnitEntries(rows.xUnits);
    reader.Next();
  }
  if (!reader.Find(u"X_Dimension")) return false;
  reader.ReadEntries(rows.xDimensions);
  reader.Next();
  if (!reader.Find(u"X0")) return false;
  reader.ReadEntries(rows.x0);
  reader.Next();
  if (!reader.Find(u"Delta_X")) return false;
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
      if (header_->GetMultiHeadings() && KeyIs(token, kChannelsKey)) return false;
    }
    gave = status == kTokenRead && !token.empty();
  }
  if (gave) name_ = token;
  return true;
}

uint64_t psmChannelGroup::CountDataLines(ICsvBlock& block) {
  // The data end after M lines, at the end of the file or before the next
  // segment, whichever comes first; the block is left at the line after.
  block.Seek(dataStart_);
  return block.CountLinesBefore(maxSamples_, kChannelsKey);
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
  std::fill_n(buffer, count, kNoValue);
  if (wanted == 0) return;
  const uint64_t column = IndexOfBlock(block);
  util::file::ICsvFormatter* formatter = header_->GetDataFormatter();
  uint64_t delivered = 0;
  psmGuardFileLayer([&] {
    if (ReadDecoded(column, start, wanted, available, buffer, *block)) {
      delivered = wanted;
      return;
    }
    if (header_->GetMultiHeadings()) {
      // One block of lines: value k is in line k.
      reader_->ReadDoubles(column, uint64_t{start}, wanted, delivered, buffer, formatter);
    } else {
      reader_->ReadChannelPeriodic(column, uint64_t{maxSamples_}, uint64_t{block->GetSamples()},
                                   uint64_t{start}, wanted, delivered, buffer, formatter);
    }
  });
  read = static_cast<uint32_t>(delivered);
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
    // A column read again after its end goes to the file rather than
    // decoding the section once more.
    if (decodeRefused_ || decodedAll_ || column == firstColumn_) return false;
    std::vector<bool> decode(blocks_.size(), false);
    if (firstColumn_ == kNoColumn) {
      // Alone: a program that reads a single channel pays for no other.
      firstColumn_ = column;
      decode[column] = true;
    } else {
      // The rest in one pass, now that channel after channel is read.
      for (size_t k = 0; k < blocks_.size(); ++k) {
        decode[k] = k != firstColumn_ && Decodes(*blocks_[k]);
      }
      decodedAll_ = true;
    }
    const uint64_t lines = reader_->GetNumberOfLines();
    if (!cache_.Fill(*reader_->GetBlock(), reader_->GetStartPosition(), lines, decode,
                     header_->GetDataFormatter(), kNoValue)) {
      // Not tried again for every read: the section is read column by
      // column until it changes.
      decodeRefused_ = true;
      return false;
    }
  }
  const double* values = cache_.Column(column);
  if (header_->GetMultiHeadings()) {
    // One block of lines: value k is in line k.
    std::copy_n(values + start, wanted, buffer);
  } else {
    // Blocks of M lines whose first `samples` lines hold the column's values.
    const uint64_t samples = block.GetSamples();
    const uint64_t period = maxSamples_;
    for (uint64_t i = 0; i < wanted;) {
      const uint64_t value = start + i;
      const uint64_t offset = value % samples;
      const uint64_t n = std::min(wanted - i, samples - offset);
      std::copy_n(values + value / samples * period + offset, n, buffer + i);
      i += n;
    }
  }
  if (start + wanted == available) cache_.Release(column);
  return true;
}

// ---------------------------------------------------------------------------
// Writing

void psmChannelGroup::Write(ICsvBlock* block, util::file::IFileIO* file) {
  if (block == nullptr || file == nullptr || header_ == nullptr) {
    throw DataCache::eErrInvalidArgument;
  }
  if (logicalGroup_ == nullptr) throw DataCache::eErrBadContent;

  // The value columns in order and the channels that hold their values.
  std::vector<WriteColumn> columns;
  std::vector<psmChannel*> channels;
  const uint32_t channelCount = logicalGroup_->GetChannelCount();
  for (uint32_t i = 0; i < channelCount; ++i) {
    auto* channel = dynamic_cast<psmChannel*>(logicalGroup_->GetChannel(i));
    if (channel == nullptr) throw DataCache::eErrInvalidArgument;
    channels.push_back(channel);
  }
  if (state_ == kNew) {
    for (psmChannel* channel : channels) {
      columns.push_back({channel, channel->GetSamples(), channel->GetValueCount(), 0, {}});
    }
  } else {
    for (const auto& column : blocks_) {
      if (column->GetKind() != kColumnValues) continue;
      WriteColumn entry;
      entry.samples = column->GetSamples();
      for (psmChannel* channel : channels) {
        if (channel->GetFirstBlock() == column.get()) entry.channel = channel;
      }
      entry.count =
          entry.channel != nullptr ? entry.channel->GetValueCount() : column->GetValueCount();
      columns.push_back(std::move(entry));
    }
  }

  uint32_t blockLength = maxSamples_;
  if (state_ == kNew) {
    blockLength = 0;
    for (const WriteColumn& column : columns) blockLength = std::max(blockLength, column.samples);
  }
  const bool multiHeadings = header_->GetMultiHeadings();
  const uint64_t M = blockLength;
  // Lines to hold every value: with multi headings one block of M lines
  // (values beyond the samples are not taken); without, as many blocks as
  // the channel that needs the most.
  uint64_t total = 0;
  if (M != 0) {
    for (const WriteColumn& column : columns) {
      if (multiHeadings) {
        total = std::max(total, (column.count + M - 1) / M * M);
      } else if (column.samples != 0) {
        total = std::max(total, (column.count + column.samples - 1) / column.samples * M);
      }
    }
  }
  if (total == 0) return;
  // A segment in the file writes only when values wait in memory: a Save
  // without new values leaves the file as it is.
  if (state_ == kInFile &&
      std::none_of(columns.begin(), columns.end(), [](const WriteColumn& column) {
        return column.channel != nullptr && column.channel->GetMemoryValueCount() != 0;
      })) {
    return;
  }

  psmGuardFileLayer([&] {
    const uint64_t inFile = reader_ ? reader_->GetNumberOfLines() : 0;
    if (total <= inFile) return;
    if (state_ == kInFile) {
      // Lines appended to a segment that others follow would mix with them.
      if (FollowedBySegmentInFile()) throw DataCache::eErrBadContent;
      if (!multiHeadings && inFile % M != 0) throw DataCache::eErrBadContent;
    }

    std::vector<std::unique_ptr<IChannelDataBlock>> made;
    if (state_ == kNew) made = MakeWriteBlocks(channels);
    const auto& layout = state_ == kNew ? made : blocks_;

    for (WriteColumn& column : columns) {
      if (column.channel == nullptr || column.samples == 0) continue;
      const uint64_t first =
          inFile / M * column.samples + std::min<uint64_t>(inFile % M, column.samples);
      if (first >= column.count) continue;
      column.first = first;
      column.values.resize(column.count - first);
      uint32_t read = 0;
      column.channel->ReadValues(static_cast<uint32_t>(first),
                                 static_cast<uint32_t>(column.values.size()), read,
                                 column.values.data());
      column.values.resize(read);
    }

    const uint64_t size = file->GetSize();
    bool closeLastLine = false;
    if (state_ == kInFile && size > 0) {
      const uint8_t last = file->ReadByteAt(size - 1);
      closeLastLine = last != '\r' && last != '\n';
    }
    file->Seek(size);
    uint64_t written = 0;
    if (state_ == kNew) {
      psmRef<ICsvOStream> out(block->CreateOStream());
      WriteHeaderLines(*out, made);
      written += out->WriteTo(file);
    }
    if (closeLastLine) {
      psmRef<ICsvOStream> out(block->CreateOStream());
      out->EndLine();
      written += out->WriteTo(file);
    }
    const uint64_t dataStart = inFile > 0 ? reader_->GetStartPosition() : size + written;
    {
      psmRef<ICsvOStream> out(block->CreateOStream());
      WriteDataLines(*out, layout, columns, M, inFile, total);
      out->WriteTo(file);
    }

    if (state_ == kNew) {
      blocks_ = std::move(made);
      size_t channel = 0;
      for (const auto& column : blocks_) {
        if (column->GetKind() == kColumnValues) channels[channel++]->PutInFront(column.get());
      }
    }
    dataStart_ = dataStart;
    maxSamples_ = blockLength;
    cache_.Clear();
    decodeRefused_ = false;
    firstColumn_ = kNoColumn;
    decodedAll_ = false;
    if (reader_) {
      reader_->ResetChannels(dataStart, total);
    } else {
      reader_.reset(util::file::CreateCsvChannels(dataStart, block, total));
    }
    for (WriteColumn& column : columns) {
      if (column.channel != nullptr) column.channel->ClearMemoryValues();
    }
    state_ = kInFile;
  });
}

bool psmChannelGroup::FollowedBySegmentInFile() const {
  bool after = false;
  for (uint32_t i = 0; i < header_->GetSegmentCount(); ++i) {
    const psmChannelGroup* segment = header_->GetSegment(i);
    if (after && segment->GetState() == kInFile) return true;
    if (segment == this) after = true;
  }
  return false;
}

std::vector<std::unique_ptr<IChannelDataBlock>> psmChannelGroup::MakeWriteBlocks(
    const std::vector<psmChannel*>& channels) {
  const bool multi = header_->GetXColumnMode() == kXColumnsMulti;
  // Once one channel has an X unit the X_Unit_Label row is written, and an
  // empty X unit goes into it as "s": the columns say what the file says.
  const bool anyXUnit = std::any_of(channels.begin(), channels.end(), [](psmChannel* channel) {
    WString xUnit;
    channel->GetXUnit(xUnit);
    return !xUnit.empty();
  });
  std::vector<std::unique_ptr<IChannelDataBlock>> made;
  auto add = [&](psmChannel& channel, uint32_t kind) {
    psmChannelHeader column = psmChannelDataBlock::HeaderFor(channel, kind, this);
    if (anyXUnit && kind != kColumnComment && column.xUnit.empty()) {
      column.xUnit = u"s";
      if (kind == kColumnXValues) column.unit = column.xUnit;
    }
    made.push_back(std::make_unique<psmChannelDataBlock>(column, this));
  };
  add(*channels.front(), kColumnXValues);
  for (size_t c = 0; c < channels.size(); ++c) {
    if (multi && c > 0) add(*channels[c], kColumnXValues);
    add(*channels[c], kColumnValues);
  }
  add(*channels.back(), kColumnComment);
  return made;
}

void psmChannelGroup::WriteHeaderLines(
    ICsvOStream& out, const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks) const {
  // The columns after the leading X column and before the comment column;
  // in mode Multi the rows leave the X columns empty.
  const size_t end = blocks.size() - 1;
  auto isValues = [&](size_t k) { return blocks[k]->GetKind() == kColumnValues; };
  auto row = [&](const char16_t* key, auto&& writeEntry) {
    out.Write(WString(key));
    for (size_t k = 1; k < end; ++k) {
      if (isValues(k)) {
        writeEntry(*blocks[k]);
      } else {
        out.NextField();
      }
    }
    out.NextField();
    out.EndLine();
  };
  auto anyValueColumn = [&](auto&& test) {
    for (size_t k = 1; k < end; ++k) {
      if (isValues(k) && test(*blocks[k])) return true;
    }
    return false;
  };

  out.EndLine();
  int64_t channelCount = 0;
  for (size_t k = 1; k < end; ++k) channelCount += isValues(k) ? 1 : 0;
  out.Write(WString(kChannelsKey));
  out.Write(channelCount);
  for (size_t k = 1; k < end; ++k) out.NextField();
  out.EndLine();

  row(u"Samples", [&](IChannelDataBlock& b) { out.Write(int64_t{b.GetSamples()}); });
  row(u"Date", [&](IChannelDataBlock& b) {
    util::conv::TimeStamp date;
    b.GetDate(date);
    WString text;
    header_->FormatDate(text, date);
    out.Write(text);
  });
  row(u"Time", [&](IChannelDataBlock& b) {
    util::conv::TimeStamp date;
    b.GetDate(date);
    WString text;
    header_->FormatTime(text, date);
    out.Write(text);
  });
  if (anyValueColumn([](IChannelDataBlock& b) {
        WString unit;
        b.GetUnit(unit);
        return !unit.empty();
      })) {
    row(u"Y_Unit_Label", [&](IChannelDataBlock& b) {
      WString unit;
      b.GetUnit(unit);
      out.Write(header_->ToFieldText(unit));
    });
  }
  if (anyValueColumn([](IChannelDataBlock& b) {
        WString xUnit;
        b.GetXUnit(xUnit);
        return !xUnit.empty();
      })) {
    row(u"X_Unit_Label", [&](IChannelDataBlock& b) {
      WString xUnit;
      b.GetXUnit(xUnit);
      out.Write(xUnit.empty() ? WString(u"s") : header_->ToFieldText(xUnit));
    });
  }
  row(u"X_Dimension", [&](IChannelDataBlock& b) {
    WString xDimension;
    b.GetXDimension(xDimension);
    xDimension = header_->ToFieldText(xDimension);
    // A blank entry would be passed over when read; blank reads as "Time".
    out.Write(OnlySpaces(xDimension) ? WString(u"Time") : xDimension);
  });
  row(u"X0", [&](IChannelDataBlock& b) { out.Write(b.GetX0()); });
  row(u"Delta_X", [&](IChannelDataBlock& b) { out.Write(b.GetDeltaX()); });
  out.Write(WString(u"***End_of_Header***"));
  out.EndLine();

  out.Write(WString(u"X_Value"));
  for (size_t k = 1; k < end; ++k) {
    if (isValues(k)) {
      WString name;
      blocks[k]->GetName(name);
      out.Write(header_->ToFieldText(name));
    } else {
      out.Write(WString(u"X_Value"));
    }
  }
  out.Write(WString(u"Comment"));
  out.EndLine();
}

namespace {

// The X value of a line, X0 + i * Delta_X, rounded to fifteen significant
// digits: the product carries binary noise (9 * 0.001 is
// 0.009000000000000001) that would otherwise be written as seventeen digits.
// X columns are computed, not stored values, so nothing is lost.
double XValue(double x0, double deltaX, uint64_t index) {
  const double x = x0 + static_cast<double>(index) * deltaX;
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 15);
  double rounded = x;
  std::from_chars(text, printed.ptr, rounded);
  return rounded;
}

}  // namespace

void psmChannelGroup::WriteDataLines(ICsvOStream& out,
                                     const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks,
                                     const std::vector<WriteColumn>& columns, uint64_t blockLength,
                                     uint64_t firstLine, uint64_t lineCount) const {
  const uint32_t mode = header_->GetXColumnMode();
  const IChannelDataBlock& lead = *blocks.front();
  const WString name = header_->ToFieldText(name_);
  for (uint64_t line = firstLine; line < lineCount; ++line) {
    const uint64_t b = line / blockLength;
    const uint64_t o = line % blockLength;
    if (mode == kXColumnsNo) {
      out.NextField();
    } else if (mode == kXColumnsOne) {
      out.Write(XValue(lead.GetX0(), lead.GetDeltaX(), line));
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      if (mode == kXColumnsMulti) {
        const IChannelDataBlock& x = *blocks[2 * c];
        const uint64_t samples = x.GetSamples();
        if (o < samples) {
          out.Write(XValue(x.GetX0(), x.GetDeltaX(), b * samples + o));
        } else {
          out.NextField();
        }
      }
      const WriteColumn& column = columns[c];
      const uint64_t i = b * column.samples + o;
      if (o < column.samples && i < column.count && i >= column.first &&
          i - column.first < column.values.size()) {
        out.Write(column.values[i - column.first]);
      } else {
        out.NextField();
      }
    }
    if (!name.empty()) {
      if (o == 0) {
        out.Write(name);
      } else {
        out.NextField();
      }
    }
    out.EndLine();
  }
}

}  // namespace hx
