// The binary channel file: placement of new channels, the three ways of
// growing, shrinking into the free list, reading ranges, the checks of every
// modifying operation, and the operations no other part of the system calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/util/binaryfiles/support/FileErrors.h"
#include "tests/util/binaryfiles/support/ScratchFolder.h"
#include "tests/util/binaryfiles/support/SystemFaults.h"
#include "util/binaryfiles/ChannelImp.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/FileImp.h"
#include "util/binaryfiles/IFile.h"
#include "util/binaryfiles/ValueTypes.h"

namespace hx::util::file::bin {

// Exercises the channel file through its public interface with small double channels, whose 8-byte
// values make each expected offset easy to compute. The fixture owns one open file at a time, and
// its helpers create channels, read them back and expose start offsets and the free list. Most
// tests build a layout, perform one operation and compare places, sizes and free blocks; others
// inject system faults or close the file to look at what is on disk. This printer shows a free
// block as its offset and size when a comparison fails, and sits in the block's own namespace so
// that googletest finds it.
[[maybe_unused]] static void PrintTo(const FreeBlock& block, std::ostream* os) {
  *os << "(" << block.offset << ", " << block.size << ")";
}

namespace {

namespace fs = std::filesystem;
using Blocks = std::vector<FreeBlock>;
using test::SystemFaults;

// The file is reference counted, so unique_ptr has to give it up through Release.
struct Releaser {
  void operator()(IFile* file) const { file->Release(); }
};
using FilePtr = std::unique_ptr<IFile, Releaser>;

// Channels made by the helpers are borrowed from file_. Close and a further Open drop the file's
// references to them, so a test that wants a channel to live longer must call AddRef first.
class ChannelFileTest : public test::ScratchTest {
 protected:
  IFile* Open(bool readOnly = false, uint64_t mode = 0, const std::string& name = "c.bin") {
    // The old file goes first, because a second file object over the same name cannot open it
    // while the first is alive.
    file_.reset();
    file_ = FilePtr(CreateBinaryFile(Name(name), 1, mode, readOnly));
    return file_.get();
  }
  void Close() { file_.reset(); }

  IChannel* Doubles(const std::vector<double>& values) {
    const uint64_t count = values.size();
    return file_->CreateChannel(kTypeDouble, count, values.data(), 0);
  }
  // Sizes the buffer from the channel's own count, so a comparison with the expected vector checks
  // the count as well as the values.
  static std::vector<double> ReadAll(IChannel* channel) {
    std::vector<double> values(channel->GetCount());
    uint64_t read = 0;
    channel->Read(kTypeDouble, 0, values.size(), read, values.data());
    EXPECT_EQ(read, values.size());
    return values;
  }
  static uint64_t Start(IChannel* channel) { return channel->GetRecord().start; }
  // Returns a copy, which lets a test keep the list from before an operation and compare it
  // afterwards.
  Blocks FreeList() { return dynamic_cast<FileImp*>(file_.get())->FreeList().GetBlocks(); }
  std::string Bytes() const { return ReadBytes(Data("c.bin")); }

  FilePtr file_;
};

// A double made of 0xFF bytes is a NaN and unequal even to itself, so it has to be compared with
// SameBits.
double AllOnes() {
  double value;
  std::memset(&value, 0xFF, sizeof value);
  return value;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(ChannelFileTest, NewChannelsAreAppendedInOrder) {
  IFile* file = Open();
  IChannel* doubles = Doubles({1, 2, 3});
  const float floats[] = {4.5f, 5.5f};
  IChannel* second = file->CreateChannel(kTypeFloat, 2, floats, 0);
  EXPECT_EQ(Start(doubles), 0u);
  // Three doubles take bytes 0 to 24, and two floats add 8 more, which makes 32.
  EXPECT_EQ(Start(second), 24u);
  EXPECT_EQ(file->GetFileSize(), 32u);
  EXPECT_EQ(ReadAll(doubles), (std::vector<double>{1, 2, 3}));
  const ChannelRecord& record = second->GetRecord();
  EXPECT_EQ(record.count, 2u);
  EXPECT_EQ(record.capacity, 2u);
  EXPECT_EQ(record.type, kTypeFloat);
  EXPECT_EQ(record.byteOrder, kByteOrderMachine);  // the file's default
  EXPECT_EQ(record.fixedSize, 1);
  EXPECT_EQ(record.fileName, Name("c.bin"));
  EXPECT_EQ(second->GetFile(), file);
  Close();
  EXPECT_EQ(fs::file_size(Data("c.bin")), 32u);  // the file stays on disk
}

// Writing 2 values at index 3 of a 3-value double channel A.
struct GrowthCase {
  const char* label;
  bool followed;        // a 1-value channel B lies behind A
  bool freeHole;        // a deleted 6-value channel left a hole behind B
  // A fills bytes 0 to 24, B 24 to 32 and the hole 32 to 80. Five values need 40 bytes, so in the
  // hole A occupies 32 to 72 and leaves 8 bytes at 72, while its old 24 bytes become free.
  uint64_t startAfter;  // of A
  uint64_t sizeAfter;   // of the file
  Blocks freeAfter;
};

TEST_F(ChannelFileTest, GrowthInPlaceIntoAFreeBlockOrAtTheEnd) {
  const GrowthCase cases[] = {
      {"last area: in place by 16 bytes", false, false, 0, 40, {}},
      {"followed, hole large enough: moved into it", true, true, 32, 80, {{0, 24}, {72, 8}}},
      {"followed, no hole: moved to the end", true, false, 32, 72, {{0, 24}}},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.label);
    Open();
    IChannel* a = Doubles({1, 2, 3});
    if (c.followed) Doubles({9});
    // Deleting the last channel does not shorten the file: its 48 bytes stay as a free block, and
    // the size remains 80.
    if (c.freeHole) Doubles({0, 0, 0, 0, 0, 0})->Delete();
    const double more[] = {4, 5};
    a->Write(kTypeDouble, 3, 2, more);
    EXPECT_EQ(ReadAll(a), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Start(a), c.startAfter);
    EXPECT_EQ(file_->GetFileSize(), c.sizeAfter);
    EXPECT_EQ(FreeList(), c.freeAfter);
    Close();
    EXPECT_EQ(fs::file_size(Data("c.bin")), c.sizeAfter);
  }
}

// Writing at index 4 of a 3-value channel skips index 3. What a reader finds there depends on
// whether the area was extended or moved, so callers cannot count on one fill value.
TEST_F(ChannelFileTest, SkippedValuesHoldWhatTheAreaHeld) {
  struct Case {
    const char* label;
    bool followed;
    double atIndex3;
  };
  const Case cases[] = {
      {"extended in place: zero bytes", false, 0.0},
      {"moved to the end: 0xFF bytes", true, AllOnes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Open();
    IChannel* a = Doubles({1, 2, 3});
    if (c.followed) Doubles({9});
    const double more[] = {4, 5};
    a->Write(kTypeDouble, 4, 2, more);
    const std::vector<double> values = ReadAll(a);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_TRUE(SameBits(values[3], c.atIndex3));
    EXPECT_EQ(values[4], 4);
    EXPECT_EQ(values[5], 5);
  }
}

TEST_F(ChannelFileTest, ReadRanges) {
  Open();
  IChannel* channel = Doubles({10, 11, 12, 13, 14});
  struct Case {
    uint64_t start, count;
    bool fails;
    std::vector<double> values;
  };
  const Case cases[] = {
      {2, 10, false, {12, 13, 14}},        {5, 10, false, {}},  {6, 1, true, {}},
      {0, 5, false, {10, 11, 12, 13, 14}}, {4, 1, false, {14}}, {0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
    std::vector<double> buffer(10, -1);
    // Starts at 99 so that the failing case proves that Read sets the count to 0 before it throws.
    uint64_t read = 99;
    if (c.fails) {
      // Start 6 lies behind the 5 values and fails, whereas start 5 is the end itself and reads
      // nothing. A count that is too large is cut: start 2 with count 10 gives 3 values.
      EXPECT_FILE_ERROR(channel->Read(kTypeDouble, c.start, c.count, read, buffer.data()),
                        kStatusOutOfRange, "Invalid range to read data!");
      EXPECT_EQ(read, 0u);
      continue;
    }
    channel->Read(kTypeDouble, c.start, c.count, read, buffer.data());
    EXPECT_EQ(read, c.values.size());
    buffer.resize(read);
    EXPECT_EQ(buffer, c.values);
  }
}

TEST_F(ChannelFileTest, ShrinkingGivesSpaceThatTheNextChannelReuses) {
  IFile* file = Open();
  IChannel* five = Doubles({1, 2, 3, 4, 5});
  // Keeps bytes 0 to 8 and frees the other 32, exactly what the next four doubles need. The free
  // list is then empty and the file stays at 40 bytes.
  five->SetCount(1);
  EXPECT_EQ(FreeList(), (Blocks{{8, 32}}));
  EXPECT_EQ(ReadAll(five), (std::vector<double>{1}));
  IChannel* four = Doubles({6, 7, 8, 9});
  EXPECT_EQ(Start(four), 8u);
  EXPECT_EQ(FreeList(), Blocks{});
  EXPECT_EQ(file->GetFileSize(), 40u);
  five->SetCount(1);  // unchanged count: nothing happens
  EXPECT_EQ(five->GetRecord().capacity, 1u);
}

TEST_F(ChannelFileTest, ValueTypes) {
  IFile* file = Open();
  for (uint32_t type = 0; type <= 20; ++type) {
    SCOPED_TRACE(type);
    // Codes 0, 7 to 12 and 18 to 20 are refused when a channel is created, even an empty one.
    const bool held = (type >= 1 && type <= 6) || (type >= 13 && type <= 17);
    EXPECT_EQ(file->IsValueTypeSupported(type), held);
    if (held) {
      EXPECT_EQ(file->CreateEmptyChannel(type, 0)->GetRecord().type, type);
    } else {
      EXPECT_FILE_ERROR(file->CreateEmptyChannel(type, 0), kStatusUnknownType,
                        "Data type unknown at this method!");
    }
  }
  // Indexed by type code; 0 marks a code the file does not hold, for which the element size is not
  // asked.
  const uint64_t sizes[] = {0, 1, 2, 4, 8, 4, 8, 0, 0, 0, 0, 0, 0, 16, 2, 4, 8, 1};
  for (uint32_t type = 1; type <= 17; ++type) {
    if (sizes[type] != 0) {
      EXPECT_EQ(ElementSize(type), sizes[type]) << type;
    }
  }
}

TEST_F(ChannelFileTest, EveryModifyingOperationOnAReadOnlyFileFails) {
  Open();
  Doubles({1, 2, 3});
  // Copied while the file is open, since the channel goes away with it. The empty channel serves
  // as a template with the right file name, type and byte order.
  const ChannelRecord record = file_->CreateChannel(kTypeDouble, 0, nullptr, 0)->GetRecord();
  ChannelRecord written = record;
  // The template's start is 0, so a count of 3 makes the record describe the first 24 bytes, where
  // 1, 2 and 3 were written.
  written.count = written.capacity = 3;
  Close();

  IFile* file = Open(true);
  EXPECT_TRUE(file->IsWriteProtected());
  EXPECT_EQ(file->GetFileSize(), 24u);
  // Adopting a record only registers it and writes nothing, so a read-only file allows it while
  // creating an empty channel is refused.
  IChannel* channel = file->AddChannel(written);
  EXPECT_EQ(ReadAll(channel), (std::vector<double>{1, 2, 3}));
  const double value = 4;
  const char* fileMessage = "Tried to write to write protected file!";
  const char* channelMessage = "Try to write to protected file!";
  EXPECT_FILE_ERROR(file->CreateEmptyChannel(kTypeDouble, 0), kStatusWriteProtected, fileMessage);
  EXPECT_FILE_ERROR(file->CreateChannel(kTypeDouble, 1, &value, 0), kStatusWriteProtected,
                    fileMessage);
  EXPECT_FILE_ERROR(file->Flush(), kStatusWriteProtected, fileMessage);
  EXPECT_FILE_ERROR(file->DuplicateChannel(channel), kStatusWriteProtected, fileMessage);
  EXPECT_FILE_ERROR(channel->Write(kTypeDouble, 0, 1, &value), kStatusWriteProtected,
                    channelMessage);
  // Growing and shrinking are both tried, because they take different paths and each must meet the
  // check.
  EXPECT_FILE_ERROR(channel->SetCount(5), kStatusWriteProtected, channelMessage);
  EXPECT_FILE_ERROR(channel->SetCount(1), kStatusWriteProtected, channelMessage);
  EXPECT_FILE_ERROR(channel->Delete(), kStatusWriteProtected, channelMessage);
  EXPECT_FILE_ERROR(channel->FillArea(0), kStatusWriteProtected, channelMessage);
  Close();
  EXPECT_EQ(fs::file_size(Data("c.bin")), 24u);
}

TEST_F(ChannelFileTest, ChannelsWithoutFixedSizeOrInBlocksRefuseWrites) {
  Open();
  ChannelRecord record;
  record.fileName = Name("c.bin");
  record.type = kTypeInt32;
  record.fixedSize = 0;
  record.blockSize = 12;  // both wrong: the fixed size is checked first
  // The channel keeps its own copy of the record: changing the fixed size below does not alter
  // what this one reports.
  IChannel* loose = file_->AddChannel(record);
  record.fixedSize = 1;
  IChannel* blocked = file_->AddChannel(record);
  const int32_t value = 1;
  EXPECT_FILE_ERROR(loose->Write(kTypeInt32, 0, 1, &value), kStatusWriteProtected,
                    "Write access is not implemented for channels that do not have a fixed size!");
  EXPECT_FILE_ERROR(blocked->Write(kTypeInt32, 0, 1, &value), kStatusWriteProtected,
                    "Write access is not implemented for block mode channels!");
  EXPECT_FILE_ERROR(blocked->SetCount(3), kStatusWriteProtected,
                    "Write access is not implemented for block mode channels!");
  // A block size equal to the element size is contiguous.
  record.blockSize = 4;
  EXPECT_FALSE(IsBlockMode(record));
}

TEST_F(ChannelFileTest, BlockModeChannelsAreRead) {
  // Two channels interleaved in blocks of two values: [x x y y] per block,
  // 2 int32 then 2 doubles, 24 bytes a block, three blocks.
  std::string raw;
  for (int32_t block = 0; block < 3; ++block) {
    for (int32_t i = 0; i < 2; ++i) {
      const int32_t x = 100 + block * 2 + i;
      raw.append(reinterpret_cast<const char*>(&x), 4);
    }
    for (int32_t i = 0; i < 2; ++i) {
      const double y = 0.5 + block * 2 + i;
      raw.append(reinterpret_cast<const char*>(&y), 8);
    }
  }
  WriteBytes(Data("c.bin"), raw);
  IFile* file = Open(false, 1);
  EXPECT_EQ(file->GetFileSize(), 72u);
  ChannelRecord x;
  x.fileName = Name("c.bin");
  x.type = kTypeInt32;
  x.count = x.capacity = 6;
  x.blockSize = 24;
  x.valuesPerBlock = 2;
  // Both channels share count, block size and values per block. Only type and offset differ: the
  // doubles start behind the two 4-byte integers, at byte 8 of each block.
  ChannelRecord y = x;
  y.type = kTypeDouble;
  y.blockOffset = 8;
  IChannel* xs = file->AddChannel(x);
  IChannel* ys = file->AddChannel(y);
  int32_t xv[5] = {};
  uint64_t read = 0;
  // Starts inside the first block and runs through the other two, so the read has to skip the
  // doubles twice. Value i lies in block i / 2: integer 3 is the second of block 1, at byte 24 + 4
  // = 28.
  xs->Read(kTypeInt32, 1, 5, read, xv);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(std::vector<int32_t>(xv, xv + 5), (std::vector<int32_t>{101, 102, 103, 104, 105}));
  double yv[6] = {};
  ys->Read(kTypeDouble, 0, 6, read, yv);
  EXPECT_EQ(std::vector<double>(yv, yv + 6), (std::vector<double>{0.5, 1.5, 2.5, 3.5, 4.5, 5.5}));
  // The two interleaved channels share the same 72 bytes; neither the other's values nor the
  // overlapping spans count as free or as an error.
  EXPECT_EQ(file->GetFreeSpacePercent(), 0);
}

TEST_F(ChannelFileTest, TypeAndOffsetChecks) {
  Open();
  IChannel* channel = Doubles({1});
  const float f = 1;
  uint64_t read = 0;
  float buffer[1];
  EXPECT_FILE_ERROR(channel->Write(kTypeFloat, 0, 1, &f), kStatusTypeMismatch,
                    "Value type differs");
  EXPECT_FILE_ERROR(channel->Read(kTypeFloat, 0, 1, read, buffer), kStatusTypeMismatch,
                    "Invalid datatype! No automatical conversion is done!");
  IChannel* empty = file_->CreateEmptyChannel(kTypeDouble, 0);
  const double d = 2;
  // A channel without an area has nothing an offset could refer to, so its first write must start
  // at 0.
  EXPECT_FILE_ERROR(empty->Write(kTypeDouble, 1, 1, &d), kStatusOutOfRange,
                    "Unable to create new channel with value offset != 0");
  empty->Write(kTypeDouble, 0, 0, &d);  // nothing to place
  EXPECT_EQ(empty->GetCount(), 0u);
  EXPECT_EQ(file_->GetFileSize(), 8u);
  const double big[1] = {3};
  // The largest start plus 1 wraps round to 0 in 64 bits, so a plain comparison of the sum with
  // the count would let it through.
  EXPECT_FILE_ERROR(channel->Write(kTypeDouble, UINT64_MAX, 1, big), kStatusOutOfRange,
                    "Range exceeds the file's address space!");
  // Here the count itself fits, but 2^62 values of 8 bytes make 2^65 bytes, more than 64 bits
  // hold.
  EXPECT_FILE_ERROR(channel->SetCount(uint64_t{1} << 62), kStatusOutOfRange,
                    "Range exceeds the file's address space!");
  EXPECT_EQ(channel->GetCount(), 1u);
}

TEST_F(ChannelFileTest, DeleteReturnsTheAreaOnce) {
  Open();
  Doubles({1});
  IChannel* doomed = Doubles({2, 3});
  Doubles({4});
  // The channel object outlives its area and still answers questions. A second Delete must fail,
  // or the same 16 bytes would enter the free list twice.
  doomed->Delete();
  EXPECT_TRUE(doomed->IsDeleted());
  EXPECT_EQ(doomed->GetCount(), 0u);
  EXPECT_EQ(FreeList(), (Blocks{{8, 16}}));
  const double value = 1;
  EXPECT_FILE_ERROR(doomed->Delete(), kStatusDeleted, "Has been deleted before");
  EXPECT_FILE_ERROR(doomed->Write(kTypeDouble, 0, 1, &value), kStatusDeleted,
                    "Has been deleted before");
  EXPECT_FILE_ERROR(doomed->SetCount(2), kStatusDeleted, "Has been deleted before");
}

TEST_F(ChannelFileTest, AddChannelComparesNamesWithoutCase) {
  Open(false, 0, "Case.bin");
  ChannelRecord record;
  record.type = kTypeDouble;
  record.fileName = Name("CASE.BIN");
  EXPECT_NE(file_->AddChannel(record), nullptr);
  record.fileName = Name("other.bin");
  EXPECT_FILE_ERROR(file_->AddChannel(record), kStatusForeignChannel,
                    "Channel does not belong to this file!");
}

TEST_F(ChannelFileTest, CopyAndDuplicate) {
  IFile* file = Open();
  IChannel* source = Doubles({1, 2});
  // A copy may be larger than its source: three values take bytes 16 to 40, and the one without a
  // source value holds 0xFF bytes.
  IChannel* copy = file->CopyChannel(source, 3);
  EXPECT_EQ(Start(copy), 16u);
  const std::vector<double> values = ReadAll(copy);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  EXPECT_TRUE(SameBits(values[2], AllOnes()));
  IChannel* twin = file->DuplicateChannel(source);
  EXPECT_EQ(Start(twin), 40u);
  EXPECT_EQ(ReadAll(twin), (std::vector<double>{1, 2}));
  EXPECT_EQ(ReadAll(source), (std::vector<double>{1, 2}));
  EXPECT_FILE_ERROR(file->CopyChannel(source, 1), kStatusOutOfRange,
                    "Size must be greater or equal to append a channel!");

  // Needs a name of its own, because the first file is still open.
  FilePtr other(CreateBinaryFile(Name("other.bin"), 1, 0, false));
  const double value = 5;
  IChannel* foreign = other->CreateChannel(kTypeDouble, 1, &value, 0);
  EXPECT_FILE_ERROR(file->CopyChannel(foreign, 1), kStatusNotImplemented, "Not implemented!");
  EXPECT_FILE_ERROR(source->Swap(foreign), kStatusForeignChannel,
                    "Channel does not belong to this file!");
}

TEST_F(ChannelFileTest, SwapExchangesChannelsOfOneType) {
  Open();
  IChannel* a = Doubles({1});
  IChannel* b = Doubles({2, 3});
  // The pointers stay the same and what they refer to changes places. The lengths may differ, but
  // the types must match.
  a->Swap(b);
  EXPECT_EQ(ReadAll(a), (std::vector<double>{2, 3}));
  EXPECT_EQ(ReadAll(b), (std::vector<double>{1}));
  const float f = 1;
  IChannel* floats = file_->CreateChannel(kTypeFloat, 1, &f, 0);
  EXPECT_FILE_ERROR(a->Swap(floats), kStatusTypeMismatch,
                    "Unable to swap this channels because of different types!");
}

TEST_F(ChannelFileTest, FreeSpaceAndRebuiltFreeList) {
  IFile* file = Open();
  EXPECT_EQ(file->GetFreeSpacePercent(), 0);
  Doubles({1, 2});
  IChannel* middle = Doubles({3, 4, 5, 6});
  Doubles({7, 8});
  middle->Delete();
  // The deleted 4 values are 32 of the 64 bytes.
  EXPECT_EQ(file->GetFreeSpacePercent(), 50);

  // Records adopted over the file: the free list is derived from the gaps.
  ChannelRecord record;
  record.fileName = Name("c.bin");
  record.type = kTypeDouble;
  record.start = 16;
  record.count = 1;
  record.capacity = 3;
  IChannel* adopted = file->AddChannel(record);
  // Derives the free blocks from what channels really use and cuts each reserve to its count. The
  // adopted channel keeps bytes 16 to 24, so the gap up to the last channel at 48 is 24 bytes and
  // not 8.
  file->RebuildFreeList();
  EXPECT_EQ(FreeList(), (Blocks{{24, 24}}));
  EXPECT_EQ(adopted->GetRecord().capacity, 1u);
  Statistics statistics;
  file->GetStatistics(statistics);
  EXPECT_EQ(statistics.freeBlocks, 1u);
  EXPECT_EQ(statistics.freeBytes, 24u);

  record.start = 0;
  record.count = 2;  // overlaps the first channel
  file->AddChannel(record);
  EXPECT_FILE_ERROR(file->GetFreeSpacePercent(), kStatusOutOfRange,
                    "Some Channels have overlapping data");
  // The overlap is noticed before anything is replaced, so the earlier free list remains in force.
  EXPECT_FILE_ERROR(file->RebuildFreeList(), kStatusSeekFailed, "Blocks are overlapping!");
  EXPECT_EQ(FreeList(), (Blocks{{24, 24}}));
}

TEST_F(ChannelFileTest, CompactRewritesWithoutGaps) {
  IFile* file = Open();
  IChannel* a = Doubles({1, 2});
  IChannel* b = Doubles({3, 4, 5, 6});
  IChannel* c = Doubles({7, 8});
  b->Delete();
  file->Compact(50);  // 50 percent free is not above the limit
  EXPECT_EQ(file->GetFileSize(), 64u);
  // Now 50 is above the limit and the file is rewritten: the last channel moves from byte 48 to
  // 16. Existing channel pointers stay usable and report the new place.
  file->Compact(49);
  EXPECT_EQ(file->GetFileSize(), 32u);
  EXPECT_EQ(FreeList(), Blocks{});
  EXPECT_EQ(Start(c), 16u);
  EXPECT_EQ(ReadAll(a), (std::vector<double>{1, 2}));
  EXPECT_EQ(ReadAll(c), (std::vector<double>{7, 8}));
  const double more[] = {9};
  c->Write(kTypeDouble, 2, 1, more);  // the file is open again and writable
  EXPECT_EQ(ReadAll(c), (std::vector<double>{7, 8, 9}));
  Close();
  EXPECT_EQ(fs::file_size(Data("c.bin")), 40u);
  // Exactly one entry in the folder shows that no temporary file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(DataFolder()), fs::directory_iterator()), 1);
}

TEST_F(ChannelFileTest, FailedRenameLeavesTheFileAsItWas) {
  IFile* file = Open();
  IChannel* a = Doubles({1, 2});
  Doubles({3, 4})->Delete();
  {
    SystemFaults faults;
    // Compact fails at its rename step, after which size, free list and values must be those from
    // before, and the folder must hold the channel file alone.
    faults.Fail(SystemFaults::kRename, 1, EXDEV);
    EXPECT_FILE_ERROR(file->Compact(10), kStatusCannotOpen, "unable to rename temp file!");
  }
  EXPECT_EQ(file->GetFileSize(), 32u);
  EXPECT_EQ(FreeList(), (Blocks{{16, 16}}));
  EXPECT_EQ(ReadAll(a), (std::vector<double>{1, 2}));
  EXPECT_EQ(std::distance(fs::directory_iterator(DataFolder()), fs::directory_iterator()), 1);
}

TEST_F(ChannelFileTest, GrowthFactor) {
  IFile* file = Open();
  EXPECT_EQ(file->GetGrowthFactor(), 1.0);
  // A factor below 1 would reserve less than the channel holds; it is replaced by 1.
  file->SetGrowthFactor(0.5, 0);
  EXPECT_EQ(file->GetGrowthFactor(), 1.0);
  file->SetGrowthFactor(2.0, 0);
  EXPECT_EQ(file->GetGrowthFactor(), 2.0);

  // Moved to the end: room for twice the old count.
  IChannel* a = Doubles({1, 2, 3, 4});
  Doubles({9});
  const double value = 5;
  // Growing from 4 to 5 values asks for max(5, 2 * 4) = 8, which is 64 bytes behind the 40 already
  // in the file.
  a->Write(kTypeDouble, 4, 1, &value);
  EXPECT_EQ(a->GetRecord().capacity, 8u);
  EXPECT_EQ(file->GetFileSize(), 40u + 64u);
  a->Write(kTypeDouble, 5, 1, &value);  // within the capacity: no change of place
  EXPECT_EQ(Start(a), 40u);
  // Shrinking gives back everything behind the new count, the reserve too.
  a->SetCount(2);
  EXPECT_EQ(FreeList(), (Blocks{{0, 32}, {56, 48}}));

  // With 1 as second argument, asking for the factor changes it: each call gives the next value,
  // 0.1 higher, until it starts again at 1.6. The expectations below therefore depend on their
  // order.
  file->SetGrowthFactor(2.0, 1);
  EXPECT_DOUBLE_EQ(file->GetGrowthFactor(), 1.6);
  EXPECT_DOUBLE_EQ(file->GetGrowthFactor(), 1.7);
  EXPECT_DOUBLE_EQ(file->GetGrowthFactor(), 1.8);
  bool reset = false;
  // Sums of 0.1 are inexact, hence the tolerant comparisons above; this one is exact because the
  // restart gives 1.6 itself. The limit of 20 calls stops the loop if no restart comes.
  for (int i = 0; i < 20 && !reset; ++i) reset = file->GetGrowthFactor() == 1.6;
  EXPECT_TRUE(reset);
}

TEST_F(ChannelFileTest, ReversedByteOrder) {
  IFile* file = Open();
  const uint32_t values[] = {0x01020304, 0xA0B0C0D0};
  IChannel* channel = file->CreateChannel(kTypeUInt32, 2, values, kByteOrderReversed);
  uint32_t back[2] = {};
  uint64_t read = 0;
  channel->Read(kTypeUInt32, 0, 2, read, back);
  EXPECT_EQ(back[0], values[0]);
  EXPECT_EQ(back[1], values[1]);
  Close();
  // Reading through the channel turns the bytes back, so only the raw file proves the stored
  // order: the most significant byte comes first, the reverse of a little-endian machine's order.
  EXPECT_EQ(ReadBytes(Data("c.bin")), std::string("\x01\x02\x03\x04\xA0\xB0\xC0\xD0", 8));
}

TEST_F(ChannelFileTest, FailedMoveLeavesRecordAndFreeListUnchanged) {
  Open();
  IChannel* a = Doubles({1, 2, 3});
  Doubles({9});
  Doubles({0, 0, 0, 0, 0, 0})->Delete();
  // The hole behind the second channel could take the 40 bytes, so the move starts there and fails
  // while writing. Record and free list may change only once the data is in its new place;
  // otherwise the channel would point at an incomplete area.
  const Blocks before = FreeList();
  const double more[] = {4, 5};
  {
    SystemFaults faults;
    faults.Fail(SystemFaults::kWrite, 1, EIO);
    EXPECT_FILE_ERROR(a->Write(kTypeDouble, 3, 2, more), kStatusWriteFailed,
                      "Writing data to file produced error!");
  }
  EXPECT_EQ(Start(a), 0u);
  EXPECT_EQ(a->GetCount(), 3u);
  EXPECT_EQ(FreeList(), before);
  EXPECT_EQ(ReadAll(a), (std::vector<double>{1, 2, 3}));
}

TEST_F(ChannelFileTest, FailedAppendDoesNotMoveTheEnd) {
  IFile* file = Open();
  Doubles({1});
  {
    SystemFaults faults;
    faults.Fail(SystemFaults::kWrite, 1, ENOSPC);
    EXPECT_FILE_ERROR(Doubles({2, 3}), kStatusWriteFailed, "Writing data to file produced error!");
  }
  // The end advances only after a successful write, so the next channel takes byte 8, the place
  // the failed one was meant to have.
  EXPECT_EQ(file->GetFileSize(), 8u);
  EXPECT_EQ(Start(Doubles({4})), 8u);
}

TEST_F(ChannelFileTest, ChannelsOutlivingTheirFileAreDetached) {
  Open();
  IChannel* kept = Doubles({1});
  // One reference belongs to the file and one to the test. Closing drops the first, and the final
  // Release returns 0.
  EXPECT_EQ(kept->AddRef(), 2u);
  Close();
  // The file clears the link as it closes, so later calls report an error instead of using an
  // object that is gone.
  EXPECT_EQ(kept->GetFile(), nullptr);
  const double value = 2;
  EXPECT_FILE_ERROR(kept->Write(kTypeDouble, 0, 1, &value), kStatusFileFailed,
                    "Channel has no file!");
  EXPECT_EQ(kept->Release(), 0u);
}

TEST_F(ChannelFileTest, CreationModes) {
  WriteBytes(Data("c.bin"), std::string(16, 'x'));
  // Mode 1 keeps the existing 16 bytes, while mode 0 empties the file unless it is opened
  // read-only.
  EXPECT_EQ(Open(false, 1)->GetFileSize(), 16u);
  Close();
  EXPECT_EQ(Open(true, 0)->GetFileSize(), 16u);  // read-only opens the existing file
  Close();
  EXPECT_EQ(Open(false, 0)->GetFileSize(), 0u);
  Close();
  // Opening read-only does not create a missing file.
  EXPECT_FILE_ERROR(Open(true, 0, "missing.bin"), kStatusCannotOpen,
                    "Unable to open \"" + Data("missing.bin").string() +
                        "\" to read! (The system cannot find the file specified.)");
  // A second file object over the same name cannot open it.
  Open();
  EXPECT_FILE_ERROR(CreateBinaryFile(Name("c.bin"), 1, 0, false), kStatusCannotOpen,
                    "Unable to open \"" + Data("c.bin").string() +
                        "\" to read & write! (The process cannot access the file because it is "
                        "being used by another process.)");
}

TEST_F(ChannelFileTest, FillAreaAndStatistics) {
  IFile* file = Open();
  file->SetGrowthFactor(2.0, 0);
  IChannel* a = Doubles({1, 2});
  Doubles({9});
  // Three values are wanted and twice the old count is 4, so 32 bytes are placed at 24 behind the
  // second channel. Only the two existing values are copied, 16 bytes.
  a->SetCount(3);  // moved to the end with room for 4
  a->FillArea(0);
  EXPECT_EQ(ReadAll(a), (std::vector<double>{0, 0, 0}));
  Statistics statistics;
  file->GetStatistics(statistics);
  // Counts the two new channels only; the move has its own counter.
  EXPECT_EQ(statistics.placedAtEnd, 2u);
  EXPECT_EQ(statistics.movedToEnd, 1u);
  EXPECT_EQ(statistics.bytesCopied, 16u);
  file->ResetStatistics();
  file->GetStatistics(statistics);
  EXPECT_EQ(statistics.movedToEnd, 0u);
  // Resetting clears the counters of past operations, but the block at the channel's old place
  // still exists and is counted afresh.
  EXPECT_EQ(statistics.freeBlocks, 1u);  // the free list is reported, not reset
  file->Flush();
}

}  // namespace
}  // namespace hx::util::file::bin
