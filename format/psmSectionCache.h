// The decoded values of a segment's data section, for reading every channel
// without rescanning the section for each: one pass over the lines converts
// the wanted value columns of each line together, and each column's values
// stay until that column has been read to its end. A pass is taken only when
// the values as doubles fit the memory budget; otherwise the caller reads
// column by column as before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hx/dsc/LargeArray.h"
#include "hx/dsc/ThreadPool.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvFormatter.h"

namespace hx {

class psmSectionCache {
 public:
  // The default budget for the decoded values of one section.
  static constexpr uint64_t kDefaultBudget = uint64_t{1} << 30;
  // Ranges of fewer lines are not worth a thread.
  static constexpr uint64_t kDefaultRangeLines = 16384;

  void SetBudget(uint64_t bytes) { budget_ = bytes; }
  uint64_t GetBudget() const { return budget_; }
  // The threads a pass may use; 1 decodes on the caller's thread alone.
  void SetThreads(unsigned threads) { threads_ = threads < 1 ? 1 : threads; }
  unsigned GetThreads() const { return threads_; }
  // The fewest lines worth a range of their own (for tests: small sections
  // cut into many ranges).
  void SetRangeLines(uint64_t lines) { rangeLines_ = lines < 1 ? 1 : lines; }
  // The ranges the last pass was cut into; 1 when it ran on one thread.
  uint64_t GetLastRangeCount() const { return lastRanges_; }

  // Nothing held: no pass taken since the last Clear, or every column
  // decoded was read to its end.
  bool Empty() const { return held_ == 0; }
  bool Holds(uint64_t column) const {
    return column < columns_.size() && static_cast<bool>(columns_[column]);
  }
  // The values of a held column, one per line of the section.
  const double* Column(uint64_t column) const { return columns_[column].get(); }
  uint64_t GetLineCount() const { return lines_; }

  // Decodes `lines` lines from `start` (lines as the block counts them):
  // field k of each line for every k with decode[k] that is not held yet, a
  // field that holds no value left as `noValue`; the columns held stay. False,
  // with only those held before, when the values held and new would exceed
  // the budget, the memory for them is refused or the section has fewer
  // lines. A section of another number of lines than the one held is
  // decoded afresh. With more than one thread and a `file` that gives views
  // for concurrent reading, the lines are cut into ranges that are decoded
  // at once, each by a block like `block` over its own view of the file; the
  // values are those of a pass on one thread.
  bool Fill(util::file::ICsvBlock& block, util::file::IFileIO* file, uint64_t start, uint64_t lines,
            const std::vector<bool>& decode, util::file::ICsvFormatter* formatter, double noValue);
  // The column's values are no longer needed.
  void Release(uint64_t column);
  void Clear();

 private:
  // Decodes the lines of each range on its own thread; false when a range
  // could not be read so (the caller then takes the pass on one thread).
  bool FillInParallel(util::file::ICsvBlock& block, util::file::IFileIO& file, uint64_t start,
                      uint64_t lines, const std::vector<double*>& targets,
                      util::file::ICsvFormatter* formatter, double noValue);

  uint64_t budget_ = kDefaultBudget;
  unsigned threads_ = 1;
  uint64_t rangeLines_ = kDefaultRangeLines;
  uint64_t lastRanges_ = 0;
  // Held from the first parallel pass on, while the section lives.
  std::shared_ptr<dsc::ThreadPool> pool_;
  uint64_t lines_ = 0;
  uint64_t held_ = 0;  // columns held
  // Each value is written once, by the pass.
  std::vector<dsc::LargeArray<double>> columns_;
};

}  // namespace hx
