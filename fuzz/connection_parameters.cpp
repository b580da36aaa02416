// The connection parameter reader over any text (the input read as UTF-16
// units): it either fills the options or refuses with code 42.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DataCache/Errors.h"
#include "format/ConnectionOptions.h"
#include "format/ConnectionParameters.h"
#include "hx/dsc/StringBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both readings of the bytes: as UTF-16 units, and one unit per byte
  // (so that markup typed into a seed reads as markup).
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  std::u16string bytes(data, data + size);
  for (std::u16string* text : {&units, &bytes}) {
    // The string class ends at the first zero unit, as the host's texts do.
    const hx::dsc::WString wide(text->c_str());
    rsx_1_0::IsMarkup(wide);
    rsx_1_0::ConnectionOptions options;
    try {
      rsx_1_0::ApplyConnectionParameters(options, wide);
    } catch (DataCache::cErrCodeDa code) {
      if (code != DataCache::eErrRefused) std::abort();
    }
  }
  return 0;
}
