// Saving under failing writes and flushes: the n-th write or flush of the
// platform layer fails, for n = 1, 2, ... until a save gets through. Every
// failure reaches the caller as a host code, a success only comes after the
// file was flushed, and a file that was there before keeps all it held.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "format/CreateRootData.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "format/ToRootData.h"
#include "host/HostServices.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "plugin/AttributeValue.h"
#include "plugin/HostServices.h"
#include "tests/format/support/AdapterFixture.h"
#include "tests/format/support/PsmFixture.h"

namespace rsx_1_0 {
namespace {

namespace winapi = hx::dsc::osdep::winapi;
using DataCache::AttributeValue;
using hx::dsc::WString;
using hx::test::ThrownCode;
using hx::test::W;

// Counts the writes and flushes and fails the one numbered `failAt` (0:
// none) as a full disk would. Remembers which kind of call came last.
struct FaultPlan {
  uint64_t failAt = 0;
  uint64_t calls = 0;
  uint64_t flushes = 0;
  bool lastWasFlush = false;
};
FaultPlan* g_plan = nullptr;
const winapi::SystemCalls* g_inner = nullptr;

bool FailNow(bool flush) {
  ++g_plan->calls;
  g_plan->lastWasFlush = flush;
  if (flush) ++g_plan->flushes;
  return g_plan->calls == g_plan->failAt;
}
int64_t FaultyWrite(int fd, const void* buffer, size_t count) {
  if (FailNow(false)) {
    errno = ENOSPC;
    return -1;
  }
  return g_inner->write(fd, buffer, count);
}
int FaultyFsync(int fd) {
  if (FailNow(true)) {
    errno = EIO;
    return -1;
  }
  return g_inner->fsync(fd);
}

class FaultyCalls {
 public:
  explicit FaultyCalls(FaultPlan& plan) : inner_(winapi::GetSystemCalls()) {
    g_plan = &plan;
    g_inner = &inner_;
    winapi::SystemCalls table = inner_;
    table.write = FaultyWrite;
    table.fsync = FaultyFsync;
    guard_.emplace(table);
  }
  ~FaultyCalls() {
    guard_.reset();
    g_plan = nullptr;
    g_inner = nullptr;
  }

 private:
  winapi::SystemCalls inner_;
  std::optional<winapi::SystemCallsOverride> guard_;
};

class SaveFault : public test::AdapterTest {
 protected:
  static void AddGroup(IRootData& root, const std::string& name, int values) {
    uint32_t index = 0;
    IGroupData* group = root.CreateGroup(W(name), index);
    for (const char* channelName : {"A", "B"}) {
      IChannelData* channel = group->CreateChannel(W(channelName), DataCache::DT_DOUBLE, index);
      std::vector<double> data(values);
      for (int i = 0; i < values; ++i) data[i] = i * 0.25 + channelName[0];
      AttributeValue value;
      value.SetArray(DataCache::DT_DOUBLE, data.data(), values);
      channel->SetValues(0, values, value);
    }
  }
  // Group names and value counts of the file as a reader sees them.
  static std::string Contents(const WString& path) {
    RootDataPtr root = Opened(W("<filename readonly=\"yes\">") + path + W("</filename>"));
    std::string text;
    for (uint32_t g = 0; g < root->GetGroupCount(); ++g) {
      IGroupData* group = root->GetGroup(g);
      text += "[" + std::to_string(group->GetChannelCount());
      for (uint32_t c = 0; c < group->GetChannelCount(); ++c) {
        text += " " + std::to_string(group->GetChannel(c)->GetValueCount());
      }
      text += "]";
    }
    return text;
  }
  WString CreateParameters(const std::string& name) const {
    return W("<filename>") + WidePath(name) + W("</filename><model>") +
           WString(DataCache::kModelAddress) + W("</model>");
  }
};

// Large enough that the output stream spills to its temporary file.
constexpr int kValues = 2000;

TEST_F(SaveFault, ANewFileIsSavedOnlyWhenEveryWriteAndTheFlushWorked) {
  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    FaultPlan plan;
    plan.failAt = n;
    uint32_t code = 0;
    {
      RootDataPtr root = Opened(CreateParameters("new.psm"));
      AddGroup(*root, "G", kValues);
      {
        FaultyCalls faults(plan);
        code = ThrownCode([&] { root->Save(); });
      }
      // Once the disk works again, the same root saves everything.
      if (code != 0) root->Save();
    }
    if (code != 0) {
      EXPECT_EQ(Contents(WidePath("new.psm")), "[2 2000 2000]");
    }
    if (plan.calls < n) {
      // Nothing failed: a success that ended with the flush.
      EXPECT_EQ(code, 0u);
      EXPECT_TRUE(plan.lastWasFlush);
      EXPECT_GE(plan.flushes, 1u);
      break;
    }
    EXPECT_EQ(code, DataCache::eErrFile);
    ASSERT_LT(n, 10000u) << "the save never succeeds";
  }
  EXPECT_GT(n, 2u) << "the loop did not reach several writes";
  EXPECT_EQ(Contents(WidePath("new.psm")), "[2 2000 2000]");
}

TEST_F(SaveFault, AFileOpenedForWritingKeepsWhatItHeldWhenTheSaveFails) {
  {
    RootDataPtr root = Opened(CreateParameters("base.psm"));
    AddGroup(*root, "First", 3);
    root->Save();
  }
  const std::string original = ReadBytes(Path("base.psm"));
  ASSERT_EQ(Contents(WidePath("base.psm")), "[2 3 3]");
  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    WriteBytes(Path("base.psm"), original);
    FaultPlan plan;
    plan.failAt = n;
    uint32_t code = 0;
    {
      RootDataPtr root = Opened(W("<filename>") + WidePath("base.psm") + W("</filename>"));
      AddGroup(*root, "Second", kValues);
      {
        FaultyCalls faults(plan);
        code = ThrownCode([&] { root->Save(); });
      }
      if (code != 0) {
        // A failed write leaves the file as it was; after a failed flush the
        // complete new lines may stay (they are no longer in memory).
        const std::string now = ReadBytes(Path("base.psm"));
        if (plan.lastWasFlush) {
          EXPECT_EQ(now.substr(0, original.size()), original) << "the file lost data";
        } else {
          EXPECT_TRUE(now == original) << "the file lost or gained data";
        }
        // Once the disk works again, the same root saves everything.
        EXPECT_EQ(ThrownCode([&] { root->Save(); }), 0u);
      }
    }
    // (The writer holds the file locked until it is released.)
    EXPECT_EQ(Contents(WidePath("base.psm")), "[2 3 3][2 2000 2000]");
    if (plan.calls < n) {
      EXPECT_EQ(code, 0u);
      EXPECT_TRUE(plan.lastWasFlush);
      break;
    }
    EXPECT_EQ(code, DataCache::eErrFile);
    ASSERT_LT(n, 10000u) << "the save never succeeds";
  }
  EXPECT_GT(n, 2u);
  EXPECT_EQ(Contents(WidePath("base.psm")), "[2 3 3][2 2000 2000]");
}

}  // namespace
}  // namespace rsx_1_0
