// Client::Open over the built library: the worked example's root, groups,
// channels, waveform properties and values (in ranges and in chunks), and
// the files it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/ClientTest.h"
#include "e2e/support/Killed.h"

namespace psm::e2e {
namespace {

using host::ChannelInfo;
using host::DateTime;
using host::GroupInfo;

std::string WorkedExample() {
  return (ExamplesFolder() / "worked-example.psm").string();
}

// Serves the root and both channels, which all carry the same instant. The fraction is compared
// exactly because 0.25 has an exact binary form.
void ExpectWorkedExampleDate(const DateTime& t) {
  EXPECT_TRUE(t.valid);
  EXPECT_EQ("2024-03-05 14:07:09.250", host::FormatDateTime(t));
  EXPECT_EQ(0.25, t.fraction);
}

class ClientOpen : public ClientTest {};

TEST_F(ClientOpen, TheWorkedExample) {
  const auto file = Client().Open(WorkedExample());
  EXPECT_EQ("worked-example.psm", file->Root().name);
  EXPECT_EQ("", file->Root().description);
  EXPECT_EQ("", file->Root().author);
  ExpectWorkedExampleDate(file->Root().dateTime);

  // The size checks are ASSERTs because the lines after them index into the vectors; an EXPECT
  // would go on and read past the end.
  ASSERT_EQ(1u, file->Groups().size());
  const GroupInfo& group = file->Groups()[0];
  EXPECT_EQ("Run1", group.name);
  ASSERT_EQ(2u, group.channels.size());
  const char* names[] = {"A", "B"};
  for (size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(names[c]);
    const ChannelInfo& ch = group.channels[c];
    EXPECT_EQ(names[c], ch.name);
    EXPECT_EQ("V", ch.unit);
    EXPECT_EQ(6u, ch.dataType);
    EXPECT_EQ(2u, ch.valueCount);
    EXPECT_TRUE(ch.hasWaveform);
    EXPECT_EQ(2, ch.samples);
    EXPECT_EQ(0.0, ch.x0);
    EXPECT_EQ(0.5, ch.deltaX);
    EXPECT_EQ("Time", ch.xName);
    EXPECT_EQ("", ch.xUnit);
    ExpectWorkedExampleDate(ch.startTime);
  }
}

// Each channel holds two values, so a chunk of 1 gives pieces {1, 1}, while 2, 3 and 1000000 all
// give the single piece {2}. The values are binary fractions, so exact comparison holds.
TEST_F(ClientOpen, ValuesInChunksAndRanges) {
  const auto file = Client().Open(WorkedExample());
  const std::vector<std::vector<double>> expected = {{1.5, 1.75}, {-2, -2.25}};
  struct Case {
    uint64_t chunk;
    std::vector<size_t> pieces;
  };
  // Chunk 0 reads as 1.
  for (const Case& c :
       {Case{0, {1, 1}}, Case{1, {1, 1}}, Case{2, {2}}, Case{3, {2}}, Case{1000000, {2}}}) {
    for (size_t ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << " channel " << ch);
      std::vector<double> values;
      std::vector<size_t> pieces;
      // Collects the values and the length of each piece, since the right values could also arrive
      // in wrongly sized pieces.
      file->ReadAll(0, ch, c.chunk, [&](const double* v, size_t n) {
        values.insert(values.end(), v, v + n);
        pieces.push_back(n);
      });
      EXPECT_EQ(expected[ch], values);
      EXPECT_EQ(c.pieces, pieces);
    }
  }
  // The arguments are group, channel, first value and count. A count past the end is cut short:
  // first 1, count 5 gives only 1.75. Starting at 2, just past the last value, is an empty read;
  // starting at 3 is error 14.
  EXPECT_EQ(std::vector<double>{1.75}, file->ReadValues(0, 0, 1, 5));
  EXPECT_EQ(std::vector<double>{-2}, file->ReadValues(0, 1, 0, 1));
  EXPECT_EQ(std::vector<double>{}, file->ReadValues(0, 1, 1, 0));
  EXPECT_EQ(std::vector<double>{}, file->ReadValues(0, 1, 2, 1));
  EXPECT_EQ(14u, ErrorCode([&] { file->ReadValues(0, 1, 3, 1); }));
}

TEST_F(ClientOpen, ForWritingAndWithXChannelsShown) {
  const std::string path = scratch_.File("copy.psm");
  // Works on a copy, so that opening for writing never touches the shared example.
  std::filesystem::copy_file(WorkedExample(), path);
  {
    // The block ends the writable file's life before the bytes are compared and the path is opened
    // again.
    host::OpenOptions options;
    options.readOnly = false;
    const auto file = Client().Open(path, options);
    EXPECT_EQ(2u, file->Groups().at(0).channels.size());
    EXPECT_EQ((std::vector<double>{-2, -2.25}), file->ReadValues(0, 1, 0, 10));
  }
  EXPECT_EQ(ReadBytes(WorkedExample()), ReadBytes(path)) << "opening changed the file";

  host::OpenOptions options;
  options.displayXChannels = true;
  const auto file = Client().Open(path, options);
  const auto& channels = file->Groups().at(0).channels;
  // The X channel takes index 0 and moves the others up by one, so channel 1 is A here but was B
  // in the block above.
  ASSERT_EQ(3u, channels.size());
  EXPECT_EQ("Time", channels[0].name);
  EXPECT_FALSE(channels[0].hasWaveform) << "an X channel has no waveform attributes";
  // The X values follow from x0 0 and deltaX 0.5: 0 + 0 * 0.5 and 0 + 1 * 0.5.
  EXPECT_EQ((std::vector<double>{0, 0.5}), file->ReadValues(0, 0, 0, 10));
  EXPECT_EQ("A", channels[1].name);
  EXPECT_TRUE(channels[1].hasWaveform);
  EXPECT_EQ((std::vector<double>{1.5, 1.75}), file->ReadValues(0, 1, 0, 10));
}

TEST_F(ClientOpen, FilesThatAreNotMeasurementFilesGive62) {
  const std::string example = ReadBytes(WorkedExample());
  // The + 2 keeps the line end of the last header line and leaves out the blank line after it.
  const size_t headerEnd = example.find("\r\n\r\n") + 2;
  struct Case {
    const char* name;
    const char* file;      // null: no file of that name is made
    std::string contents;  // of the file made
  };
  // The other variant swaps only the first line of the example for another. The binary case passes
  // its length, 8, because its first byte is zero and would otherwise end the string at once.
  const Case cases[] = {
      {"missing file", "missing.psm", {}},
      {"a folder", nullptr, {}},
      {"a device", "/dev/null", {}},
      {"empty file", "empty.psm", ""},
      {"plain text", "text.psm", "hello\r\nworld\r\n"},
      {"the other variant", "waveform.psm",
       "waveform\t\r\n" + example.substr(example.find('\n') + 1)},
      {"header without segment", "header.psm", example.substr(0, headerEnd)},
      {"binary bytes", "binary.psm", std::string("\0\xff\x01\x80\r\n\0\0", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = scratch_.Path().string();
    // Three kinds of path: a name starting with a slash is used as it stands, another name is
    // placed in the scratch folder, and null leaves the scratch folder itself as the path.
    if (c.file && c.file[0] == '/') {
      path = c.file;
    } else if (c.file) {
      path = scratch_.File(c.file);
      // The std::string makes this a comparison of text, not of pointers.
      if (c.name != std::string("missing file")) WriteBytes(path, c.contents);
    }
    EXPECT_EQ(62u, ErrorCode([&] { Client().Open(path); }));
  }
}

// A reader killed while it decodes a section beyond the memory budget
// (PSM_DECODE_MEMORY) into the scratch file leaves nothing in the temporary
// folder: the scratch file has no name from the start.
TEST_F(ClientOpen, AReaderKilledBeyondTheBudgetLeavesNoScratchFile) {
  const std::string path = scratch_.File("wide.psm");
  host::MeasurementSpec plan;
  plan.dateTime = {2024, 3, 5, 14, 7, 9, 0.25, true};
  plan.groups.push_back({"G", {}});
  // Four channels of 3000000 doubles come to 96 million bytes of values, enough work for the kill
  // to land while reading is under way.
  for (int c = 0; c < 4; ++c) {
    host::ChannelSpec channel;
    channel.name = "C" + std::to_string(c);
    channel.deltaX = 0.001;
    for (int i = 0; i < 3000000; ++i) channel.values.push_back(i * 0.25 + c);
    plan.groups[0].channels.push_back(std::move(channel));
  }
  Client().Create(path, plan);
  // A folder of its own, handed over as TMPDIR, so that anything found in it afterwards can only
  // come from this reader.
  const std::filesystem::path temporary = scratch_.Path() / "tmp";
  std::filesystem::create_directories(temporary);
  const bool killed = KilledInTheMiddle(
      {{"TMPDIR", temporary.string()}, {"PSM_THREADS", "1"}, {"PSM_DECODE_MEMORY", "1"}},
      std::chrono::milliseconds(100), [&](const std::function<void()>& begin) {
        auto file = Client().Open(path);
        // Called between opening and reading, so the part to be interrupted is the reading. The
        // values themselves are dropped.
        begin();
        for (size_t c = 0; c < 4; ++c) file->ReadAll(0, c, 1 << 20, [](const double*, size_t) {});
      });
  // Must hold first: a reader that finished normally would leave the folder empty too, and the
  // check below would prove nothing about a kill.
  ASSERT_TRUE(killed) << "the read ended before it was killed";
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

}  // namespace
}  // namespace psm::e2e
