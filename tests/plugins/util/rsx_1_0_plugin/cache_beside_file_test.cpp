// A root that asks for the value cache beside its file: the values the host
// writes to local columns and sequences wait in a binary channel file named
// after the file plus "~", which goes when the model object goes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "plugin/TimeStamp128.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"
#include "tests/support/ScratchFolder.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;
namespace fs = std::filesystem;

class CacheBesideFile : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    folder_ = scratch_.Path();
    file_ = folder_ / "measurement.psm";
    store_ = folder_ / "measurement.psm~";
  }
  // Also runs after a test that dropped its model itself, so DropModel has to bear a second call.
  // The model goes before the base class tears down and before scratch_ is destroyed with the
  // fixture.
  void TearDown() override {
    DropModel();
    FrameworkTest::TearDown();
  }
  // The two channels give the positions the tests use: "0 0" is volts and "0 1" is stamps.
  void NewBesideModel() {
    NewModel([&](FakeRoot& root) {
      root.cacheBesideFile = true;
      root.filePath = WString(std::u16string_view(file_.u16string()));
      FakeGroup& group = root.AddGroup(u"g");
      group.AddChannel(u"volts", DT_DOUBLE);
      group.AddChannel(u"stamps", DT_DATE);
    });
  }
  // Reads the whole file as raw bytes; a file that can't be opened gives an empty vector.
  std::vector<char> StoreBytes() const {
    std::ifstream in(store_, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }

  psm::test::ScratchFolder scratch_{"framework_beside"};
  fs::path folder_;
  fs::path file_;
  fs::path store_;
};

TEST_F(CacheBesideFile, ValuesWaitInTheStoreFileAndReadBackFromIt) {
  NewBesideModel();
  EXPECT_EQ(Model().ValueCacheStore().GetFileName(),
            WString(std::u16string_view(store_.u16string())));
  // Naming the store creates nothing on disk; the file appears with the first values written to
  // it.
  EXPECT_FALSE(fs::exists(store_));

  InstElem& volts = Create(u"double_sequence");
  Write(volts, u"values", Doubles({1.25, -2.5, 3.75}));
  // Positions count from 1, so 4 is the place right after the three values already written.
  Write(volts, u"values", Doubles({4.0, 5.0}), 4);
  InstElem& column = Create(u"localcolumn");
  Write(column, u"flags", Shorts({1, 0, 1, 1, 1}));
  Write(column, u"sequence_representation", Texts({u"explicit"}));
  TimeStamp128 noon;
  noon.FromFields(2020, 6, 1, 12, 0, 0, 0.5);
  InstElem& stamps = Create(u"time_sequence");
  Write(stamps, u"values", Dates({noon, noon}));

  // The store's file holds the values as they are, one after the other.
  ASSERT_TRUE(fs::exists(store_));
  const std::vector<char> bytes = StoreBytes();
  // Guards the memcpy below, which reads 24 bytes from the buffer.
  ASSERT_GE(bytes.size(), 5 * sizeof(double));
  std::vector<double> first(3);
  std::memcpy(first.data(), bytes.data(), 3 * sizeof(double));
  EXPECT_EQ(first, (std::vector<double>{1.25, -2.5, 3.75}));
  // Five doubles take 40 bytes and five flags 10, followed by two time stamps. The exact sum also
  // shows that the text written to the column added nothing.
  EXPECT_EQ(bytes.size(), 5 * sizeof(double) + 5 * sizeof(int16_t) + 2 * sizeof(TimeStamp128Da));

  EXPECT_EQ(Count(volts, u"values"), 5u);
  EXPECT_EQ(ElementsOf<double>(Read(volts, u"values")),
            (std::vector<double>{1.25, -2.5, 3.75, 4.0, 5.0}));
  // Position 3 with a count of 2 spans the border between the two writes, 3.75 from the first and
  // 4.0 from the second.
  EXPECT_EQ(ElementsOf<double>(Read(volts, u"values", 3, 2)), (std::vector<double>{3.75, 4.0}));
  EXPECT_EQ(ElementsOf<int16_t>(Read(column, u"flags", 2)), (std::vector<int16_t>{0, 1, 1, 1}));
  const std::vector<TimeStamp128Da> read = ElementsOf<TimeStamp128Da>(Read(stamps, u"values"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(AsTimeStamp(read[1]), noon);
  // Texts never go to the file.
  EXPECT_EQ(TextsOf(Read(column, u"sequence_representation")),
            std::vector<std::u16string>{u"explicit"});
  // With five values, 6 is the place after the last one and 7 lies beyond even that.
  const Failure beyond = FailureOf([&] { Read(volts, u"values", 7); });
  EXPECT_EQ(beyond.code, eErrIndex);
  EXPECT_TRUE(beyond.message);

  // The commit reads the values back out of the store for the channels.
  volts.SetId(u"0 0");
  stamps.SetId(u"0 1");
  column.SetId(u"0 0");
  EXPECT_EQ(ElementsOf<double>(root_->Group(0).Channel(0).values),
            (std::vector<double>{1.25, -2.5, 3.75, 4.0, 5.0}));
  EXPECT_EQ(ElementsOf<int16_t>(root_->Group(0).Channel(0).flags),
            (std::vector<int16_t>{1, 0, 1, 1, 1}));
  EXPECT_EQ(AsTimeStamp(ElementsOf<TimeStamp128Da>(root_->Group(0).Channel(1).values)[0]), noon);

  DropModel();
  // The store file existed until here, so its absence is the work of the dropped model.
  EXPECT_FALSE(fs::exists(store_));
}

TEST_F(CacheBesideFile, InstancesOfTheFileWriteStraightToTheAdapter) {
  NewBesideModel();
  Write(Instance(u"double_sequence", u"0 0"), u"values", Doubles({1, 2}));
  EXPECT_EQ(ElementsOf<double>(root_->Group(0).Channel(0).values), (std::vector<double>{1, 2}));
  // Values for an instance that already has a position never pass through the store, so it is
  // neither created nor opened.
  EXPECT_FALSE(fs::exists(store_));
  EXPECT_FALSE(Model().ValueCacheStore().IsOpen());
}

TEST_F(CacheBesideFile, DeadInstancesGiveTheirSpaceBack) {
  NewBesideModel();
  InstElem& lost = Create(u"double_sequence");
  Write(lost, u"values", Doubles({1, 2, 3, 4}));
  // An empty id ends the life of the created instance, and with it its claim on 32 bytes of the
  // store.
  lost.SetId(u"");
  // The space is reused by the next channel of the same size.
  InstElem& next = Create(u"double_sequence");
  Write(next, u"values", Doubles({5, 6, 7, 8}));
  // Four doubles are 32 bytes. Had the second sequence been appended behind the first, the file
  // would have 64.
  EXPECT_EQ(fs::file_size(store_), 4 * sizeof(double));
  EXPECT_EQ(ElementsOf<double>(Read(next, u"values")), (std::vector<double>{5, 6, 7, 8}));
}

}  // namespace
}  // namespace rsx_1_0::test
