/*
 * Turns the text a user typed into positions in a file's groups and channels, or into a range of
 * values. Group and channel lookups run through one helper with three steps, so both accept the
 * same spellings. Its empty result means no match, and the caller decides what that is: an error
 * listing the names there are, or a name left out. Problems are thrown as SelectionError with a
 * complete message. The name views built for a lookup point into the caller's GroupInfo objects
 * and live only as long as the call.
 */
#include "tools/psmtool/Selection.h"

#include "tools/psmtool/NumberText.h"

namespace psmtool {

namespace {

constexpr size_t kNamesShown = 12;

std::string Quoted(std::string_view text) {
  std::string q;
  q.reserve(text.size() + 2);
  q += '"';
  q += text;
  q += '"';
  return q;
}

// Changes ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass unchanged, so "Ä"
// and "ä" stay different names.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The position of the item called `which` among `names`: the exact name
// first, then the position `which` stands for, then the one name equal to it
// without regard to case. None when nothing applies; SelectionError when
// several names differ from it only in case.
std::optional<size_t> Find(const std::vector<std::string_view>& names, std::string_view which,
                           const char* what) {
  // This pass comes first so that a channel really called "3" wins over position 3. Of several
  // equal names the first is taken; the others can be reached by position only.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == which) return i;
  const auto index = ParseUnsigned(which);
  // With 4 names, "3" gives the last one, while "4" falls through and ends as not found.
  if (index && *index < names.size()) return static_cast<size_t>(*index);
  std::vector<size_t> similar;
  for (size_t i = 0; i < names.size(); ++i)
    if (EqualIgnoringCase(names[i], which)) similar.push_back(i);
  if (similar.size() == 1) return similar[0];
  // Equal names count separately here: with "Temp" held twice, "temp" throws, while "Temp" was
  // already answered by the exact pass.
  if (similar.size() > 1) {
    std::vector<std::string_view> candidates;
    for (size_t i : similar) candidates.push_back(names[i]);
    throw SelectionError(std::string(what) + " " + Quoted(which) + " differs only in case from " +
                         NameList(candidates) + "; give the name exactly");
  }
  return std::nullopt;
}

std::vector<std::string_view> ChannelNames(const psm::host::GroupInfo& group) {
  std::vector<std::string_view> names;
  for (const auto& c : group.channels) names.push_back(c.name);
  return names;
}

}  // namespace

std::string NameList(const std::vector<std::string_view>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i)
    out += (i ? ", " : "") + Quoted(names[i]);
  // For 15 names the text is 12 quoted names and then " and 3 more".
  if (names.size() > kNamesShown)
    out += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return out.empty() ? "none" : out;
}

// Splits at the first colon; an empty side keeps the default of ValueRange. So "5:" gives first 5
// and no count, ":10" gives first 0 and count 10, and "1:2:3" fails on the count "2:3". The range
// is not compared with the length of any series here.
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
  const auto found = Find(names, which, "group");
  if (!found)
    throw SelectionError("no group " + Quoted(which) + "; the groups are " + NameList(names) +
                         " (or a position from 0)");
  return *found;
}

// Stops at the first name not found. A channel asked for twice, even once by name and once by
// position, appears twice in the result.
std::vector<size_t> SelectChannels(const psm::host::GroupInfo& group,
                                   const std::vector<std::string>& which,
                                   const std::vector<psm::host::GroupInfo>* others) {
  std::vector<size_t> out;
  if (which.empty()) {
    for (size_t i = 0; i < group.channels.size(); ++i) out.push_back(i);
    return out;
  }
  const auto names = ChannelNames(group);
  for (const auto& w : which) {
    const auto found = Find(names, w, "channel");
    if (!found) {
      std::string text = "no channel " + Quoted(w) + " in group " + Quoted(group.name) +
                         "; its channels are " + NameList(names);
      // The hint compares names only, not positions, and mentions a group once, as the break
      // leaves the loop over its channels.
      if (others) {
        for (const auto& g : *others) {
          if (&g == &group) continue;
          for (const auto& c : g.channels)
            if (c.name == w || EqualIgnoringCase(c.name, w)) {
              text += "; " + Quoted(c.name) + " is in group " + Quoted(g.name) + " (--group " +
                      g.name + ")";
              break;
            }
        }
      }
      throw SelectionError(text);
    }
    out.push_back(*found);
  }
  return out;
}

// The result can be empty when the group has none of the names. A name that fits several channels
// but for case still throws, from Find.
std::vector<size_t> SelectChannelsPresent(const psm::host::GroupInfo& group,
                                          const std::vector<std::string>& which) {
  if (which.empty()) return SelectChannels(group, which);
  std::vector<size_t> out;
  const auto names = ChannelNames(group);
  for (const auto& w : which)
    if (const auto found = Find(names, w, "channel")) out.push_back(*found);
  return out;
}

}  // namespace psmtool
