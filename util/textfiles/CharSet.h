// A set of UTF-16 units (separators, line ends, quotes, whitespace, comment
// signs), kept sorted ascending with duplicates allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace hx::util::file {

class CharSet {
 public:
  CharSet() = default;
  CharSet(std::initializer_list<char16_t> units) { Assign(units.begin(), units.size()); }
  explicit CharSet(std::u16string_view units) { Assign(units.data(), units.size()); }
  CharSet(const char16_t* units, size_t count) { Assign(units, count); }

  // Replaces the whole set.
  void Assign(const char16_t* units, size_t count);
  void Assign(std::u16string_view units) { Assign(units.data(), units.size()); }
  void Assign(char16_t unit) { Assign(&unit, 1); }
  void Clear() { Assign(nullptr, 0); }

  // The same answer as a binary search of the sorted units; units below 128
  // are looked up in a table, sets of one or two units compared directly.
  bool Contains(char16_t unit) const {
    if (unit < 128) return ascii_[unit] != 0;
    switch (units_.size()) {
      case 0:
        return false;
      case 1:
        return unit == units_[0];
      case 2:
        return unit == units_[0] || unit == units_[1];
      default:
        return ContainsSearched(unit);
    }
  }

  bool empty() const { return units_.empty(); }
  size_t size() const { return units_.size(); }
  // The smallest unit; the set must not be empty.
  char16_t front() const { return units_.front(); }
  char16_t operator[](size_t index) const { return units_[index]; }
  const std::vector<char16_t>& Units() const { return units_; }

  friend bool operator==(const CharSet& a, const CharSet& b) { return a.units_ == b.units_; }

 private:
  bool ContainsSearched(char16_t unit) const;

  std::vector<char16_t> units_;
  uint8_t ascii_[128] = {};  // membership of the units below 128
};

}  // namespace hx::util::file
