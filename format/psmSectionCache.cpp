#include "format/psmSectionCache.h"

#include <algorithm>
#include <atomic>

#include "format/psmDataNumericFormat.h"
#include "util/textfiles/CsvFormatterImp.h"

namespace hx {

using util::file::kLineEnded;

namespace {

// The fields from `first` on of a line that ended early hold no value.
void FillRest(const std::vector<double*>& targets, size_t first, uint64_t line, double noValue) {
  for (size_t k = first; k < targets.size(); ++k) {
    if (targets[k] != nullptr) targets[k][line] = noValue;
  }
}

// Decodes `count` lines from the block's current line on into the targets
// from index `first`; false when the block has fewer lines.
bool DecodeLines(util::file::ICsvBlock& block, uint64_t first, uint64_t count,
                 const std::vector<double*>& targets, util::file::ICsvFormatter* formatter,
                 double noValue) {
  const size_t last = targets.size();
  for (uint64_t line = first; line < first + count; ++line) {
    if (line != first && !block.NextLine()) return false;
    for (size_t k = 0; k < last; ++k) {
      if (targets[k] == nullptr) {
        if (!block.SkipToken()) {
          FillRest(targets, k + 1, line, noValue);
          break;
        }
        continue;
      }
      // A field without a value leaves the value as it is.
      double value = noValue;
      const int32_t status = block.GetNextToken(value, formatter);
      targets[k][line] = value;
      if (status == kLineEnded) {
        FillRest(targets, k + 1, line, noValue);
        break;
      }
    }
  }
  return true;
}

// Ranges per thread: some threads get slower lines or less of the machine.
constexpr uint64_t kRangesPerThread = 4;

template <class T>
struct Released {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};

}  // namespace

bool psmSectionCache::Fill(util::file::ICsvBlock& block, util::file::IFileIO* file, uint64_t start,
                           uint64_t lines, const std::vector<bool>& decode,
                           util::file::ICsvFormatter* formatter, double noValue) {
  if (held_ != 0 && lines != lines_) Clear();
  std::vector<bool> fresh(decode.size(), false);
  uint64_t wanted = 0;
  for (size_t k = 0; k < decode.size(); ++k) {
    fresh[k] = decode[k] && !Holds(k);
    wanted += fresh[k] ? 1 : 0;
  }
  if (lines == 0 || wanted == 0) return false;
  if (lines > budget_ / sizeof(double) / (held_ + wanted)) return false;
  // Fields after the last decoded one are not looked at.
  const size_t last = static_cast<size_t>(
      fresh.size() - (std::find(fresh.rbegin(), fresh.rend(), true) - fresh.rbegin()));
  if (columns_.size() < decode.size()) columns_.resize(decode.size());
  // Gives back what this pass took, keeping the columns held before.
  auto dropFresh = [&] {
    for (size_t k = 0; k < last; ++k) {
      if (fresh[k]) columns_[k].Reset();
    }
    if (held_ == 0) Clear();
    return false;
  };
  std::vector<double*> targets(last, nullptr);
  for (size_t k = 0; k < last; ++k) {
    if (!fresh[k]) continue;
    columns_[k] = dsc::LargeArray<double>::Make(lines);
    if (!columns_[k]) return dropFresh();
    targets[k] = columns_[k].get();
  }
  lastRanges_ = 1;
  const bool parallel = threads_ > 1 && file != nullptr && lines >= 2 * rangeLines_ &&
                        FillInParallel(block, *file, start, lines, targets, formatter, noValue);
  if (!parallel) {
    lastRanges_ = 1;
    block.Seek(start);
    if (!DecodeLines(block, 0, lines, targets, formatter, noValue)) return dropFresh();
  }
  lines_ = lines;
  held_ += wanted;
  return true;
}

bool psmSectionCache::FillInParallel(util::file::ICsvBlock& block, util::file::IFileIO& file,
                                     uint64_t start, uint64_t lines,
                                     const std::vector<double*>& targets,
                                     util::file::ICsvFormatter* formatter, double noValue) {
  // Where each range starts, found by passing over whole lines, which costs
  // little next to reading their fields.
  const uint64_t ranges =
      std::min<uint64_t>(uint64_t{threads_} * kRangesPerThread, lines / rangeLines_);
  const uint64_t step = (lines + ranges - 1) / ranges;
  std::vector<uint64_t> firsts;
  std::vector<uint64_t> positions;
  block.Seek(start);
  for (uint64_t first = 0; first < lines; first += step) {
    if (first != 0 && block.SkipLinesCount(step) != step) return false;
    firsts.push_back(first);
    positions.push_back(block.GetPosition());
  }
  lastRanges_ = firsts.size();
  if (!pool_) pool_ = dsc::ThreadPool::Acquire();
  std::atomic<bool> complete{true};
  pool_->Run(firsts.size(), threads_, [&](size_t range) {
    std::unique_ptr<util::file::IFileIO, Released<util::file::IFileIO>> view(
        file.CreateConcurrentReader());
    if (!view) {
      complete = false;
      return;
    }
    std::unique_ptr<util::file::ICsvBlock, Released<util::file::ICsvBlock>> reader(
        util::file::CreateCsvBlockLike(block, view.get()));
    if (!reader) {
      complete = false;
      return;
    }
    // Numbers as the data lines read them, with this thread's own buffers.
    util::file::CsvFormatterImp numbers;
    numbers.SetNumericFormat(psmDataNumericFormat::Create(reader->GetNumericFormat()));
    const std::vector<char16_t>& marker = formatter->GetNoValueString();
    if (!marker.empty()) numbers.SetNoValueString(dsc::WString(marker.data(), marker.size()));
    reader->Seek(positions[range]);
    const uint64_t count = std::min(step, lines - firsts[range]);
    if (!DecodeLines(*reader, firsts[range], count, targets, &numbers, noValue)) complete = false;
  });
  return complete;
}

void psmSectionCache::Release(uint64_t column) {
  if (!Holds(column)) return;
  columns_[column].Reset();
  if (--held_ == 0) Clear();
}

void psmSectionCache::Clear() {
  std::vector<dsc::LargeArray<double>>().swap(columns_);
  lines_ = 0;
  held_ = 0;
}

}  // namespace hx
