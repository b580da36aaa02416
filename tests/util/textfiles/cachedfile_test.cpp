// CachedFileIO: chunk growth, reads across chunks, the end of the file and
// failures of the file below.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CachedFileIO.h"
#include "util/textfiles/CharacterStream.h"

namespace hx::util::file {
namespace {

using testing::FileRef;
using testing::MemoryFileIO;

std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
  return bytes;
}

TEST(CachedFileIO, NullFileIsRefused) {
  try {
    CachedFileIO cache(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -16);
    EXPECT_EQ(e.GetMessage(), u"No file interface given!");
  }
}

TEST(CachedFileIO, HoldsOneReferenceWhileAlive) {
  FileRef file(MemoryFileIO::FromText("abc"));
  {
    CachedFileIO cache(file.get());
    EXPECT_EQ(file->References(), 2u);
  }
  EXPECT_EQ(file->References(), 1u);
}

// A 3 MB file read one byte at a time asks the file for 1024, 10240 and
// 102400 bytes and then 524288 bytes per refill; two bytes at a time (UTF-16)
// doubles every request.
TEST(CachedFileIO, RefillSizesGrowTenfoldUpToHalfAMegabyte) {
  constexpr size_t kSize = 3 * 1024 * 1024;
  for (const uint64_t wanted : {1u, 2u}) {
    SCOPED_TRACE(wanted);
    FileRef file(MemoryFileIO::Create(Counting(kSize)));
    CachedFileIO cache(file.get());
    uint8_t bytes[2] = {};
    for (size_t done = 0; done < kSize; done += wanted) cache.Read(wanted, bytes);

    std::vector<uint64_t> expected = {1024 * wanted, 10240 * wanted, 102400 * wanted};
    uint64_t covered = std::accumulate(expected.begin(), expected.end(), uint64_t{0});
    while (covered < kSize) {
      expected.push_back(524288 * wanted);
      covered += 524288 * wanted;
    }
    EXPECT_EQ(file->ReadRequests(), expected);
    EXPECT_EQ(cache.ChunkSize(), 524288u);
    EXPECT_EQ(file->BytesRead(), kSize);
  }
}

// A request is sized by the bytes still wanted: a two-byte read that
// straddles the end of a chunk takes one byte from it and asks for one
// byte's worth of the next chunk.
TEST(CachedFileIO, ReadAcrossChunksKeepsTheBytesInOrder) {
  const std::vector<uint8_t> content = Counting(50000);
  FileRef file(MemoryFileIO::Create(content));
  CachedFileIO cache(file.get());
  std::vector<uint8_t> got(content.size());
  for (size_t i = 0; i < 1023; ++i) cache.Read(1, got.data() + i);
  cache.Read(2, got.data() + 1023);
  EXPECT_EQ(file->ReadRequests(), (std::vector<uint64_t>{1024, 10240}));
  cache.Read(3, got.data() + 1025);
  cache.Read(0, got.data());  // nothing wanted, nothing read
  EXPECT_EQ(file->ReadRequests().size(), 2u);
  // A large read at a used-up buffer asks for count x chunk size at once.
  cache.Read(10240 - 4, got.data() + 1028);
  cache.Read(100, got.data() + 11264);
  EXPECT_EQ(file->ReadRequests().back(), 100u * 102400);
  cache.Read(content.size() - 11364, got.data() + 11364);
  EXPECT_EQ(got, content);
}

TEST(CachedFileIO, EndOfFileThrowsNotEnoughBytes) {
  FileRef file(MemoryFileIO::FromText("xy"));
  CachedFileIO cache(file.get());
  uint8_t bytes[4] = {};
  try {
    cache.Read(3, bytes);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -14);
    EXPECT_EQ(e.GetMessage(), u"Not enough bytes read from file!");
  }
  // The bytes that were there stay consumed.
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[1], 'y');
  EXPECT_FALSE(cache.ReadUnlessEnd(1, bytes));
}

TEST(CachedFileIO, ReadErrorOfTheFileLeavesAsItIs) {
  FileRef file(MemoryFileIO::FromText("abcdef"));
  file->FailRead(0);
  CachedFileIO cache(file.get());
  uint8_t byte = 0;
  try {
    cache.ReadUnlessEnd(1, &byte);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -14);
    EXPECT_EQ(e.GetMessage(), u"Reading data from file produced error!");
  }
  EXPECT_EQ(cache.BufferedCount(), 0u);
}

TEST(CachedFileIO, BufferThatCannotBeMadeThrowsOutOfMemory) {
  FileRef file(MemoryFileIO::FromText("abc"));
  CachedFileIO cache(file.get());
  uint8_t byte = 0;
  try {
    // count x 1024 bytes cannot even be counted.
    cache.Fill(UINT64_MAX / 2);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetStatus(), -1);
    EXPECT_EQ(e.GetMessage(), u"Unable to allocate enough memory!");
  }
  EXPECT_TRUE(file->ReadRequests().empty());
  EXPECT_EQ(cache.BufferedCount(), 0u);
  // Nothing is lost: the next reasonable read gets the bytes.
  ASSERT_TRUE(cache.ReadUnlessEnd(1, &byte));
  EXPECT_EQ(byte, 'a');
}

TEST(CachedFileIO, ResetStartsSmallAgainAtThePosition) {
  FileRef file(MemoryFileIO::Create(Counting(200000)));
  CachedFileIO cache(file.get());
  uint8_t byte = 0;
  for (int i = 0; i < 2000; ++i) cache.Read(1, &byte);
  EXPECT_EQ(cache.ChunkSize(), 102400u);
  cache.Reset(100);
  EXPECT_EQ(cache.ChunkSize(), 1024u);
  EXPECT_EQ(cache.BufferedCount(), 0u);
  EXPECT_EQ(file->Seeks().back(), 100u);
  cache.Read(1, &byte);
  EXPECT_EQ(byte, 'a' + 100 % 26);
  EXPECT_EQ(file->ReadRequests().back(), 1024u);
}

// Readers that reached the largest chunk leave their buffers to later ones,
// a few at most; a reader takes a spare from its first refill on and still
// asks the file for the chunks' sizes; a reused buffer holds the new file's
// bytes, not the old's.
TEST(CachedFileIO, SpareBuffersServeLaterReaders) {
  constexpr size_t kSize = 1200000;  // four refills: the last of 524288
  const size_t kept = CachedFileIO::SpareBuffersKept();
  auto readWhole = [](CachedFileIO& cache, std::vector<uint8_t>& into) {
    into.resize(kSize);
    for (size_t i = 0; i < kSize; ++i) cache.Read(1, into.data() + i);
  };
  {
    std::vector<std::unique_ptr<CachedFileIO>> readers;
    std::vector<FileRef> files;
    std::vector<uint8_t> got;
    for (size_t i = 0; i < kept + 2; ++i) {
      files.emplace_back(MemoryFileIO::Create(std::vector<uint8_t>(kSize, 'x')));
      readers.push_back(std::make_unique<CachedFileIO>(files.back().get()));
      readWhole(*readers.back(), got);
    }
    EXPECT_EQ(CachedFileIO::SpareBufferCount(), 0u);
  }
  EXPECT_EQ(CachedFileIO::SpareBufferCount(), kept);

  const std::vector<uint8_t> content = Counting(kSize);
  std::vector<FileRef> files;
  std::vector<std::unique_ptr<CachedFileIO>> readers;
  for (size_t i = 0; i < kept; ++i) {
    SCOPED_TRACE(i);
    files.emplace_back(MemoryFileIO::Create(content));
    readers.push_back(std::make_unique<CachedFileIO>(files.back().get()));
    uint8_t byte = 0;
    readers.back()->Read(1, &byte);
    EXPECT_EQ(CachedFileIO::SpareBufferCount(), kept - i - 1);
    std::vector<uint8_t> got(1, byte);
    got.resize(kSize);
    for (size_t k = 1; k < kSize; ++k) readers.back()->Read(1, got.data() + k);
    EXPECT_EQ(got, content);
    EXPECT_EQ(files.back()->ReadRequests(),
              (std::vector<uint64_t>{1024, 10240, 102400, 524288, 524288, 524288}));
  }

  // With no spare left, a reader that never reached the largest chunk keeps
  // nothing when it ends.
  FileRef small(MemoryFileIO::Create(content));
  {
    CachedFileIO cache(small.get());
    uint8_t byte = 0;
    cache.Read(1, &byte);
  }
  EXPECT_EQ(CachedFileIO::SpareBufferCount(), 0u);
  readers.clear();
  EXPECT_EQ(CachedFileIO::SpareBufferCount(), kept);
}

// Spares made ahead for a parallel pass: up to the number asked for, never
// beyond the number kept.
TEST(CachedFileIO, SpareBuffersProvidedAheadStopAtTheNumberKept) {
  const size_t kept = CachedFileIO::SpareBuffersKept();
  std::vector<std::unique_ptr<CachedFileIO>> readers;
  std::vector<FileRef> files;
  // Every spare taken by a reader.
  while (CachedFileIO::SpareBufferCount() > 0) {
    files.emplace_back(MemoryFileIO::FromText("abc"));
    readers.push_back(std::make_unique<CachedFileIO>(files.back().get()));
    uint8_t byte = 0;
    readers.back()->Read(1, &byte);
  }
  CachedFileIO::ProvideSpareBuffers(2);
  EXPECT_EQ(CachedFileIO::SpareBufferCount(), 2u);
  CachedFileIO::ProvideSpareBuffers(1);
  EXPECT_EQ(CachedFileIO::SpareBufferCount(), 2u);
  CachedFileIO::ProvideSpareBuffers(kept + 5);
  EXPECT_EQ(CachedFileIO::SpareBufferCount(), kept);
}

}  // namespace
}  // namespace hx::util::file
