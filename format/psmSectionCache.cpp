#include "format/psmSectionCache.h"

#include <algorithm>

namespace hx {

using util::file::kLineEnded;

namespace {

// The fields from `first` on of a line that ended early hold no value.
void FillRest(const std::vector<double*>& targets, size_t first, uint64_t line, double noValue) {
  for (size_t k = first; k < targets.size(); ++k) {
    if (targets[k] != nullptr) targets[k][line] = noValue;
  }
}

}  // namespace

bool psmSectionCache::Fill(util::file::ICsvBlock& block, uint64_t start, uint64_t lines,
                           const std::vector<bool>& decode, util::file::ICsvFormatter* formatter,
                           double noValue) {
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
  block.Seek(start);
  for (uint64_t line = 0; line < lines; ++line) {
    if (line != 0 && !block.NextLine()) return dropFresh();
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
  lines_ = lines;
  held_ += wanted;
  return true;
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
