/*
 * Checks how system error numbers become exceptions with a portable code and a message. WinError
 * is built from a given number or from the thread's last error, and both its mapped code and its
 * original number are read back. The general OSException is checked for its defaults and for
 * values passed in, and a thrown error is copied to see that its text and site survive.
 */
#include "hx/dsc/osdep/OSException.h"

#include <gtest/gtest.h>

#include "hx/dsc/osdep/winapi/Error.h"

namespace hx::dsc::osdep {
namespace {

TEST(WinError, MapsErrorNumbersToPortableCodes) {
  // Several numbers may share a code: 2, 3 and 15 all give 7. A number without a mapping of its
  // own, such as 99999, gives 42. Negative codes are compared as unsigned, so -508 is 0xFFFFFE04.
  const struct {
    uint32_t error, code;
  } rows[] = {
      {0, 0},
      {2, 7},
      {3, 7},
      {15, 7},
      {4, 11},
      {5, 0x80070005u},
      {6, 1},
      {87, 1},
      {8, 2},
      {14, 2},
      {11, 23},
      {16, 8},
      {19, 8},
      {32, 8},
      {33, 8},
      {20, 37},
      {23, static_cast<uint32_t>(-508)},
      {38, 4},
      {39, 9},
      {80, static_cast<uint32_t>(-98)},
      {112, 42},
      {122, 42},
      {1117, 42},
      {99999, 42},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(WinError(row.error).GetPortableCode(), row.code) << row.error;
    // The mapping cannot be reversed, so the original number has to be kept beside the code.
    EXPECT_EQ(WinError(row.error).GetOSCode(), row.error);
  }
}

TEST(WinError, MessageIsTheSystemTextWithoutItsFullStop) {
  const struct {
    uint32_t error;
    const char* message;
  } rows[] = {
      {2, "The system cannot find the file specified"},
      {5, "Access is denied"},
      {32, "The process cannot access the file because it is being used by another process"},
      {0, "The operation completed successfully"},
      {99999, "Unknown error"},  // no text
  };
  for (const auto& row : rows) EXPECT_STREQ(WinError(row.error).what(), row.message);
}

TEST(WinError, DefaultTakesTheLastError) {
  // Set right before the construction, since a system call in between could replace the last
  // error.
  winapi::SetLastError(80);
  const WinError e;
  EXPECT_EQ(e.GetOSCode(), 80u);
  EXPECT_STREQ(e.what(), "The file exists");
  EXPECT_EQ(e.GetPortableCode(), static_cast<uint32_t>(-98));
}

TEST(OSException, DefaultsToUnknownErrorAndCode42) {
  const OSException plain;
  EXPECT_STREQ(plain.what(), "Unknown error");
  EXPECT_EQ(plain.GetPortableCode(), 42u);
  EXPECT_EQ(plain.GetOSCode(), 0u);
  const OSException given(7, "custom");
  EXPECT_STREQ(given.what(), "custom");
  EXPECT_EQ(given.GetOSCode(), 7u);
}

TEST(OSException, CopiesKeepMessageAndSite) {
  try {
    HX_DSC_THROW_OBJECT(WinError(2));
  } catch (const exception::Exception& e) {
    // The cast throws std::bad_cast if the macro did not keep the object's own class.
    const auto& thrown = dynamic_cast<const WinError&>(e);
    const WinError copy(thrown);
    EXPECT_STREQ(copy.what(), "The system cannot find the file specified");
    EXPECT_EQ(copy.GetLine(), thrown.GetLine());
    EXPECT_STREQ(copy.GetFile(), __FILE__);
    EXPECT_EQ(copy.GetPortableCode(), 7u);
  }
}

}  // namespace
}  // namespace hx::dsc::osdep
