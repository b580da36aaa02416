// The value caches: the in-memory cache with the references of the handles
// it keeps, and the external cache with its value cache store on a binary
// channel file.
#include <gtest/gtest.h>

#include <random>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/util/rsx_1_0_plugin/AttributeCache.h"
#include "plugins/util/rsx_1_0_plugin/AttributeCacheExternal.h"
#include "plugins/util/rsx_1_0_plugin/ExternalCache.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"
#include "plugins/util/rsx_1_0_plugin/PluginInstanceImp.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"
#include "plugins/util/rsx_1_0_plugin/support/RefusingServices.h"
#include "tests/support/ScratchFolder.h"
#include "util/binaryfiles/ValueTypes.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;
namespace fs = std::filesystem;

// Takes the count from the value, so that range and data agree; first counts from 1.
ValueRequest Request(IAttributeDa* attribute, const AttributeValue& value, int32_t first = 1) {
  ValueRequest request(first, value.GetCount(), attribute);
  request.Value().Assign(value);
  return request;
}

// Handles of a host entity that count their references; the element is
// never looked at.
class Handles {
 public:
  // The element pointers are made-up addresses, 16 for handle 0, 32 for handle 1 and so on:
  // distinct and not null, so a test can recognise them but must not dereference them. The
  // reference that Create gives belongs to this object.
  Handles(IEntityDa* entity, int n) {
    for (int i = 0; i < n; ++i) {
      handles_.push_back(PluginInstanceImp::Create(
          entity, reinterpret_cast<InstElem*>(static_cast<uintptr_t>(16 * (i + 1)))));
    }
  }
  // Gives back the test's own references. The handles must go before TearDown, which expects no
  // references left on the host entity.
  ~Handles() {
    for (IUnknownDa* handle : handles_) handle->Release();
  }
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  // The indices may repeat, as in {0, 0}, to put one handle at several positions.
  AttributeValue Value(std::vector<int> which) const {
    std::vector<IUnknownDa*> picked;
    for (int i : which) picked.push_back(handles_.at(static_cast<size_t>(i)));
    AttributeValue value;
    value.SetArray(DT_ID, picked.data(), static_cast<int32_t>(picked.size()));
    return value;
  }
  // The references of each handle beyond the test's own one.
  std::vector<uint32_t> Extra() const {
    // The count is read from what Release returns after a matching AddRef. For a handle held at
    // two positions, AddRef goes from 3 to 4, Release returns 3, and taking off the test's own
    // reference leaves 2.
    std::vector<uint32_t> extra;
    for (IUnknownDa* handle : handles_) {
      handle->AddRef();
      extra.push_back(handle->Release() - 1);
    }
    return extra;
  }
  IUnknownDa* At(int i) const { return handles_.at(static_cast<size_t>(i)); }

 private:
  std::vector<IUnknownDa*> handles_;
};

using MemoryCache = FrameworkTest;

TEST_F(MemoryCache, WritesExtendFromTheFirstValueAndNeverLeaveAGap) {
  IAttributeDa* values = Attr(u"double_sequence", u"values");
  AttributeCache cache;
  struct Step {
    std::vector<double> values;
    int32_t first;
    uint32_t code;
    std::vector<double> held;
  };
  // The steps share one cache, so each starts from what the one before left. A write may start at
  // most one past the end: with five values held, three written from position 5 keep the first
  // four and make seven. Position 9 would then leave 8 unfilled and is refused, while 8 is
  // allowed. A first of 0 acts like 1, and an empty write changes nothing.
  const std::vector<Step> steps = {
      {{1, 2}, 3, eErrIndex, {}},  // a first write must start at the first value
      {{1, 2, 3, 4, 5}, 1, 0, {1, 2, 3, 4, 5}},
      {{7, 8, 9}, 5, 0, {1, 2, 3, 4, 7, 8, 9}},
      {{6}, 9, eErrIndex, {1, 2, 3, 4, 7, 8, 9}},
      {{0}, 0, 0, {0, 2, 3, 4, 7, 8, 9}},
      {{}, 8, 0, {0, 2, 3, 4, 7, 8, 9}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(CodeOf([&] { cache.Store(Request(values, Doubles(step.values), step.first)); }),
              step.code);
    EXPECT_EQ(cache.GetCount(values), step.held.size());
    // kAll asks for more than is held, so the read is cut to the existing values. After the
    // refused first step nothing is held and the request stays empty.
    ValueRequest all(1, kAll, values);
    cache.GetValues(all);
    EXPECT_EQ(ElementsOf<double>(all.Value()), step.held);
  }
  // Position 2 is valid with seven values held, so the type alone causes the refusal.
  EXPECT_EQ(CodeOf([&] { cache.Store(Request(values, Longs({1}), 2)); }), eErrTypeMismatch);
}

// A long first run is copied on the pool's threads in pieces: the values
// are those written, for any thread count, whether or not the run ends at a
// piece's end, and later writes extend it as usual.
TEST_F(MemoryCache, ALongFirstRunIsHeldAsWrittenOnAnyNumberOfThreads) {
  IAttributeDa* values = Attr(u"double_sequence", u"values");
  // Ten values make a short run. 3 << 17 is 393216 doubles, exactly 3 MiB, and the 1001 more in
  // the last case make the run end off that round size.
  for (const size_t count : {size_t{10}, size_t{3} << 17, (size_t{3} << 17) + 1001}) {
    std::vector<double> run(count);
    // The values are distinct and exact in a double, so a piece that is missing or copied to the
    // wrong place shows up in the comparison.
    for (size_t i = 0; i < count; ++i) run[i] = 0.25 * static_cast<double>(i) - 7.0;
    for (const unsigned threads : {1u, 2u, 3u, 7u}) {
      SCOPED_TRACE(testing::Message() << count << " values, " << threads << " threads");
      AttributeCache cache;
      cache.Store(Request(values, Doubles(run)), threads);
      // Starts at the last held position, so it replaces one value and adds one: for ten values,
      // position 10 becomes 1.5 and position 11 becomes 2.5. The expected run is built the same
      // way.
      cache.Store(Request(values, Doubles({1.5, 2.5}), static_cast<int32_t>(count)), threads);
      ValueRequest all(1, kAll, values);
      cache.GetValues(all);
      std::vector<double> expected = run;
      expected.pop_back();
      expected.insert(expected.end(), {1.5, 2.5});
      EXPECT_EQ(ElementsOf<double>(all.Value()), expected);
    }
  }
  // Four-byte numbers: the pieces are counted in bytes.
  IAttributeDa* longs = Attr(u"long_sequence", u"values");
  // 1310723 values of four bytes are 5 MiB and 12 bytes, so the run again ends off a round size.
  std::vector<int32_t> run((size_t{5} << 18) + 3);
  // The product is cut to its low 32 bits. The multiplier is odd, so the values still differ from
  // one another and a misplaced piece is noticed.
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<int32_t>(i * 2654435761u);
  AttributeCache cache;
  cache.Store(Request(longs, Longs(run)), 7);
  ValueRequest all(1, kAll, longs);
  cache.GetValues(all);
  EXPECT_EQ(ElementsOf<int32_t>(all.Value()), run);
}

TEST_F(MemoryCache, ReadsAreRangedAndLeaveRequestsForUnheldAttributesAlone) {
  IAttributeDa* values = Attr(u"double_sequence", u"values");
  AttributeCache cache;
  ValueRequest untouched(1, kAll, values);
  // The 42 is a marker: it must survive, because a read of an attribute that is not held may not
  // touch the request's value.
  untouched.Value().SetDouble(42);
  cache.GetValues(untouched);
  EXPECT_EQ(ElementsOf<double>(untouched.Value()), std::vector<double>{42});
  EXPECT_EQ(cache.GetCount(values), 0u);
  EXPECT_FALSE(cache.Holds(values));

  cache.Store(Request(values, Doubles({1, 2, 3, 4})));
  struct Case {
    int32_t first;
    int32_t count;
    std::vector<double> read;
    uint32_t code;
  };
  // With four values held, a first of 0 reads from the start, and nine values from position 4 are
  // cut to the one that exists. Position 5, one past the end, gives an empty result without an
  // error; position 6 fails.
  const std::vector<Case> cases = {
      {0, kAll, {1, 2, 3, 4}, 0}, {2, 2, {2, 3}, 0}, {4, 9, {4}, 0}, {5, 1, {}, 0},
      {6, 1, {}, eErrIndex},
  };
  for (const Case& c : cases) {
    ValueRequest request(c.first, c.count, values);
    EXPECT_EQ(CodeOf([&] { cache.GetValues(request); }), c.code);
    EXPECT_EQ(ElementsOf<double>(request.Value()), c.read);
  }
}

TEST_F(MemoryCache, ResizingOnlyShortensAndReleasesTheHandlesCutOff) {
  IAttributeDa* relation = Attr(u"rsx_root", u"channelgroups");
  Handles handles(container_->FindEntity(u"rsx_channelgroup"), 5);
  AttributeCache cache;
  cache.Store(Request(relation, handles.Value({0, 1, 2, 3, 4})));
  // The request and its value are temporaries and gone by now, so the one extra reference per
  // handle is the cache's.
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
  // Asking for more than is held must leave the five values alone, not pad them.
  cache.Resize(relation, 9);
  EXPECT_EQ(cache.GetCount(relation), 5u);
  cache.Resize(relation, 2);
  EXPECT_EQ(cache.GetCount(relation), 2u);
  // Cutting to two positions releases handles 2, 3 and 4, while 0 and 1 stay referenced until
  // Clear.
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{1, 1, 0, 0, 0}));
  cache.Resize(Attr(u"rsx_root", u"name"), 0);  // nothing held: nothing happens
  cache.Clear();
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  EXPECT_FALSE(cache.Holds(relation));
}

// Every write adds references to the handles it writes and releases those
// it overwrites, and only once it has succeeded.
TEST_F(MemoryCache, HandlesKeepExactlyOneReferencePerHeldPosition) {
  IAttributeDa* relation = Attr(u"rsx_root", u"channelgroups");
  Handles handles(container_->FindEntity(u"rsx_channelgroup"), 7);
  AttributeCache cache;
  struct Step {
    std::vector<int> written;
    int32_t first;
    uint32_t code;
    std::vector<uint32_t> extra;
  };
  // The handles held run from 0 1 2 to 0 3 2, then 0 3 2 4 5, and after {0, 0} at position 4 to 0
  // 3 2 0 0. Handle 0 then sits at three positions and has three references. The last step writes
  // handle 2 over itself, which must leave its count at one.
  const std::vector<Step> steps = {
      {{0, 1, 2}, 1, 0, {1, 1, 1, 0, 0, 0, 0}},
      {{3}, 2, 0, {1, 0, 1, 1, 0, 0, 0}},          // overwrites 1
      {{4, 5}, 4, 0, {1, 0, 1, 1, 1, 1, 0}},       // appends
      {{6}, 9, eErrIndex, {1, 0, 1, 1, 1, 1, 0}},  // refused: nothing changes
      {{0, 0}, 4, 0, {3, 0, 1, 1, 0, 0, 0}},       // overwrites 4 and 5
      {{2}, 3, 0, {3, 0, 1, 1, 0, 0, 0}},          // the same handle again
  };
  for (const Step& step : steps) {
    EXPECT_EQ(
        CodeOf([&] { cache.Store(Request(relation, handles.Value(step.written), step.first)); }),
        step.code);
    EXPECT_EQ(handles.Extra(), step.extra);
  }
  // Position 1 is a valid start, so this is refused for its type, and the counts must not move.
  EXPECT_EQ(CodeOf([&] { cache.Store(Request(relation, Doubles({1}), 1)); }), eErrTypeMismatch);
  EXPECT_EQ(handles.Extra(), steps.back().extra);

  // A reader gets references of its own.
  {
    // Positions 2 and 3 hold handles 3 and 2, so those two gain a reference. The OwnedRequest
    // gives them back at the end of the block.
    OwnedRequest read(2, 2, relation);
    cache.GetValues(read);
    EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{3, 0, 2, 2, 0, 0, 0}));
  }
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{3, 0, 1, 1, 0, 0, 0}));

  // Handed over for a commit: no references at all.
  {
    // A plain ValueRequest is used because the handles come without references of their own;
    // releasing them here would take away the cache's.
    ValueRequest whole;
    ASSERT_TRUE(cache.HandOver(relation, whole));
    EXPECT_EQ(whole.count, 5);
    // 16 is the made-up element address of handle 0, which is at the first position.
    EXPECT_EQ(ElementAt(whole.Value(), 0), reinterpret_cast<InstElem*>(uintptr_t{16}));
    EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{3, 0, 1, 1, 0, 0, 0}));
  }
  EXPECT_EQ(services_->LiveArrays(), 1u);  // only the cache's own array
  cache.Clear();
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>(7, 0)));
}

TEST_F(MemoryCache, AWriteThatCannotGrowChangesNoReference) {
  IAttributeDa* relation = Attr(u"rsx_root", u"channelgroups");
  Handles handles(container_->FindEntity(u"rsx_channelgroup"), 4);
  AttributeCache cache;
  cache.Store(Request(relation, handles.Value({0, 1})));
  // Built before the allocations are refused, since making the value needs arrays itself. Writing
  // two handles from position 2 over two held ones needs a third position, so the cache has to
  // grow.
  ValueRequest request = Request(relation, handles.Value({2, 3}), 2);
  {
    RefusingServices refusing(*services_);
    refusing.Allow(0);
    EXPECT_EQ(CodeOf([&] { cache.Store(request); }), eErrNoMemory);
  }
  // Handle 1 was due to be overwritten and must still be referenced; handles 2 and 3 must not have
  // gained anything.
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{1, 1, 0, 0}));
  EXPECT_EQ(cache.GetCount(relation), 2u);
  // The services are back in place at the end of the block, so the same request now succeeds and
  // leaves handles 0, 2 and 3.
  cache.Store(request);
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{1, 0, 1, 1}));
}

// The store's own file, in a folder of the test's own.
class ExternalStore : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    folder_ = scratch_.Path();
    // This is just a path: the file does not exist until a store opens it or a test creates it.
    file_ = folder_ / "values.psm~";
  }
  WString FileName() const { return WString(std::u16string_view(file_.u16string())); }

  psm::test::ScratchFolder scratch_{"framework_store"};
  fs::path folder_;
  fs::path file_;
};

TEST_F(ExternalStore, HostTypesMapToTheFilesValueTypes) {
  namespace bin = hx::util::file::bin;
  struct Case {
    uint32_t host;
    uint32_t store;
    bool held;
  };
  // A store type of 0 marks host types without a counterpart in the file. Strings and blobs do
  // have one, yet cannot be held, so the two answers are checked separately.
  const std::vector<Case> cases = {
      {DT_UNKNOWN, 0, false},
      {DT_BYTE, bin::kTypeUInt8, true},
      {DT_SHORT, bin::kTypeInt16, true},
      {DT_LONG, bin::kTypeInt32, true},
      {DT_LONGLONG, bin::kTypeInt64, true},
      {DT_FLOAT, bin::kTypeFloat, true},
      {DT_DOUBLE, bin::kTypeDouble, true},
      {DT_DATE, bin::kTypeTimeStamp, true},
      {DT_STRING, bin::kTypeString, false},
      {DT_ID, 0, false},
      {DT_BLOB, bin::kTypeBlob, false},
      {DT_ULONGLONG, bin::kTypeUInt64, true},
      {DT_ULONG, bin::kTypeUInt32, true},
      {DT_USHORT, bin::kTypeUInt16, true},
      {DT_SBYTE, bin::kTypeInt8, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExternalCache::StoreTypeOf(c.host), c.store) << c.host;
    EXPECT_EQ(ExternalCache::CanHold(c.host), c.held) << c.host;
    // The way back is checked for nonzero types alone, because DT_UNKNOWN and DT_ID share the 0.
    if (c.store != 0) {
      EXPECT_EQ(ExternalCache::HostTypeOf(c.store), c.host);
    }
  }
  // Codes outside the table must throw in both functions instead of passing as a type that cannot
  // be held.
  EXPECT_EQ(CodeOf([] { ExternalCache::StoreTypeOf(15); }), eErrNoElementSize);
  EXPECT_EQ(CodeOf([] { ExternalCache::CanHold(99); }), eErrNoElementSize);
}

TEST_F(ExternalStore, WithoutAFileNameNoChannelCanBeMade) {
  ExternalCache store;
  // Doubles can be held in the file, so this call gets as far as needing a file name. The text
  // below is compared whole, including the number in parentheses.
  const Failure failure = FailureOf([&] { store.CreateChannel(Doubles({1})); });
  EXPECT_EQ(failure.code, eErrTempFile);
  EXPECT_EQ(failure.text,
            u"ExternalCache(113): ERROR(80): No filename was set for temporary file!");
  EXPECT_FALSE(store.IsOpen());
  // A type that cannot be held gives null before the missing file name matters, so nothing is
  // thrown.
  EXPECT_EQ(store.CreateChannel(Texts({u"t"})), nullptr);  // never held there anyway
}

TEST_F(ExternalStore, FixedSizeValuesGoToTheFileOthersStayInMemory) {
  IAttributeDa* doubles = Attr(u"double_sequence", u"values");
  IAttributeDa* texts = Attr(u"string_sequence", u"values");
  IAttributeDa* flags = Attr(u"localcolumn", u"flags");
  {
    // The block ends the store's life before the last check on the file. The cache refers to the
    // store and is declared after it, so it is destroyed first.
    ExternalCache store;
    store.SetFileName(FileName());
    AttributeCacheExternal cache(store);

    cache.Store(Request(texts, Texts({u"a", u"b"})));
    // Strings are kept in memory, so they neither open the store nor create its file.
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(cache.GetCount(texts), 2u);

    // No doubles are held yet, so the cache itself refuses a start at 4. Later, with a channel in
    // place, a gap is reported by the store with a different text.
    const Failure skipped = FailureOf([&] { cache.Store(Request(doubles, Doubles({1}), 4)); });
    EXPECT_EQ(skipped.code, eErrIndex);
    EXPECT_EQ(skipped.text,
              u"DaAttributeCacheExternal(119): ERROR(14): Illegal number of values to skip!");
    cache.Store(Request(doubles, Doubles({})));  // nothing to hold
    // An empty first write leaves no entry at all, not an entry with a count of zero.
    EXPECT_FALSE(cache.Holds(doubles));

    cache.Store(Request(doubles, Doubles({1, 2, 3})));
    EXPECT_TRUE(store.IsOpen());
    // Three doubles take 24 bytes: the file holds the bare values with no header.
    EXPECT_EQ(fs::file_size(file_), 3 * sizeof(double));
    // Position 3 is overwritten and one value appended, so 1 2 3 becomes 1 2 4 5.
    cache.Store(Request(doubles, Doubles({4, 5}), 3));
    // A second attribute in the same store must not disturb the doubles read back below.
    cache.Store(Request(flags, Shorts({7, 8})));
    EXPECT_EQ(cache.GetCount(doubles), 4u);
    EXPECT_EQ(cache.GetCount(flags), 2u);

    ValueRequest all(1, kAll, doubles);
    cache.GetValues(all);
    EXPECT_EQ(all.Value().GetType(), DT_DOUBLE);
    EXPECT_EQ(ElementsOf<double>(all.Value()), (std::vector<double>{1, 2, 4, 5}));
    ValueRequest part(2, 2, doubles);
    cache.GetValues(part);
    EXPECT_EQ(ElementsOf<double>(part.Value()), (std::vector<double>{2, 4}));
    // Position 5 is one past the four values: no error, and the marker 42 shows that the request's
    // value was left alone.
    ValueRequest atEnd(5, 1, doubles);
    atEnd.Value().SetDouble(42);
    cache.GetValues(atEnd);
    EXPECT_EQ(ElementsOf<double>(atEnd.Value()), std::vector<double>{42});

    // Reading from 6 would skip five values where four exist.
    const Failure beyond = FailureOf([&] {
      ValueRequest request(6, 1, doubles);
      cache.GetValues(request);
    });
    EXPECT_EQ(beyond.text,
              u"DaAttributeCacheExternal(36): ERROR(14): Should skip more values than available!");
    // Writing from 6 would leave position 5 unfilled.
    const Failure gap = FailureOf([&] { cache.Store(Request(doubles, Doubles({9}), 6)); });
    EXPECT_EQ(gap.text, u"ExternalCache(90): ERROR(14): More to skip than exists!");
    // The file layer's own failures arrive as messages with its text.
    const Failure mistyped = FailureOf([&] { cache.Store(Request(doubles, Longs({9}), 1)); });
    EXPECT_EQ(mistyped.code, eErrNoElementSize);
    EXPECT_TRUE(mistyped.message);
    EXPECT_EQ(mistyped.text, u"Value type differs");

    // Resizing shortens and does not lengthen, as with the in-memory cache.
    cache.Resize(doubles, 9);
    EXPECT_EQ(cache.GetCount(doubles), 4u);
    cache.Resize(doubles, 1);
    EXPECT_EQ(cache.GetCount(doubles), 1u);

    // Only in-memory values are handed over whole.
    ValueRequest whole;
    EXPECT_FALSE(cache.HandOver(doubles, whole));
    EXPECT_TRUE(cache.HandOver(texts, whole));
    // The list covers both places: the doubles and flags in the file and the texts in memory.
    EXPECT_EQ(cache.Attributes().size(), 3u);

    // Clearing drops the attributes from the cache, but the file belongs to the store and stays as
    // long as the store does.
    cache.Clear();
    EXPECT_FALSE(cache.Holds(doubles));
    EXPECT_FALSE(cache.Holds(texts));
    EXPECT_TRUE(fs::exists(file_));
  }
  // The store deletes its file when it goes.
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ExternalStore, RelationsStayInMemoryWithTheirReferences) {
  IAttributeDa* relation = Attr(u"localcolumn", u"values");
  Handles handles(container_->FindEntity(u"double_sequence"), 2);
  ExternalCache store;
  // With a file name set the store could be opened, so its staying closed shows that handles are
  // not sent to the file.
  store.SetFileName(FileName());
  {
    // No Clear is called: the cache's destructor has to release the handles at the end of this
    // block.
    AttributeCacheExternal cache(store);
    cache.Store(Request(relation, handles.Value({0, 1})));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{1, 1}));
  }
  EXPECT_EQ(handles.Extra(), (std::vector<uint32_t>{0, 0}));
}

TEST_F(ExternalStore, AStoreThatWasNeverOpenedDeletesNothing) {
  {
    // The file is made here without the store, at the path the store is then given. Knowing the
    // name must not be enough for the store to delete the file when it goes.
    std::FILE* f = std::fopen(file_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  {
    ExternalCache store;
    store.SetFileName(FileName());
  }
  EXPECT_TRUE(fs::exists(file_));
}

}  // namespace
}  // namespace rsx_1_0::test
