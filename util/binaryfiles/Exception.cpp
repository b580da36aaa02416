/*
 * Builds and copies the exceptions that HX_FILE_THROW raises; one constructor takes a ready
 * WString, the other the char16_t literals used at most throw sites.
 */
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {

Exception::Exception(tStatus status, const dsc::WString& message, const char* /*sourceFile*/)
    : message_(message), status_(status) {}

Exception::Exception(tStatus status, const char16_t* message, const char* /*sourceFile*/)
    : message_(message), status_(status) {}

Exception::Exception(const Exception& other) = default;

Exception& Exception::operator=(const Exception& other) = default;

Exception::~Exception() = default;

}  // namespace hx::util::file
