// The decoded values of a segment's data section, for reading every channel
// without rescanning the section for each: one pass over the lines converts
// the wanted value columns of each line together, and each column's values
// stay until that column has been read to its end.
//
// Decoded values live in memory while all sections of the process together
// stay within the budget; a pass that would exceed it keeps the columns that
// still fit in memory and decodes the others piece by piece into a scratch
// file (owner-only, in the temporary folder, without a name), from which
// reads are served. When
// neither can be had (memory refused, the scratch file cannot be written)
// the caller reads column by column from the file as before.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "format/psmLineStarts.h"
#include "hx/dsc/LargeArray.h"
#include "hx/dsc/ThreadPool.h"
#include "util/binaryfiles/FileIOTmpPtr.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvFormatter.h"

namespace hx {

class psmSectionCache {
 public:
  // The default budget for the decoded values in memory of all sections of
  // the process together, unless PSM_DECODE_MEMORY gives another in MiB.
  static constexpr uint64_t kDefaultBudget = uint64_t{1} << 30;
  static uint64_t DefaultBudget();
  // The memory the pieces of a pass into the scratch file take together.
  static constexpr uint64_t kDefaultWindowBytes = uint64_t{32} << 20;
  // Ranges of fewer lines are not worth a thread.
  static constexpr uint64_t kDefaultRangeLines = 16384;

  psmSectionCache() = default;
  psmSectionCache(const psmSectionCache&) = delete;
  psmSectionCache& operator=(const psmSectionCache&) = delete;
  ~psmSectionCache() { Clear(); }

  void SetBudget(uint64_t bytes) { budget_ = bytes; }
  uint64_t GetBudget() const { return budget_; }
  // For tests: small pieces, so that small sections take many.
  void SetWindowBytes(uint64_t bytes) { windowBytes_ = bytes < 8 ? 8 : bytes; }
  // The threads a pass may use; 1 decodes on the caller's thread alone.
  void SetThreads(unsigned threads) { threads_ = threads < 1 ? 1 : threads; }
  // The fewest lines worth a range of their own (for tests: small sections
  // cut into many ranges).
  void SetRangeLines(uint64_t lines) { rangeLines_ = lines < 1 ? 1 : lines; }
  // The ranges the last pass was cut into; 1 when it ran on one thread.
  uint64_t GetLastRangeCount() const { return lastRanges_; }

  // Nothing held: no pass taken since the last Clear, or every column
  // decoded was read to its end.
  bool Empty() const { return held_ == 0; }
  bool Holds(uint64_t column) const { return column < columns_.size() && columns_[column].Held(); }
  // Whether a held column's values are in memory rather than in the scratch
  // file: for tests.
  bool InMemory(uint64_t column) const {
    return Holds(column) && static_cast<bool>(columns_[column].values);
  }
  uint64_t GetLineCount() const { return lines_; }
  // The bytes of decoded values all sections of the process hold in memory.
  static uint64_t ProcessBytesInMemory() { return processBytes_.load(); }

  // Values of lines [first, first + count) of a held column (a long run from
  // memory on the pool's threads, as the decode had them). Failures of the
  // scratch file leave as the file layer's exceptions.
  void Copy(uint64_t column, uint64_t first, uint64_t count, double* out);
  // Values [first, first + count) of a column whose lines form blocks of
  // `period` lines, the first `samples` of each holding its values.
  void CopyPeriodic(uint64_t column, uint64_t first, uint64_t count, uint64_t samples,
                    uint64_t period, double* out);

  // Decodes `lines` lines from `start` (lines as the block counts them):
  // field k of each line for every k with decode[k] that is not held yet, a
  // field that holds no value left as `noValue`; the columns held stay. False,
  // with only those held before, when the section has fewer lines, memory
  // for the values is refused, or they go beyond the budget and the scratch
  // file cannot take them. A section of another number of lines than the
  // one held is decoded afresh. With more than one thread and a `file` that
  // gives views for concurrent reading, the lines are cut into ranges that
  // are decoded at once, each by a block like `block` over its own view of
  // the file, starting at lines of `lineStarts` where it has them; the
  // values are those of a pass on one thread.
  bool Fill(util::file::ICsvBlock& block, util::file::IFileIO* file, uint64_t start, uint64_t lines,
            const psmLineStarts& lineStarts, const std::vector<bool>& decode,
            util::file::ICsvFormatter* formatter, double noValue);
  // Decodes field `column` of `lines` lines from `start` into out[0, lines)
  // as Fill would, on as many threads, holding nothing: for a column read
  // whole at once, whose values need no copy. False when the section has
  // fewer lines.
  bool DecodeInto(util::file::ICsvBlock& block, util::file::IFileIO* file, uint64_t start,
                  uint64_t lines, const psmLineStarts& lineStarts, uint64_t column,
                  util::file::ICsvFormatter* formatter, double noValue, double* out);
  // The column's values are no longer needed.
  void Release(uint64_t column);
  void Clear();

 private:
  static constexpr uint64_t kNoSlot = UINT64_MAX;
  struct Column {
    dsc::LargeArray<double> values;  // in memory
    uint64_t slot = kNoSlot;         // or at slot x lines values in the scratch file
    bool Held() const { return static_cast<bool>(values) || slot != kNoSlot; }
  };
  // What one pass decodes.
  struct Pass {
    util::file::ICsvBlock& block;
    util::file::IFileIO* file;
    util::file::ICsvFormatter* formatter;
    double noValue;
    const psmLineStarts& lineStarts;
    uint64_t start;  // the position of the section's first line
    uint64_t lines;
  };
  // Lines [first, first + count) of the section, from the line at position.
  struct Range {
    uint64_t first;
    uint64_t count;
    uint64_t position;
  };
  // The block and numbers of the thread that decodes a range, and the
  // number of ranges of the pass.
  struct Worker {
    util::file::ICsvBlock* block;
    util::file::ICsvFormatter* formatter;
    size_t ranges;
  };
  // Where a piece of lines goes: field k of the piece's line i into
  // (*targets)[k][offset + i].
  struct Chunk {
    const std::vector<double*>* targets;
    uint64_t offset;
  };
  // How a range is decoded: `lines` at a time, into what `targets` gives for
  // the piece's first line and count, handed to `done` afterwards.
  struct Piece {
    uint64_t lines;
    std::function<Chunk(uint64_t first, uint64_t count)> targets;
    std::function<void(uint64_t first, uint64_t count)> done;
  };
  // The piece of a range for a worker; none when the worker cannot take it.
  using PieceOf = std::function<std::optional<Piece>(const Range&, Worker&)>;

  // The ranges of a pass: one on one thread, else about kRangesPerThread
  // for each, starting at noted lines where there are.
  std::vector<Range> CutRanges(const Pass& pass);
  // Frees a column's values, on a worker of the pool where the section has
  // one: giving back hundreds of megabytes page by page takes a while, and
  // the caller meanwhile copies the next column.
  void Free(dsc::LargeArray<double>& values);
  // Decodes the section's lines range by range, on several threads when it
  // can, else on the caller's; false when the section has fewer lines.
  bool Decode(const Pass& pass, const PieceOf& pieceOf);

  uint64_t budget_ = DefaultBudget();
  uint64_t windowBytes_ = kDefaultWindowBytes;
  unsigned threads_ = 1;
  uint64_t rangeLines_ = kDefaultRangeLines;
  uint64_t lastRanges_ = 0;
  uint64_t lines_ = 0;
  uint64_t held_ = 0;  // columns held
  std::vector<Column> columns_;
  // Made on the first pass beyond the budget; slots are given out in order.
  std::optional<util::file::FileIOTmpPtr> scratch_;
  uint64_t slots_ = 0;
  // Held from the first parallel pass on, while the section lives.
  std::shared_ptr<dsc::ThreadPool> pool_;

  static std::atomic<uint64_t> processBytes_;
};

}  // namespace hx
