// Client::Create over the built library: the bytes written for small
// contents, then Create and Open round trips with several groups, channels
// of different lengths, NaN values and channels of 100000 values, with Tab
// or comma and with or without multi headings; and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "e2e/support/ClientTest.h"
#include "e2e/support/Killed.h"

namespace psm::e2e {
namespace {

using host::ChannelSpec;
using host::CreateOptions;
using host::DateTime;
using host::GroupSpec;
using host::MeasurementSpec;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// In field order year to second, then the fraction and the valid flag; written as 2024/03/05 and
// 14:07:09.250.
const DateTime kWhen = {2024, 3, 5, 14, 7, 9, 0.25, true};

// Sets no X0, X unit or start time. In the expected files such a channel has X0 0 and takes the
// date and time of the file.
ChannelSpec Channel(std::string name, std::string unit, std::vector<double> values,
                    double deltaX = 0.5) {
  ChannelSpec c;
  c.name = std::move(name);
  c.unit = std::move(unit);
  c.deltaX = deltaX;
  c.values = std::move(values);
  return c;
}

// kWorkedExampleSegment below and the bundled worked-example.psm spell out this content as text,
// so a change here has to be made in both. With Delta_X 0.5 the two values of each channel lie at
// X 0 and 0.5.
MeasurementSpec WorkedExample() {
  MeasurementSpec content;
  content.dateTime = kWhen;
  content.groups = {{"Run1", {Channel("A", "V", {1.5, 1.75}), Channel("B", "V", {-2, -2.25})}}};
  return content;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The | marks a field boundary, so the same lines serve the Tab and the comma case. A header row
// has one field per channel between its label and an empty last field under Comment. There is no
// X_Unit_Label row, since no channel here has an X unit. One case below replaces the Date and Time
// rows by their positions 3 and 4, so rows must not be added above them.
const std::vector<std::string> kWorkedExampleSegment = {
    "",
    "Channels|2||",
    "Samples|2|2|",
    "Date|2024/03/05|2024/03/05|",
    "Time|14:07:09.250|14:07:09.250|",
    "Y_Unit_Label|V|V|",
    "X_Dimension|Time|Time|",
    "X0|0|0|",
    "Delta_X|0.5|0.5|",
    "***End_of_Header***",
    "X_Value|A|B|Comment",
    "0|1.5|-2|Run1",
    "0.5|1.75|-2.25|",
};

class ClientCreate : public ClientTest {};

// Each case pairs a content with the full text of its file. Options written as {} are the
// defaults, which the expected headers show to be Tab with multi headings.
TEST_F(ClientCreate, BytesWrittenForSmallContents) {
  struct Case {
    const char* name;
    MeasurementSpec content;
    CreateOptions options;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({"worked example",
                   WorkedExample(),
                   {},
                   PsmText(Concat(HeaderLines("Tab", true, "2024/03/05", "14:07:09.250"),
                                  kWorkedExampleSegment))});
  cases.push_back({"comma delimiter",
                   WorkedExample(),
                   {true, true},
                   PsmText(Concat(HeaderLines("Comma", true, "2024/03/05", "14:07:09.250"),
                                  kWorkedExampleSegment),
                           ',')});
  {
    MeasurementSpec content = WorkedExample();
    content.author = "Ada";
    content.description = "bench run";
    cases.push_back(
        {"author and description",
         content,
         {},
         PsmText(Concat(HeaderLines("Tab", true, "2024/03/05", "14:07:09.250", "Ada", "bench run"),
                        kWorkedExampleSegment))});
  }
  {
    // Channels of different lengths and NaN values: empty fields.
    MeasurementSpec content;
    content.dateTime = kWhen;
    // B holds one NaN against three values in A, so its column is empty on all three lines and
    // only its Samples count of 1 tells the NaN from no value. The X_Value column follows A (0,
    // 0.5, 1); B's X0 of -1 and Delta_X of 2 show in the header alone. As B has an X unit, the
    // X_Unit_Label row is written and A, which has none, gets s.
    ChannelSpec b = Channel("B", "", {kNaN}, 2);
    b.xUnit = "ms";
    b.x0 = -1;
    b.startTime = {2023, 12, 31, 23, 59, 59, 0.5, true};
    content.groups = {{"G", {Channel("A", "V", {1, kNaN, 3}), b}}};
    cases.push_back({"different lengths and NaN",
                     content,
                     {},
                     PsmText(Concat(HeaderLines("Tab", true, "2024/03/05", "14:07:09.250"),
                                    {
                                        "",
                                        "Channels|2||",
                                        "Samples|3|1|",
                                        "Date|2024/03/05|2023/12/31|",
                                        "Time|14:07:09.250|23:59:59.500|",
                                        "Y_Unit_Label|V||",
                                        "X_Unit_Label|s|ms|",
                                        "X_Dimension|Time|Time|",
                                        "X0|0|-1|",
                                        "Delta_X|0.5|2|",
                                        "***End_of_Header***",
                                        "X_Value|A|B|Comment",
                                        "0|1||G",
                                        "0.5|||",
                                        "1|3||",
                                    }))});
  }
  {
    // Two groups: two segments, each with its own heading and name.
    MeasurementSpec content = WorkedExample();
    // One channel makes each row one field shorter. The second segment starts with its own empty
    // line, and the header of the file is not repeated.
    content.groups.push_back({"Run2", {Channel("C", "A", {7}, 1)}});
    cases.push_back({"two groups",
                     content,
                     {},
                     PsmText(Concat(Concat(HeaderLines("Tab", true, "2024/03/05", "14:07:09.250"),
                                           kWorkedExampleSegment),
                                    {
                                        "",
                                        "Channels|1|",
                                        "Samples|1|",
                                        "Date|2024/03/05|",
                                        "Time|14:07:09.250|",
                                        "Y_Unit_Label|A|",
                                        "X_Dimension|Time|",
                                        "X0|0|",
                                        "Delta_X|1|",
                                        "***End_of_Header***",
                                        "X_Value|C|Comment",
                                        "0|7|Run2",
                                    }))});
  }
  {
    // Without multi headings the values lie in blocks of M lines (M the
    // largest number of samples); the name starts every block.
    MeasurementSpec content;
    content.dateTime = kWhen;
    ChannelSpec a = Channel("A", "V", {1, 2, 3, 4});
    // A's four values at two samples make two blocks of two lines; B gives one value to the first
    // line of each block, -1 at X 0 and -2 at X 1. X runs on across the blocks: 0, 0.5, 1, 1.5.
    a.samples = 2;
    ChannelSpec b = Channel("B", "V", {-1, -2});
    b.samples = 1;
    content.groups = {{"Run1", {a, b}}};
    cases.push_back({"multi headings off",
                     content,
                     {true, false},
                     PsmText(Concat(HeaderLines("Comma", false, "2024/03/05", "14:07:09.250"),
                                    {
                                        "",
                                        "Channels|2||",
                                        "Samples|2|1|",
                                        "Date|2024/03/05|2024/03/05|",
                                        "Time|14:07:09.250|14:07:09.250|",
                                        "Y_Unit_Label|V|V|",
                                        "X_Dimension|Time|Time|",
                                        "X0|0|0|",
                                        "Delta_X|0.5|0.5|",
                                        "***End_of_Header***",
                                        "X_Value|A|B|Comment",
                                        "0|1|-1|Run1",
                                        "0.5|2||",
                                        "1|3|-2|Run1",
                                        "1.5|4||",
                                    }),
                             ',')});
  }
  {
    // Times have three decimals, and a fourth when it is not 0.
    MeasurementSpec content = WorkedExample();
    // 0.0005 needs the fourth decimal and gives 59.0005; 0.5 stays at three, as 09.500. Channel A
    // has no start time and so takes the new date of the file, while B keeps its own.
    content.dateTime = {2024, 12, 31, 23, 59, 59, 0.0005, true};
    content.groups[0].channels[1].startTime = {2024, 3, 5, 14, 7, 9, 0.5, true};
    std::vector<std::string> segment = kWorkedExampleSegment;
    segment[3] = "Date|2024/12/31|2024/03/05|";
    segment[4] = "Time|23:59:59.0005|14:07:09.500|";
    cases.push_back(
        {"a fraction of a second with four decimals",
         content,
         {},
         PsmText(Concat(HeaderLines("Tab", true, "2024/12/31", "23:59:59.0005"), segment))});
  }
  {
    // A group whose channels hold no values writes nothing, not even its
    // header; the next group is written.
    MeasurementSpec content = WorkedExample();
    // Put first, so that an empty line or heading left by the empty group would stand between the
    // file's header and Run1. The expected text is that of the worked example alone.
    content.groups.insert(content.groups.begin(), GroupSpec{"Empty", {Channel("E", "V", {})}});
    cases.push_back({"an empty group first",
                     content,
                     {},
                     PsmText(Concat(HeaderLines("Tab", true, "2024/03/05", "14:07:09.250"),
                                    kWorkedExampleSegment))});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name is used for each case, so from the second on Create replaces the file of the
    // case before.
    const std::string path = scratch_.File("written.psm");
    Client().Create(path, c.content, c.options);
    EXPECT_EQ(c.expected, ReadBytes(path));
  }
}

TEST_F(ClientCreate, TheWorkedExampleIsTheBundledFile) {
  const std::string path = scratch_.File("written.psm");
  // Called without options, so this also holds the defaults to the bundled file.
  Client().Create(path, WorkedExample());
  EXPECT_EQ(ReadBytes(ExamplesFolder() / "worked-example.psm"), ReadBytes(path));
}

// Values that say whether a number is written with the digits it needs.
std::vector<double> Awkward() {
  // 0.1 + 0.2 is 0.30000000000000004 and needs 17 significant digits: cut to 15 it would read back
  // as 0.3. 5e-324 is the smallest subnormal double and 2.2250738585072014e-308 the smallest
  // normal one. 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself is
  // already rounded to 9007199254740992.
  return {0.1,
          1.0 / 3,
          -2.0 / 3,
          1e300,
          -1e-300,
          5e-324,
          2.2250738585072014e-308,
          1e15,
          1e16 + 2,
          123456.789,
          -0.0,
          kNaN,
          0,
          9007199254740993.0,
          0.1 + 0.2,
          std::numeric_limits<double>::max(),
          -std::numeric_limits<double>::min()};
}

// Each value is computed from its index, so rounding does not add up along the ramp. With nanEvery
// 997 the NaNs fall on indices 996, 1993 and so on, 100 of them in 100000 values; 0 means none and
// is tested first, which keeps the remainder from dividing by zero.
std::vector<double> Ramp(size_t n, double start, double step, size_t nanEvery = 0) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = nanEvery && i % nanEvery == nanEvery - 1 ? kNaN : start + step * static_cast<double>(i);
  return v;
}

std::vector<double> Wave(size_t n) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = std::sin(static_cast<double>(i) * 0.001) * 1e4 / 3;
  return v;
}

TEST_F(ClientCreate, RoundTrips) {
  constexpr size_t kLong = 100000;
  struct Case {
    const char* name;
    CreateOptions options;
    bool severalGroups;  // without multi headings a file holds one group
  };
  const Case cases[] = {
      {"Tab, multi headings", {false, true}, true},
      {"comma, multi headings", {true, true}, true},
      {"Tab, no multi headings", {false, false}, false},
      {"comma, no multi headings", {true, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasurementSpec content;
    content.dateTime = {1999, 12, 31, 23, 59, 58, 0.125, true};
    content.author = "Ada";
    content.description = "round trip";
    GroupSpec first{
        "First",
        {Channel("ramp", "V", Ramp(kLong, -3.7, 0.001, 997), 1e-3),
         Channel("wave", "mA", Wave(kLong), 1e-3), Channel("awkward", "", Awkward(), 0.25)}};
    // One channel with an X unit brings the X unit row into the file, which is why the check below
    // accepts s for the two without one.
    first.channels[1].xName = "Distance";
    first.channels[1].xUnit = "m";
    first.channels[1].x0 = 12.5;
    first.channels[2].startTime = {2001, 2, 3, 4, 5, 6, 0.5, true};
    content.groups.push_back(first);
    if (c.severalGroups) {
      // The channel nan has two values but nothing in its fields, so the test sees whether the
      // count survives the file.
      content.groups.push_back(
          {"Second", {Channel("one", "s", {42}), Channel("nan", "", {kNaN, kNaN})}});
      content.groups.push_back({"Third", {Channel("long", "K", Ramp(kLong, 1e6, -7.25), 2)}});
    }

    const std::string path = scratch_.File("round.psm");
    Client().Create(path, content, c.options);
    const auto file = Client().Open(path);
    // The content sets no name: the root is named after the file.
    EXPECT_EQ("round.psm", file->Root().name);
    EXPECT_EQ("Ada", file->Root().author);
    EXPECT_EQ("round trip", file->Root().description);
    EXPECT_EQ("1999-12-31 23:59:58.125", host::FormatDateTime(file->Root().dateTime));
    ASSERT_EQ(content.groups.size(), file->Groups().size());
    for (size_t g = 0; g < content.groups.size(); ++g) {
      const GroupSpec& gs = content.groups[g];
      SCOPED_TRACE(gs.name);
      EXPECT_EQ(gs.name, file->Groups()[g].name);
      ASSERT_EQ(gs.channels.size(), file->Groups()[g].channels.size());
      for (size_t ch = 0; ch < gs.channels.size(); ++ch) {
        const ChannelSpec& cs = gs.channels[ch];
        const host::ChannelInfo& info = file->Groups()[g].channels[ch];
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(cs.name, info.name);
        EXPECT_EQ(cs.unit, info.unit);
        EXPECT_EQ(cs.xName, info.xName);
        // An empty X unit is written as "s" once some channel has one.
        EXPECT_TRUE(info.xUnit == cs.xUnit || (cs.xUnit.empty() && info.xUnit == "s"))
            << info.xUnit;
        EXPECT_EQ(cs.x0, info.x0);
        EXPECT_EQ(cs.deltaX, info.deltaX);
        // A channel without its own start time must read back the file's date: ramp gives
        // 1999-12-31 23:59:58.125, awkward its own 2001-02-03 04:05:06.500.
        const DateTime& start = cs.startTime.valid ? cs.startTime : content.dateTime;
        EXPECT_EQ(host::FormatDateTime(start), host::FormatDateTime(info.startTime));
        EXPECT_EQ(cs.values.size(), info.valueCount);
        EXPECT_EQ(static_cast<int32_t>(cs.values.size()), info.samples);
        std::vector<double> read;
        // The lambda appends, since ReadAll may call it several times for one channel.
        file->ReadAll(g, ch, 4096,
                      [&](const double* v, size_t n) { read.insert(read.end(), v, v + n); });
        // A plain == on the vectors would fail at each NaN, which equals nothing, itself included.
        EXPECT_TRUE(SameValues(cs.values, read));
      }
    }
  }
}

// A plan given up writes the same bytes as one lent, and its values are
// gone afterwards (their memory freed as they were handed over), a channel
// of more values than one piece of the lent road included.
TEST_F(ClientCreate, APlanGivenUpWritesTheSameFile) {
  MeasurementSpec content = WorkedExample();
  content.dateTime = {2020, 1, 2, 3, 4, 5, 0.0, true};
  // Replaces the two values of A, while B keeps two: three million lines, nearly all with an empty
  // second field.
  content.groups[0].channels[0].values = Ramp(3'000'000, -1, 0.001);
  const std::string lent = scratch_.File("lent.psm");
  const std::string given = scratch_.File("given.psm");
  Client().Create(lent, content, {});
  MeasurementSpec copy = content;
  Client().Create(given, std::move(copy), {});
  // What is left of the plan given up: its structure, without values.
  for (const GroupSpec& g : copy.groups) {  // NOLINT(bugprone-use-after-move)
    for (const ChannelSpec& c : g.channels) {
      EXPECT_TRUE(c.values.empty()) << c.name;
      // Capacity and not just size: a vector that was only cleared would still hold its memory.
      EXPECT_EQ(0u, c.values.capacity()) << c.name;
    }
  }
  EXPECT_EQ(ReadBytes(lent), ReadBytes(given));
}

TEST_F(ClientCreate, CreateReplacesAnExistingFile) {
  const std::string path = scratch_.File("written.psm");
  // The first file is much the longer, 1000 lines of values against two, so a rest of it behind
  // the new content would show in the comparison.
  MeasurementSpec big = WorkedExample();
  big.groups[0].channels[0].values = Ramp(1000, 0, 1);
  Client().Create(path, big);
  Client().Create(path, WorkedExample());
  EXPECT_EQ(ReadBytes(ExamplesFolder() / "worked-example.psm"), ReadBytes(path));
}

// A writer killed in the middle of a large write leaves nothing: no part of
// the new file beside the destination, which stays as it was, and nothing in
// the temporary folder.
TEST_F(ClientCreate, AWriterKilledInTheMiddleLeavesNothingBehind) {
  const std::string path = scratch_.File("killed.psm");
  Client().Create(path, WorkedExample());
  const std::string before = ReadBytes(path);
  // The temporary folder lies inside the scratch folder, so the listing below has to leave it out;
  // it is checked by itself at the end.
  const std::filesystem::path temporary = scratch_.Path() / "tmp";
  std::filesystem::create_directories(temporary);
  MeasurementSpec big = WorkedExample();
  big.groups[0].channels.clear();
  // Twelve million values in all, so that the write is still going on after 150 ms.
  for (int c = 0; c < 8; ++c) {
    big.groups[0].channels.push_back(Channel("C" + std::to_string(c), "V", Ramp(1500000, c, 0.25)));
  }
  const bool killed =
      KilledInTheMiddle({{"TMPDIR", temporary.string()}, {"PSM_THREADS", "1"}},
                        std::chrono::milliseconds(150), [&](const std::function<void()>& begin) {
                          begin();
                          Client().Create(path, big);
                        });
  // A write that had finished would make the checks below say nothing about a kill, so the test
  // stops here.
  ASSERT_TRUE(killed) << "the write ended before it was killed";
  EXPECT_EQ(ReadBytes(path), before);
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path())) {
    if (entry.path() != temporary) beside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"killed.psm"});
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(ClientCreate, Failures) {
  // A folder that does not exist: the file cannot be made.
  EXPECT_EQ(62u, ErrorCode([&] {
              Client().Create(scratch_.File("no/such/folder/x.psm"), WorkedExample());
            }));
  // Without multi headings a second group is refused: nothing of the file
  // is left, and a file of that name stays as it was.
  MeasurementSpec two = WorkedExample();
  two.groups.push_back({"Run2", {Channel("C", "V", {1})}});
  const std::string path = scratch_.File("two.psm");
  EXPECT_EQ(65u, ErrorCode([&] { Client().Create(path, two, {false, false}); }));
  EXPECT_FALSE(std::filesystem::exists(path));
  Client().Create(path, WorkedExample());
  const std::string before = ReadBytes(path);
  EXPECT_EQ(65u, ErrorCode([&] { Client().Create(path, two, {false, false}); }));
  EXPECT_EQ(before, ReadBytes(path));
  // Counts folders as well as files, so a folder made by the first failure would show too. It has
  // to stand before the steps below, which write a further file.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u) << "a partial file was left behind";
  // X0 and Delta_X have no text for numbers that are not finite.
  MeasurementSpec endless = WorkedExample();
  endless.groups[0].channels[0].deltaX = kNaN;
  EXPECT_EQ(64u, ErrorCode([&] { Client().Create(scratch_.File("endless.psm"), endless); }));
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("endless.psm")));
  // A file with no values at all holds no segment, and such a file is not
  // a measurement file.
  MeasurementSpec empty;
  empty.dateTime = kWhen;
  empty.groups = {{"Empty", {Channel("E", "V", {})}}};
  const std::string emptyPath = scratch_.File("empty.psm");
  Client().Create(emptyPath, empty);
  // Nothing but the header lines of the file; Create succeeds and it is Open that refuses the
  // result.
  EXPECT_EQ(PsmText(HeaderLines("Tab", true, "2024/03/05", "14:07:09.250")), ReadBytes(emptyPath));
  EXPECT_EQ(62u, ErrorCode([&] { Client().Open(emptyPath); }));
}

// Texts are UTF-8 for the client and single bytes of code page 1252 in the
// file; a path is the file system's own, whatever markup characters it has.
TEST_F(ClientCreate, TextsAndPathsBeyondAscii) {
  MeasurementSpec content = WorkedExample();
  content.author = "J\u00fcrgen \u20ac";                // ü and the euro sign
  content.description = "\u65e5\u672c ok";              // not in the code page
  content.groups[0].name = "Gr\u00fc\u00dfe";           // ü ß
  content.groups[0].channels[0].name = "Temp \u00b0C";  // °
  content.groups[0].channels[0].unit = "\u00b5s";       // µ
  const std::string path = scratch_.File("Gr\u00fc\u00dfe & <x> \u65e5\u672c.psm");
  Client().Create(path, content);
  ASSERT_TRUE(std::filesystem::exists(path));

  const std::string text = ReadBytes(path);
  EXPECT_NE(std::string::npos, text.find("Operator\tJ\xfcrgen \x80\r\n"));
  EXPECT_NE(std::string::npos, text.find("Description\t?? ok\r\n"));
  EXPECT_NE(std::string::npos, text.find("Y_Unit_Label\t\xb5s\tV\t\r\n"));
  // The literal is split after \xb0 because a hex escape takes in the hex digits that follow, and
  // C is one; the e after \xdf below is cut off for the same reason.
  EXPECT_NE(std::string::npos, text.find("X_Value\tTemp \xb0"
                                         "C\tB\tComment\r\n"));
  EXPECT_NE(std::string::npos, text.find("\tGr\xfc\xdf"
                                         "e\r\n"));

  const auto file = Client().Open(path);
  // The name does not pass through the code page, so the characters that the description lost are
  // kept here.
  EXPECT_EQ("Gr\u00fc\u00dfe & <x> \u65e5\u672c.psm", file->Root().name);
  EXPECT_EQ("J\u00fcrgen \u20ac", file->Root().author);
  EXPECT_EQ("?? ok", file->Root().description);
  EXPECT_EQ("Gr\u00fc\u00dfe", file->Groups().at(0).name);
  EXPECT_EQ("Temp \u00b0C", file->Groups().at(0).channels.at(0).name);
  EXPECT_EQ("\u00b5s", file->Groups().at(0).channels.at(0).unit);
}

TEST_F(ClientCreate, AFileOpenForReadingCannotBeOpenedForWriting) {
  const std::string path = scratch_.File("shared.psm");
  Client().Create(path, WorkedExample());
  // Both handles are kept in variables: a measurement dropped at once would no longer hold the
  // file open when the writable open is tried.
  const auto reader = Client().Open(path);
  const auto second = Client().Open(path);  // readers share
  EXPECT_EQ(2u, second->Groups().at(0).channels.size());
  host::OpenOptions writable;
  writable.readOnly = false;
  EXPECT_EQ(62u, ErrorCode([&] { Client().Open(path, writable); }));
  // The refused open must not disturb the readers: the first still reads channel A from value 0
  // on.
  EXPECT_EQ((std::vector<double>{1.5, 1.75}), reader->ReadValues(0, 0, 0, 2));
}

}  // namespace
}  // namespace psm::e2e
