// Where some lines of a segment's data start, noted while its lines are
// counted at opening: a range of values, or a range of a parallel pass,
// starts reading at the nearest noted line instead of passing over every
// line before it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hx {

struct psmLineStart {
  uint64_t line;      // counted from 0, the section's first data line
  uint64_t position;  // of its first character
};

class psmLineStarts {
 public:
  void Clear() { entries_.clear(); }
  // Lines are added in increasing order.
  void Add(uint64_t line, uint64_t position) { entries_.push_back({line, position}); }
  bool Empty() const { return entries_.empty(); }
  const std::vector<psmLineStart>& Entries() const { return entries_; }

  // The noted line at or before `line`; line 0 at `start` when none is.
  psmLineStart AtOrBefore(uint64_t line, uint64_t start) const {
    const auto after = std::upper_bound(
        entries_.begin(), entries_.end(), line,
        [](uint64_t wanted, const psmLineStart& entry) { return wanted < entry.line; });
    return after == entries_.begin() ? psmLineStart{0, start} : *(after - 1);
  }

 private:
  std::vector<psmLineStart> entries_;
};

}  // namespace hx
