// Written files read back as they were written, over the variants of the
// format; reading in chunks gives what one read gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "format/IChannelGroup.h"
#include "format/psmFile.h"
#include "tests/format/support/PsmFixture.h"

namespace hx::test {
namespace {

// NaN marks a missing value, both in the written data and as padding in the expected lists. It is
// unequal even to itself, so value lists are compared with SameValues.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One channel as it is written. Fill passes these fields on and Compare uses the same plan as the
// expectation, except for the values, which saving can lengthen.
struct Plan {
  std::string name;
  std::string unit;
  std::string xUnit;
  std::string xDimension;
  double x0;
  double deltaX;
  util::conv::TimeStamp date;
  uint32_t samples;  // set after the values; 0 leaves what the values set
  std::vector<double> values;
};

struct Variant {
  uint32_t mode;
  char16_t separator;
  bool multiHeadings;
};

std::string Label(const Variant& v) {
  return "mode " + std::to_string(v.mode) + (v.separator == u',' ? " comma" : " tab") +
         (v.multiHeadings ? " multi headings" : " single heading");
}

// Values with at most 15 significant digits survive the text bit for bit.
std::vector<Plan> Channels(bool multiHeadings) {
  const util::conv::TimeStamp d1 = Stamp(2023, 11, 14, 22, 13, 20, 0.123);
  const util::conv::TimeStamp d2 = Stamp(1999, 1, 2, 3, 4, 5, 0.5);
  // The channels differ in length, units and X scale, so mixed-up columns show. D has three values
  // but five samples, which makes it the longest channel. Only B has an X unit, and that decides
  // what the others read back.
  std::vector<Plan> plans = {
      {"A", "V", "", "Time", 0.5, 0.25, d1, 0, {1.5, -2.25, 0.1, 123456.789}},
      {"B", "", "ms", "Length", -1, 1e-3, d2, 0, {kNaN, 3.14159265358979}},
      {"C", "mA", "", "Time", 1e6, 2, d1, 0, {-0.0, 1e-5, 1e300}},
      {"D", "", "", "Angle", 0, 1, d2, 5, {7, kNaN, 9}},
  };
  if (!multiHeadings) {
    // More values than samples: blocks of lines.
    plans[1].values = {kNaN, 3.14159265358979, 2, 4, 8};
    // Five values at two samples a block need three blocks, the last one half full. With samples
    // left at 0 they would fit into one block.
    plans[1].samples = 2;
  }
  return plans;
}

// What a channel holds once its segment is in the file: its values padded
// with NaN to whole blocks (without multi headings) or to its samples.
std::vector<std::vector<double>> ExpectedValues(const std::vector<Plan>& plans,
                                                bool multiHeadings) {
  // The result is used as a divisor below, so a plan needs a sample count or at least one value.
  auto samplesOf = [](const Plan& s) {
    return s.samples != 0 ? s.samples : static_cast<uint32_t>(s.values.size());
  };
  // m is the number of lines in one block, set by the channel with the most samples. Here that is
  // D with 5.
  uint64_t m = 0;
  for (const Plan& s : plans) m = std::max<uint64_t>(m, samplesOf(s));
  uint64_t lines = 0;
  for (const Plan& s : plans) {
    const uint64_t samples = samplesOf(s);
    // Lines are rounded up to whole blocks. With multi headings the values are counted against m,
    // so A's 4 values give (4 + 4) / 5 * 5 = 5 lines. Without them a channel fills only its own
    // samples of each block: B's 5 values at 2 samples give (5 + 1) / 2 = 3 blocks, or 15 lines,
    // and this largest number holds for all channels.
    lines = std::max(lines, multiHeadings ? (s.values.size() + m - 1) / m * m
                                          : (s.values.size() + samples - 1) / samples * m);
  }
  std::vector<std::vector<double>> expected;
  for (const Plan& s : plans) {
    const uint64_t samples = samplesOf(s);
    // With multi headings a channel ends at its samples: 4 values for A, 5 for D. Without them it
    // has its samples in each of the 3 blocks, which makes 12 for A, 6 for B, 9 for C and 15 for
    // D.
    const uint64_t count = multiHeadings ? std::min(samples, lines) : lines / m * samples;
    std::vector<double> values = s.values;
    values.resize(count, kNaN);
    expected.push_back(values);
  }
  return expected;
}

class RoundTrip : public PsmTest {
 protected:
  static void Fill(IDataChannel& channel, const Plan& s) {
    channel.SetName(W(s.name));
    channel.SetUnit(W(s.unit));
    channel.SetXUnit(W(s.xUnit));
    channel.SetXDimension(W(s.xDimension));
    channel.SetX0(s.x0);
    channel.SetDeltaX(s.deltaX);
    channel.SetDate(s.date);
    channel.WriteValues(0, static_cast<uint32_t>(s.values.size()), s.values.data());
    if (s.samples != 0) channel.SetSamples(s.samples);
  }

  static void Compare(IChannelGroup& group, const std::vector<Plan>& plans,
                      const std::vector<std::vector<double>>& values, bool anyXUnit,
                      const std::string& label) {
    // The loop dereferences a channel for each plan, so a wrong count must end the check here. A
    // fatal failure leaves only this function; the calling test carries on.
    ASSERT_EQ(group.GetChannelCount(), plans.size()) << label;
    for (size_t c = 0; c < plans.size(); ++c) {
      const Plan& s = plans[c];
      const ChannelSnapshot read = Snapshot(*group.GetChannel(static_cast<uint32_t>(c)));
      const std::string where = label + " channel " + s.name;
      EXPECT_EQ(read.kind, 0u) << where;
      EXPECT_EQ(read.dataType, 6u) << where;
      EXPECT_EQ(read.name, s.name) << where;
      EXPECT_EQ(read.unit, s.unit) << where;
      // Once one channel of the group has an X unit, those without one read back as "s": B's "ms"
      // has this effect on A, C and D. If none has one, the unit stays empty.
      EXPECT_EQ(read.xUnit, s.xUnit.empty() && anyXUnit ? "s" : s.xUnit) << where;
      EXPECT_EQ(read.xDimension, s.xDimension) << where;
      EXPECT_EQ(read.date, s.date) << where;
      EXPECT_TRUE(SameValues({s.x0, s.deltaX}, {read.x0, read.deltaX})) << where;
      // The sample count stays as set even when a channel holds more values. Without multi
      // headings B reports 2 samples but 6 values.
      EXPECT_EQ(read.samples, s.samples != 0 ? s.samples : s.values.size()) << where;
      EXPECT_TRUE(SameValues(values[c], read.values)) << where;
    }
  }
};

TEST_F(RoundTrip, EveryVariantReadsBackPropertyForPropertyAndBitForBit) {
  const util::conv::TimeStamp when = Stamp(2022, 2, 28, 23, 59, 58, 0.999);
  for (uint32_t mode : {0u, 1u, 2u}) {
    for (char16_t separator : {u'\t', u','}) {
      for (bool multiHeadings : {true, false}) {
        const Variant variant{mode, separator, multiHeadings};
        const std::string label = Label(variant);
        const std::vector<Plan> plans = Channels(multiHeadings);
        const std::vector<std::vector<double>> expected = ExpectedValues(plans, multiHeadings);
        // Two groups are written only with multi headings. The empty name of the second one checks
        // the default name that a group gets on reading.
        const std::vector<std::string> groupNames =
            multiHeadings ? std::vector<std::string>{"Run 1", ""} : std::vector<std::string>{"R"};
        {
          psmFile file;
          file.Create(WidePath("trip.psm"), util::file::CharSet{separator}, multiHeadings, mode);
          IFileHeader& header = *file.GetHeader();
          header.SetDateTime(when);
          header.SetValue(W("Operator"), W("Ann Lee"));
          header.SetValue(W("Project"), W("P-7"));
          header.SetValue(W("Description"), W("round trip"));
          for (const std::string& groupName : groupNames) {
            uint32_t index = 0;
            IChannelGroup* group = header.CreateChannelGroup(index);
            ASSERT_NE(group, nullptr) << label;
            group->SetName(W(groupName));
            for (const Plan& s : plans) Fill(*group->CreateChannel(index), s);
          }
          header.Save();
          // The model's own channels now read from the file as well.
          for (uint32_t g = 0; g < groupNames.size(); ++g) {
            // The padded lists apply here too, not what Fill wrote: without multi headings A now
            // holds 12 values instead of 4.
            Compare(*header.GetChannelGroup(g), plans, expected, true, label + " (in memory)");
          }
        }
        psmFile file;
        ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("trip.psm"), true); }), 0u) << label;
        IFileHeader& header = *file.GetHeader();
        util::conv::TimeStamp read;
        header.GetDateTime(read);
        EXPECT_EQ(read, when) << label;
        for (const char* key : {"Operator", "Project", "Description"}) {
          dsc::WString value;
          header.GetValue(W(key), value);
          EXPECT_FALSE(value.empty()) << label << " " << key;
        }
        dsc::WString value;
        header.GetValue(W("Operator"), value);
        EXPECT_EQ(Narrow(value), "Ann Lee") << label;
        ASSERT_EQ(header.GetChannelGroupCount(), groupNames.size()) << label;
        for (uint32_t g = 0; g < groupNames.size(); ++g) {
          IChannelGroup& group = *header.GetChannelGroup(g);
          dsc::WString name;
          group.GetName(name);
          EXPECT_EQ(Narrow(name), groupNames[g].empty() ? "Plimsor_Data" : groupNames[g]) << label;
          Compare(group, plans, expected, true, label);
        }
      }
    }
  }
}

// The other side of the "s" rule in Compare: no channel has an X unit, so none may appear on
// reading.
TEST_F(RoundTrip, ChannelsWithoutUnitsReadBackWithoutUnits) {
  psmFile file;
  file.Create(WidePath("plain.psm"), util::file::CharSet{u'\t'}, true, 1);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  std::vector<Plan> plans = {{"A", "", "", "Time", 0, 1, Stamp(2020, 1, 1, 1), 0, {1, 2}},
                             {"B", "", "", "Time", 0, 1, Stamp(2020, 1, 1, 1), 0, {3, 4}}};
  for (const Plan& s : plans) Fill(*group->CreateChannel(index), s);
  file.GetHeader()->Save();
  ThrownCode([&] { file.Open(WidePath("none.psm"), true); });
  psmFile back;
  ASSERT_EQ(ThrownCode([&] { back.Open(WidePath("plain.psm"), true); }), 0u);
  Compare(*back.GetHeader()->GetChannelGroup(0), plans, {{1, 2}, {3, 4}}, false, "no units");
}

// The full read of each file is the reference for the reads in pieces. This shows that the ways of
// reading agree, not that the values are the written ones.
TEST_F(RoundTrip, ReadingInChunksGivesWhatOneReadGives) {
  for (uint32_t mode : {0u, 1u, 2u}) {
    for (bool multiHeadings : {true, false}) {
      const Variant variant{mode, u'\t', multiHeadings};
      const std::string label = Label(variant);
      {
        psmFile file;
        file.Create(WidePath("chunks.psm"), util::file::CharSet{u'\t'}, multiHeadings, mode);
        uint32_t index = 0;
        IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
        for (uint32_t c = 0; c < 3; ++c) {
          const uint32_t count = 23 + 7 * c;
          std::vector<double> values(count);
          // A value tells its channel and row: 1012 is row 12 of C1. Every fifth row, from row 3
          // on, is NaN.
          for (uint32_t i = 0; i < count; ++i) values[i] = i % 5 == 3 ? kNaN : c * 1000.0 + i;
          IDataChannel* channel = group->CreateChannel(index);
          channel->SetName(W("C" + std::to_string(c)));
          channel->WriteValues(0, count, values.data());
          // Samples of 3, 4 and 5 spread 23, 30 and 37 values over 8 blocks in each channel, so
          // chunks also run across block borders.
          if (!multiHeadings) channel->SetSamples(3 + c);
        }
        file.GetHeader()->Save();
      }
      psmFile file;
      ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("chunks.psm"), true); }), 0u) << label;
      IChannelGroup& group = *file.GetHeader()->GetChannelGroup(0);
      std::vector<std::vector<double>> whole;
      for (uint32_t c = 0; c < group.GetChannelCount(); ++c) {
        whole.push_back(ReadAll(*group.GetChannel(c)));
      }
      // 64 is more than a channel holds (at most 37 values, or 8 * 5 = 40 without multi headings),
      // so that read comes back short.
      for (uint32_t chunk : {1u, 2u, 3u, 7u, 64u}) {
        // Channel after channel, and all channels a chunk at a time.
        for (bool interleaved : {false, true}) {
          std::vector<std::vector<double>> pieces(whole.size());
          bool more = true;
          uint32_t start = 0;
          while (more) {
            more = false;
            for (uint32_t c = 0; c < whole.size(); ++c) {
              IDataChannel& channel = *group.GetChannel(c);
              // When interleaved, all channels share one start, which grows by the chunk size in
              // each pass. This relies on a read being short only at the end of a channel; a gap
              // would fail the comparison. Otherwise the channel has no pieces yet, so reading
              // begins at 0 and advances by what was read.
              uint32_t from = interleaved ? start : static_cast<uint32_t>(pieces[c].size());
              while (from < channel.GetValueCount()) {
                std::vector<double> buffer(chunk);
                uint32_t read = 0;
                channel.ReadValues(from, chunk, read, buffer.data());
                // A read that delivers nothing before the end would keep this loop running
                // forever.
                ASSERT_GT(read, 0u);
                pieces[c].insert(pieces[c].end(), buffer.begin(), buffer.begin() + read);
                from += read;
                if (interleaved) break;
              }
              // Passes go on until the longest channel is through. With multi headings and chunks
              // of 7, C0 ends in the pass that starts at 21 with 2 values, while C2 needs the one
              // at 35. Without interleaving one pass is enough.
              more = more || from < channel.GetValueCount();
            }
            start += chunk;
          }
          for (size_t c = 0; c < whole.size(); ++c) {
            EXPECT_TRUE(SameValues(whole[c], pieces[c]))
                << label << " chunk " << chunk << (interleaved ? " interleaved" : "") << " C" << c;
          }
        }
      }
    }
  }
}

TEST_F(RoundTrip, ASaveWithoutNewValuesLeavesAReadFileAsItIs) {
  {
    psmFile file;
    file.Create(WidePath("same.psm"), util::file::CharSet{u'\t'}, true, 1);
    uint32_t index = 0;
    IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
    IDataChannel* channel = group->CreateChannel(index);
    const double values[] = {1, 2, 3};
    channel->WriteValues(0, 3, values);
    channel->SetSamples(5);  // two lines of the block stay empty
    file.GetHeader()->Save();
  }
  const std::string before = ReadBytes(Path("same.psm"));
  psmFile file;
  ASSERT_EQ(ThrownCode([&] { file.Open(WidePath("same.psm"), false); }), 0u);
  // Nothing was written since opening, so this save must neither append nor rewrite, even though
  // two samples of the channel have no value in the file. Comparing bytes also catches changes
  // that would read back the same.
  file.GetHeader()->Save();
  EXPECT_EQ(ReadBytes(Path("same.psm")), before);
}

}  // namespace
}  // namespace hx::test
