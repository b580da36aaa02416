// CsvOStreamImp with long output: every 51 lines the text moves to a
// temporary file (two bytes a unit, little-endian) that has no name from the
// start, WriteTo reads it back in chunks of 1000 units and closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "tests/util/textfiles/support/columns_Support.h"
#include "util/textfiles/CsvConfiguration.h"
#include "util/textfiles/ICsvOStream.h"

namespace hx::util::file {
namespace {

using testing::MemoryFileIO;
using testing::ReadWholeFile;
using testing::Ref;
using testing::TemporaryFolder;
using testing::Utf16LeBytes;

// Line i as the writer below writes it (with an umlaut and a Greek letter,
// so that both bytes of a unit matter).
std::u16string LineText(int i) {
  std::u16string number;
  for (char c : std::to_string(i)) number.push_back(static_cast<char16_t>(c));
  return number + u"\t" + number + u".5\t\u00C4\u03A9 abcdefghijklmnopqrstuvwxyz\r\n";
}

std::u16string LinesText(int first, int last) {
  std::u16string text;
  for (int i = first; i < last; ++i) text += LineText(i);
  return text;
}

class OStreamSpill : public ::testing::Test {
 protected:
  explicit OStreamSpill(Encoding encoding = kEncodingUtf16) : configuration_(encoding) {
    configuration_.separators = CharSet{u'\t'};
    configuration_.lineEnds = CharSet{u'\n', u'\r'};
    stream_ = CreateCsvOStream(configuration_);
  }
  ~OStreamSpill() override {
    if (stream_ != nullptr) stream_->Release();
  }

  void WriteLines(int first, int last) {
    for (int i = first; i < last; ++i) {
      stream_->Write(int32_t{i});
      stream_->Write(i + 0.5);
      stream_->Write(dsc::WString(u"\u00C4\u03A9 abcdefghijklmnopqrstuvwxyz"));
      stream_->EndLine();
    }
  }

  // The one temporary file's bytes; fails when there is not exactly one. It
  // has no name in the folder: a killed writer leaves nothing there.
  std::vector<uint8_t> SpillBytes() const {
    EXPECT_TRUE(folder_.Files().empty());
    const auto files = folder_.UnnamedOpenFiles();
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return {};
    return ReadWholeFile(files[0]);
  }
  // No temporary file, named or open.
  bool NoSpill() const { return folder_.Files().empty() && folder_.UnnamedOpenFiles().empty(); }

  TemporaryFolder folder_;
  CsvConfiguration configuration_;
  ICsvOStream* stream_ = nullptr;
};

TEST_F(OStreamSpill, HundredTwentyLinesSpillTwiceAndComeOutInOrder) {
  WriteLines(0, 50);
  EXPECT_TRUE(NoSpill()) << "50 lines stay in memory";
  WriteLines(50, 51);
  EXPECT_EQ(SpillBytes(), Utf16LeBytes(LinesText(0, 51)));
  WriteLines(51, 101);
  EXPECT_EQ(SpillBytes(), Utf16LeBytes(LinesText(0, 51)));
  WriteLines(101, 102);
  EXPECT_EQ(SpillBytes(), Utf16LeBytes(LinesText(0, 102)));
  WriteLines(102, 120);
  EXPECT_EQ(SpillBytes(), Utf16LeBytes(LinesText(0, 102)));

  Ref<MemoryFileIO> file(MemoryFileIO::Create());
  const uint64_t written = stream_->WriteTo(file.get());
  const std::u16string all = LinesText(0, 120);
  EXPECT_EQ(file->Units(), all);
  EXPECT_EQ(written, all.size());
  EXPECT_TRUE(NoSpill()) << "the temporary file is gone";
}

TEST_F(OStreamSpill, WriteToReadsTheSpillBackInChunksOfThousandUnits) {
  WriteLines(0, 110);
  Ref<MemoryFileIO> file(MemoryFileIO::Create());
  stream_->WriteTo(file.get());

  const uint64_t spilled = LinesText(0, 102).size();
  const uint64_t inMemory = LinesText(102, 110).size();
  std::vector<uint64_t> expected;
  for (uint64_t left = spilled; left > 0; left -= std::min<uint64_t>(left, 1000)) {
    expected.push_back(2 * std::min<uint64_t>(left, 1000));
  }
  expected.push_back(2 * inMemory);
  EXPECT_GT(spilled, 2000u) << "the test needs several chunks";
  EXPECT_EQ(file->WriteSizes(), expected);
  EXPECT_EQ(file->Units(), LinesText(0, 110));
}

TEST_F(OStreamSpill, ReleaseDeletesTheTemporaryFile) {
  WriteLines(0, 60);
  EXPECT_EQ(folder_.UnnamedOpenFiles().size(), 1u);
  stream_->Release();
  stream_ = nullptr;
  EXPECT_TRUE(NoSpill());
}

TEST_F(OStreamSpill, AfterWriteToTheNextSpillMakesANewFile) {
  WriteLines(0, 51);
  Ref<MemoryFileIO> first(MemoryFileIO::Create());
  stream_->WriteTo(first.get());
  EXPECT_TRUE(NoSpill());
  // The line counter started again at 0: 50 more lines stay in memory.
  WriteLines(51, 101);
  EXPECT_TRUE(NoSpill());
  WriteLines(101, 102);
  EXPECT_EQ(SpillBytes(), Utf16LeBytes(LinesText(51, 102)));
}

TEST_F(OStreamSpill, AWriterToldToKeepMoreLinesSpillsAfterThem) {
  stream_->SetLinesInMemory(200);
  WriteLines(0, 200);
  EXPECT_TRUE(NoSpill());
  WriteLines(200, 201);
  EXPECT_EQ(SpillBytes(), Utf16LeBytes(LinesText(0, 201)));
}

// A writer used for one piece of a text after another: Clear forgets what
// was written, in memory or spilled, and a line started, so that WriteTo
// gives only what came after it.
TEST_F(OStreamSpill, AClearedWriterWritesOnlyWhatFollows) {
  for (const int before : {0, 30, 60, 120}) {
    SCOPED_TRACE(::testing::Message() << before << " lines before");
    WriteLines(0, before);
    stream_->Write(int32_t{7});  // and a line begun
    stream_->Clear();
    EXPECT_TRUE(NoSpill());
    WriteLines(200, 260);
    Ref<MemoryFileIO> file(MemoryFileIO::Create());
    EXPECT_EQ(stream_->WriteTo(file.get()), LinesText(200, 260).size());
    EXPECT_EQ(file->Units(), LinesText(200, 260));
    stream_->Clear();
  }
}

class OStreamSpillAnsi : public OStreamSpill {
 protected:
  OStreamSpillAnsi() : OStreamSpill(kEncodingAnsi) {}
};

TEST_F(OStreamSpillAnsi, SpilledTextIsEncodedOneByteAUnit) {
  WriteLines(0, 120);
  Ref<MemoryFileIO> file(MemoryFileIO::Create());
  const uint64_t written = stream_->WriteTo(file.get());
  // A port that wrote the spill through a 4-byte wide stream would put zero
  // bytes between the characters of every file longer than 50 lines.
  std::string expected;
  for (char16_t unit : LinesText(0, 120)) {
    expected.push_back(unit == u'\u00C4' ? '\xC4' : unit == u'\u03A9' ? '?' : char(unit));
  }
  EXPECT_EQ(file->Text(), expected);
  EXPECT_EQ(written, expected.size());
  EXPECT_EQ(std::count(file->Bytes().begin(), file->Bytes().end(), 0), 0);
}

TEST_F(OStreamSpillAnsi, AClearedWriterWritesOnlyWhatFollows) {
  WriteLines(0, 70);
  stream_->Clear();
  WriteLines(0, 3);
  Ref<MemoryFileIO> file(MemoryFileIO::Create());
  stream_->WriteTo(file.get());
  EXPECT_EQ(file->Text().size(), LinesText(0, 3).size());
  EXPECT_EQ(file->Text().substr(0, 4), "0\t0.");
}

}  // namespace
}  // namespace hx::util::file
