// Many clients and threads in one process: clients on their own threads and
// files, threads on one file opened many times, and writers, readers and
// damaged files all at once. Every value read must equal a read on one
// thread; at the end the shared services object holds no array and counts
// no misused free, and no descriptor or file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/Compare.h"
#include "e2e/support/Files.h"
#include "e2e/threads/support/Workload.h"
#include "host/Client.h"
#include "host/HostServices.h"

namespace psm::e2e {
namespace {

namespace fs = std::filesystem;

// Chunk sizes the threads take turns with: small ones ask the services for
// many arrays, the large one reads a channel at once.
const uint64_t kChunks[] = {97, 1000, 4096, 1 << 20};

void ExpectNoFailures(const std::vector<std::string>& failures) {
  for (size_t i = 0; i < failures.size(); ++i) EXPECT_EQ("", failures[i]) << "thread " << i;
}

// A witness client keeps the shared library and services object through the
// test, so the books can be read after the others are gone.
class ConcurrentClients : public ::testing::Test {
 protected:
  void SetUp() override {
    descriptors_ = OpenDescriptors();
    temporaryFiles_ = TemporaryFiles();
    witness_ = std::make_unique<host::Client>(PSM_PLUGIN_PATH);
  }

  void TearDown() override {
    const host::HostServices& books = witness_->Services();
    EXPECT_EQ(0u, books.LiveArrays()) << "arrays not given back";
    EXPECT_EQ(0u, books.MisusedFrees());
    EXPECT_GT(books.TotalAllocations(), 0u);
    witness_.reset();
    EXPECT_EQ(temporaryFiles_, TemporaryFiles()) << "temporary files left";
    for (const auto& entry : fs::directory_iterator(scratch_.Path()))
      EXPECT_NE(".partial", entry.path().extension()) << entry.path();
    EXPECT_EQ(descriptors_, OpenDescriptors()) << "descriptors left open";
  }

  // One file of each shape, and its content read on this thread.
  void WriteShapes() {
    for (size_t i = 0; i < Shapes().size(); ++i) {
      const std::string path = scratch_.File("shape" + std::to_string(i) + ".psm");
      witness_->Create(path, Plan(Shapes()[i], static_cast<int>(i)), Options(Shapes()[i]));
      files_.push_back(path);
      expected_.push_back(ReadEverything(*witness_, path, 1000));
    }
  }

  ScratchFolder scratch_;
  std::unique_ptr<host::Client> witness_;
  std::vector<std::string> files_;
  std::vector<Snapshot> expected_;

 private:
  std::set<std::string> descriptors_;
  size_t temporaryFiles_ = 0;
};

TEST_F(ConcurrentClients, EightClientsOnEightThreadsReadFilesOfDifferentShapes) {
  WriteShapes();
  constexpr int kRounds = 2;
  std::vector<const host::HostServices*> services(files_.size());
  std::vector<std::vector<Snapshot>> read(files_.size());
  const auto failures = OnThreads(static_cast<int>(files_.size()), [&](int i) {
    host::Client client(PSM_PLUGIN_PATH);
    services[i] = &client.Services();
    for (int round = 0; round < kRounds; ++round)
      read[i].push_back(ReadEverything(client, files_[i], kChunks[(i + round) % 4]));
  });
  ExpectNoFailures(failures);
  for (size_t i = 0; i < files_.size(); ++i) {
    SCOPED_TRACE(files_[i]);
    EXPECT_EQ(&witness_->Services(), services[i]) << "one services object for every client";
    ASSERT_EQ(size_t{kRounds}, read[i].size());
    for (const Snapshot& snapshot : read[i]) EXPECT_TRUE(SameSnapshot(expected_[i], snapshot));
  }
}

// One client shared by the threads as well: Open may be called from several
// at once.
TEST_F(ConcurrentClients, EightThreadsOnOneFileOpenedEightTimes) {
  WriteShapes();
  const size_t widest = 7;  // two groups of five channels
  std::vector<Snapshot> read(8);
  std::vector<std::unique_ptr<host::Measurement>> open(8);
  ExpectNoFailures(OnThreads(8, [&](int i) {
    open[i] = witness_->Open(files_[widest]);
    read[i] = ReadEverything(*witness_, files_[widest], kChunks[i % 4]);
  }));
  // The files opened on the threads still read right on this one.
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SameSnapshot(expected_[widest], read[i]));
    EXPECT_EQ(expected_[widest].values[3], open[i]->ReadValues(0, 3, 0, 1 << 20));
  }
}

// Damaged files, with whether opening or reading them must fail.
struct Damaged {
  const char* name;
  std::string bytes;
  bool fails;
};

std::vector<Damaged> DamagedFiles() {
  return {
      {"empty.psm", "", true},
      {"text.psm", "just some words\r\nand more\r\n", true},
      {"binary.psm", std::string("\0\x01\xff\xfe\x80 psm", 9), true},
      {"header-only.psm", PsmText({"Plimsor Measurement|", "Writer_Version|0.92"}), false},
      {"cut.psm", "", false},  // a good file cut in the middle of a value line
  };
}

TEST_F(ConcurrentClients, WritersReadersAndDamagedFilesAtOnce) {
  WriteShapes();
  auto damaged = DamagedFiles();
  const std::string good = ReadBytes(files_[1]);
  damaged.back().bytes = good.substr(0, good.size() * 2 / 3);
  std::vector<std::string> damagedPaths, outcomes;
  for (const Damaged& d : damaged) {
    damagedPaths.push_back(scratch_.File(d.name));
    WriteBytes(damagedPaths.back(), d.bytes);
    outcomes.push_back(Outcome(*witness_, damagedPaths.back()));
    if (d.fails) {
      EXPECT_EQ(0u, outcomes.back().rfind("error ", 0)) << d.name << outcomes.back();
    }
  }
  damagedPaths.push_back(scratch_.File("missing.psm"));
  outcomes.push_back(Outcome(*witness_, damagedPaths.back()));
  EXPECT_EQ(0u, outcomes.back().rfind("error ", 0)) << outcomes.back();

  // Threads 0-3 write (each its file twice: the second write replaces the
  // first), 4-7 read, 8-11 open the damaged files.
  constexpr int kWriters = 4;
  std::vector<std::string> written(kWriters);
  std::vector<Snapshot> read(4);
  std::vector<std::vector<std::string>> seen(4);
  const auto failures = OnThreads(12, [&](int i) {
    host::Client client(PSM_PLUGIN_PATH);
    if (i < kWriters) {
      const Shape& shape = Shapes()[i];
      written[i] = scratch_.File("written" + std::to_string(i) + ".psm");
      for (int round = 0; round < 2; ++round)
        client.Create(written[i], Plan(shape, 100 + i), Options(shape));
    } else if (i < 8) {
      read[i - 4] = ReadEverything(client, files_[i], kChunks[i % 4]);
    } else {
      for (size_t round = 0; round < 3; ++round)
        for (const std::string& path : damagedPaths) seen[i - 8].push_back(Outcome(client, path));
    }
  });
  ExpectNoFailures(failures);

  for (int i = 0; i < kWriters; ++i) {
    SCOPED_TRACE(written[i]);
    const Shape& shape = Shapes()[i];
    const host::MeasurementSpec plan = Plan(shape, 100 + i);
    const std::string alone = scratch_.File("alone" + std::to_string(i) + ".psm");
    witness_->Create(alone, plan, Options(shape));
    EXPECT_EQ(ReadBytes(alone), ReadBytes(written[i])) << "as written on one thread";
    const Snapshot back = ReadEverything(*witness_, written[i], 1000);
    ASSERT_EQ(PlannedValues(plan).size(), back.values.size());
    for (size_t c = 0; c < back.values.size(); ++c)
      EXPECT_TRUE(SameValues(PlannedValues(plan)[c], back.values[c])) << c;
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameSnapshot(expected_[i + 4], read[i])) << i;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(3 * outcomes.size(), seen[i].size());
    for (size_t k = 0; k < seen[i].size(); ++k)
      EXPECT_EQ(outcomes[k % outcomes.size()], seen[i][k]) << damagedPaths[k % outcomes.size()];
  }
}

}  // namespace
}  // namespace psm::e2e
