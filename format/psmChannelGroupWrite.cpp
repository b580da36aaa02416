// Writing a segment: its header rows and heading line the first time, then
// the data lines not yet in the file, appended at the end of the file.
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "DataCache/Errors.h"
#include "format/psmChannel.h"
#include "format/psmChannelDataBlock.h"
#include "format/psmChannelGroup.h"
#include "format/psmFileLayerGuard.h"
#include "format/psmGlobalHeader.h"
#include "format/psmKeys.h"
#include "format/psmLogicalChannelGroup.h"
#include "hx/dsc/ThreadPool.h"
#include "util/binaryfiles/UnbufferedAppender.h"
#include "util/conv/DoubleToText.h"

namespace hx {

namespace {

using dsc::WString;
using util::file::ICsvBlock;
using util::file::ICsvOStream;
namespace keys = psmKeys;

bool OnlySpaces(const WString& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit == u' '; });
}

// The X value of a line, X0 + i * Delta_X, rounded to fifteen significant
// digits: the product carries binary noise (9 * 0.001 is
// 0.009000000000000001) that would otherwise be written as seventeen digits.
// X columns are computed, not stored values, so nothing is lost.
double XValue(double x0, double deltaX, uint64_t index) {
  return util::conv::RoundToDigits(x0 + static_cast<double>(index) * deltaX,
                                   util::conv::kWrittenDigits);
}

}  // namespace

// One value column of the data lines to be written, with the values not yet
// in the file.
struct psmChannelGroup::WriteColumn {
  psmChannel* channel = nullptr;
  uint32_t samples = 0;
  uint64_t count = 0;  // the channel's values
  uint64_t first = 0;  // the index of data[0]
  // The values to write: where the channel holds them in memory, else a copy.
  const double* data = nullptr;
  uint64_t size = 0;
  std::vector<double> copy;
};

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
      WriteColumn column;
      column.channel = channel;
      column.samples = channel->GetSamples();
      column.count = channel->GetValueCount();
      columns.push_back(std::move(column));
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
      column.size = column.count - first;
      column.data = column.channel->MemoryValues(first, column.size);
      if (column.data != nullptr) continue;
      column.copy.resize(column.size);
      uint32_t read = 0;
      column.channel->ReadValues(static_cast<uint32_t>(first), static_cast<uint32_t>(column.size),
                                 read, column.copy.data());
      column.size = read;
      column.data = column.copy.data();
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
      dsc::Ref<ICsvOStream> out(block->CreateOStream());
      WriteHeaderLines(*out, made);
      written += out->WriteTo(file);
    }
    if (closeLastLine) {
      dsc::Ref<ICsvOStream> out(block->CreateOStream());
      out->EndLine();
      written += out->WriteTo(file);
    }
    const uint64_t dataStart = inFile > 0 ? reader_->GetStartPosition() : size + written;
    WriteDataLines(*block, *file, layout, columns, M, inFile, total);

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
    lineStarts_.Clear();
    rangeReader_.reset();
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
      column.xUnit = keys::kDefaultXUnit;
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
  out.Write(WString(keys::kChannels));
  out.Write(channelCount);
  for (size_t k = 1; k < end; ++k) out.NextField();
  out.EndLine();

  row(keys::kSamples, [&](IChannelDataBlock& b) { out.Write(int64_t{b.GetSamples()}); });
  row(keys::kDate, [&](IChannelDataBlock& b) {
    util::conv::TimeStamp date;
    b.GetDate(date);
    WString text;
    header_->FormatDate(text, date);
    out.Write(text);
  });
  row(keys::kTime, [&](IChannelDataBlock& b) {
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
    row(keys::kYUnitLabel, [&](IChannelDataBlock& b) {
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
    row(keys::kXUnitLabel, [&](IChannelDataBlock& b) {
      WString xUnit;
      b.GetXUnit(xUnit);
      out.Write(xUnit.empty() ? WString(keys::kDefaultXUnit) : header_->ToFieldText(xUnit));
    });
  }
  row(keys::kXDimension, [&](IChannelDataBlock& b) {
    WString xDimension;
    b.GetXDimension(xDimension);
    xDimension = header_->ToFieldText(xDimension);
    // A blank entry would be passed over when read; blank reads as "Time".
    out.Write(OnlySpaces(xDimension) ? WString(keys::kDefaultXDimension) : xDimension);
  });
  row(keys::kX0, [&](IChannelDataBlock& b) { out.Write(b.GetX0()); });
  row(keys::kDeltaX, [&](IChannelDataBlock& b) { out.Write(b.GetDeltaX()); });
  out.Write(WString(keys::kEndOfHeader));
  out.EndLine();

  out.Write(WString(keys::kXValueHeading));
  for (size_t k = 1; k < end; ++k) {
    if (isValues(k)) {
      WString name;
      blocks[k]->GetName(name);
      out.Write(header_->ToFieldText(name));
    } else {
      out.Write(WString(keys::kXValueHeading));
    }
  }
  out.Write(WString(keys::kCommentHeading));
  out.EndLine();
}

void psmChannelGroup::WriteDataLines(ICsvBlock& block, util::file::IFileIO& file,
                                     const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks,
                                     const std::vector<WriteColumn>& columns, uint64_t blockLength,
                                     uint64_t firstLine, uint64_t lineCount) const {
  const WString name = header_->ToFieldText(name_);
  auto format = [&](ICsvOStream& out, uint64_t from, uint64_t to) {
    FormatDataLines(out, blocks, columns, blockLength, name, from, to);
  };
  // Ranges of about kWriteRangeBytes of text (a field takes up to 24 bytes),
  // smaller where the threads' ranges would hold more than kWriteWindowBytes
  // at once: a window being formatted and the one before being written.
  const unsigned threads = header_->GetDecodeThreads();
  const uint64_t perWindow = uint64_t{threads} * kWriteRangesPerThread;
  const uint64_t rangeBytes = std::min(kWriteRangeBytes, kWriteWindowBytes / (2 * perWindow));
  const bool multi = header_->GetXColumnMode() == kXColumnsMulti;
  const uint64_t fields = columns.size() * (multi ? 2 : 1) + 2;
  const uint64_t rangeLines = std::max<uint64_t>(64, rangeBytes / (24 * fields));
  auto newWriter = [&block, rangeLines] {
    dsc::Ref<ICsvOStream> out(block.CreateOStream());
    out->SetLinesInMemory(rangeLines);
    return out;
  };
  // A long text goes past the system's cache: the sync at the end then has
  // little to flush, and no page of the cache is filled on the way. A field
  // takes at least two bytes.
  std::optional<util::file::UnbufferedAppender> appender;
  util::file::IFileIO* target = &file;
  if ((lineCount - firstLine) * fields * 2 >= kUnbufferedWriteBytes) {
    appender.emplace(file, file.GetSize());
    target = &*appender;
  }
  if (threads <= 1 || lineCount - firstLine < 2 * rangeLines) {
    // Range after range, each kept in memory and written out: the bytes of
    // one writer without the round trip of its text through a temporary file.
    // One writer for all of them: its memory is fresh only once.
    dsc::Ref<ICsvOStream> out = newWriter();
    for (uint64_t from = firstLine; from < lineCount; from += rangeLines) {
      format(*out, from, std::min(from + rangeLines, lineCount));
      out->WriteTo(target);
      out->Clear();
    }
    if (appender) appender->Finish();
    return;
  }
  // A window of ranges is formatted on the threads at once, each range into
  // a writer of its own, while one task writes the window before in order:
  // the bytes are those of one writer, the memory that of two windows.
  // Two sets of writers take turns, formatting one window and writing the
  // other: their memory is fresh only in the first two windows.
  const std::shared_ptr<dsc::ThreadPool> pool = dsc::ThreadPool::Acquire();
  std::vector<dsc::Ref<ICsvOStream>> outs;
  std::vector<dsc::Ref<ICsvOStream>> formatted;
  size_t toWrite = 0;  // of `formatted`'s writers, the first ones hold a window
  auto writeOut = [target, &toWrite](std::vector<dsc::Ref<ICsvOStream>>& writers) {
    for (size_t i = 0; i < toWrite; ++i) {
      writers[i]->WriteTo(target);
      writers[i]->Clear();
    }
    toWrite = 0;
  };
  for (uint64_t window = firstLine; window < lineCount; window += perWindow * rangeLines) {
    const uint64_t ranges = std::min(perWindow, (lineCount - window + rangeLines - 1) / rangeLines);
    while (outs.size() < ranges) outs.push_back(newWriter());
    pool->Run(ranges + 1, threads, [&](size_t task) {
      if (task == 0) {
        writeOut(formatted);
        return;
      }
      const uint64_t from = window + (task - 1) * rangeLines;
      format(*outs[task - 1], from, std::min(from + rangeLines, lineCount));
    });
    std::swap(outs, formatted);
    toWrite = ranges;
  }
  writeOut(formatted);
  if (appender) appender->Finish();
}

void psmChannelGroup::FormatDataLines(ICsvOStream& out,
                                      const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks,
                                      const std::vector<WriteColumn>& columns, uint64_t blockLength,
                                      const WString& name, uint64_t firstLine,
                                      uint64_t lineCount) const {
  const uint32_t mode = header_->GetXColumnMode();
  const bool multi = mode == kXColumnsMulti;
  const IChannelDataBlock& lead = *blocks.front();
  // The numbers of a chunk of lines (X values and channel values, NaN where
  // a line holds none: an empty field) are gathered column by column, each
  // column's values one after another, not line by line across all the
  // columns at once; then each line goes to the writer in one call.
  constexpr uint64_t kChunkLines = 64;
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  const size_t width = (mode == kXColumnsOne ? 1 : 0) + columns.size() * (multi ? 2 : 1);
  std::vector<double> numbers(kChunkLines * width);
  // Each line's block and offset in it, found once for all the columns.
  uint64_t blockOf[kChunkLines];
  uint64_t offsetOf[kChunkLines];
  for (uint64_t chunk = firstLine; chunk < lineCount; chunk += kChunkLines) {
    const uint64_t end = std::min(lineCount, chunk + kChunkLines);
    uint64_t b = chunk / blockLength;
    uint64_t o = chunk % blockLength;
    for (uint64_t k = 0; k < end - chunk; ++k) {
      blockOf[k] = b;
      offsetOf[k] = o;
      if (++o == blockLength) {
        o = 0;
        ++b;
      }
    }
    size_t field = 0;
    auto gather = [&](auto&& number) {
      double* to = numbers.data() + field++;
      for (uint64_t k = 0; k < end - chunk; ++k, to += width) {
        *to = number(blockOf[k], offsetOf[k], chunk + k);
      }
    };
    if (mode == kXColumnsOne) {
      gather([&](uint64_t, uint64_t, uint64_t line) {
        return XValue(lead.GetX0(), lead.GetDeltaX(), line);
      });
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      if (multi) {
        const IChannelDataBlock& x = *blocks[2 * c];
        const uint64_t samples = x.GetSamples();
        gather([&](uint64_t b, uint64_t o, uint64_t) {
          return o < samples ? XValue(x.GetX0(), x.GetDeltaX(), b * samples + o) : kNone;
        });
      }
      const WriteColumn& column = columns[c];
      gather([&](uint64_t b, uint64_t o, uint64_t) {
        const uint64_t i = b * column.samples + o;
        const bool held = o < column.samples && i < column.count && i >= column.first &&
                          i - column.first < column.size;
        return held ? column.data[i - column.first] : kNone;
      });
    }
    const double* row = numbers.data();
    for (uint64_t k = 0; k < end - chunk; ++k, row += width) {
      if (mode == kXColumnsNo) out.NextField();
      out.WriteDoubles(row, width);
      if (!name.empty()) {
        if (offsetOf[k] == 0) {
          out.Write(name);
        } else {
          out.NextField();
        }
      }
      out.EndLine();
    }
  }
}

}  // namespace hx
