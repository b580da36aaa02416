// What the user picks out of a file: a range of values, a group, channels.
// Groups and channels are named by name, or by their 0-based position when
// no group or channel has that name and the text is a number, or by the one
// name that equals the text without regard to case. A name not found gives
// the names there are.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/Client.h"

namespace psmtool {

// A selection that does not fit the file or is malformed: a usage error.
class SelectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ValueRange {
  uint64_t first = 0;
  std::optional<uint64_t> count;  // none: to the end
};

// "FIRST:COUNT", "FIRST:" (to the end) or ":COUNT" (from the start), with
// decimal digits only. Throws SelectionError for anything else.
ValueRange ParseRange(std::string_view text);

// The position of the group named by `which`. Throws SelectionError.
size_t SelectGroup(const std::vector<psm::host::GroupInfo>& groups, std::string_view which);

// The positions of the channels named by `which`, in that order; all
// channels when `which` is empty. Throws SelectionError, which names the
// group of `others` that has a channel not found in `group`.
std::vector<size_t> SelectChannels(const psm::host::GroupInfo& group,
                                   const std::vector<std::string>& which,
                                   const std::vector<psm::host::GroupInfo>* others = nullptr);

// "\"A\", \"B\" and 3 more": names for a message; "none" for no names.
std::string NameList(const std::vector<std::string_view>& names);

// Like SelectChannels, but leaves out names and positions that the group
// does not have: for a selection applied to several groups at once.
std::vector<size_t> SelectChannelsPresent(const psm::host::GroupInfo& group,
                                          const std::vector<std::string>& which);

}  // namespace psmtool
