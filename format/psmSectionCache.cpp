#include "format/psmSectionCache.h"

#include <algorithm>
#include <atomic>

#include "format/psmDataNumericFormat.h"
#include "util/binaryfiles/Exception.h"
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

// Decodes `count` lines from the block's current line on into
// targets[k][offset ...]; false when the block has fewer lines.
bool DecodeLines(util::file::ICsvBlock& block, uint64_t count, uint64_t offset,
                 const std::vector<double*>& targets, util::file::ICsvFormatter* formatter,
                 double noValue) {
  const size_t last = targets.size();
  for (uint64_t line = offset; line < offset + count; ++line) {
    if (line != offset && !block.NextLine()) return false;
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

std::atomic<uint64_t> psmSectionCache::processBytes_{0};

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
  if (columns_.size() < decode.size()) columns_.resize(decode.size());
  const Pass pass{block, file, formatter, noValue};

  // In memory while every section of the process stays within the budget.
  const bool fits = lines <= budget_ / sizeof(double) / wanted;
  const uint64_t bytes = fits ? lines * wanted * sizeof(double) : 0;
  if (!fits || processBytes_.fetch_add(bytes) + bytes > budget_) {
    processBytes_.fetch_sub(bytes);
    if (!FillScratch(pass, start, lines, fresh)) return false;
    lines_ = lines;
    held_ += wanted;
    return true;
  }
  // Fields after the last decoded one are not looked at.
  const size_t last = static_cast<size_t>(
      fresh.size() - (std::find(fresh.rbegin(), fresh.rend(), true) - fresh.rbegin()));
  // Gives back what this pass took, keeping the columns held before.
  auto dropFresh = [&] {
    for (size_t k = 0; k < last; ++k) {
      if (fresh[k]) columns_[k].values.Reset();
    }
    processBytes_.fetch_sub(bytes);
    if (held_ == 0) Clear();
    return false;
  };
  std::vector<double*> targets(last, nullptr);
  for (size_t k = 0; k < last; ++k) {
    if (!fresh[k]) continue;
    columns_[k].values = dsc::LargeArray<double>::Make(lines);
    if (!columns_[k].values) return dropFresh();
    targets[k] = columns_[k].values.get();
  }
  try {
    if (!DecodeWindow(pass, start, 0, lines, targets, nullptr)) return dropFresh();
  } catch (...) {
    dropFresh();
    throw;
  }
  lines_ = lines;
  held_ += wanted;
  return true;
}

bool psmSectionCache::FillScratch(const Pass& pass, uint64_t start, uint64_t lines,
                                  const std::vector<bool>& fresh) {
  const size_t last = static_cast<size_t>(
      fresh.size() - (std::find(fresh.rbegin(), fresh.rend(), true) - fresh.rbegin()));
  const uint64_t wanted = static_cast<uint64_t>(std::count(fresh.begin(), fresh.end(), true));
  const uint64_t window =
      std::min(lines, std::max<uint64_t>(1, windowBytes_ / sizeof(double) / wanted));
  std::vector<dsc::LargeArray<double>> buffers(last);
  std::vector<double*> targets(last, nullptr);
  std::vector<uint64_t> slots(last, kNoSlot);
  uint64_t slot = slots_;
  for (size_t k = 0; k < last; ++k) {
    if (!fresh[k]) continue;
    buffers[k] = dsc::LargeArray<double>::Make(window);
    if (!buffers[k]) return false;
    targets[k] = buffers[k].get();
    slots[k] = slot++;
  }
  try {
    if (!scratch_) scratch_.emplace();
    util::file::IFileIO& scratch = *scratch_->Get();
    uint64_t position = start;
    for (uint64_t first = 0; first < lines; first += window) {
      const uint64_t count = std::min(window, lines - first);
      const bool more = first + count < lines;
      uint64_t next = 0;
      if (!DecodeWindow(pass, position, first, count, targets, more ? &next : nullptr)) {
        return false;
      }
      for (size_t k = 0; k < last; ++k) {
        if (targets[k] == nullptr) continue;
        scratch.WriteAt((slots[k] * lines + first) * sizeof(double), count * sizeof(double),
                        reinterpret_cast<const uint8_t*>(targets[k]));
      }
      position = next;
    }
  } catch (const util::file::Exception&) {
    // A full disk or a failing scratch file: read the columns from the file.
    return false;
  }
  for (size_t k = 0; k < last; ++k) {
    if (slots[k] != kNoSlot) columns_[k].slot = slots[k];
  }
  slots_ = slot;
  return true;
}

bool psmSectionCache::DecodeWindow(const Pass& pass, uint64_t position, uint64_t first,
                                   uint64_t count, const std::vector<double*>& targets,
                                   uint64_t* next) {
  lastRanges_ = 1;
  if (threads_ > 1 && pass.file != nullptr && count >= 2 * rangeLines_ &&
      DecodeInParallel(pass, position, first, count, targets, next)) {
    return true;
  }
  lastRanges_ = 1;
  pass.block.Seek(position);
  if (!DecodeLines(pass.block, count, 0, targets, pass.formatter, pass.noValue)) return false;
  if (next == nullptr) return true;
  if (!pass.block.NextLine()) return false;
  *next = pass.block.GetPosition();
  return true;
}

bool psmSectionCache::DecodeInParallel(const Pass& pass, uint64_t position, uint64_t /*first*/,
                                       uint64_t count, const std::vector<double*>& targets,
                                       uint64_t* next) {
  util::file::ICsvBlock& block = pass.block;
  // Where each range starts, found by passing over whole lines, which costs
  // little next to reading their fields.
  const uint64_t ranges =
      std::min<uint64_t>(uint64_t{threads_} * kRangesPerThread, count / rangeLines_);
  const uint64_t step = (count + ranges - 1) / ranges;
  std::vector<uint64_t> offsets;
  std::vector<uint64_t> positions;
  block.Seek(position);
  for (uint64_t offset = 0; offset < count; offset += step) {
    if (offset != 0 && block.SkipLinesCount(step) != step) return false;
    offsets.push_back(offset);
    positions.push_back(block.GetPosition());
  }
  if (next != nullptr) {
    const uint64_t rest = count - offsets.back();
    if (block.SkipLinesCount(rest) != rest) return false;
    *next = block.GetPosition();
  }
  lastRanges_ = offsets.size();
  if (!pool_) pool_ = dsc::ThreadPool::Acquire();
  std::atomic<bool> complete{true};
  pool_->Run(offsets.size(), threads_, [&](size_t range) {
    std::unique_ptr<util::file::IFileIO, Released<util::file::IFileIO>> view(
        pass.file->CreateConcurrentReader());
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
    const std::vector<char16_t>& marker = pass.formatter->GetNoValueString();
    if (!marker.empty()) numbers.SetNoValueString(dsc::WString(marker.data(), marker.size()));
    reader->Seek(positions[range]);
    const uint64_t lines = std::min(step, count - offsets[range]);
    if (!DecodeLines(*reader, lines, offsets[range], targets, &numbers, pass.noValue)) {
      complete = false;
    }
  });
  return complete;
}

void psmSectionCache::Copy(uint64_t column, uint64_t first, uint64_t count, double* out) {
  const Column& held = columns_[column];
  if (held.values) {
    std::copy_n(held.values.get() + first, count, out);
    return;
  }
  scratch_->Get()->ReadAt((held.slot * lines_ + first) * sizeof(double), count * sizeof(double),
                          reinterpret_cast<uint8_t*>(out));
}

void psmSectionCache::CopyPeriodic(uint64_t column, uint64_t first, uint64_t count,
                                   uint64_t samples, uint64_t period, double* out) {
  const Column& held = columns_[column];
  // From the scratch file the lines are read a stretch at a time, not a
  // run of `samples` values per request.
  constexpr uint64_t kStretch = 65536;
  std::vector<double> stretch;
  uint64_t stretchFirst = 0;
  for (uint64_t i = 0; i < count;) {
    const uint64_t value = first + i;
    const uint64_t offset = value % samples;
    const uint64_t index = value / samples * period + offset;
    uint64_t n = std::min(count - i, samples - offset);
    if (held.values) {
      std::copy_n(held.values.get() + index, n, out + i);
    } else {
      if (stretch.empty() || index < stretchFirst || index >= stretchFirst + stretch.size()) {
        stretchFirst = index;
        stretch.resize(std::min(kStretch, lines_ - index));
        Copy(column, stretchFirst, stretch.size(), stretch.data());
      }
      n = std::min(n, stretchFirst + stretch.size() - index);
      std::copy_n(stretch.data() + (index - stretchFirst), n, out + i);
    }
    i += n;
  }
}

void psmSectionCache::Release(uint64_t column) {
  if (!Holds(column)) return;
  Column& held = columns_[column];
  if (held.values) processBytes_.fetch_sub(lines_ * sizeof(double));
  held.values.Reset();
  held.slot = kNoSlot;
  if (--held_ == 0) Clear();
}

void psmSectionCache::Clear() {
  for (const Column& column : columns_) {
    if (column.values) processBytes_.fetch_sub(lines_ * sizeof(double));
  }
  std::vector<Column>().swap(columns_);
  scratch_.reset();
  slots_ = 0;
  lines_ = 0;
  held_ = 0;
}

}  // namespace hx
