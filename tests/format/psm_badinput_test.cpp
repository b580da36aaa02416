// Malformed files and parameter texts through the adapters: each must end in
// a host code (or a defined reading) within bounded time and memory, with no
// temporary file left behind and every value array given back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/CreateRootData.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "format/ToRootData.h"
#include "host/HostServices.h"
#include "plugin/AttributeValue.h"
#include "plugin/HostServices.h"
#include "tests/format/support/AdapterFixture.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using hx::dsc::WString;
using hx::test::Crlf;
using hx::test::HeaderWith;
using hx::test::StandardSettings;
using hx::test::ThrownCode;
using hx::test::TwoChannelSegment;
using hx::test::W;

// Fixture for hostile files and parameter texts. Both helpers go through the root, group and
// channel interfaces, so a code thrown at any stage, from SetParameters to GetValues, reaches the
// test in the same way. Rows that give 0 also check how many values came out.
class BadInput : public test::AdapterTest {
 protected:
  // Everything a host would do with a file: open it, list the groups and
  // channels and read every value in chunks. Counts the values read.
  static void ReadEverything(const WString& parameters, uint64_t& values) {
    // A fresh root for each call, so nothing from one malformed input carries over to the next.
    // SetParameters has to come before Open, since it says which file to open.
    RootDataPtr root(CreateRootData());
    root->SetParameters(parameters);
    root->Open();
    const uint32_t groups = root->GetGroupCount();
    for (uint32_t g = 0; g < groups; ++g) {
      IGroupData* group = root->GetGroup(g);
      const uint32_t channels = group->GetChannelCount();
      for (uint32_t c = 0; c < channels; ++c) {
        IChannelData* channel = group->GetChannel(c);
        const uint32_t count = channel->GetValueCount();
        // The start moves on by what came back, not by what was asked for. A channel that returns
        // a short chunk is therefore asked again from the right place.
        for (uint32_t start = 0; start < count;) {
          // At most 65536 values are asked for at once. With 70000 values the chunks are 65536 and
          // 4464, and the subtraction cannot wrap because the loop runs only while start is below
          // count.
          const uint32_t n = std::min<uint32_t>(count - start, 65536);
          AttributeValue out;
          channel->GetValues(start, n, out);
          // A channel may announce more values than it can deliver. Without this exit an empty
          // chunk would leave start where it is and the loop would run forever.
          if (out.GetCount() == 0) break;
          // The caller's counter is updated chunk by chunk, so values read before a throw stay
          // counted.
          values += static_cast<uint64_t>(out.GetCount());
          start += static_cast<uint32_t>(out.GetCount());
        }
      }
    }
  }

  // Gives 0 when everything could be read, otherwise the code that was thrown. The path goes into
  // the markup as it is, without escaping, so file names used here must not contain angle
  // brackets.
  uint32_t ReadFileCode(const WString& path, uint64_t& values) {
    return ThrownCode([&] {
      ReadEverything(W("<filename readonly=\"yes\">") + path + W("</filename>"), values);
    });
  }
};

std::string Settings() {
  return StandardSettings();
}

// A segment of `channels` channels (mode One) with the given rows.
std::string Segment(const std::string& channels, const std::string& samples,
                    const std::string& dataLines = "0\t1\t2\tG\n") {
  // Only the Channels and Samples rows and the data lines follow the arguments. All other rows
  // always describe two channels, A and B, so a count such as 4294967295 contradicts the rest of
  // the segment. `samples` holds the entries with the tabs between them, as in "2\t2". Lines end
  // in '\n' here; callers pass the result through Crlf.
  return "\nChannels\t" + channels +
         "\t\t\n"
         "Samples\t" +
         samples +
         "\t\n"
         "Date\t2024/03/05\t2024/03/05\t\n"
         "Time\t14:07:09.250\t14:07:09.250\t\n"
         "X_Dimension\tTime\tTime\t\n"
         "X0\t0\t0\t\n"
         "Delta_X\t0.5\t0.5\t\n"
         "***End_of_Header***\n"
         "X_Value\tA\tB\tComment\n" +
         dataLines;
}

// Pseudo-random bytes from a fixed seed, so a failure repeats exactly. The unsigned arithmetic
// wraps modulo 2^32 by definition.
std::string Garbage(size_t n) {
  std::string bytes(n, '\0');
  uint32_t state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    // Takes bits 23 to 30 of the state, because the low bits of such a generator repeat after
    // short periods. The first state is 3554416254; shifted by 23 that is 423, whose low eight
    // bits give the byte 0xA7.
    b = static_cast<char>(state >> 23);
  }
  return bytes;
}

// Each row: a malformed file and the code it gives (0: it opens, and then
// `values` values are read).
TEST_F(BadInput, MalformedFilesGiveTheirCodes) {
  // The well-formed file that the "cut" rows shorten. They look up their cutting points in this
  // text, so changing the headings in TwoChannelSegment moves the cuts or makes find fail.
  const std::string good = Crlf(HeaderWith(Settings()) + TwoChannelSegment());
  // As a number this is about 7.8e4999, far above the largest double (about 1.8e308) and any
  // integer type. Rows use it both as a count and as a value.
  const std::string digits(5000, '7');
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t code;
    uint64_t values;  // when the file opens
  };
  // Values are counted over both channels: one complete data line gives 2 and two lines give 4,
  // whatever the Samples row claims under multi headings. Texts with NUL bytes inside are built
  // with an explicit length, since a string made from the bare literal would end at the first NUL.
  const Case cases[] = {
      {"empty file", "", 62, 0},
      {"binary garbage", Garbage(64 * 1024), 62, 0},
      {"NUL bytes only", std::string(4096, '\0'), 62, 0},
      {"NUL inside the identification line",
       std::string("Plimsor\0Measurement\t\r\n", 23) + Crlf(Settings()), 62, 0},
      {"NUL bytes in a data line",
       Crlf(HeaderWith(Settings()) +
            Segment("2", "2\t2", std::string("0\t1\t2\tG\n\0\0\t\0\t\0\n", 13))),
       0, 4},
      {"a 1 MB first line", std::string(1 << 20, 'x') + "\r\n" + Crlf(Settings()), 62, 0},
      {"a 1 MB header line",
       Crlf(HeaderWith("Operator\t" + std::string(1 << 20, 'o') + "\n" + Settings()) +
            TwoChannelSegment()),
       0, 4},
      {"a 1 MB data line",
       Crlf(HeaderWith(Settings()) +
            Segment("2", "2\t2", "0\t1\t2\t" + std::string(1 << 20, 'c') + "\n0.5\t3\t4\n")),
       0, 4},
      {"header only, no segment", Crlf(HeaderWith(Settings())), 62, 0},
      {"header without Time", Crlf("Plimsor Measurement\t\nSeparator\tTab\n"), 62, 0},
      {"Channels 4294967295", Crlf(HeaderWith(Settings()) + Segment("4294967295", "2\t2")), 65, 0},
      {"Channels 2147483648", Crlf(HeaderWith(Settings()) + Segment("2147483648", "2\t2")), 65, 0},
      {"Channels -1", Crlf(HeaderWith(Settings()) + Segment("-1", "2\t2")), 65, 0},
      {"Channels 0", Crlf(HeaderWith(Settings()) + Segment("0", "2\t2")), 65, 0},
      {"Channels of thousands of digits", Crlf(HeaderWith(Settings()) + Segment(digits, "2\t2")),
       65, 0},
      {"Samples 4294967295 with multi headings",
       Crlf(HeaderWith(Settings()) + Segment("2", "4294967295\t4294967295")), 0, 2},
      {"Samples 4294967295 without multi headings",
       Crlf(HeaderWith(StandardSettings("One", "No")) + Segment("2", "4294967295\t4294967295")), 0,
       0},
      {"Samples -1", Crlf(HeaderWith(Settings()) + Segment("2", "-1\t-1")), 65, 0},
      {"Samples of thousands of digits",
       Crlf(HeaderWith(Settings()) + Segment("2", digits + "\t" + digits)), 0, 2},
      {"values of thousands of digits",
       Crlf(HeaderWith(Settings()) +
            Segment("2", "2\t2", "0\t" + digits + "\t0." + digits + "\tG\n")),
       0, 2},
      {"X0 of thousands of digits",
       Crlf(HeaderWith(Settings()) +
            Segment("2", "2\t2")
                .replace(Segment("2", "2\t2").find("X0\t0\t0"), 7, "X0\t" + digits + "\t0")),
       0, 2},
      {"segment cut after Channels", Crlf(HeaderWith(Settings()) + "\nChannels\t2\t\t\n"), 62, 0},
      {"segment cut after Samples",
       Crlf(HeaderWith(Settings()) + "\nChannels\t2\t\t\nSamples\t2\t2\t\n"), 65, 0},
      {"segment cut before the headings", good.substr(0, good.find("X_Value")), 65, 0},
      {"segment cut inside the headings", good.substr(0, good.find("X_Value") + 9), 65, 0},
      {"segment cut after the headings", good.substr(0, good.find("Comment") + 9), 0, 0},
      {"segment cut inside a data line", good.substr(0, good.size() - 5), 0, 4},
      {"garbage after a good segment", good + Garbage(4096), 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WString path = Put("bad.psm", c.bytes);
    uint64_t values = 0;
    // Started after the file has been written, so the limit below covers opening and reading only.
    // A steady clock is not disturbed when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadFileCode(path, values), c.code);
    // For a file that is refused, the values column is only a filler and is not compared.
    if (c.code == 0) {
      EXPECT_EQ(values, c.values);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// Numbers of thousands of digits are read whole, as the nearest double
// (infinity when too large), never an error.
TEST_F(BadInput, NumbersOfThousandsOfDigits) {
  const std::string digits(5000, '7');
  // One data line gives A a number far too large and B a negative fraction just as long, so
  // overflow and rounding are both tried by a single file.
  const WString path =
      Put("digits.psm", Crlf(HeaderWith(Settings()) +
                             Segment("2", "2\t2", "0\t" + digits + "\t-0." + digits + "\tG\n")));
  RootDataPtr root(CreateRootData());
  root->SetParameters(W("<filename readonly=\"yes\">") + path + W("</filename>"));
  root->Open();
  IGroupData* group = root->GetGroup(0);
  // Fatal on mismatch, because channel 1 is dereferenced below. The checks on the value counts are
  // fatal for the same reason: element 0 must exist.
  ASSERT_EQ(group->GetChannelCount(), 2u);
  AttributeValue a, b;
  group->GetChannel(0)->GetValues(0, 1, a);
  group->GetChannel(1)->GetValues(0, 1, b);
  ASSERT_EQ(a.GetCount(), 1);
  ASSERT_EQ(b.GetCount(), 1);
  EXPECT_EQ(a.Elements<double>()[0], std::numeric_limits<double>::infinity());
  // Compared exactly, without a tolerance. strtod gets the same 5000 decimals, so a reader that
  // dropped digits in a way that changed the rounding would differ in the last bit.
  EXPECT_EQ(b.Elements<double>()[0], std::strtod(("-0." + digits).c_str(), nullptr));
}

// Peak memory of the process so far, in MB (0 where the system does not
// tell).
uint64_t PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // On Linux VmHWM is the largest resident size so far, in kB. stoull skips the blanks after the
    // six characters of the label and stops at the unit, so "VmHWM: 204800 kB" gives 200.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) / 1024;
  }
  return 0;
}

// Rows and lines of millions of fields: the reader keeps no more of them
// than a row of the segment can use, so memory stays near the file's size.
TEST_F(BadInput, RowsOfMillionsOfFieldsStayInBoundedMemory) {
  // "1\t" ten million times is about 20 MB of text. Keeping a std::string of 32 bytes for each
  // field would need about 305 MB, well over the 150 allowed below.
  std::string many;
  for (int i = 0; i < 10000000; ++i) many += "1\t";
  const std::string empties(10000000, '\t');
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t code;
  };
  // The long rows are put in at a position found in a second, identical call of Segment. This
  // works because equal arguments give equal text, so both calls in a row must be changed
  // together.
  const Case cases[] = {
      {"a Samples row of 10 million entries", Crlf(HeaderWith(Settings()) + Segment("2", many)),
       65},
      {"a unit row of 10 million fields",
       Crlf(HeaderWith(Settings()) +
            Segment("2", "2\t2")
                .insert(Segment("2", "2\t2").find("X_Dimension"), "Y_Unit_Label" + empties + "\n")),
       0},
      {"10 million empty fields before the headings",
       Crlf(HeaderWith(Settings()) +
            Segment("2", "2\t2").insert(Segment("2", "2\t2").find("X_Value"), empties + "x\n")),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WString path = Put("wide.psm", c.bytes);
    // Read after the case texts are built and the file is written, so their memory is already
    // included. The peak belongs to the whole process and does not fall, so only growth beyond all
    // earlier use counts against the limit.
    const uint64_t before = PeakMegabytes();
    uint64_t values = 0;
    EXPECT_EQ(ReadFileCode(path, values), c.code);
    EXPECT_LT(PeakMegabytes(), before + 150) << "MB of peak memory";
  }
}

// A 100 MB file that is one single line is refused without reading it whole
// into lines of its own.
TEST_F(BadInput, AHundredMegabyteSingleLineIsRefused) {
  const auto path = Path("huge.psm");
  {
    // The inner block closes the stream, which writes out its buffer before the file is opened for
    // reading.
    std::ofstream out(path, std::ios::binary);
    // One chunk is 1 MiB, so 100 of them make 104857600 bytes without a single line end.
    const std::string chunk(1 << 20, 'z');
    for (int i = 0; i < 100; ++i) out.write(chunk.data(), chunk.size());
  }
  // The first round reads the file as it was written, the second with a valid beginning on the
  // same endless line. The order matters, because the second round changes the file.
  for (const std::string& prefix : {std::string(), std::string("Plimsor Measurement\t")}) {
    SCOPED_TRACE(prefix);
    if (!prefix.empty()) {
      // Opening for both input and output keeps the content, where output alone would empty the
      // file. The prefix replaces the first 20 bytes and the size stays the same. The stream
      // closes at the end of this block, before the file is read.
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.write(prefix.data(), prefix.size());
    }
    uint64_t values = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadFileCode(WidePath("huge.psm"), values), 62u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

// Parameter texts: markup that does not close, nests or is cut is never a
// crash; a plain text is a file name (which then does not exist: 62).
TEST_F(BadInput, MalformedParameterTexts) {
  const WString model = WString(DataCache::kModelAddress);
  struct Case {
    const char* what;
    WString text;
    uint32_t code;
  };
  // The model is checked before the file is opened: a wrong model gives 42 even beside a file that
  // does not exist. A nested model element also gives 42, although the right address stands inside
  // it. The 100000 opening brackets would show a parser that recurses or rescans for each tag.
  const Case cases[] = {
      {"unclosed element", W("<filename>/no/such/file.psm"), 62},
      {"unbalanced closing", W("/no/such.psm</filename>"), 62},
      {"only angle brackets", W("<<<<>>>>"), 62},
      {"nested elements", W("<filename><filename>/no/a.psm</filename></filename>"), 62},
      {"nested model", W("<model><model>") + model + W("</model></model>"), 42},
      {"model other than the address", W("<filename>/no/a.psm</filename><model>x</model>"), 42},
      {"empty tag", W("<>/no/b.psm</>"), 62},
      {"attribute without value", W("<filename readonly>/no/c.psm</filename>"), 62},
      {"attribute with an open quote", W("<filename readonly=\"yes>/no/d.psm</filename>"), 62},
      {"tag never ends", W("<filename readonly=\"yes\" /no/e.psm"), 62},
      {"many opening tags", WString(std::u16string(100000, u'<').c_str()), 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t values = 0;
    // Calls ReadEverything directly, because ReadFileCode would wrap the text in a filename
    // element of its own. The count of values is not checked.
    EXPECT_EQ(ThrownCode([&] { ReadEverything(c.text, values); }), c.code);
  }
}

}  // namespace
}  // namespace rsx_1_0
