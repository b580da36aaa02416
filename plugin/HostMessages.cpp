/*
 * Keeps the host messages in a constant table and cuts their texts at the "{}" slots.
 * MakeHostMessage looks up an entry by its enumerator, then asks for part 0, 1 and so on,
 * streaming one argument between each two parts.
 */
#include "plugin/HostMessages.h"

#include <array>
#include <cstddef>

namespace DataCache {

namespace {

// Derived from the last enumerator, so one added after it must be named here instead.
constexpr size_t kMessageCount = static_cast<size_t>(HostMessage::kStoredValuesFirstWriteSkips) + 1;

constexpr std::array<HostMessageText, kMessageCount> kMessages = {{
    {HostMessage::kDriverNoMemory, "main", 54, eErrNoMemory,
     u"Unable to create Plugin interface! No memory left!"},
    {HostMessage::kCacheNoFileName, "ExternalCache", 113, eErrTempFile,
     u"No filename was set for temporary file!"},
    {HostMessage::kCacheSkipPastEnd, "ExternalCache", 90, eErrIndex, u"More to skip than exists!"},
    {HostMessage::kDriverSkipPastEnd, "ToRSXDriver", 281, eErrIndex,
     u"Should skip {} but only {} available!"},
    {HostMessage::kDriverNoSuchAttribute, "ToRSXDriver", 442, eErrUnknownAttribute,
     u"Attribute with name '{}' does not exist!"},
    {HostMessage::kDriverNoKeyForInstance, "ToRSXDriver", 332, eErrInvalidInstance,
     u"Unable to generate key for this instance!"},
    {HostMessage::kDriverEmptyKey, "ToRSXDriver", 342, eErrInvalidInstance,
     u"Unable to return instance for empty string!"},
    {HostMessage::kNoSuchCustomProperty, "DaInstElemCache", 247, eErrUnknownAttribute,
     u"Custom property with name '{}' does not exist and cannot be deleted!"},
    {HostMessage::kStoredValuesSkipPastEnd, "DaAttributeCacheExternal", 36, eErrIndex,
     u"Should skip more values than available!"},
    {HostMessage::kStoredValuesFirstWriteSkips, "DaAttributeCacheExternal", 119, eErrIndex,
     u"Illegal number of values to skip!"},
}};

// The table is indexed by the enumerator: each entry must sit at its own.
constexpr bool InEnumeratorOrder() {
  for (size_t i = 0; i < kMessageCount; ++i) {
    // A row left out at the end would be zero-filled, carry id 0 and fail here at compile time.
    if (kMessages[i].id != static_cast<HostMessage>(i)) return false;
  }
  return true;
}
static_assert(InEnumeratorOrder());

}  // namespace

const HostMessageText& HostMessageTextOf(HostMessage id) {
  // Not range-checked: `id` must be a declared enumerator.
  return kMessages[static_cast<size_t>(id)];
}

std::u16string_view HostMessagePart(std::u16string_view text, size_t n) {
  constexpr std::u16string_view kSlot = u"{}";
  size_t begin = 0;
  // Steps over n slots. In "Should skip {} but only {} available!" part 1 starts at 14, after the
  // slot at 12, and ends at the slot at 24, giving " but only ".
  for (size_t i = 0; i < n; ++i) {
    const size_t slot = text.find(kSlot, begin);
    // With fewer than n slots the part is empty, so surplus arguments are appended without text
    // between them.
    if (slot == std::u16string_view::npos) return {};
    begin = slot + kSlot.size();
  }
  const size_t end = text.find(kSlot, begin);
  return text.substr(begin, end == std::u16string_view::npos ? text.size() - begin : end - begin);
}

}  // namespace DataCache
