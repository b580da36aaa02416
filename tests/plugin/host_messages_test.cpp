// The messages a host is told: each entry of the one table gives its exact
// text, with its arguments in place. Hosts match on these texts.
#include <gtest/gtest.h>

#include <string>

#include "plugin/HostMessages.h"

namespace {

using namespace DataCache;

TEST(HostMessages, EachEntryGivesItsText) {
  // Stands in for the argument of the messages that name an attribute or property, where it must
  // appear between the quotes.
  const hx::dsc::WString name(u"Gain");
  struct Case {
    ToIntMsgDa msg;
    uint32_t code;
    std::u16string text;
  };
  // The number after ERROR repeats the message's code, so the two have to change together.
  // Arguments fill the text in the order given: 5 and 3 become "skip 5 but only 3". The number in
  // the first brackets is fixed text, not a value taken from the running code.
  const Case cases[] = {
      {MakeHostMessage(HostMessage::kDriverNoMemory), 81,
       u"main(54): ERROR(81): Unable to create Plugin interface! No memory left!"},
      {MakeHostMessage(HostMessage::kCacheNoFileName), 80,
       u"ExternalCache(113): ERROR(80): No filename was set for temporary file!"},
      {MakeHostMessage(HostMessage::kCacheSkipPastEnd), 14,
       u"ExternalCache(90): ERROR(14): More to skip than exists!"},
      {MakeHostMessage(HostMessage::kDriverSkipPastEnd, int32_t{5}, int32_t{3}), 14,
       u"ToRSXDriver(281): ERROR(14): Should skip 5 but only 3 available!"},
      {MakeHostMessage(HostMessage::kDriverNoSuchAttribute, name), 35,
       u"ToRSXDriver(442): ERROR(35): Attribute with name 'Gain' does not exist!"},
      {MakeHostMessage(HostMessage::kDriverNoKeyForInstance), 16,
       u"ToRSXDriver(332): ERROR(16): Unable to generate key for this instance!"},
      {MakeHostMessage(HostMessage::kDriverEmptyKey), 16,
       u"ToRSXDriver(342): ERROR(16): Unable to return instance for empty string!"},
      {MakeHostMessage(HostMessage::kNoSuchCustomProperty, name), 35,
       u"DaInstElemCache(247): ERROR(35): Custom property with name 'Gain' does not exist and "
       u"cannot be deleted!"},
      {MakeHostMessage(HostMessage::kStoredValuesSkipPastEnd), 14,
       u"DaAttributeCacheExternal(36): ERROR(14): Should skip more values than available!"},
      {MakeHostMessage(HostMessage::kStoredValuesFirstWriteSkips), 14,
       u"DaAttributeCacheExternal(119): ERROR(14): Illegal number of values to skip!"},
  };
  for (const Case& c : cases) {
    // The expected text labels a failure. Narrowing it unit by unit is enough because these texts
    // are ASCII.
    EXPECT_EQ(c.code, c.msg.code) << std::string(c.text.begin(), c.text.end());
    // The whole text is compared, so a changed space or quote fails as well.
    EXPECT_EQ(c.text, c.msg.text.View());
  }
}

TEST(HostMessages, PartsAroundTheArguments) {
  struct Case {
    std::u16string_view text;
    size_t n;
    std::u16string_view part;
  };
  // Parts are numbered from 0 and split at each {}, so two placeholders make the parts 0 to 2. Any
  // number beyond that gives an empty part, not an error. "{}{}" also has empty parts in range, so
  // an empty result does not tell that the text has ended.
  const Case cases[] = {
      {u"plain", 0, u"plain"},    {u"plain", 1, u""},
      {u"a {} b {} c", 0, u"a "}, {u"a {} b {} c", 1, u" b "},
      {u"a {} b {} c", 2, u" c"}, {u"a {} b {} c", 3, u""},
      {u"{}{}", 0, u""},          {u"{}{}", 1, u""},
      {u"'{}'", 1, u"'"},         {u"", 0, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.part, HostMessagePart(c.text, c.n))
        << std::string(c.text.begin(), c.text.end()) << " part " << c.n;
  }
}

}  // namespace
