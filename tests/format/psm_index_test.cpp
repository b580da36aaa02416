// Reading a segment's channels through the decoded section gives, value for
// value and bit for bit, what reading each column from the file gives,
// whatever the order and size of the reads.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "format/IChannelGroup.h"
#include "format/IDataChannel.h"
#include "format/psmChannelGroup.h"
#include "format/psmFile.h"
#include "format/psmGlobalHeader.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace hx::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kWhole = 0xFFFFFFFFu;

using Bits = std::vector<uint64_t>;

Bits ToBits(const double* values, size_t n) {
  Bits bits;
  for (size_t i = 0; i < n; ++i) bits.push_back(std::bit_cast<uint64_t>(values[i]));
  return bits;
}

// A segment of three channels with empty fields, a text that is no number,
// a line that ends early and an empty line's worth of fields, in mode One.
std::string OddSegment(const std::string& samples, const std::string& name) {
  return "\nChannels\t3\t\t\t\n"
         "Samples\t" +
         samples +
         "\t\n"
         "Date\t2024/03/05\t2024/03/05\t2024/03/05\t\n"
         "Time\t14:07:09.250\t14:07:09.250\t14:07:09.250\t\n"
         "X_Dimension\tTime\tTime\tTime\t\n"
         "X0\t0\t0\t0\t\n"
         "Delta_X\t1\t1\t1\t\n"
         "***End_of_Header***\n"
         "X_Value\tA\tB\tC\tComment\n"
         "0\t1.5\t\t-3\t" +
         name +
         "\n"
         "1\tabc\t2.25\t7\t\n"
         "2\t3\n"
         "3\t\t\t\t\n"
         "4\t-0\t1e-300\t9.75\t\n"
         "5\t6\t7\t8\t\n"
         "6\t0.1\t0.2\t0.3\t\n";
}

enum class Order { kChannelAfterChannel, kInterleaved, kReversed, kTwice, kTailFirst };

struct Pattern {
  const char* name;
  Order order;
  uint32_t chunk;  // kWhole: one read for the whole channel
};

const Pattern kPatterns[] = {
    {"whole", Order::kChannelAfterChannel, kWhole},
    {"chunks of 1", Order::kChannelAfterChannel, 1},
    {"chunks of 2", Order::kChannelAfterChannel, 2},
    {"chunks of 3", Order::kChannelAfterChannel, 3},
    {"interleaved 1", Order::kInterleaved, 1},
    {"interleaved 4", Order::kInterleaved, 4},
    {"reversed", Order::kReversed, 2},
    {"twice", Order::kTwice, 3},
    {"tail first", Order::kTailFirst, kWhole},
};

class DecodedSection : public PsmTest {
 protected:
  // Opens the file; a budget of 0 reads every column from the file.
  static void Open(psmFile& file, const dsc::WString& path, uint64_t budget, bool showX = false) {
    if (showX) file.ShowXChannels();
    ASSERT_EQ(ThrownCode([&] { file.Open(path, true); }), 0u);
    auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
    ASSERT_NE(header, nullptr);
    for (uint32_t s = 0; s < header->GetSegmentCount(); ++s) {
      header->GetSegment(s)->SetDecodeBudget(budget);
    }
  }

  // Values [from, from + count) of the channel appended to out.
  static void ReadInto(IDataChannel& channel, uint32_t from, uint32_t count, Bits& out) {
    std::vector<double> buffer(count);
    uint32_t read = 0;
    channel.ReadValues(from, count, read, buffer.data());
    ASSERT_LE(read, count);
    const Bits bits = ToBits(buffer.data(), read);
    out.insert(out.end(), bits.begin(), bits.end());
  }

  // Every channel of the group read in the pattern, put together in value
  // order.
  static std::vector<Bits> ReadGroup(IChannelGroup& group, const Pattern& pattern) {
    const uint32_t channels = group.GetChannelCount();
    std::vector<Bits> values(channels);
    auto readChannel = [&](uint32_t c, Bits& out) {
      IDataChannel& channel = *group.GetChannel(c);
      const uint32_t count = channel.GetValueCount();
      out.clear();
      const uint32_t chunk = pattern.chunk == kWhole ? std::max(count, 1u) : pattern.chunk;
      for (uint32_t from = 0; from < count; from += chunk) {
        ReadInto(channel, from, std::min(chunk, count - from), out);
      }
    };
    switch (pattern.order) {
      case Order::kChannelAfterChannel:
        for (uint32_t c = 0; c < channels; ++c) readChannel(c, values[c]);
        break;
      case Order::kReversed:
        for (uint32_t c = channels; c-- > 0;) readChannel(c, values[c]);
        break;
      case Order::kTwice:
        // The second pass finds the columns read to their end gone.
        for (uint32_t c = 0; c < channels; ++c) readChannel(c, values[c]);
        for (uint32_t c = 0; c < channels; ++c) readChannel(c, values[c]);
        break;
      case Order::kInterleaved: {
        bool more = true;
        for (uint32_t from = 0; more; from += pattern.chunk) {
          more = false;
          for (uint32_t c = 0; c < channels; ++c) {
            IDataChannel& channel = *group.GetChannel(c);
            const uint32_t count = channel.GetValueCount();
            if (from >= count) continue;
            ReadInto(channel, from, std::min(pattern.chunk, count - from), values[c]);
            more = true;
          }
        }
        break;
      }
      case Order::kTailFirst:
        for (uint32_t c = 0; c < channels; ++c) {
          IDataChannel& channel = *group.GetChannel(c);
          const uint32_t count = channel.GetValueCount();
          if (count == 0) continue;
          Bits tail;
          ReadInto(channel, count / 2, count - count / 2, tail);
          ReadInto(channel, 0, count / 2, values[c]);
          values[c].insert(values[c].end(), tail.begin(), tail.end());
        }
        break;
    }
    return values;
  }

  // Every group of the file read in every pattern through the decoded
  // section, against one read of each channel from the file.
  // With X channels shown, their columns are decoded too. Small budgets
  // leave room for the first channel read (of sections of up to 8 or 32
  // lines) and have the others read from the file.
  void ExpectSameAsColumnReads(const dsc::WString& path, const std::string& label) {
    for (const uint64_t budget : {psmSectionCache::kDefaultBudget, uint64_t{64}, uint64_t{256}}) {
      for (const bool showX : {false, true}) {
        ExpectSameAsColumnReads(path, label, budget, showX);
      }
    }
  }

  void ExpectSameAsColumnReads(const dsc::WString& path, const std::string& label, uint64_t budget,
                               bool showX) {
    {
      psmFile reference;
      Open(reference, path, 0, showX);
      const uint32_t groups = reference.GetHeader()->GetChannelGroupCount();
      ASSERT_GT(groups, 0u) << label;
      for (uint32_t g = 0; g < groups; ++g) {
        const std::vector<Bits> expected =
            ReadGroup(*reference.GetHeader()->GetChannelGroup(g), kPatterns[0]);
        size_t valueCount = 0;
        for (const Bits& channel : expected) valueCount += channel.size();
        EXPECT_GT(valueCount, 0u) << label;
        for (const Pattern& pattern : kPatterns) {
          psmFile file;
          Open(file, path, budget, showX);
          EXPECT_EQ(ReadGroup(*file.GetHeader()->GetChannelGroup(g), pattern), expected)
              << label << " group " << g << " " << pattern.name << (showX ? " X shown" : "")
              << " budget " << budget;
        }
      }
    }
  }

  // Reads past the end and beyond the values end alike on both paths: the
  // same count, the same filler and the same error.
  void ExpectSameEdges(const dsc::WString& path, const std::string& label) {
    psmFile reference;
    psmFile file;
    Open(reference, path, 0);
    Open(file, path, psmSectionCache::kDefaultBudget);
    IChannelGroup& a = *reference.GetHeader()->GetChannelGroup(0);
    IChannelGroup& b = *file.GetHeader()->GetChannelGroup(0);
    for (uint32_t c = 0; c < a.GetChannelCount(); ++c) {
      const uint32_t count = a.GetChannel(c)->GetValueCount();
      ASSERT_EQ(b.GetChannel(c)->GetValueCount(), count) << label;
      for (uint32_t from : {0u, count > 0 ? count - 1 : 0u, count}) {
        std::vector<double> left(count + 3, 1.0);
        std::vector<double> right(count + 3, 1.0);
        uint32_t readLeft = 0;
        uint32_t readRight = 0;
        a.GetChannel(c)->ReadValues(from, count + 3, readLeft, left.data());
        b.GetChannel(c)->ReadValues(from, count + 3, readRight, right.data());
        EXPECT_EQ(readLeft, readRight) << label << " C" << c << " from " << from;
        EXPECT_EQ(ToBits(left.data(), left.size()), ToBits(right.data(), right.size()))
            << label << " C" << c << " from " << from;
      }
      double value = 0;
      uint32_t read = 0;
      EXPECT_EQ(ThrownCode([&] { a.GetChannel(c)->ReadValues(count + 1, 1, read, &value); }),
                ThrownCode([&] { b.GetChannel(c)->ReadValues(count + 1, 1, read, &value); }))
          << label << " C" << c;
    }
  }
};

TEST_F(DecodedSection, ReadFilesGiveWhatColumnReadsGive) {
  struct Case {
    const char* label;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"multi headings, two segments", HeaderWith(StandardSettings()) +
                                           OddSegment("5\t5\t4", "First") +
                                           OddSegment("3\t7\t7", "Second")},
      // Blocks of 3 lines, channel B has 2 samples in each; the last block
      // is not whole.
      {"single heading", HeaderWith(StandardSettings("One", "No")) + OddSegment("3\t2\t3", "S")},
      {"single heading, mode No",
       HeaderWith(StandardSettings("No", "No")) + OddSegment("1\t1\t1", "N")},
  };
  for (const Case& c : cases) {
    const dsc::WString path = Put("odd.psm", Crlf(c.text));
    ExpectSameAsColumnReads(path, c.label);
    ExpectSameEdges(path, c.label);
  }
}

TEST_F(DecodedSection, WrittenFilesGiveWhatColumnReadsGive) {
  for (uint32_t mode : {0u, 1u, 2u}) {
    for (bool multiHeadings : {true, false}) {
      const std::string label =
          "mode " + std::to_string(mode) + (multiHeadings ? " multi" : " single");
      {
        psmFile file;
        file.Create(WidePath("written.psm"), util::file::CharSet{u'\t'}, multiHeadings, mode);
        uint32_t index = 0;
        IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
        for (uint32_t c = 0; c < 4; ++c) {
          const uint32_t count = 20 + 5 * c;
          std::vector<double> values(count);
          for (uint32_t i = 0; i < count; ++i) {
            values[i] = i % 7 == 2 ? kNaN : (c + 1) * 0.1 + i * 1.25e3;
          }
          IDataChannel* channel = group->CreateChannel(index);
          channel->SetName(W("C" + std::to_string(c)));
          channel->WriteValues(0, count, values.data());
          if (!multiHeadings) channel->SetSamples(2 + c);
        }
        file.GetHeader()->Save();
      }
      ExpectSameAsColumnReads(WidePath("written.psm"), label);
      ExpectSameEdges(WidePath("written.psm"), label);
    }
  }
}

// A program that reads one channel pays for the decoding of that channel
// only (one block of memory); the others are decoded together once a second
// channel is read.
int g_mappings = 0;

TEST_F(DecodedSection, FirstChannelIsDecodedAloneAndASecondDecodesTheRest) {
  // Fields: X, A, B, C, Comment.
  const dsc::WString path =
      Put("second.psm", Crlf(HeaderWith(StandardSettings()) + OddSegment("5\t5\t4", "First")));
  for (const bool showX : {false, true}) {
    SCOPED_TRACE(showX);
    namespace winapi = dsc::osdep::winapi;
    winapi::SystemCalls counting = winapi::GetSystemCalls();
    counting.mapAnonymous = [](size_t length) {
      ++g_mappings;
      return winapi::RealSystemCalls().mapAnonymous(length);
    };
    const winapi::SystemCallsOverride guard(counting);
    g_mappings = 0;
    psmFile file;
    Open(file, path, psmSectionCache::kDefaultBudget, showX);
    auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
    psmChannelGroup& segment = *header->GetSegment(0);
    IChannelGroup& group = *header->GetChannelGroup(0);
    const uint32_t a = showX ? 1 : 0;  // the X channel comes first when shown
    IDataChannel& first = *group.GetChannel(a);
    Bits values;
    ReadInto(first, 0, 2, values);
    EXPECT_EQ(g_mappings, 1);
    const bool afterFirst[] = {false, true, false, false, false};
    for (uint64_t column = 0; column < 5; ++column) {
      EXPECT_EQ(segment.HoldsDecoded(column), afterFirst[column]) << column;
    }

    ReadInto(*group.GetChannel(a + 1), 0, 1, values);
    EXPECT_EQ(g_mappings, showX ? 4 : 3);
    const bool afterSecond[] = {showX, true, true, true, false};
    for (uint64_t column = 0; column < 5; ++column) {
      EXPECT_EQ(segment.HoldsDecoded(column), afterSecond[column]) << column;
    }
    // Read to its end, A is given back.
    ReadInto(first, 2, first.GetValueCount() - 2, values);
    EXPECT_FALSE(segment.HoldsDecoded(1));
  }
  // A budget of two columns' values (7 lines each) holds A and B in memory,
  // not all three: C goes to the scratch file.
  psmFile file;
  Open(file, path, 2 * 7 * sizeof(double));
  auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
  Bits values;
  ReadInto(*header->GetChannelGroup(0)->GetChannel(0), 0, 1, values);
  ReadInto(*header->GetChannelGroup(0)->GetChannel(1), 0, 1, values);
  EXPECT_TRUE(header->GetSegment(0)->HoldsInMemory(1));
  EXPECT_TRUE(header->GetSegment(0)->HoldsInMemory(2));
  EXPECT_TRUE(header->GetSegment(0)->HoldsDecoded(3));
  EXPECT_FALSE(header->GetSegment(0)->HoldsInMemory(3));
}

// Refused memory for the decoded values is no error: the channels are read
// from the file column by column instead.
int g_refusedMappings = 0;

TEST_F(DecodedSection, RefusedMemoryReadsColumnByColumn) {
  const dsc::WString path =
      Put("refused.psm", Crlf(HeaderWith(StandardSettings()) + OddSegment("5\t5\t4", "First")));
  psmFile reference;
  Open(reference, path, 0);
  const std::vector<Bits> expected =
      ReadGroup(*reference.GetHeader()->GetChannelGroup(0), kPatterns[0]);

  namespace winapi = dsc::osdep::winapi;
  winapi::SystemCalls refusing = winapi::GetSystemCalls();
  refusing.mapAnonymous = [](size_t) -> void* {
    ++g_refusedMappings;
    return nullptr;
  };
  const winapi::SystemCallsOverride guard(refusing);
  g_refusedMappings = 0;
  for (const Pattern& pattern : kPatterns) {
    psmFile file;
    Open(file, path, psmSectionCache::kDefaultBudget);
    EXPECT_EQ(ReadGroup(*file.GetHeader()->GetChannelGroup(0), pattern), expected) << pattern.name;
  }
  EXPECT_GT(g_refusedMappings, 0);
}

TEST_F(DecodedSection, ValuesAddedToTheFileAreReadAfterTheSectionWasDecoded) {
  psmFile file;
  file.Create(WidePath("grow.psm"), util::file::CharSet{u'\t'}, false, 1);
  uint32_t index = 0;
  IChannelGroup* group = file.GetHeader()->CreateChannelGroup(index);
  std::vector<IDataChannel*> channels;
  for (uint32_t c = 0; c < 2; ++c) {
    channels.push_back(group->CreateChannel(index));
    channels.back()->SetName(W("C" + std::to_string(c)));
    const double first[] = {c + 1.0, c + 2.0};
    channels.back()->WriteValues(0, 2, first);
    channels.back()->SetSamples(2);
  }
  file.GetHeader()->Save();
  // Reading C1 after C0 decodes the section; C1 is still held afterwards.
  EXPECT_TRUE(SameValues({1, 2}, ReadAll(*channels[0])));
  double value = 0;
  uint32_t read = 0;
  channels[1]->ReadValues(0, 1, read, &value);
  ASSERT_EQ(read, 1u);
  EXPECT_EQ(value, 2.0);
  auto* header = dynamic_cast<psmGlobalHeader*>(file.GetHeader());
  ASSERT_TRUE(header->GetSegment(0)->HoldsDecoded(2));
  for (uint32_t c = 0; c < 2; ++c) {
    const double more[] = {c + 10.0, c + 20.0};
    channels[c]->WriteValues(2, 2, more);
  }
  file.GetHeader()->Save();
  EXPECT_TRUE(SameValues({1, 2, 10, 20}, ReadAll(*channels[0])));
  EXPECT_TRUE(SameValues({2, 3, 11, 21}, ReadAll(*channels[1])));
}

}  // namespace
}  // namespace hx::test
