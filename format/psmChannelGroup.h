// One segment of the measurement file: parses its header rows into one file
// data block per column (leading X column, channel columns, comment column),
// reads column values through a column reader over the header's block, and
// writes its header and data lines. Every read of values goes through
// ReadBlockValues, the one place that knows where a column's values lie.
// Reading lives in psmChannelGroupRead.cpp, writing in psmChannelGroupWrite.cpp;
// both take the format's texts from psmKeys.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "format/IChannelDataBlock.h"
#include "format/psmChannelHeader.h"
#include "format/psmLineStarts.h"
#include "format/psmSectionCache.h"
#include "hx/dsc/Ref.h"
#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/conv/TimeStamp.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvChannels.h"
#include "util/textfiles/ICsvOStream.h"

namespace hx {

class psmChannel;
class psmGlobalHeader;
class psmLogicalChannelGroup;

class psmChannelGroup {
 public:
  // States.
  static constexpr uint32_t kNew = 0;      // made for writing, not yet in the file
  static constexpr uint32_t kInFile = 1;   // parsed, or written
  static constexpr uint32_t kReading = 4;  // header not parsed yet

  // A segment of the file with channelCount channels, to be parsed.
  psmChannelGroup(uint32_t channelCount, psmGlobalHeader* header);
  // A segment for writing.
  explicit psmChannelGroup(psmGlobalHeader* header);
  psmChannelGroup(const psmChannelGroup&) = delete;
  psmChannelGroup& operator=(const psmChannelGroup&) = delete;
  virtual ~psmChannelGroup();

  // Reads the segment header from the block's current line on and sets up
  // the blocks and the column reader; the block is left where the search for
  // the next segment goes on. False when the header cannot be used.
  bool Parse(util::file::ICsvBlock* block);

  void GetName(dsc::WString& out) const { out = name_; }
  // Only in state kNew.
  void SetName(const dsc::WString& name);
  void SetLogicalGroup(psmLogicalChannelGroup* group) { logicalGroup_ = group; }
  psmLogicalChannelGroup* GetLogicalGroup() const { return logicalGroup_; }
  uint32_t GetState() const { return state_; }
  const util::conv::TimeStamp& GetCreationTime() const { return creationTime_; }
  // The position of the segment's first data line.
  uint64_t GetDataStart() const { return dataStart_; }

  uint32_t GetBlockCount() const { return static_cast<uint32_t>(blocks_.size()); }
  // Null when out of range.
  IChannelDataBlock* GetBlock(uint32_t index) const;
  // eErrInvalidArgument when the block is not the segment's.
  uint32_t IndexOfBlock(const IChannelDataBlock* block) const;

  // The number of values of a column in the file: with multi headings the
  // smaller of its samples and the data lines, without (lines div M) times
  // its samples (M the segment's largest number of samples).
  uint32_t GetBlockValueCount(const IChannelDataBlock* block);
  // Up to count values of the column from start; values the file leaves
  // empty or that hold no number read as NaN. eErrIndex when start lies
  // beyond the column's values. The first column read is decoded alone;
  // once a second one is read, every other value column of the section (and
  // every X column while X channels are shown) is decoded in one pass, when
  // their values fit the decode budget: reading channel after channel parses
  // each line at most twice, and reading one channel costs its own scan.
  void ReadBlockValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer,
                       const IChannelDataBlock* block);
  // The bytes the decoded values of all sections of the process may take in
  // memory; beyond, a section's columns go to a scratch file.
  void SetDecodeBudget(uint64_t bytes) {
    cache_.SetBudget(bytes);
    decodeRefused_ = false;
  }
  // For tests: the memory a pass into the scratch file decodes at a time,
  // and the fewest lines a range for a thread of its own takes.
  void SetDecodeWindowBytes(uint64_t bytes) { cache_.SetWindowBytes(bytes); }
  void SetDecodeRangeLines(uint64_t lines) { cache_.SetRangeLines(lines); }
  uint64_t GetLastDecodeRanges() const { return cache_.GetLastRangeCount(); }
  // Whether a decoded column is held in memory rather than in the scratch
  // file: for tests.
  bool HoldsInMemory(uint64_t column) const { return cache_.InMemory(column); }
  // Whether the values of the column (a field of the data lines, counted
  // from 0) are held decoded: for tests.
  bool HoldsDecoded(uint64_t column) const { return cache_.Holds(column); }

  // Writes the segment's header (first time) and the data lines not yet in
  // the file at the end of the file. eErrBadContent when lines would have to be
  // added to a segment that other segments follow in the file; eErrInvalidArgument for
  // a channel that is not the file model's.
  void Write(util::file::ICsvBlock* block, util::file::IFileIO* file);

 private:
  class RowReader;
  struct Rows;
  struct WriteColumn;

  bool ParseHeader(util::file::ICsvBlock& block);
  bool ReadRows(RowReader& reader, Rows& rows);
  void MakeRecords(const Rows& rows, const std::vector<dsc::WString>& headings,
                   std::vector<psmChannelHeader>& records) const;
  // Reads the segment's name from the first data line; false when there is
  // no data line.
  bool ReadFirstDataLine(util::file::ICsvBlock& block, size_t columns);
  uint64_t CountDataLines(util::file::ICsvBlock& block);
  // Up to `wanted` values of a column from value `start` in a segment with
  // multi headings, read from the file beginning at the noted line start
  // nearest before it.
  void ReadRange(uint64_t column, uint64_t start, uint64_t wanted, uint64_t& delivered,
                 double* buffer, util::file::ICsvFormatter* formatter);
  // Whether a decoding pass takes the column's values.
  bool Decodes(const IChannelDataBlock& block) const;
  // Serves the read from the decoded section; false when the column is not
  // decoded and cannot be.
  bool ReadDecoded(uint64_t column, uint64_t start, uint64_t wanted, uint64_t available,
                   double* buffer, const IChannelDataBlock& block);

  bool FollowedBySegmentInFile() const;
  std::vector<std::unique_ptr<IChannelDataBlock>> MakeWriteBlocks(
      const std::vector<psmChannel*>& channels);
  void WriteHeaderLines(util::file::ICsvOStream& out,
                        const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks) const;
  // The data lines [firstLine, lineCount) written at the file's current
  // position; formatted on several threads for large segments.
  void WriteDataLines(util::file::ICsvBlock& block, util::file::IFileIO& file,
                      const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks,
                      const std::vector<WriteColumn>& columns, uint64_t blockLength,
                      uint64_t firstLine, uint64_t lineCount) const;
  // Lines [firstLine, lineCount) into `out`; `name` is the comment field of
  // each block's first line.
  void FormatDataLines(util::file::ICsvOStream& out,
                       const std::vector<std::unique_ptr<IChannelDataBlock>>& blocks,
                       const std::vector<WriteColumn>& columns, uint64_t blockLength,
                       const dsc::WString& name, uint64_t firstLine, uint64_t lineCount) const;
  // The text of a range of data lines formatted on a thread of its own, the
  // ranges a thread takes at a time, and the most text of all ranges at once.
  static constexpr uint64_t kWriteRangeBytes = uint64_t{1} << 20;
  static constexpr uint64_t kWriteRangesPerThread = 4;
  static constexpr uint64_t kWriteWindowBytes = uint64_t{16} << 20;
  // Data lines of at least about this much text are written past the
  // system's cache (util/binaryfiles/UnbufferedAppender.h).
  static constexpr uint64_t kUnbufferedWriteBytes = uint64_t{16} << 20;

  uint32_t channelCount_;
  psmGlobalHeader* header_;
  uint64_t dataStart_ = 0;
  std::vector<std::unique_ptr<IChannelDataBlock>> blocks_;
  dsc::WString name_;
  dsc::Ref<util::file::ICsvChannels> reader_;
  uint32_t state_;
  psmLogicalChannelGroup* logicalGroup_ = nullptr;
  util::conv::TimeStamp creationTime_;
  // The largest number of samples of the segment's columns: the length of a
  // block of lines.
  uint32_t maxSamples_ = 0;
  psmSectionCache cache_;
  // Every kIndexStep-th line's position, noted while the lines are counted
  // at opening (multi headings only): where ranges of values and the ranges
  // of a parallel pass start.
  static constexpr uint64_t kIndexStep = 8192;
  // The fewest values a first read of a column asks for that make it decoded.
  static constexpr uint64_t kDecodedRead = 65536;
  psmLineStarts lineStarts_;
  // A reader that starts at a noted line, kept for the reads that follow.
  dsc::Ref<util::file::ICsvChannels> rangeReader_;
  uint64_t rangeReaderLine_ = 0;
  // The section could not be decoded (over the budget, or shorter than
  // counted).
  bool decodeRefused_ = false;
  // The first column read, decoded alone; then the pass for the others.
  static constexpr uint64_t kNoColumn = UINT64_MAX;
  uint64_t firstColumn_ = kNoColumn;
  bool decodedAll_ = false;
};

}  // namespace hx
