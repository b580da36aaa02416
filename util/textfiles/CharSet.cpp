/*
 * Rebuilds the sorted units and the ASCII table together, so that both lookup paths of Contains
 * agree.
 */
#include "util/textfiles/CharSet.h"

#include <algorithm>
#include <iterator>

namespace hx::util::file {

void CharSet::Assign(const char16_t* units, size_t count) {
  // Built aside, so a failed allocation leaves the old set whole.
  std::vector<char16_t> sorted(units, units + count);
  std::sort(sorted.begin(), sorted.end());
  units_.swap(sorted);
  std::fill(std::begin(ascii_), std::end(ascii_), uint8_t{0});
  for (char16_t unit : units_) {
    if (unit < 128) ascii_[unit] = 1;
  }
}

bool CharSet::ContainsSearched(char16_t unit) const {
  return std::binary_search(units_.begin(), units_.end(), unit);
}

}  // namespace hx::util::file
