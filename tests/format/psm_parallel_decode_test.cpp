// Decoding a section on several threads gives, bit for bit, the values of a
// pass on one thread, whatever the thread count, the file's layout and the
// odd fields in it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "format/IChannelGroup.h"
#include "format/IDataChannel.h"
#include "format/psmChannelGroup.h"
#include "format/psmFile.h"
#include "format/psmGlobalHeader.h"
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

using Bits = std::vector<uint64_t>;

class ParallelDecode : public PsmTest {
 protected:
  // Every channel read channel after channel, and the ranges of each pass.
  std::vector<Bits> ReadAll(const dsc::WString& path, const Layout& layout, unsigned threads,
                            std::vector<uint64_t>& ranges) {
    psmFile file;
    if (layout.showX) file.ShowXChannels();
    file.SetDecodeThreads(threads);
    EXPECT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
    auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
    EXPECT_NE(header, nullptr);
    std::vector<Bits> all;
    if (header == nullptr) return all;
    header->GetSegment(0)->SetDecodeRangeLines(7);
    IChannelGroup& group = *header->GetChannelGroup(0);
    for (uint32_t c = 0; c < group.GetChannelCount(); ++c) {
      IDataChannel& channel = *group.GetChannel(c);
      std::vector<double> values(channel.GetValueCount());
      uint32_t read = 0;
      channel.ReadValues(0, static_cast<uint32_t>(values.size()), read, values.data());
      Bits bits;
      for (uint32_t i = 0; i < read; ++i) bits.push_back(std::bit_cast<uint64_t>(values[i]));
      all.push_back(std::move(bits));
      ranges.push_back(header->GetSegment(0)->GetLastDecodeRanges());
    }
    return all;
  }
};

TEST_F(ParallelDecode, EveryThreadCountGivesTheValuesOfOneThread) {
  for (const Layout& layout : kLayouts) {
    // Line counts that are no multiple of the ranges, the threads or M.
    const uint32_t lines = layout.multiHeadings ? 1013 : 1009;
    const uint32_t samples = layout.multiHeadings ? lines : 10;
    const dsc::WString path = Put("parallel.psm", MakeFile(layout, lines, samples));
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

}  // namespace
}  // namespace hx::test
