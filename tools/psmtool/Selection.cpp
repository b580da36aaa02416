#include "tools/psmtool/Selection.h"

#include "tools/psmtool/NumberText.h"

namespace psmtool {

namespace {

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The position of the item called `which` among `names`, or the position
// `which` stands for; none when neither applies.
std::optional<size_t> Find(const std::vector<std::string_view>& names, std::string_view which) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == which) return i;
  const auto index = ParseUnsigned(which);
  if (index && *index < names.size()) return static_cast<size_t>(*index);
  return std::nullopt;
}

std::vector<std::string_view> ChannelNames(const psm::host::GroupInfo& group) {
  std::vector<std::string_view> names;
  for (const auto& c : group.channels) names.push_back(c.name);
  return names;
}

}  // namespace

ValueRange ParseRange(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text == ":")
    throw SelectionError("a range is FIRST:COUNT, FIRST: or :COUNT, not " + Quoted(text));
  ValueRange range;
  const std::string_view first = text.substr(0, colon);
  const std::string_view count = text.substr(colon + 1);
  if (!first.empty()) {
    const auto value = ParseUnsigned(first);
    if (!value)
      throw SelectionError("the first value of a range is a number, not " + Quoted(first));
    range.first = *value;
  }
  if (!count.empty()) {
    const auto value = ParseUnsigned(count);
    if (!value) throw SelectionError("the count of a range is a number, not " + Quoted(count));
    range.count = *value;
  }
  return range;
}

size_t SelectGroup(const std::vector<psm::host::GroupInfo>& groups, std::string_view which) {
  std::vector<std::string_view> names;
  for (const auto& g : groups) names.push_back(g.name);
  const auto found = Find(names, which);
  if (!found)
    throw SelectionError("no group " + Quoted(which) + " (" + std::to_string(groups.size()) +
                         " groups)");
  return *found;
}

std::vector<size_t> SelectChannels(const psm::host::GroupInfo& group,
                                   const std::vector<std::string>& which) {
  std::vector<size_t> out;
  if (which.empty()) {
    for (size_t i = 0; i < group.channels.size(); ++i) out.push_back(i);
    return out;
  }
  const auto names = ChannelNames(group);
  for (const auto& w : which) {
    const auto found = Find(names, w);
    if (!found)
      throw SelectionError("no channel " + Quoted(w) + " in group " + Quoted(group.name) + " (" +
                           std::to_string(names.size()) + " channels)");
    out.push_back(*found);
  }
  return out;
}

std::vector<size_t> SelectChannelsPresent(const psm::host::GroupInfo& group,
                                          const std::vector<std::string>& which) {
  if (which.empty()) return SelectChannels(group, which);
  std::vector<size_t> out;
  const auto names = ChannelNames(group);
  for (const auto& w : which)
    if (const auto found = Find(names, w)) out.push_back(*found);
  return out;
}

}  // namespace psmtool
