// Every message with a location that the driver and the framework raise, in
// one table: the stem and line of its "stem(line): ERROR(code): " prefix, its
// code and its text. Hosts match on these texts, so the stems and lines stay
// as they are even where the code that raises them has moved.
#pragma once

#include <cstdint>
#include <string_view>

#include "DataCache/Errors.h"
#include "plugin/ToIntMsg.h"

namespace DataCache {

enum class HostMessage : uint8_t {
  kDriverNoMemory,               // the driver object cannot be allocated
  kCacheNoFileName,              // the value cache store was given no file name
  kCacheSkipPastEnd,             // a write starts after the stored values
  kDriverSkipPastEnd,            // {skip}, {available}: a listing skips past its end
  kDriverNoSuchAttribute,        // {name}: an attribute asked for by name
  kDriverNoKeyForInstance,       // an instance without a key
  kDriverEmptyKey,               // an instance asked for by an empty key
  kNoSuchCustomProperty,         // {name}: a custom property to delete
  kStoredValuesSkipPastEnd,      // a read of stored values starts after them
  kStoredValuesFirstWriteSkips,  // the first write to the store does not start at 0
};

struct HostMessageText {
  HostMessage id;
  const char* stem;
  uint32_t line;
  cErrCodeDa code;
  // The text after the prefix; each "{}" stands for one argument, in order.
  std::u16string_view text;
};

// The table's entry for `id`.
const HostMessageText& HostMessageTextOf(HostMessage id);

// The part of `text` after the `n`-th "{}" and before the next one (or the
// end): part 0 comes before the first argument.
std::u16string_view HostMessagePart(std::u16string_view text, size_t n);

// The message `id` with its arguments put in place of the "{}" of its text.
template <class... Args>
ToIntMsgDa MakeHostMessage(HostMessage id, const Args&... args) {
  const HostMessageText& entry = HostMessageTextOf(id);
  ToIntMsgDa msg = MakeMessage(entry.stem, entry.line, entry.code);
  size_t part = 0;
  msg << HostMessagePart(entry.text, part++);
  ((msg << args << HostMessagePart(entry.text, part++)), ...);
  return msg;
}

}  // namespace DataCache
