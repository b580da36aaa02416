/*
 * Checks how error messages are built as UTF-16 text and handed to a status record. MakeMessage
 * puts the source stem, line and code in front, the << operators append text and numbers, and
 * SetStatus stores either a bare code or a whole message in a cStatusDa. The last two tests cover
 * the table from file statuses to codes and the message made from a file exception. The tests
 * share no state, though one changes the process locale and has to put it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "plugin/ToIntMsg.h"
#include "util/binaryfiles/Exception.h"

namespace {

using namespace DataCache;

// The stem starts after the last '/' or '\\' and ends before the last '.' of that part, so "x.y.z"
// gives "x.y" and ".hidden" gives nothing. A null path counts as an empty one.
TEST(ToIntMsg, SourceStem) {
  struct Case {
    const char* path;
    const char* stem;
  };
  const Case cases[] = {
      {"a/b\\c.d/e", "e"},  // the '.' before the last separator is ignored
      {"x.y.z", "x.y"},
      {"plain", "plain"},
      {"dir/", ""},
      {"dir\\file.cpp", "file"},
      {".hidden", ""},
      {"/abs/path/main.cpp", "main"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.stem, SourceStem(c.path)) << c.path;
  EXPECT_EQ("", SourceStem(nullptr));
}

TEST(ToIntMsg, PrefixFormat) {
  struct Case {
    const char* path;
    uint32_t line;
    uint32_t code;
    const char16_t* text;
  };
  const Case cases[] = {
      {"dir/file.ext", 7, 14, u"file(7): ERROR(14): "},
      {"ToRSXDriver", 342, 16, u"ToRSXDriver(342): ERROR(16): "},
      {nullptr, 1, 65, u"(1): ERROR(65): "},
      {"dir/", 2, 81, u"(2): ERROR(81): "},
      // Line and code are written as signed numbers.
      {"f", 0xFFFFFFFFu, 0x80000000u, u"f(-1): ERROR(-2147483648): "},
  };
  for (const Case& c : cases) {
    const ToIntMsgDa msg = MakeMessage(c.path, c.line, c.code);
    // The stored code stays unsigned: 0x80000000 comes back unchanged although the text shows it
    // as -2147483648.
    EXPECT_EQ(c.code, msg.code);
    EXPECT_EQ(std::u16string_view(c.text), msg.text.View());
  }
}

// The 8-bit integers must come out as numbers, not characters. Floating-point values get six
// significant digits, so 1234567.0 becomes 1.23457e+06, and null text pointers append nothing.
TEST(ToIntMsg, AppendOperators) {
  struct Case {
    std::u16string got;
    const char16_t* want;
  };
  // Copies the text into a string of its own, because each message is a temporary that is gone
  // before the comparisons run.
  auto text = [](ToIntMsgDa&& m) { return std::u16string(m.text.View()); };
  const hx::dsc::WString wide(u"wide");
  const Case cases[] = {
      {text(ToIntMsgDa() << int8_t{-1}), u"-1"},
      {text(ToIntMsgDa() << uint8_t{255}), u"255"},
      {text(ToIntMsgDa() << int16_t{-32768}), u"-32768"},
      {text(ToIntMsgDa() << uint16_t{65535}), u"65535"},
      {text(ToIntMsgDa() << int32_t{-2147483647 - 1}), u"-2147483648"},
      {text(ToIntMsgDa() << uint32_t{4294967295u}), u"4294967295"},
      {text(ToIntMsgDa() << std::numeric_limits<uint64_t>::max()), u"18446744073709551615"},
      {text(ToIntMsgDa() << std::numeric_limits<int64_t>::min()), u"-9223372036854775808"},
      {text(ToIntMsgDa() << 0.5), u"0.5"},
      {text(ToIntMsgDa() << 1234567.0), u"1.23457e+06"},
      {text(ToIntMsgDa() << 1e-5), u"1e-05"},
      {text(ToIntMsgDa() << 100.0), u"100"},
      {text(ToIntMsgDa() << 2.5f), u"2.5"},
      {text(ToIntMsgDa() << static_cast<const char16_t*>(nullptr)), u""},
      {text(ToIntMsgDa() << static_cast<const char*>(nullptr)), u""},
      {text(ToIntMsgDa() << "narrow " << u"and " << wide), u"narrow and wide"},
      {text(ToIntMsgDa() << "caf\xe9"), u"caf\u00e9"},  // system code page 1252
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string_view(c.want), c.got);
}

TEST(ToIntMsg, NumbersIgnoreTheProcessLocale) {
  // A host may set a locale with a decimal comma; messages stay the same.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // A later setlocale call may overwrite the string it returned earlier, so the name is copied
  // before the locale changes.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  const ToIntMsgDa msg = ToIntMsgDa() << 1.5 << u" " << 1234567.0;
  // Restored before the check, so that a mismatch cannot leave the other locale set for later
  // tests. The message was already built under it.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(u"1.5 1.23457e+06", msg.text.View());
}

TEST(ToIntMsg, WholeMessage) {
  const ToIntMsgDa msg = MakeMessage("ToRSXDriver", 281, 14)
                         << u"Should skip " << int32_t{5} << u" but only " << int32_t{3}
                         << u" available!";
  EXPECT_EQ(u"ToRSXDriver(281): ERROR(14): Should skip 5 but only 3 available!", msg.text.View());
}

TEST(ToIntMsg, StatusRecord) {
  cStatusDa status;
  status.text.Assign(u"kept");
  SetStatus(status, eErrIndex);
  EXPECT_EQ(14u, status.code);
  EXPECT_EQ(u"kept", status.text.View()) << "a bare code leaves the text";
  SetStatus(status, MakeMessage("main", 54, 81) << u"x");
  EXPECT_EQ(81u, status.code);
  EXPECT_EQ(u"main(54): ERROR(81): x", status.text.View());
  EXPECT_TRUE(StatusIs(status, 81));
  SetStatusCode(status, 0);
  EXPECT_EQ(0u, GetStatusCode(status));
}

// The last entries probe the edges: 5, -22 and -2999 fall back to 65, while -3000 has a code of
// its own.
TEST(ToIntMsg, FileStatusTranslation) {
  const std::pair<int32_t, uint32_t> table[] = {
      {0, 0},    {-1, 81},   {-2, 20},  {-3, 65},  {-4, 80},   {-5, 14},  {-6, 20},
      {-7, 65},  {-8, 14},   {-9, 65},  {-10, 65}, {-11, 62},  {-12, 83}, {-13, 14},
      {-14, 68}, {-15, 69},  {-16, 80}, {-17, 83}, {-18, 14},  {-19, 65}, {-20, 65},
      {-21, 65}, {-3000, 1}, {5, 65},   {-22, 65}, {-2999, 65}};
  for (auto [status, code] : table) EXPECT_EQ(code, CodeFromFileStatus(status)) << status;
}

TEST(ToIntMsg, FileExceptionBecomesMessageWithItsTextAlone) {
  struct Case {
    int32_t status;
    uint32_t code;
  };
  for (const Case c : {Case{-1, 81}, Case{5, 65}, Case{-3000, 1}, Case{-4, 80}}) {
    // The third argument, a source name, must not reach the message; no prefix is added either.
    const hx::util::file::Exception e(c.status, u"Cannot open file (x)!", "FileWin32IO.cpp");
    const ToIntMsgDa msg = MessageFromFileException(e);
    EXPECT_EQ(c.code, msg.code) << c.status;
    EXPECT_EQ(u"Cannot open file (x)!", msg.text.View());
  }
}

}  // namespace
