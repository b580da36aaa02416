// Catching the file library's exception in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file::test {

// Printable form of a wide text: ASCII as it is, anything else as \u{...}.
inline std::string Printable(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}

inline std::string Printable(const dsc::WString& text) {
  return Printable(text.View());
}

struct FileError {
  tStatus status;
  std::string message;
};

// The exception that action throws, or nothing (a test failure is added).
template <class Action>
std::optional<FileError> CatchFileError(Action&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return FileError{e.GetStatus(), Printable(e.GetMessage())};
  }
  ADD_FAILURE() << "no hx::util::file::Exception thrown";
  return std::nullopt;
}

#define EXPECT_FILE_ERROR(action, expectedStatus, expectedMessage)                \
  do {                                                                            \
    const auto caught_ = ::hx::util::file::test::CatchFileError([&] { action; }); \
    if (caught_) {                                                                \
      EXPECT_EQ(caught_->status, (expectedStatus));                               \
      EXPECT_EQ(caught_->message, std::string(expectedMessage));                  \
    }                                                                             \
  } while (false)

}  // namespace hx::util::file::test
