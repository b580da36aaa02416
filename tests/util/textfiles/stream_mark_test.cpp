// CharacterStream: mark, commit, rewind and replay; the skipping procedures
// the block reader builds on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "util/textfiles/CharacterStream.h"

namespace hx::util::file {
namespace {

using testing::FileRef;
using testing::MemoryFileIO;

char16_t Next(CharacterStream& stream) {
  char16_t unit = 0;
  EXPECT_TRUE(stream.GetChar(unit));
  return unit;
}

// Characters of one and two bytes, so that positions show the byte counts.
constexpr const char* kShiftJis =
    "a\x82\xA0"
    "b\x82\xA2"
    "c";

class StreamMark : public ::testing::Test {
 protected:
  StreamMark() : file_(MemoryFileIO::FromText(kShiftJis)), stream_(file_.get(), 3, 0) {
    stream_.SetLocale(u".932");
  }
  FileRef file_;
  CharacterStream stream_;
};

TEST_F(StreamMark, RewindReplaysTheSameCharactersAndPositions) {
  EXPECT_EQ(Next(stream_), u'a');
  ASSERT_TRUE(stream_.Mark());
  const uint64_t marked = stream_.GetPosition();
  std::vector<std::pair<char16_t, uint64_t>> first;
  for (int i = 0; i < 3; ++i) {
    const char16_t unit = Next(stream_);
    first.emplace_back(unit, stream_.GetPosition());
  }
  EXPECT_EQ(first,
            (std::vector<std::pair<char16_t, uint64_t>>{{0x3042, 3}, {u'b', 4}, {0x3044, 6}}));
  ASSERT_TRUE(stream_.Rewind());
  EXPECT_EQ(stream_.GetPosition(), marked);
  for (const auto& [unit, position] : first) {
    EXPECT_EQ(Next(stream_), unit);
    EXPECT_EQ(stream_.GetPosition(), position);
  }
  EXPECT_EQ(Next(stream_), u'c');  // from the file again
  EXPECT_EQ(stream_.GetPosition(), 7u);
  const uint64_t readFromFile = file_->BytesRead();
  EXPECT_EQ(readFromFile, 7u);  // nothing was read twice
}

TEST_F(StreamMark, SecondMarkAndRewindWithoutMarkAreRefused) {
  EXPECT_FALSE(stream_.Rewind());
  ASSERT_TRUE(stream_.Mark());
  Next(stream_);
  EXPECT_FALSE(stream_.Mark());
  stream_.Commit();
  EXPECT_FALSE(stream_.Rewind());
  EXPECT_EQ(Next(stream_), 0x3042);  // the committed 'a' stays consumed
}

TEST_F(StreamMark, RewindRightAfterMarkKeepsMarking) {
  ASSERT_TRUE(stream_.Mark());
  EXPECT_TRUE(stream_.Rewind());  // nothing read: no change, still marking
  EXPECT_FALSE(stream_.Mark());
  EXPECT_EQ(Next(stream_), u'a');
  ASSERT_TRUE(stream_.Rewind());
  EXPECT_EQ(stream_.GetPosition(), 0u);
  EXPECT_EQ(Next(stream_), u'a');
}

TEST_F(StreamMark, MarkWhileReplayingStartsAtTheReplayedCharacter) {
  ASSERT_TRUE(stream_.Mark());
  Next(stream_);
  Next(stream_);
  Next(stream_);
  ASSERT_TRUE(stream_.Rewind());
  EXPECT_EQ(Next(stream_), u'a');
  ASSERT_TRUE(stream_.Mark());  // at the replayed 0x3042
  EXPECT_EQ(Next(stream_), 0x3042);
  EXPECT_EQ(Next(stream_), u'b');
  EXPECT_EQ(Next(stream_), 0x3044);  // beyond the replay: recorded again
  ASSERT_TRUE(stream_.Rewind());
  EXPECT_EQ(stream_.GetPosition(), 1u);
  EXPECT_EQ(Next(stream_), 0x3042);
  EXPECT_EQ(Next(stream_), u'b');
  EXPECT_EQ(Next(stream_), 0x3044);
  EXPECT_EQ(Next(stream_), u'c');
}

TEST_F(StreamMark, ReplayGoesOnPastTheEndFlag) {
  FileRef file(MemoryFileIO::FromText("xy"));
  CharacterStream stream(file.get(), kEncodingAnsi, 0);
  EXPECT_EQ(Next(stream), u'x');
  ASSERT_TRUE(stream.Mark());
  EXPECT_EQ(Next(stream), u'y');
  char16_t unit = 0;
  EXPECT_FALSE(stream.GetChar(unit));
  ASSERT_TRUE(stream.Rewind());
  EXPECT_TRUE(stream.HasMore());
  EXPECT_EQ(Next(stream), u'y');
  EXPECT_FALSE(stream.HasMore());
  EXPECT_FALSE(stream.GetChar(unit));
}

TEST_F(StreamMark, SeekEndsTheReplay) {
  ASSERT_TRUE(stream_.Mark());
  Next(stream_);
  Next(stream_);
  ASSERT_TRUE(stream_.Rewind());
  stream_.Seek(3);
  EXPECT_EQ(stream_.GetPosition(), 3u);
  EXPECT_EQ(Next(stream_), u'b');
  EXPECT_EQ(Next(stream_), 0x3044);
  EXPECT_FALSE(stream_.Rewind());  // the seek cleared the mark as well
}

// SkipChars gives back the first character outside the set, whichever way
// the stream reads: in place (single bytes), decoded (UTF-16), or replaying.
TEST(StreamSkip, SkipCharsKeepsTheFirstCharacterOutsideTheSet) {
  const CharSet spaces{u' ', u'\t'};
  struct Case {
    const char* name;
    Encoding encoding;
    std::string bytes;
    bool replaying;
    uint64_t position;  // of the kept character
    char16_t kept;
  };
  const Case cases[] = {
      {"ansi", 2, " \t x", false, 3, u'x'},
      {"utf16", 1, std::string(" \0\t\0x\0", 6), false, 4, u'x'},
      {"ansiHighByte", 2, "  \xE4", false, 2, 0xE4},
      {"replaying", 2, "q  x", true, 3, u'x'},
      {"nothingToSkip", 2, "x", false, 0, u'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileRef file(MemoryFileIO::FromText(c.bytes));
    CharacterStream stream(file.get(), c.encoding, 0);
    if (c.replaying) {
      // 'q' consumed, then the spaces and x replayed from the records.
      Next(stream);
      stream.Mark();
      Next(stream);
      Next(stream);
      Next(stream);
      stream.Rewind();
    }
    stream.SkipChars(spaces);
    EXPECT_EQ(stream.GetPosition(), c.position);
    EXPECT_FALSE(stream.Rewind());  // no mark left behind
    EXPECT_EQ(Next(stream), c.kept);
  }
}

TEST(StreamSkip, SkipCharsToTheEndOfTheFile) {
  FileRef file(MemoryFileIO::FromText("   "));
  CharacterStream stream(file.get(), kEncodingAnsi, 0);
  stream.SkipChars(CharSet{u' '});
  EXPECT_EQ(stream.GetPosition(), 3u);
  EXPECT_TRUE(stream.IsAtEnd());
  EXPECT_FALSE(stream.Rewind());
}

TEST(StreamSkip, SkipPastConsumesTheFirstMember) {
  struct Case {
    Encoding encoding;
    std::string bytes;
    uint64_t position;
    char16_t next;  // 0: the end of the file
  };
  const Case cases[] = {
      {2, "ab\xE4\r\nz", 4, u'\n'},
      {1, std::string("a\0\n\0z\0", 6), 4, u'z'},
      {2, "abc", 3, 0},
      {2, "\nz", 1, u'z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FileRef file(MemoryFileIO::FromText(c.bytes));
    CharacterStream stream(file.get(), c.encoding, 0);
    stream.SkipPast(CharSet{u'\n', u'\r'});
    EXPECT_EQ(stream.GetPosition(), c.position);
    char16_t unit = 0;
    EXPECT_EQ(stream.GetChar(unit), c.next != 0);
    if (c.next != 0) {
      EXPECT_EQ(unit, c.next);
    }
  }
}

}  // namespace
}  // namespace hx::util::file
