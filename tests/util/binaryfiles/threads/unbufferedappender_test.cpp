// UnbufferedAppender: the file holds the bytes given, wherever they start and
// in whatever pieces they come, whether its sectors go past the system's
// cache or the file system refuses that.
#include "util/binaryfiles/UnbufferedAppender.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "tests/util/binaryfiles/support/ScratchFolder.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileWin32IO.h"

namespace hx::util::file {
namespace {

struct Releaser {
  void operator()(IFileIO* file) const { file->Release(); }
};
using FilePtr = std::unique_ptr<IFileIO, Releaser>;

class UnbufferedAppenderTest : public test::ScratchTest {
 protected:
  // A file of `start` header bytes, then `text` appended in pieces of the
  // sizes given in turn, then "end" written at the position left; whether
  // the appender still wrote past the cache when it finished.
  bool Append(const std::string& name, size_t start, const std::string& text,
              const std::vector<size_t>& pieces) {
    FilePtr file(CreateFileIO(Name(name), false));
    file->Open(2);
    const std::string header(start, 'h');
    file->Write(header.size(), reinterpret_cast<const uint8_t*>(header.data()));
    bool unbuffered = false;
    {
      UnbufferedAppender appender(*file, start);
      size_t done = 0;
      for (size_t i = 0; done < text.size(); ++i) {
        const size_t n = std::min(pieces[i % pieces.size()], text.size() - done);
        appender.Write(n, reinterpret_cast<const uint8_t*>(text.data()) + done);
        done += n;
      }
      appender.Finish();
      unbuffered = appender.Unbuffered();
    }
    file->Write(3, reinterpret_cast<const uint8_t*>("end"));
    file->Close();
    return unbuffered;
  }
  // Whether files in the scratch folder take writes past the cache: a
  // writer is offered and a sector written through it arrives.
  bool DirectOffered() {
    FilePtr probe(CreateFileIO(Name("probe.bin"), false));
    probe->Open(2);
    FilePtr direct(probe->CreateUnbufferedWriter());
    if (!direct) return false;
    const auto sector = dsc::LargeArray<uint8_t>::Make(4096);
    try {
      direct->WriteAt(0, sector.size(), sector.get());
    } catch (const Exception&) {
      return false;
    }
    return true;
  }
};

std::string Text(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('0' + (i * 7 + i / 4099) % 61);
  return text;
}

TEST_F(UnbufferedAppenderTest, TheFileHoldsTheBytesGivenFromAnyPositionInAnyPieces) {
  const size_t buffer = UnbufferedAppender::kBufferBytes;
  struct Case {
    const char* name;
    size_t size;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {
      {"one piece over two buffers", 2 * buffer + 4097, {4 * buffer}},
      {"small pieces across the buffer's end", buffer + 9000, {1, 4095, 7, 6001, 4096}},
      {"exactly one buffer", buffer, {buffer}},
      {"less than a sector", 100, {30}},
      {"nothing", 0, {1}},
  };
  const bool direct = DirectOffered();
  for (const size_t start : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{10000}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", from " << start);
      const std::string text = Text(c.size);
      EXPECT_EQ(Append("out.bin", start, text, c.pieces), direct);
      EXPECT_EQ(ReadBytes(Data("out.bin")), std::string(start, 'h') + text + "end");
    }
  }
}

// Writes past the cache fail as on a file system that opens such a writer
// but refuses its transfers.
int64_t RefuseDirectWrites(int fd, const void* buffer, size_t count, int64_t offset) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_DIRECT) != 0) {
    errno = EINVAL;
    return -1;
  }
  return dsc::osdep::winapi::RealSystemCalls().pwrite(fd, buffer, count, offset);
}

TEST_F(UnbufferedAppenderTest, RefusedWritesPastTheCacheAreMadeAsUsual) {
  if (!DirectOffered()) {
    GTEST_SKIP() << "the temporary folder's file system writes through its cache only";
  }
  dsc::osdep::winapi::SystemCalls calls = dsc::osdep::winapi::GetSystemCalls();
  calls.pwrite = RefuseDirectWrites;
  const dsc::osdep::winapi::SystemCallsOverride refusing(calls);
  const std::string text = Text(UnbufferedAppender::kBufferBytes * 2 + 5);
  EXPECT_FALSE(Append("out.bin", 77, text, {1 << 20}));
  EXPECT_EQ(ReadBytes(Data("out.bin")), std::string(77, 'h') + text + "end");
}

// A write of any file that covers this byte fails as on a bad disk; others
// succeed.
int64_t g_badByte = 0;
bool CoversBadByte(int64_t offset, size_t count) {
  return offset <= g_badByte && g_badByte < offset + static_cast<int64_t>(count);
}
int64_t FailPositioned(int fd, const void* buffer, size_t count, int64_t offset) {
  if (CoversBadByte(offset, count)) {
    errno = EIO;
    return -1;
  }
  return dsc::osdep::winapi::RealSystemCalls().pwrite(fd, buffer, count, offset);
}
int64_t FailSequential(int fd, const void* buffer, size_t count) {
  const auto& real = dsc::osdep::winapi::RealSystemCalls();
  if (CoversBadByte(real.lseek(fd, 0, SEEK_CUR), count)) {
    errno = EIO;
    return -1;
  }
  return real.write(fd, buffer, count);
}

// A full buffer is written on the appender's thread: its failure still
// reaches the caller, from a later Write or from Finish, as does one of the
// last bytes' own writes, even where every write after it succeeds.
TEST_F(UnbufferedAppenderTest, AFailedWriteIsRaisedWhereverItHappens) {
  const int64_t buffer = static_cast<int64_t>(UnbufferedAppender::kBufferBytes);
  const std::string text = Text(static_cast<size_t>(3 * buffer + 5000));
  for (const int64_t bad : {int64_t{10}, buffer + 10, 3 * buffer - 1, 3 * buffer + 4097}) {
    SCOPED_TRACE(testing::Message() << "bad byte " << bad);
    FilePtr file(CreateFileIO(Name("bad.bin"), false));
    file->Open(2);
    g_badByte = bad;
    dsc::osdep::winapi::SystemCalls calls = dsc::osdep::winapi::GetSystemCalls();
    calls.pwrite = FailPositioned;
    calls.write = FailSequential;
    bool raised = false;
    {
      const dsc::osdep::winapi::SystemCallsOverride failing(calls);
      UnbufferedAppender appender(*file, 0);
      try {
        for (size_t done = 0; done < text.size(); done += 1 << 20) {
          const size_t n = std::min<size_t>(1 << 20, text.size() - done);
          appender.Write(n, reinterpret_cast<const uint8_t*>(text.data()) + done);
        }
        appender.Finish();
      } catch (const Exception&) {
        raised = true;
      }
    }
    EXPECT_TRUE(raised);
    file->Close();
  }
}

}  // namespace
}  // namespace hx::util::file
