/*
 * Compares the name with a short list of exact spellings, after the null test that keeps strcmp
 * from reading a null pointer.
 */
#include "hx/dsc/osdep/CodePageID.h"

#include <cstring>

#include "hx/dsc/ExceptionBase.h"

namespace hx::dsc::osdep {

uint32_t _GetCodePageID(const char* localeName) {
  if (localeName == nullptr || *localeName == 0) return 0;
  if (std::strcmp(localeName, "US-ASCII") == 0) return 20127;
  if (std::strcmp(localeName, "cp932") == 0) return 932;
  HX_DSC_THROW(exception::InvalidLocale);
}

}  // namespace hx::dsc::osdep
