// Time patterns: a pattern, a text parsed under it and a time stamp of any
// field values formatted under it. The input is the pattern, a zero byte,
// the text, and the last 32 bytes give the time stamp.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "hx/dsc/StringBase.h"
#include "util/conv/ITimeFormat.h"
#include "util/conv/TimeStamp.h"

namespace {

using hx::dsc::WString;
using hx::util::conv::ITimeFormat;
using hx::util::conv::TimeStamp;

struct Released {
  void operator()(ITimeFormat* format) const { format->Release(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TimeStamp stamp;
  if (size >= sizeof stamp) {
    size -= sizeof stamp;
    std::memcpy(&stamp, data + size, sizeof stamp);
  }
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string pattern = input.substr(0, zero);
  const std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);
  const std::u16string widePattern(pattern.begin(), pattern.end());
  const std::u16string wideText(text.begin(), text.end());

  std::unique_ptr<ITimeFormat, Released> format(
      hx::util::conv::CreateTimeFormat(WString(widePattern.c_str())));
  TimeStamp parsed;
  format->ParseText(parsed, wideText.data(), static_cast<uint32_t>(wideText.size()));
  WString out;
  format->Format(out, parsed);
  format->Format(out, stamp);
  format->SetLocalizedPattern(WString(widePattern.c_str()), WString(u"JMTSmsfpP"));
  format->Format(out, stamp);
  format->ParseValue(WString(wideText.c_str()));
  return 0;
}
