// Decoding a section on several threads gives, bit for bit, the values of a
// pass on one thread, whatever the thread count, the file's layout and the
// odd fields in it.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "format/IChannelGroup.h"
#include "format/IDataChannel.h"
#include "format/psmChannelGroup.h"
#include "format/psmFile.h"
#include "format/psmGlobalHeader.h"
#include "format/psmLineCounter.h"
#include "format/psmSectionCache.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace hx::test {
namespace {

struct Layout {
  const char* label;
  const char* mode;  // No, One, Multi
  bool multiHeadings;
  char separator;
  bool decimalComma;
  bool showX;
};

const Layout kLayouts[] = {
    {"One, tab", "One", true, '\t', false, false},
    {"One, comma", "One", true, ',', false, false},
    {"No, tab", "No", true, '\t', false, false},
    {"Multi, tab, X shown", "Multi", true, '\t', false, true},
    {"Multi, comma", "Multi", true, ',', false, false},
    {"One, decimal comma", "One", true, '\t', true, false},
    {"One, single heading", "One", false, '\t', false, false},
    {"Multi, single heading, X shown", "Multi", false, '\t', false, true},
};

constexpr int kChannels = 3;

// The field of channel c in line r: plain numbers mostly, then empty fields,
// NaN and infinity words, a text that is no number, negative zero, extremes.
std::string Field(uint32_t r, int c, bool decimalComma) {
  const uint32_t pick = (r * 7919u + static_cast<uint32_t>(c) * 104729u) % 53u;
  std::string text;
  switch (pick) {
    case 0:
      return "";
    case 1:
      return "NaN";
    case 2:
      return "-INF";
    case 3:
      return "abc";
    case 4:
      return "-0";
    case 5:
      return "1e-310";
    case 6:
      return "1.7976931348623157e308";
    case 7:
      return "12abc";
    default:
      text = std::to_string(static_cast<int>(r % 20011) - 10000) + "." +
             std::to_string((r * 31u + static_cast<uint32_t>(c)) % 10000u);
  }
  if (decimalComma) {
    for (char& ch : text) {
      if (ch == '.') ch = ',';
    }
  }
  return text;
}

// A file of one segment with `lines` data lines; every 97th line ends early.
std::string MakeFile(const Layout& layout, uint32_t lines, uint32_t samples) {
  const std::string s(1, layout.separator);
  const bool multi = std::string(layout.mode) == "Multi";
  std::string settings = std::string("Writer_Version\t0.92\nSeparator\t") +
                         (layout.separator == ',' ? "Comma" : "Tab") + "\n";
  if (layout.decimalComma) settings += "Decimal_Separator\t,\n";
  settings += std::string("Multi_Headings\t") + (layout.multiHeadings ? "Yes" : "No") +
              "\nX_Columns\t" + layout.mode + "\nDate\t2024/03/05\nTime\t14:07:09.250\n";
  std::string text = "Plimsor Measurement" + s + "\n";
  for (char& ch : settings) {
    if (ch == '\t') ch = layout.separator;
  }
  text +=
      settings + "***End_of_Header***" + s + "\n\nChannels" + s + std::to_string(kChannels) + "\n";
  // Rows: one entry per channel (mode Multi: the X field of the next one empty).
  auto row = [&](const std::string& key, const std::string& entry) {
    text += key;
    for (int c = 0; c < kChannels; ++c) {
      text += s + entry;
      if (multi && c + 1 < kChannels) text += s;
    }
    text += s + "\n";
  };
  row("Samples", std::to_string(samples));
  row("Date", "2024/03/05");
  row("Time", "14:07:09.250");
  row("X_Dimension", "Time");
  row("X0", "0");
  row("Delta_X", "1");
  text += "***End_of_Header***\nX_Value";
  for (int c = 0; c < kChannels; ++c) {
    if (multi && c > 0) text += s + "X_Value";
    text += s + "Ch" + std::to_string(c);
  }
  text += s + "Comment\n";
  for (uint32_t r = 0; r < lines; ++r) {
    const bool early = r % 97 == 96;
    if (std::string(layout.mode) == "One") text += std::to_string(r);
    for (int c = 0; c < kChannels; ++c) {
      if (multi && c > 0) text += s + std::to_string(r);
      text += s + Field(r, c, layout.decimalComma);
      if (early && c == 1) break;
    }
    if (!early) text += s + (r == 0 ? "G" : "");
    text += "\n";
  }
  return Crlf(text);
}

// Line counts that are no multiple of the ranges, the threads or M (blocks
// of 10 lines without multi headings), and the file of the layout with them.
uint32_t LinesOf(const Layout& layout) {
  return layout.multiHeadings ? 1013 : 1009;
}
std::string LayoutFile(const Layout& layout) {
  const uint32_t lines = LinesOf(layout);
  return MakeFile(layout, lines, layout.multiHeadings ? lines : 10);
}

using Bits = std::vector<uint64_t>;

// The values [first, first + count) of the channel, read at once, as bit
// patterns (as many as were read).
Bits RunBits(IDataChannel& channel, uint32_t first, uint32_t count) {
  std::vector<double> values(count);
  uint32_t read = 0;
  channel.ReadValues(first, count, read, values.data());
  Bits bits;
  for (uint32_t i = 0; i < read; ++i) bits.push_back(std::bit_cast<uint64_t>(values[i]));
  return bits;
}

// Every value of the channel.
Bits AllBits(IDataChannel& channel) {
  return RunBits(channel, 0, static_cast<uint32_t>(channel.GetValueCount()));
}

// How a file is read: the threads, and the memory budget and window of a
// pass into the scratch file (0: the defaults).
struct Reading {
  unsigned threads;
  uint64_t budget = 0;
  uint64_t window = 0;
};

class ParallelDecode : public PsmTest {
 protected:
  // Every channel read channel after channel, and the ranges of each pass.
  std::vector<Bits> ReadAll(const dsc::WString& path, const Layout& layout, unsigned threads,
                            std::vector<uint64_t>& ranges) {
    return ReadAll(path, layout, Reading{threads}, ranges);
  }
  std::vector<Bits> ReadAll(const dsc::WString& path, const Layout& layout, const Reading& how,
                            std::vector<uint64_t>& ranges, std::vector<bool>* inMemory = nullptr) {
    psmFile file;
    if (layout.showX) file.ShowXChannels();
    file.SetDecodeThreads(how.threads);
    EXPECT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
    auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
    EXPECT_NE(header, nullptr);
    std::vector<Bits> all;
    if (header == nullptr) return all;
    psmChannelGroup& segment = *header->GetSegment(0);
    segment.SetDecodeRangeLines(7);
    if (how.budget != 0) segment.SetDecodeBudget(how.budget);
    if (how.window != 0) segment.SetDecodeWindowBytes(how.window);
    IChannelGroup& group = *header->GetChannelGroup(0);
    for (uint32_t c = 0; c < group.GetChannelCount(); ++c) {
      all.push_back(AllBits(*group.GetChannel(c)));
      ranges.push_back(segment.GetLastDecodeRanges());
      if (inMemory != nullptr) {
        // Whether the last column was held in memory (it is given back once
        // read): the columns after the first one read tell.
        bool any = false;
        for (uint64_t k = 0; k < segment.GetBlockCount(); ++k)
          any = any || segment.HoldsInMemory(k);
        inMemory->push_back(any);
      }
    }
    return all;
  }
};

TEST_F(ParallelDecode, EveryThreadCountGivesTheValuesOfOneThread) {
  for (const Layout& layout : kLayouts) {
    const dsc::WString path = Put("parallel.psm", LayoutFile(layout));
    std::vector<uint64_t> ranges;
    const std::vector<Bits> expected = ReadAll(path, layout, 1, ranges);
    ASSERT_FALSE(expected.empty()) << layout.label;
    for (const Bits& channel : expected) ASSERT_FALSE(channel.empty()) << layout.label;
    EXPECT_EQ(ranges.front(), 1u) << layout.label;
    for (const unsigned threads : {2u, 3u, 7u, 0u}) {
      ranges.clear();
      const std::vector<Bits> got = ReadAll(path, layout, threads, ranges);
      EXPECT_EQ(got, expected) << layout.label << ", " << threads << " threads";
      // The second read decodes the other columns in one pass, cut into ranges.
      ASSERT_GE(ranges.size(), 2u);
      if (threads != 0) {
        EXPECT_EQ(ranges[1], 4u * threads) << layout.label << ", " << threads;
      }
    }
  }
}

TEST_F(ParallelDecode, ASectionCutShortGivesWhatOneThreadGives) {
  // Samples promise more lines than the file holds (a cut file).
  const Layout& layout = kLayouts[0];
  std::string text = MakeFile(layout, 500, 700);
  text.resize(text.size() - 5);  // the last line cut in the middle
  const dsc::WString path = Put("cut.psm", text);
  std::vector<uint64_t> ranges;
  const std::vector<Bits> expected = ReadAll(path, layout, 1, ranges);
  ranges.clear();
  EXPECT_EQ(ReadAll(path, layout, 5, ranges), expected);
}

TEST_F(ParallelDecode, BeyondTheBudgetWindowsThroughTheScratchFileGiveTheSameValues) {
  for (const Layout& layout : kLayouts) {
    const uint64_t lines = LinesOf(layout);
    const dsc::WString path = Put("big.psm", LayoutFile(layout));
    std::vector<uint64_t> ranges;
    const std::vector<Bits> expected = ReadAll(path, layout, 1, ranges);
    // A budget of less than one column, and one of two and a half (the first
    // column read and one more stay in memory, the others go to the scratch
    // file); windows of about 60 lines.
    for (const uint64_t budget : {uint64_t{64}, lines * 20}) {
      for (const unsigned threads : {1u, 3u}) {
        std::vector<bool> inMemory;
        ranges.clear();
        const std::vector<Bits> got = ReadAll(
            path, layout, Reading{threads, budget, 60 * 3 * sizeof(double)}, ranges, &inMemory);
        EXPECT_EQ(got, expected) << layout.label << ", " << threads << " threads, budget "
                                 << budget;
        if (budget == 64) {
          for (const bool held : inMemory) EXPECT_FALSE(held) << layout.label;
        }
      }
    }
  }
  // TearDown checks that no scratch file is left, named or open.
}

// Writes into the scratch file fail as on a full disk.
std::atomic<int> g_fullDiskWrites{0};
int64_t FullDiskWrite(int, const void*, size_t) {
  ++g_fullDiskWrites;
  errno = ENOSPC;
  return -1;
}
int64_t FullDiskWriteAt(int fd, const void* buffer, size_t count, int64_t) {
  return FullDiskWrite(fd, buffer, count);
}

TEST_F(ParallelDecode, AFullDiskForTheScratchFileFallsBackToReadingColumnByColumn) {
  const Layout& layout = kLayouts[0];
  const dsc::WString path = Put("full.psm", MakeFile(layout, 1013, 1013));
  std::vector<uint64_t> ranges;
  const std::vector<Bits> expected = ReadAll(path, layout, 1, ranges);
  namespace winapi = dsc::osdep::winapi;
  winapi::SystemCalls full = winapi::GetSystemCalls();
  full.write = FullDiskWrite;
  full.pwrite = FullDiskWriteAt;
  const winapi::SystemCallsOverride guard(full);
  for (const unsigned threads : {1u, 4u}) {
    g_fullDiskWrites = 0;
    EXPECT_EQ(ReadAll(path, layout, Reading{threads, 64, 4096}, ranges), expected)
        << threads << " threads";
    EXPECT_GT(g_fullDiskWrites, 0) << "the scratch file was tried";
  }
}

TEST_F(ParallelDecode, TheBudgetHoldsForEveryOpenFileTogether) {
  const Layout& layout = kLayouts[0];
  const dsc::WString path = Put("shared.psm", MakeFile(layout, 1000, 1000));
  // Room for the three columns of one file, not of two.
  const uint64_t budget = 3 * 1000 * sizeof(double);
  std::vector<psmFile> files(2);
  std::vector<psmChannelGroup*> segments;
  for (psmFile& file : files) {
    ASSERT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
    auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
    segments.push_back(header->GetSegment(0));
    segments.back()->SetDecodeBudget(budget);
    IChannelGroup& group = *header->GetChannelGroup(0);
    double value = 0;
    uint32_t read = 0;
    group.GetChannel(0)->ReadValues(0, 1, read, &value);  // decodes A alone
    group.GetChannel(1)->ReadValues(0, 1, read, &value);  // then B and C
  }
  // Columns 1 to 3 hold the channels A to C (column 0 is the X column).
  for (uint64_t column = 1; column <= 3; ++column) {
    EXPECT_TRUE(segments[0]->HoldsInMemory(column)) << column;
    EXPECT_TRUE(segments[1]->HoldsDecoded(column)) << column;
    EXPECT_FALSE(segments[1]->HoldsInMemory(column)) << column;
  }
  EXPECT_LE(psmSectionCache::ProcessBytesInMemory(), budget);
}

TEST_F(ParallelDecode, RangesOfALongColumnAreReadFromTheNearestNotedLine) {
  const Layout& layout = kLayouts[0];
  constexpr uint32_t kLines = 200003;  // beyond three noted lines, and no multiple of them
  const dsc::WString path = Put("long.psm", MakeFile(layout, kLines, kLines));
  std::vector<uint64_t> ranges;
  const std::vector<Bits> whole = ReadAll(path, layout, 1, ranges);
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_EQ(whole[2].size(), kLines);
  struct Range {
    uint32_t first, count;
  };
  const Range cases[] = {{0, 1},          {65535, 2},  {65536, 1},
                         {131071, 70000}, {196608, 5}, {kLines - 1000, 1000},
                         {kLines - 1, 5}, {7, 3}};
  psmFile file;
  file.SetDecodeThreads(1);
  ASSERT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
  auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
  IChannelGroup& group = *header->GetChannelGroup(0);
  for (const Range& r : cases) {
    for (uint32_t c = 0; c < 3; ++c) {
      std::vector<double> values(r.count);
      uint32_t read = 0;
      group.GetChannel(c)->ReadValues(r.first, r.count, read, values.data());
      const uint32_t expected = std::min(r.count, kLines - r.first);
      ASSERT_EQ(read, expected) << r.first << " channel " << c;
      for (uint32_t i = 0; i < read; ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(values[i]), whole[c][r.first + i])
            << r.first << "+" << i << " channel " << c;
      }
    }
  }
  // None of these reads decoded a whole column.
  for (uint64_t column = 0; column < header->GetSegment(0)->GetBlockCount(); ++column) {
    EXPECT_FALSE(header->GetSegment(0)->HoldsDecoded(column)) << column;
  }
}

// Everything a file shows: groups, their names and channels, every value.
struct Snapshot {
  std::vector<std::string> names;
  std::vector<Bits> values;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(const dsc::WString& path, unsigned threads, uint64_t stretchBytes) {
  psmFile file;
  file.SetDecodeThreads(threads);
  file.SetCountStretchBytes(stretchBytes);
  Snapshot shot;
  EXPECT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
  if (file.GetHeader() == nullptr) return shot;
  for (uint32_t g = 0; g < file.GetHeader()->GetChannelGroupCount(); ++g) {
    IChannelGroup& group = *file.GetHeader()->GetChannelGroup(g);
    dsc::WString name;
    group.GetName(name);
    shot.names.push_back(Narrow(name));
    for (uint32_t c = 0; c < group.GetChannelCount(); ++c) {
      shot.values.push_back(AllBits(*group.GetChannel(c)));
    }
  }
  return shot;
}

TEST_F(ParallelDecode, LongRunsOfAHeldColumnAreHandedOutWholeOnAnyNumberOfThreads) {
  // A held column is copied out on the pool from 4 MiB on: runs below and
  // past that, from the first line and from later ones, the last piece of a
  // run cut short.
  const Layout& layout = kLayouts[0];
  constexpr uint32_t kLines = (uint32_t{4} << 20) / sizeof(double) + 1013;
  const dsc::WString path = Put("long.psm", MakeFile(layout, kLines, kLines));
  struct Run {
    uint32_t channel;
    uint32_t first;
    uint32_t count;
  };
  // The first channel is decoded alone; the second one's whole read decodes
  // the others and holds them; a run to a column's end gives it back.
  const Run runs[] = {{0, 0, kLines},
                      {1, 0, kLines},
                      {2, 3, 1000},
                      {2, 77, kLines - 500},
                      {2, 1001, kLines - 1001}};
  auto readRuns = [&](unsigned threads) {
    psmFile file;
    file.SetDecodeThreads(threads);
    EXPECT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
    IChannelGroup& group = *dynamic_cast<psmGlobalHeader*>(file.GetHeader())->GetChannelGroup(0);
    std::vector<Bits> got;
    for (const Run& run : runs) {
      got.push_back(RunBits(*group.GetChannel(run.channel), run.first, run.count));
      EXPECT_EQ(got.back().size(), run.count);
    }
    return got;
  };
  const std::vector<Bits> expected = readRuns(1);
  for (const unsigned threads : {2u, 7u}) {
    EXPECT_EQ(readRuns(threads), expected) << threads << " threads";
  }
}

TEST_F(ParallelDecode, LinesCountedOnSeveralThreadsAtOpeningAreThoseOfOneThread) {
  const Layout& layout = kLayouts[0];
  const std::string one = MakeFile(layout, 300, 300);
  const std::string segment = one.substr(one.find("\r\n\r\nChannels") + 2);
  std::string longLines = MakeFile(layout, 40, 40);
  for (size_t at = longLines.find("\r\n0\t"); at != std::string::npos;
       at = longLines.find("\r\n", at + 2)) {
    // A line far longer than a stretch.
    longLines.insert(at, std::string(300, ' '));
    break;
  }
  struct Case {
    const char* label;
    std::string text;
  };
  const Case cases[] = {
      {"one segment", one},
      {"three segments, each ended by the next", one + segment + segment},
      {"fewer lines than samples, no line end at the end",
       MakeFile(layout, 250, 400).substr(0, MakeFile(layout, 250, 400).size() - 2)},
      {"more lines than samples", MakeFile(layout, 300, 200)},
      {"empty lines among the data",
       [&] {
         std::string text = one;
         for (size_t at = text.find("\r\n1\t"); at != std::string::npos && at < text.size() - 400;
              at = text.find("\r\n", at + 200)) {
           text.insert(at, "\r\n\r\n");
         }
         return text;
       }()},
      {"a line longer than a stretch", longLines},
  };
  for (const Case& c : cases) {
    const dsc::WString path = Put("count.psm", c.text);
    const Snapshot expected = Take(path, 1, psmLineCounter::kStretchBytes);
    ASSERT_FALSE(expected.values.empty()) << c.label;
    for (const unsigned threads : {2u, 3u, 7u}) {
      for (const uint64_t stretch : {uint64_t{13}, uint64_t{200}, uint64_t{1000}}) {
        EXPECT_EQ(Take(path, threads, stretch), expected)
            << c.label << ", " << threads << " threads, stretches of " << stretch;
      }
    }
  }
}

}  // namespace
}  // namespace hx::test
