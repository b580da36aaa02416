/*
 * Checks the text, numeric code, throw site and class relations of the library's exceptions. A
 * table of small throwing functions is run in one loop, which catches each object through the
 * common base and compares what that base reports. The other tests look at which handlers accept a
 * class, at the line recorded by the throw macros, and at objects that were built or copied
 * without being thrown.
 */
#include "hx/dsc/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace hx::dsc::exception {
namespace {

struct Row {
  const char* name;
  // The throw is wrapped in a function so that it happens inside the loop's try block and not
  // while the table is built.
  std::function<void()> raise;
  // A std::string makes EXPECT_EQ compare characters; two char pointers would be compared by
  // address.
  std::string what;
  uint32_t code;
};

TEST(Exceptions, HaveTheirTextsAndCodes) {
  // The classes ending in 2 append a detail to the base text and keep the base's code. The
  // separator stays even when no detail is given, hence "Out of range: " with its trailing space.
  // OutOfRange and BoundExceeded share a code, so the code alone does not tell them apart.
  const Row rows[] = {
      {"Exception", [] { HX_DSC_THROW(Exception); }, "unspecified exception", 0xFFFFFFFFu},
      {"OutOfRange", [] { HX_DSC_THROW(OutOfRange); }, "Out of range", 0x8ABC7007u},
      {"OutOfRange2", [] { HX_DSC_THROW_OBJECT(OutOfRange2("String offset out of range")); },
       "Out of range: String offset out of range", 0x8ABC7007u},
      {"BoundExceeded", [] { HX_DSC_THROW(BoundExceeded); },
       "A request was made that would exceed the bounds", 0x8ABC7007u},
      {"BoundExceeded2", [] { HX_DSC_THROW_OBJECT(BoundExceeded2("Resulting string too large")); },
       "A request was made that would exceed the bounds: Resulting string too large", 0x8ABC7007u},
      {"BufferOverflow", [] { HX_DSC_THROW(BufferOverflow); }, "Buffer overflowed", 0x8ABC7017u},
      {"DeserializationError", [] { HX_DSC_THROW(DeserializationError); }, "Failed to deserialize",
       0x8ABC7014u},
      {"InvalidArgument", [] { HX_DSC_THROW(InvalidArgument); }, "Invalid argument(s)",
       0x8ABC700Fu},
      {"InvalidArgument2", [] { HX_DSC_THROW_OBJECT(InvalidArgument2("bad locale name")); },
       "Invalid argument(s): bad locale name", 0x8ABC700Fu},
      {"InvalidSequence", [] { HX_DSC_THROW(InvalidSequence); }, "Invalid UTF8 encoding sequence",
       0x8ABC7030u},
      {"InvalidLocale", [] { HX_DSC_THROW(InvalidLocale); }, "Invalid locale", 0x8ABC7024u},
      {"OutOfRange2 without detail", [] { HX_DSC_THROW(OutOfRange2); },
       "Out of range: ", 0x8ABC7007u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.raise();
      // ADD_FAILURE lets the loop go on to the next row, where FAIL would leave the test.
      ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), row.what);
      EXPECT_EQ(e.GetPortableCode(), row.code);
      // The macros are expanded in the lambdas above, so the site is in this source and its line
      // is not 0.
      EXPECT_STREQ(e.GetFile(), __FILE__);
      EXPECT_GT(e.GetLine(), 0u);
    }
  }
}

TEST(Exceptions, AreCaughtAsThemselvesTheirBasesAndStdException) {
  EXPECT_THROW(HX_DSC_THROW_OBJECT(OutOfRange2("x")), OutOfRange2);
  EXPECT_THROW(HX_DSC_THROW_OBJECT(OutOfRange2("x")), OutOfRange);
  EXPECT_THROW(HX_DSC_THROW_OBJECT(BoundExceeded2("x")), BoundExceeded);
  EXPECT_THROW(HX_DSC_THROW_OBJECT(InvalidArgument2("x")), InvalidArgument);
  EXPECT_THROW(HX_DSC_THROW(InvalidLocale), Exception);
  EXPECT_THROW(HX_DSC_THROW(InvalidSequence), std::exception);
  // Distinct classes do not catch each other.
  try {
    // If BoundExceeded derived from OutOfRange, the first handler would take it, since handlers
    // are tried in order.
    HX_DSC_THROW(BoundExceeded);
  } catch (const OutOfRange&) {
    ADD_FAILURE() << "BoundExceeded caught as OutOfRange";
  } catch (const BoundExceeded&) {
  }
}

TEST(Exceptions, ThrowRecordsTheSiteLine) {
  // The throw must stay exactly two lines below this statement; anything inserted between them
  // makes the expected value wrong.
  const uint32_t line = __LINE__ + 2;
  try {
    HX_DSC_THROW(BufferOverflow);
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetLine(), line);
    EXPECT_STREQ(e.GetFile(), __FILE__);
  }
}

TEST(Exceptions, DefaultHasNoSite) {
  const OutOfRange e;
  EXPECT_EQ(e.GetLine(), 0u);
  EXPECT_EQ(e.GetFile(), nullptr);
}

TEST(Exceptions, CopiesKeepSiteAndDetail) {
  // Declared outside the block so that the copy is still read after the original has been
  // destroyed.
  std::unique_ptr<InvalidArgument2> copy;
  {
    InvalidArgument2 original("detail text");
    original.SetFile("somewhere.cpp");
    original.SetLine(42);
    copy = std::make_unique<InvalidArgument2>(original);
    // Assignment has to replace the state of an object that began with no detail and no site.
    InvalidArgument2 assigned;
    assigned = original;
    EXPECT_STREQ(assigned.what(), "Invalid argument(s): detail text");
    EXPECT_EQ(assigned.GetLine(), 42u);
  }  // the original's text is gone; the copy owns its own
  EXPECT_STREQ(copy->what(), "Invalid argument(s): detail text");
  EXPECT_STREQ(copy->GetFile(), "somewhere.cpp");
  EXPECT_EQ(copy->GetLine(), 42u);
  // Reads the code as a handler for the base class would.
  const Exception& base = *copy;
  EXPECT_EQ(base.GetPortableCode(), 0x8ABC700Fu);
}

}  // namespace
}  // namespace hx::dsc::exception
