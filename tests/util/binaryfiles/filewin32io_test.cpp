// FileWin32IO: opening with its dispositions and sharing, the implicit open,
// every operation's status and message, transfers through short and failing
// system calls.
#include "util/binaryfiles/FileWin32IO.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/util/binaryfiles/support/FileErrors.h"
#include "tests/util/binaryfiles/support/ScratchFolder.h"
#include "tests/util/binaryfiles/support/SystemFaults.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/IFileIO.h"

namespace hx::util::file {
namespace {

namespace fs = std::filesystem;
using test::SystemFaults;

// The file objects count references, so a FilePtr gives up its reference through Release instead
// of delete. A unique_ptr calls its deleter only for a non-null pointer, so a FilePtr may also
// hold a null result.
struct Releaser {
  void operator()(IFileIO* file) const { file->Release(); }
};
using FilePtr = std::unique_ptr<IFileIO, Releaser>;

// Create only builds the object; opening is left to the test, by Open or by the first operation.
// PathText gives the full path as it appears inside the expected messages.
class FileWin32IOTest : public test::ScratchTest {
 protected:
  FilePtr Create(const std::string& name, bool readOnly) {
    return FilePtr(CreateFileIO(Name(name), readOnly));
  }
  std::string PathText(const std::string& name) const { return Data(name).string(); }
};

// Carries no length, so the caller passes the count itself; the literal's closing zero is not part
// of it.
const uint8_t* Bytes(const char* text) {
  return reinterpret_cast<const uint8_t*>(text);
}

// Open failures: status -17 for access denied only, -4 for everything else,
// with the system's text (without its line break) in the parentheses.
TEST_F(FileWin32IOTest, OpenFailures) {
  WriteBytes(Data("held.bin"), "abc");
  FilePtr holder = Create("held.bin", false);
  // Stays open for writing until the test ends, so that both held.bin cases below meet a file
  // already in use.
  holder->Open(1);
  fs::create_directory(Data("folder"));

  struct Case {
    const char* label;
    std::string name;
    bool readOnly;
    int injectedOpenErrno;  // 0: none
    tStatus status;
    std::string message;
  };
  const std::string missing = PathText("missing.bin");
  const std::string held = PathText("held.bin");
  const std::string folder = PathText("folder");
  const std::string noFolder = PathText("none/file.bin");
  const Case cases[] = {
      {"missing file, read-only", "missing.bin", true, 0, kStatusCannotOpen,
       "Unable to open \"" + missing + "\" to read! (The system cannot find the file specified.)"},
      {"missing folder, read-write", "none/file.bin", false, 0, kStatusCannotOpen,
       "Unable to open \"" + noFolder +
           "\" to read & write! (The system cannot find the path specified.)"},
      {"second read-write open", "held.bin", false, 0, kStatusCannotOpen,
       "Unable to open \"" + held +
           "\" to read & write! (The process cannot access the file because it is being used "
           "by another process.)"},
      {"read-only open of a file held for writing", "held.bin", true, 0, kStatusCannotOpen,
       "Unable to open \"" + held +
           "\" to read! (The process cannot access the file because it is being used by "
           "another process.)"},
      {"a folder, read-only", "folder", true, 0, kStatusAccessDenied,
       "No access rights to open \"" + folder + "\" to read! (Access is denied.)"},
      {"a folder, read-write", "folder", false, 0, kStatusAccessDenied,
       "No access rights to open \"" + folder + "\" to read & write! (Access is denied.)"},
      {"access refused by the system", "missing.bin", false, EACCES, kStatusAccessDenied,
       "No access rights to open \"" + missing + "\" to read & write! (Access is denied.)"},
      {"too many open files", "missing.bin", false, EMFILE, kStatusCannotOpen,
       "Unable to open \"" + missing + "\" to read & write! (The system cannot open the file.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Filled only for cases that inject an error; the others get their failure from the real file
    // system. Being declared before file, it is destroyed after it, so the object is released
    // while the faults still exist.
    std::optional<SystemFaults> faults;
    if (c.injectedOpenErrno != 0) {
      faults.emplace();
      faults->Fail(SystemFaults::kOpen, 1, c.injectedOpenErrno);
    }
    FilePtr file = Create(c.name, c.readOnly);
    EXPECT_FILE_ERROR(file->Open(1), c.status, c.message);
    // The implicit open fails the same way.
    if (c.injectedOpenErrno == 0) EXPECT_FILE_ERROR(file->GetSize(), c.status, c.message);
  }
  // A read-write open would normally create this file. The two cases that try it have their open
  // refused, and the read-only case must not create anything.
  EXPECT_FALSE(fs::exists(Data("missing.bin")));
}

TEST_F(FileWin32IOTest, EndlessDeviceIsAccessDenied) {
  // Built directly from an absolute path, because Create would look for the name in the scratch
  // folder.
  FilePtr zero(CreateFileIO(dsc::WString(u"/dev/zero"), true));
  EXPECT_FILE_ERROR(zero->Open(1), kStatusAccessDenied,
                    "No access rights to open \"/dev/zero\" to read! (Access is denied.)");
}

TEST_F(FileWin32IOTest, FileWithoutReadPermissionIsAccessDenied) {
  // Permission bits don't stop a user such as root, so both opens below would succeed there. The
  // check comes first and leaves the test before any file is made.
  if (test::CanReadUnreadableFiles(DataFolder())) {
    GTEST_SKIP() << "this user reads files without read permission (root): nothing to deny";
  }
  WriteBytes(Data("locked.bin"), "secret");
  fs::permissions(Data("locked.bin"), fs::perms::none);
  for (bool readOnly : {true, false}) {
    FilePtr file = Create("locked.bin", readOnly);
    EXPECT_FILE_ERROR(file->Open(1), kStatusAccessDenied,
                      "No access rights to open \"" + PathText("locked.bin") +
                          (readOnly ? "\" to read! (" : "\" to read & write! (") +
                          "Access is denied.)");
  }
}

TEST_F(FileWin32IOTest, ReadOnlyObjectsShareWithReaders) {
  WriteBytes(Data("shared.bin"), "abcd");
  FilePtr first = Create("shared.bin", true);
  FilePtr second = Create("shared.bin", true);
  // Each GetSize opens its object implicitly and leaves it open, so the second open happens while
  // the first is still held. A writer in place of either reader would cause the sharing error
  // checked in OpenFailures.
  EXPECT_EQ(first->GetSize(), 4u);
  EXPECT_EQ(second->GetSize(), 4u);
  EXPECT_EQ(first->ReadByteAt(2), 'c');
}

// One way of opening f.bin. An existing file starts as the four bytes "abcd", so sizeAfter is 4
// where the content must survive and 0 where the file is truncated or newly made.
struct OpenCase {
  const char* label;
  bool exists;
  bool readOnly;
  int mode;  // -1: implicit open through GetSize
  uint64_t sizeAfter;
};

TEST_F(FileWin32IOTest, OpenModes) {
  const OpenCase cases[] = {
      {"mode 1 keeps an existing file", true, false, 1, 4},
      {"mode 0 truncates an existing file", true, false, 0, 0},
      {"mode 2 truncates too", true, false, 2, 0},
      {"mode 0 creates a missing file", false, false, 0, 0},
      {"implicit open keeps an existing file", true, false, -1, 4},
      {"implicit open creates a missing file", false, false, -1, 0},
      {"read-only ignores the mode", true, true, 0, 4},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the previous case left, so that exists alone decides the starting state.
    // Removing a missing file is not an error here.
    fs::remove(Data("f.bin"));
    if (c.exists) WriteBytes(Data("f.bin"), "abcd");
    FilePtr file = Create("f.bin", c.readOnly);
    // With mode -1 this is skipped, and the GetSize that follows performs the implicit open.
    if (c.mode >= 0) file->Open(static_cast<uint8_t>(c.mode));
    EXPECT_EQ(file->GetSize(), c.sizeAfter);
    file->Open(0);  // already open: no effect
    // Had the second Open taken effect, mode 0 would have cut a writable four-byte file to 0; an
    // unchanged 4 proves it did nothing.
    EXPECT_EQ(file->GetSize(), c.sizeAfter);
  }
}

// Edge cases of the read and size operations.
TEST_F(FileWin32IOTest, ShortReadIsAFailureOnlyForRead) {
  WriteBytes(Data("four.bin"), "wxyz");
  FilePtr file = Create("four.bin", true);
  uint8_t buffer[10] = {};
  file->Seek(0);
  EXPECT_FILE_ERROR(file->Read(10, buffer), kStatusReadFailed, "Not enough bytes read from file!");
  // Goes back to the start, since the failed Read may have moved the position past the four bytes
  // it did get.
  file->Seek(0);
  // Starts at a value no result here can have, so the check for 4 also proves that ReadSome sets
  // it.
  uint64_t read = 99;
  EXPECT_EQ(file->ReadSome(10, buffer, read), 4u);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), "wxyz");
  // At the end of the file ReadSome returns 0 and resets read to 0 without throwing; that is how a
  // caller recognises the end.
  EXPECT_EQ(file->ReadSome(10, buffer, read), 0u);
  EXPECT_EQ(read, 0u);
  // Asks for bytes 2 to 4 of a file whose last byte is at 3, so only two of the three exist.
  EXPECT_FILE_ERROR(file->ReadAt(2, 3, buffer), kStatusReadFailed,
                    "Not enough bytes read from file!");
}

TEST_F(FileWin32IOTest, SizeOfANeverOpenedObjectCreatesTheFile) {
  FilePtr file = Create("new.bin", false);
  // Creating the object does not touch the disk; the file appears only with the open that GetSize
  // triggers.
  EXPECT_FALSE(fs::exists(Data("new.bin")));
  EXPECT_EQ(file->GetSize(), 0u);
  EXPECT_TRUE(fs::exists(Data("new.bin")));
}

TEST_F(FileWin32IOTest, ReleaseOfAFreshObjectReturnsZeroAndCloses) {
  // Held as a raw pointer because the test counts references by hand: 1 at creation, 2 after
  // AddRef, then 1 and 0. A FilePtr would release once too often.
  IFileIO* file = CreateFileIO(Name("r.bin"), false);
  EXPECT_EQ(file->AddRef(), 2u);
  EXPECT_EQ(file->Release(), 1u);
  // Opened before the last Release so that there is a handle for it to close.
  file->Open(0);
  EXPECT_EQ(file->Release(), 0u);
  // Closed: the file can be opened for writing again.
  FilePtr again = Create("r.bin", false);
  EXPECT_NO_THROW(again->Open(1));
}

struct FillCase {
  const char* label;
  std::string before;
  uint64_t position;
  uint64_t count;
  // The gap case passes an explicit length of 6, because a plain literal would end at its first
  // zero byte.
  std::string after;
};

TEST_F(FileWin32IOTest, Fill) {
  const FillCase cases[] = {
      {"count 0 writes nothing and keeps the end", "abcdef", 10, 0, "abcdef"},
      {"inside", "abcdef", 1, 3, "a***ef"},
      {"across the end", "abc", 2, 3, "ab***"},
      {"beyond the end leaves a zero gap", "ab", 4, 2, std::string("ab\0\0**", 6)},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(Data("fill.bin"), c.before);
    {
      FilePtr file = Create("fill.bin", false);
      file->Fill(c.position, c.count, '*');
    }
    // Compared only after the inner scope has released the object, so the content is that of a
    // closed file.
    EXPECT_EQ(ReadBytes(Data("fill.bin")), c.after);
  }
}

// A count whose low 32 bits are 0 must still be written in full, in buffers
// of the block size, and end.
TEST_F(FileWin32IOTest, FillOfACountWithZeroLow32BitsEnds) {
  FilePtr file = Create("huge.bin", false);
  file->Open(0);
  // The low 32 bits are 0 for the first count and 3 for the second. A loop counting in 32 bits
  // would write nothing, never end, or stop after 3 bytes.
  for (uint64_t count : {uint64_t{1} << 32, (uint64_t{1} << 32) + 3}) {
    SCOPED_TRACE(count);
    SystemFaults faults;
    // Discarded writes are still counted, so more than 4 GiB can be checked without storing it.
    faults.DiscardWrites();
    file->Fill(0, count, 0x5A);
    EXPECT_EQ(faults.BytesWritten(), count);
    // The block count is rounded up: 4294967296 / 52428800 is about 81.9, so both counts take 82
    // writes, the last one partly filled.
    EXPECT_EQ(faults.Calls(SystemFaults::kWrite),
              static_cast<int>((count + file->GetBlockSize() - 1) / file->GetBlockSize()));
  }
}

// A single request passes the low 32 bits of its count: a larger count shows
// as a short transfer.
TEST_F(FileWin32IOTest, TransfersAbove4GiBShowAsShort) {
  FilePtr file = Create("short.bin", false);
  file->Open(0);
  // The low 32 bits of this count are 3, so just "abc" is taken from the source and written. The
  // three bytes stay in the file although the call throws.
  EXPECT_FILE_ERROR(file->WriteAt(0, (uint64_t{1} << 32) + 3, Bytes("abc")), kStatusWriteFailed,
                    "Not enough bytes written to file!");
  EXPECT_EQ(file->GetSize(), 3u);
  // Exactly as large as the low 32 bits of the count below, 2; a transfer of more would run past
  // its end.
  uint8_t buffer[2];
  EXPECT_FILE_ERROR(file->ReadAt(0, (uint64_t{1} << 32) + 2, buffer), kStatusReadFailed,
                    "Not enough bytes read from file!");
  EXPECT_EQ(std::string(buffer, buffer + 2), "ab");
}

TEST_F(FileWin32IOTest, TransfersSurviveShortCallsAndInterruptions) {
  std::string content(10000, '\0');
  // The pattern repeats every 256 bytes, which does not divide the 333-byte pieces evenly, so a
  // piece that is lost, repeated or misplaced changes the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  FilePtr file = Create("chunks.bin", false);
  SystemFaults faults;
  faults.LimitTransfers(333);
  faults.InterruptEvery(3);
  EXPECT_EQ(file->WriteAt(0, content.size(), Bytes(content.c_str())), content.size());
  std::string back(content.size(), '\0');
  EXPECT_EQ(file->ReadAt(0, back.size(), reinterpret_cast<uint8_t*>(back.data())), back.size());
  EXPECT_EQ(back, content);
  // 10000 bytes in pieces of at most 333 need at least 31 writes, which proves that the limit was
  // in force.
  EXPECT_GT(faults.Calls(SystemFaults::kWrite), 30);
}

// One system call made to fail during one operation, with the status and message that must come
// out. The actions capture nothing, so they fit a plain function pointer.
struct FaultCase {
  const char* label;
  SystemFaults::Call call;
  int err;
  void (*action)(IFileIO& file);
  tStatus status;
  const char* message;  // nullptr: the resize message
};

TEST_F(FileWin32IOTest, SystemFailuresBecomeStatuses) {
  const FaultCase cases[] = {
      {"write", SystemFaults::kWrite, EIO, [](IFileIO& f) { f.WriteAt(0, 3, Bytes("abc")); },
       kStatusWriteFailed, "Writing data to file produced error!"},
      {"write to a full disk", SystemFaults::kWrite, ENOSPC,
       [](IFileIO& f) { f.Write(3, Bytes("abc")); }, kStatusWriteFailed,
       "Writing data to file produced error!"},
      {"read", SystemFaults::kRead, EIO,
       [](IFileIO& f) {
         uint8_t b[2];
         f.ReadAt(0, 2, b);
       },
       kStatusReadFailed, "Reading data from file produced error!"},
      {"read some", SystemFaults::kRead, EIO,
       [](IFileIO& f) {
         uint8_t b[2];
         uint64_t n;
         f.ReadSome(2, b, n);
       },
       kStatusReadFailed, "Reading data from file produced error!"},
      {"flush", SystemFaults::kFsync, EIO, [](IFileIO& f) { f.Flush(); }, kStatusFileFailed,
       "Unable to flush the file!"},
      {"seek", SystemFaults::kLseek, EOVERFLOW, [](IFileIO& f) { f.Seek(5); }, kStatusSeekFailed,
       "unable to move the file pointer!"},
      {"size", SystemFaults::kFstat, EIO, [](IFileIO& f) { f.GetSize(); }, kStatusFileFailed,
       "unable to determine file size!"},
      {"close", SystemFaults::kClose, EIO, [](IFileIO& f) { f.Close(); }, kStatusFileFailed,
       "unable to close file handle!"},
      {"delete", SystemFaults::kUnlink, EACCES, [](IFileIO& f) { f.Delete(); }, kStatusFileFailed,
       "unable to delete file!"},
      {"resize", SystemFaults::kFtruncate, EFBIG, [](IFileIO& f) { f.Resize(10); },
       kStatusCannotResize, nullptr},
  };
  // Built at run time because this message, unlike the others in the table, contains the file's
  // path.
  const std::string resizeMessage =
      "Unable to resize \"" + PathText("faults.bin") +
      "\"! (The file size exceeds the limit allowed and cannot be saved.)";
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(Data("faults.bin"), "0123456789");
    FilePtr file = Create("faults.bin", false);
    file->Open(1);
    // Created after Open, so the fault meets the action and not the opening. It is also destroyed
    // before file, so the final release runs without it.
    SystemFaults faults;
    faults.Fail(c.call, 1, c.err);
    EXPECT_FILE_ERROR(c.action(*file), c.status,
                      c.message != nullptr ? std::string(c.message) : resizeMessage);
  }
}

TEST_F(FileWin32IOTest, FailedCloseLeavesTheObjectClosed) {
  FilePtr file = Create("close.bin", false);
  file->Open(0);
  {
    SystemFaults faults;
    faults.Fail(SystemFaults::kClose, 1, EIO);
    EXPECT_FILE_ERROR(file->Close(), kStatusFileFailed, "unable to close file handle!");
    EXPECT_NO_THROW(file->Close());  // already closed: nothing to do
    // Still one call after two Close calls: the second never reached the system, because the first
    // gave up the handle even though it failed.
    EXPECT_EQ(faults.Calls(SystemFaults::kClose), 1);
  }
  FilePtr other = Create("close.bin", false);
  EXPECT_NO_THROW(other->Open(1));
}

TEST_F(FileWin32IOTest, SeekBeyondTheSignedRangeFails) {
  FilePtr file = Create("seek.bin", false);
  // 2^63 is one more than the largest signed 64-bit offset, so it cannot be passed on as a valid
  // position.
  EXPECT_FILE_ERROR(file->Seek(uint64_t{1} << 63), kStatusSeekFailed,
                    "unable to move the file pointer!");
}

TEST_F(FileWin32IOTest, ReadOnlyObjectsNeitherWriteNorFlush) {
  WriteBytes(Data("ro.bin"), "abc");
  FilePtr file = Create("ro.bin", true);
  // The implicit open succeeds and the write itself is refused, with the general write status. A
  // concurrent reader reports kStatusWriteProtected instead.
  EXPECT_FILE_ERROR(file->WriteAt(0, 1, Bytes("x")), kStatusWriteFailed,
                    "Writing data to file produced error!");
  EXPECT_FILE_ERROR(file->Flush(), kStatusFileFailed, "Unable to flush the file!");
  EXPECT_FILE_ERROR(file->Resize(1), kStatusCannotResize,
                    "Unable to resize \"" + PathText("ro.bin") + "\"! (Access is denied.)");
  EXPECT_EQ(ReadBytes(Data("ro.bin")), "abc");
}

TEST_F(FileWin32IOTest, BytesResizeDeleteAndNames) {
  FilePtr file = Create("misc.bin", false);
  EXPECT_EQ(file->GetName(), Name("misc.bin"));
  EXPECT_EQ(file->GetBlockSize(), 52428800u);
  // Writing at offset 3 of an empty file makes it 4 bytes long; the skipped bytes 0 to 2 read as
  // zero.
  file->WriteByteAt(3, Bytes("Q"));
  EXPECT_EQ(file->GetSize(), 4u);
  EXPECT_EQ(file->ReadByteAt(3), 'Q');
  EXPECT_EQ(file->ReadByteAt(0), 0);
  file->Resize(100);
  EXPECT_EQ(file->GetSize(), 100u);
  file->Resize(2);
  EXPECT_EQ(file->GetSize(), 2u);
  file->Flush();
  file->Delete();
  EXPECT_FALSE(fs::exists(Data("misc.bin")));
  // The first Delete already removed the name, so a repeated one is an error, unlike a repeated
  // Close.
  EXPECT_FILE_ERROR(file->Delete(), kStatusFileFailed, "unable to delete file!");
}

TEST_F(FileWin32IOTest, ConcurrentReadersReadAtTheirOwnPositionsAndRefuseWriting) {
  WriteBytes(Data("views.bin"), "0123456789");
  FilePtr file = Create("views.bin", true);
  EXPECT_EQ(file->CreateConcurrentReader(), nullptr);  // not open yet
  file->Open(1);
  // Set to 7 before the readers exist, so that the last read can show whether their seeks moved
  // it.
  file->Seek(7);
  FilePtr first(file->CreateConcurrentReader());
  FilePtr second(file->CreateConcurrentReader());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  uint8_t bytes[8] = {};
  first->Seek(2);
  second->Seek(5);
  EXPECT_EQ(first->Read(3, bytes), 3u);
  EXPECT_EQ(std::string(bytes, bytes + 3), "234");
  uint64_t read = 0;
  // Asks for 8 bytes from position 5, where only "56789" remains, so 5 is a normal result and not
  // a failure.
  EXPECT_EQ(second->ReadSome(8, bytes, read), 5u);
  EXPECT_EQ(std::string(bytes, bytes + 5), "56789");
  EXPECT_EQ(first->ReadByteAt(9), '9');
  EXPECT_EQ(first->GetSize(), 10u);
  EXPECT_EQ(first->GetName(), Name("views.bin"));
  // Fails because ReadByteAt(9) left this reader's position at 10, the end. From position 5, where
  // the earlier Read stopped, five bytes would still have fitted.
  EXPECT_FILE_ERROR(first->Read(5, bytes), kStatusReadFailed, "Not enough bytes read from file!");
  EXPECT_FILE_ERROR(first->Write(1, Bytes("x")), kStatusWriteProtected,
                    "The file is open for reading only!");
  EXPECT_FILE_ERROR(first->Resize(1), kStatusWriteProtected, "The file is open for reading only!");
  // The file's own position is where it was.
  EXPECT_EQ(file->Read(3, bytes), 3u);
  EXPECT_EQ(std::string(bytes, bytes + 3), "789");
  EXPECT_EQ(ReadBytes(Data("views.bin")), "0123456789");
}

TEST_F(FileWin32IOTest, ConcurrentWritersWriteAtTheirOwnPositions) {
  FilePtr readOnly = Create("ro-views.bin", true);
  WriteBytes(Data("ro-views.bin"), "abc");
  readOnly->Open(1);
  // A read-only file gives no writer even when open; the result is null, not an exception.
  EXPECT_EQ(readOnly->CreateConcurrentWriter(), nullptr);

  FilePtr file = Create("w-views.bin", false);
  file->Open(0);
  file->Write(4, Bytes("0123"));
  FilePtr first(file->CreateConcurrentWriter());
  FilePtr second(file->CreateConcurrentWriter());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  second->WriteAt(8, 2, Bytes("yz"));
  first->WriteAt(1, 2, Bytes("ab"));
  first->Write(1, Bytes("c"));  // goes on after its own last write
  // Both writers work on the same file: the size seen by the first includes the second's two bytes
  // at 8 and 9.
  EXPECT_EQ(first->GetSize(), 10u);
  uint8_t bytes[3] = {};
  EXPECT_EQ(second->ReadAt(1, 3, bytes), 3u);
  EXPECT_EQ(std::string(bytes, bytes + 3), "abc");
  // The file's own position is where its write left it.
  file->Write(1, Bytes("!"));
  // Byte 0 is left from "0123", bytes 1 to 3 come from the first writer, "!" lands at 4 where the
  // file's own write ended, 5 to 7 were never written and read as zero, and "yz" is at 8.
  EXPECT_EQ(ReadBytes(Data("w-views.bin")), std::string("0abc!\0\0\0yz", 10));
}

TEST_F(FileWin32IOTest, SystemErrorTextLosesOnlyTheFinalLineBreak) {
  EXPECT_EQ(test::Printable(SystemErrorText(2)), "The system cannot find the file specified.");
  // A code without a system text gives an empty string instead of an error.
  EXPECT_TRUE(SystemErrorText(0xFFFFFF).empty());
}

}  // namespace
}  // namespace hx::util::file
