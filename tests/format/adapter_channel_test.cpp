// The channel adapter: base and waveform attributes, values in ranges, and
// the conversion of written values to the doubles the file stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "DataCache/IHostServicesDa.h"
#include "DataCache/Values.h"
#include "format/CreateRootData.h"
#include "format/IChannelData.h"
#include "format/IGroupData.h"
#include "format/IRootData.h"
#include "format/ToChannelData.h"
#include "format/ToRootData.h"
#include "host/HostServices.h"
#include "plugin/AttributeValue.h"
#include "plugin/HostServices.h"
#include "plugin/TimeStamp128.h"
#include "tests/format/support/AdapterFixture.h"
#include "tests/format/support/PsmFixture.h"
#include "tests/format/support/PsmTexts.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using DataCache::TimeStamp128;
using hx::dsc::WString;
using hx::test::Narrow;
using hx::test::SameValues;
using hx::test::ThrownCode;
using hx::test::W;

// NaN is unequal even to itself, so expectations that hold it are compared through SameValues and
// not with a plain vector ==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Answers Allocate with null while refusing; otherwise a reference host.
class RefusingHost final : public DataCache::IHostServicesDa {
 public:
  // Keeps a reference only, so the wrapped host must outlive this object.
  explicit RefusingHost(DataCache::IHostServicesDa& inner) : inner_(inner) {}
  // Offers no further interface: the out pointer is cleared before the refusal, so a caller never
  // reads an unset one.
  DataCache::HRESULT QueryInterface(const DataCache::GUID&, void** out) override {
    *out = nullptr;
    return DataCache::E_NOINTERFACE;
  }
  // Lives on the test's stack.
  uint32_t AddRef() override { return 1; }
  // The constant 1 never reports a last reference, and nothing is deleted here.
  uint32_t Release() override { return 1; }
  void Unnamed3() override {}
  // The switch is read on each call, so a test can refuse a single step and then let allocation
  // work again on the same object.
  void* Allocate(const uint32_t& type, const int32_t& count) override {
    return refusing ? nullptr : inner_.Allocate(type, count);
  }
  // Forwards even while refusing, so that arrays handed out earlier still go back to the host that
  // made them.
  void Free(const uint32_t& type, void* data) override { inner_.Free(type, data); }

  // Starts off, so installing this host changes nothing until the test turns it on.
  bool refusing = false;

 private:
  DataCache::IHostServicesDa& inner_;
};

// A reference host stores the value arrays; every one must be back at the end.
class ChannelAdapter : public test::AdapterTest {
 protected:
  // The standard two-channel file (A: 1, 3; B: 2, 4; unit none, Delta_X 0.5).
  RootDataPtr Standard(const std::string& extra = "") {
    // `extra` is appended after the filename element, so it has to be complete parameter elements,
    // such as a DisplayXChannels one.
    const WString path = Put("standard.psm", hx::test::StandardFile());
    return Opened(W("<filename>") + path + W("</filename>" + extra));
  }
  RootDataPtr Created() { return Opened(CreateParameters(WidePath("new.psm"))); }
  // Channel "C" of a new group of a new file.
  static IChannelData* NewChannel(IRootData& root) {
    // The index is required by both Create calls but dropped here. The result is a raw pointer, so
    // callers keep `root` alive while they use the channel.
    uint32_t index = 0;
    IGroupData* group = root.CreateGroup(W("G"), index);
    return group->CreateChannel(W("C"), DataCache::DT_DOUBLE, index);
  }
};

// An empty value is let through without a type check, as there are no elements to misread. The
// null test then turns it into an empty vector. The type check does not stop the test, so a wrong
// type is reported and the elements are still read as doubles.
std::vector<double> Doubles(const AttributeValue& value) {
  if (value.GetCount() > 0) {
    EXPECT_EQ(value.GetType(), static_cast<uint32_t>(DataCache::DT_DOUBLE));
  }
  const double* data = value.Elements<double>();
  return data == nullptr ? std::vector<double>()
                         : std::vector<double>(data, data + value.GetCount());
}

// On a channel without values this asks for GetValues(0, 0), which leaves the fresh `out` empty
// and so gives an empty vector.
std::vector<double> AllValues(IChannelData& channel) {
  AttributeValue out;
  channel.GetValues(0, channel.GetValueCount(), out);
  return Doubles(out);
}

// `Element` must be the C++ type that belongs to `type`; nothing here checks the pair. An empty
// vector gives a count of 0, which the tables use for arrays that have a type but no elements.
template <class Element>
AttributeValue Array(uint32_t type, const std::vector<Element>& elements) {
  AttributeValue value;
  value.SetArray(type, elements.data(), static_cast<int32_t>(elements.size()));
  return value;
}

AttributeValue Text(const std::string& text) {
  AttributeValue value;
  value.SetString(W(text));
  return value;
}

AttributeValue Double(double number) {
  AttributeValue value;
  value.SetDouble(number);
  return value;
}

AttributeValue Long(int32_t number) {
  AttributeValue value;
  value.SetLong(number);
  return value;
}

AttributeValue DateValue(const TimeStamp128& date) {
  AttributeValue value;
  value.SetDate(date);
  return value;
}

// `fraction` is a part of a second: 8 seconds with 0.75 is printed by InstanceAttributes as 8.750.
TimeStamp128 Date(int year, int month, int day, int hour, int minute, int second, double fraction) {
  TimeStamp128 date;
  date.FromFields(year, month, day, hour, minute, second, fraction);
  return date;
}

// The instance attributes as name and a printed value, in their order.
std::vector<std::string> InstanceAttributes(IChannelData& channel) {
  std::vector<std::string> list;
  WString name;
  // The loop has no bound of its own and ends when GetInstanceAttribute returns false. The count
  // is compared afterwards, so the list and GetInstanceAttributeCount have to agree.
  for (uint32_t i = 0;; ++i) {
    // A new value for each row, so nothing from the row before can pass for this one's.
    AttributeValue value;
    if (!channel.GetInstanceAttribute(i, name, value)) break;
    std::string text = Narrow(name) + "=";
    EXPECT_EQ(value.GetCount(), 1) << text;
    // The letter before a number tells its type: the long 2 gives l2, the double 2 gives
    // d2.000000. A value that comes back with the wrong type therefore fails the text comparison.
    switch (value.GetType()) {
      case DataCache::DT_STRING:
        text += "'" + Narrow(value.GetString()) + "'";
        break;
      case DataCache::DT_DOUBLE:
        // std::to_string prints six decimals, so doubles that differ by less than about a
        // millionth can look the same.
        text += "d" + std::to_string(value.AsDouble());
        break;
      case DataCache::DT_LONG:
        text += "l" + std::to_string(value.AsLong());
        break;
      case DataCache::DT_DATE: {
        uint16_t y, mo, d, h, mi, s, ms, us, ns;
        value.GetDate().ToFields(y, mo, d, h, mi, s, ms, us, ns);
        // The parts are printed without leading zeros, so 5 milliseconds would end in .5 and 250
        // in .250. Microseconds and nanoseconds are read but not printed.
        text += "t" + std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d) + " " +
                std::to_string(h) + ":" + std::to_string(mi) + ":" + std::to_string(s) + "." +
                std::to_string(ms);
        break;
      }
      default:
        // An unexpected type still yields a row, so the failed comparison shows its number.
        text += "type " + std::to_string(value.GetType());
    }
    list.push_back(text);
  }
  EXPECT_EQ(list.size(), channel.GetInstanceAttributeCount());
  return list;
}

// The marker text keeps a missing unit, or one of another type, apart from a unit that is an empty
// text.
std::string Unit(IChannelData& channel) {
  AttributeValue value;
  channel.GetAttribute(W("unit_string"), value);
  return value.GetType() == DataCache::DT_STRING && value.GetCount() == 1
             ? Narrow(value.GetString())
             : "<not one text>";
}

TEST_F(ChannelAdapter, AChannelReadFromTheFile) {
  std::string segment = hx::test::TwoChannelSegment();
  // The label lines go in front of the X_Dimension line, with one field per channel: V and A are
  // the units of channels A and B. If the segment lost that line, find would give npos and insert
  // would throw.
  segment.insert(segment.find("X_Dimension\t"), "Y_Unit_Label\tV\tA\t\nX_Unit_Label\tms\tms\t\n");
  const WString path = Put(
      "units.psm", hx::test::Crlf(hx::test::HeaderWith(hx::test::StandardSettings()) + segment));
  // A bare path is enough here; Standard passes the same path inside a filename element.
  RootDataPtr root = Opened(path);
  IChannelData& a = *root->GetGroup(0)->GetChannel(0);
  IChannelData& b = *root->GetGroup(0)->GetChannel(1);
  WString name;
  EXPECT_EQ(Narrow(a.GetName(name)), "A");
  EXPECT_EQ(Unit(a), "V");
  EXPECT_EQ(Unit(b), "A");
  AttributeValue other;
  // The name comes from GetName only, and attribute names are matched with their case, so neither
  // call fills `other`.
  a.GetAttribute(W("name"), other);
  a.GetAttribute(W("Unit_String"), other);
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(a.GetInstanceAttributeCount(), 6u);
  EXPECT_EQ(InstanceAttributes(a),
            (std::vector<std::string>{
                "wf_xname='Time'", "wf_xunit_string='ms'", "wf_start_time=t2024-3-5 14:7:9.250",
                "wf_start_offset=d0.000000", "wf_increment=d0.500000", "wf_samples=l2"}));
  AttributeValue value;
  // The rows are 0 to 5, so 6 is the first index past the end: false is returned and the value
  // stays empty.
  EXPECT_FALSE(a.GetInstanceAttribute(6, name, value));
  EXPECT_EQ(value.GetCount(), 0);
  // The channel hands out explicit values, even though its attributes also carry a start offset
  // and an increment.
  EXPECT_FALSE(a.IsImplicitLinear());
  EXPECT_EQ(a.GetDataType(), static_cast<uint32_t>(DataCache::DT_DOUBLE));
  EXPECT_EQ(a.GetValueCount(), 2u);
  EXPECT_TRUE(SameValues({1, 3}, AllValues(a)));
  EXPECT_TRUE(SameValues({2, 4}, AllValues(b)));
  EXPECT_EQ(a.GetFlagCount(), 0u);
  AttributeValue flags;
  // Asking for flags over a valid range is no error; it leaves the value empty.
  a.GetFlags(0, 2, flags);
  EXPECT_EQ(flags.GetCount(), 0);
}

// Ranges of the two values 1 and 3; `out` is filled beforehand with the
// value 7 to show what is left alone.
TEST_F(ChannelAdapter, ValueRanges) {
  struct Case {
    uint32_t start, count;
    uint32_t code;
    std::vector<double> out;
  };
  // A count that runs past the end is cut: start 1 with count 5 gives only the value 3. A start
  // equal to the value count, 2, is accepted and writes nothing, while 3 is an index error. For
  // start 0xffffffff and count 1 the 32-bit sum wraps to 0, so a check of the sum alone would let
  // it through.
  const Case cases[] = {
      {0, 2, 0, {1, 3}},
      {0, 0x7fffffff, 0, {1, 3}},
      {0, 0xffffffff, 0, {1, 3}},
      {1, 5, 0, {3}},
      {0, 1, 0, {1}},
      {1, 0, 0, {7}},
      {2, 5, 0, {7}},
      {3, 5, DataCache::eErrIndex, {7}},
      {0xffffffff, 1, DataCache::eErrIndex, {7}},
  };
  RootDataPtr root = Standard();
  IChannelData& a = *root->GetGroup(0)->GetChannel(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ", " + std::to_string(c.count));
    AttributeValue out = Double(7);
    EXPECT_EQ(ThrownCode([&] { a.GetValues(c.start, c.count, out); }), c.code);
    EXPECT_TRUE(SameValues(c.out, Doubles(out)));
  }
}

// The file is opened with the fixture's own host, so the refusal meets the value array of
// GetValues and not the opening.
TEST_F(ChannelAdapter, NoRoomForTheValuesIs81) {
  RootDataPtr root = Standard();
  IChannelData& a = *root->GetGroup(0)->GetChannel(0);
  RefusingHost refusing(*host_);
  // The fixture's host is taken out first to make room for the refusing one.
  DataCache::plugin::ReleaseHostServices();
  ASSERT_TRUE(DataCache::plugin::StoreHostServices(&refusing));
  // Turned on only now, so that storing the host is not affected.
  refusing.refusing = true;
  AttributeValue out;
  EXPECT_EQ(ThrownCode([&] { a.GetValues(0, 2, out); }), DataCache::eErrNoMemory);
  EXPECT_EQ(out.GetCount(), 0);
  refusing.refusing = false;
  // The same channel reads in full once memory is there again, so the failed call left it usable.
  EXPECT_TRUE(SameValues({1, 3}, AllValues(a)));
  // `root` is declared before `refusing` and so is destroyed after it. The plugin must have let go
  // of the refusing host by then, and the fixture needs its own host back.
  DataCache::plugin::ReleaseHostServices();
  DataCache::plugin::StoreHostServices(host_);
}

TEST_F(ChannelAdapter, AnXChannelHasNoInstanceAttributes) {
  // Showing the X channel puts it in front of the others, so the group has three channels and A
  // moves from index 0 to 1.
  RootDataPtr root = Standard("<DisplayXChannels>yes</DisplayXChannels>");
  IGroupData& group = *root->GetGroup(0);
  ASSERT_EQ(group.GetChannelCount(), 3u);
  IChannelData& x = *group.GetChannel(0);
  WString name;
  EXPECT_EQ(Narrow(x.GetName(name)), "Time");
  EXPECT_EQ(x.GetInstanceAttributeCount(), 0u);
  AttributeValue value;
  EXPECT_FALSE(x.GetInstanceAttribute(0, name, value));
  // The X values follow from the offset 0 and the step 0.5: 0 + 0 * 0.5 and 0 + 1 * 0.5.
  EXPECT_TRUE(SameValues({0, 0.5}, AllValues(x)));
  EXPECT_EQ(group.GetChannel(1)->GetInstanceAttributeCount(), 6u);
  EXPECT_EQ(Narrow(group.GetChannel(1)->GetName(name)), "A");
}

TEST_F(ChannelAdapter, AChannelTheRootDoesNotHaveIs65) {
  RootDataPtr root = Standard();
  // The adapters are built directly from a group and a channel index. Channel 2 is one past A and
  // B, and group 1 does not exist. Construction accepts both; the error comes from each later
  // call. The cast relies on Opened returning a ToRootData.
  ToChannelData missing(static_cast<ToRootData*>(root.get()), 0, 2);
  ToChannelData noGroup(static_cast<ToRootData*>(root.get()), 1, 0);
  for (ToChannelData* channel : {&missing, &noGroup}) {
    WString name;
    AttributeValue value;
    EXPECT_EQ(ThrownCode([&] { channel->GetName(name); }), DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { channel->GetValueCount(); }), DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { channel->GetValues(0, 1, value); }), DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { channel->SetValues(0, 1, Double(1)); }),
              DataCache::eErrInvalidArgument);
    EXPECT_EQ(ThrownCode([&] { channel->GetInstanceAttributeCount(); }),
              DataCache::eErrInvalidArgument);
  }
}

// What each type of written value becomes in the file's doubles.
TEST_F(ChannelAdapter, WrittenValuesAreConvertedToDoubles) {
  struct Case {
    const char* what;
    AttributeValue values;
    uint32_t code;
    std::vector<double> stored;
  };
  // Floats are widened as they are, so -0.1f is stored as the float's own value and not as -0.1.
  // Texts are not parsed: even "1" and "2.5" become NaN. An empty array of dates is accepted
  // although a single date is refused, so a type matters only when there are elements to convert.
  const Case cases[] = {
      {"DT_BYTE, unsigned", Array<uint8_t>(DataCache::DT_BYTE, {0, 1, 255}), 0, {0, 1, 255}},
      {"DT_SHORT", Array<int16_t>(DataCache::DT_SHORT, {-32768, 0, 32767}), 0, {-32768, 0, 32767}},
      {"DT_LONG",
       Array<int32_t>(DataCache::DT_LONG, {INT32_MIN, -1, INT32_MAX}),
       0,
       {-2147483648.0, -1, 2147483647.0}},
      {"DT_FLOAT",
       Array<float>(DataCache::DT_FLOAT, {1.5f, -0.1f, 3e38f}),
       0,
       {1.5, static_cast<double>(-0.1f), static_cast<double>(3e38f)}},
      {"DT_DOUBLE",
       Array<double>(DataCache::DT_DOUBLE, {0.1, -1e300, kNaN}),
       0,
       {0.1, -1e300, kNaN}},
      {"DT_STRING",
       Array<WString>(DataCache::DT_STRING, {W("1"), W("2.5"), W("")}),
       0,
       {kNaN, kNaN, kNaN}},
      {"empty", AttributeValue(), 0, {}},
      {"empty DT_DATE", Array<TimeStamp128>(DataCache::DT_DATE, {}), 0, {}},
      {"DT_DATE",
       Array<TimeStamp128>(DataCache::DT_DATE, {Date(2020, 1, 1, 0, 0, 0, 0)}),
       DataCache::eErrInvalidArgument,
       {}},
      {"DT_LONGLONG",
       Array<int64_t>(DataCache::DT_LONGLONG, {1}),
       DataCache::eErrInvalidArgument,
       {}},
      {"DT_ULONG", Array<uint32_t>(DataCache::DT_ULONG, {1}), DataCache::eErrInvalidArgument, {}},
      {"DT_SBYTE", Array<int8_t>(DataCache::DT_SBYTE, {1}), DataCache::eErrInvalidArgument, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty channel, so a refused write must show no values at all
    // afterwards.
    RootDataPtr root = Created();
    IChannelData& channel = *NewChannel(*root);
    // The count argument plays no part: every element is written.
    EXPECT_EQ(ThrownCode([&] { channel.SetValues(0, 1, c.values); }), c.code);
    EXPECT_TRUE(SameValues(c.stored, AllValues(channel)));
  }
}

// Appends after the first write reach the file model, which keeps a file
// with multi headings within the channel's number of samples.
TEST_F(ChannelAdapter, ValuesAreWrittenContiguously) {
  struct Case {
    const char* what;
    const char* extra;
    std::vector<double> stored;
  };
  // Both cases make the same three writes. The first gives 1, 2, the texts add three NaN, and the
  // last turns the 2 at index 1 into -5. With multi headings, the default when the multiheader
  // element is left out, the first write fixes two samples and the three NaN are dropped without
  // an error.
  const Case cases[] = {
      {"without multi headings", "<multiheader>no</multiheader>", {1, -5, kNaN, kNaN, kNaN}},
      {"with multi headings: the first write fixes the samples", "", {1, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The parameters are spelled out so that the case's extra element can follow the model.
    RootDataPtr root = Opened(W("<filename>") + WidePath("new.psm") + W("</filename><model>") +
                              WString(DataCache::kModelAddress) + W("</model>") + W(c.extra));
    IChannelData& channel = *NewChannel(*root);
    // This first write decides the number of samples for the case with multi headings, so its
    // length matters to the expected values.
    channel.SetValues(0, 2, Array<double>(DataCache::DT_DOUBLE, {1, 2}));
    // Three texts append three NaN values.
    channel.SetValues(2, 0, Array<WString>(DataCache::DT_STRING, {W("a"), W("b"), W("c")}));
    // Overwriting in memory.
    channel.SetValues(1, 1, Array<int16_t>(DataCache::DT_SHORT, {-5}));
    EXPECT_TRUE(SameValues(c.stored, AllValues(channel)));
  }
  // A gap is refused by the channel.
  RootDataPtr root = Opened(W("<filename>") + WidePath("gap.psm") +
                            W("</filename><multiheader>no</multiheader><model>") +
                            WString(DataCache::kModelAddress) + W("</model>"));
  IChannelData& channel = *NewChannel(*root);
  channel.SetValues(0, 1, Double(1));
  // With one value stored, the next free start is 1. Start 2 would leave index 1 without a value,
  // so the write is refused and the stored value stays.
  EXPECT_EQ(ThrownCode([&] { channel.SetValues(2, 1, Double(9)); }), DataCache::eErrIndex);
  EXPECT_TRUE(SameValues({1}, AllValues(channel)));
}

// Base attribute writes on a new channel, value kinds in a table.
TEST_F(ChannelAdapter, NameAndUnitAreWrittenFromTexts) {
  struct Case {
    const char* attribute;
    AttributeValue value;
    const char* name;  // afterwards, from "C" and "V"
    const char* unit;
  };
  // Of several texts the first is used, and an empty value clears the unit. Values of other types,
  // names in another case and waveform attributes change nothing.
  const Case cases[] = {
      {"name", Text("Speed"), "Speed", "V"},
      {"unit_string", Text("km/h"), "C", "km/h"},
      {"unit_string", Array<WString>(DataCache::DT_STRING, {W("m"), W("s")}), "C", "m"},
      {"unit_string", AttributeValue(), "C", ""},
      {"name", Double(1), "C", "V"},
      {"unit_string", Long(1), "C", "V"},
      {"unit_string", DateValue(Date(2020, 1, 1, 0, 0, 0, 0)), "C", "V"},
      {"Unit_String", Text("x"), "C", "V"},
      {"wf_xname", Text("x"), "C", "V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + " of type " + std::to_string(c.value.GetType()));
    RootDataPtr root = Created();
    IChannelData& channel = *NewChannel(*root);
    // A new channel's unit is empty, so it is set to V first; otherwise an ignored write could not
    // be told from one that clears the unit.
    channel.SetAttribute(W("unit_string"), Text("V"));
    // Ignored writes are silent: code 0 is expected in every row, also where nothing changes.
    EXPECT_EQ(ThrownCode([&] { channel.SetAttribute(W(c.attribute), c.value); }), 0u);
    WString name;
    EXPECT_EQ(Narrow(channel.GetName(name)), c.name);
    EXPECT_EQ(Unit(channel), c.unit);
  }
}

// Each waveform attribute is taken with its own type only.
TEST_F(ChannelAdapter, WaveformAttributesAreTakenWithTheirTypeOnly) {
  struct Case {
    const char* attribute;
    AttributeValue value;
    uint32_t row;         // of the attribute that changes; 6 for none
    const char* written;  // the row's text afterwards
    // Rows that leave this out expect no exception.
    uint32_t code = 0;    // thrown
  };
  const TimeStamp128 when = Date(2023, 4, 5, 6, 7, 8, 0.75);
  // Numbers are not converted between types: a long is ignored for the offset, as are a double or
  // a short for the samples. An array of the right type counts with its first element, so 0.25, 9
  // sets 0.25, and an empty one is ignored. Only doubles that are not finite throw.
  const Case cases[] = {
      {"wf_xname", Text("Angle"), 0, "wf_xname='Angle'"},
      {"wf_xname", Double(1), 6, ""},
      {"wf_xunit_string", Text("deg"), 1, "wf_xunit_string='deg'"},
      {"wf_xunit_string", Long(1), 6, ""},
      {"wf_start_time", DateValue(when), 2, "wf_start_time=t2023-4-5 6:7:8.750"},
      {"wf_start_time", Double(1), 6, ""},
      {"wf_start_time", Array<TimeStamp128>(DataCache::DT_DATE, {}), 6, ""},
      {"wf_start_offset", Double(-2.5), 3, "wf_start_offset=d-2.500000"},
      {"wf_start_offset", Long(3), 6, ""},
      // No text in a header stands for these.
      {"wf_start_offset", Double(kNaN), 6, "", 64},
      {"wf_increment", Double(HUGE_VAL), 6, "", 64},
      {"wf_increment", Double(-HUGE_VAL), 6, "", 64},
      {"wf_increment", Array<double>(DataCache::DT_DOUBLE, {0.25, 9}), 4, "wf_increment=d0.250000"},
      {"wf_increment", Array<float>(DataCache::DT_FLOAT, {0.25f}), 6, ""},
      {"wf_samples", Long(100), 5, "wf_samples=l100"},
      {"wf_samples", Double(100), 6, ""},
      {"wf_samples", Array<int16_t>(DataCache::DT_SHORT, {100}), 6, ""},
      {"WF_SAMPLES", Long(100), 6, ""},
      {"unit_string", Text("V"), 6, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + " of type " + std::to_string(c.value.GetType()));
    RootDataPtr root = Created();
    IChannelData& channel = *NewChannel(*root);
    // Taken from the channel itself, because the start time of a new channel has no fixed value to
    // write down here.
    const std::vector<std::string> before = InstanceAttributes(channel);
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(ThrownCode([&] { channel.SetInstanceAttribute(W(c.attribute), c.value); }), c.code);
    std::vector<std::string> expected = before;
    // Row 6 lies past the six attributes, so for ignored and refused writes the list must equal
    // the one from before.
    if (c.row < 6) expected[c.row] = c.written;
    EXPECT_EQ(InstanceAttributes(channel), expected);
    // The unit is a base attribute, so SetInstanceAttribute must not reach it, not even under the
    // name unit_string.
    EXPECT_EQ(Unit(channel), "");
  }
}

TEST_F(ChannelAdapter, ANewChannelStartsWithTheMemoryDefaults) {
  RootDataPtr root = Created();
  IChannelData& channel = *NewChannel(*root);
  // Row 2, the start time, is not compared below; the other five rows have fixed defaults.
  const std::vector<std::string> attributes = InstanceAttributes(channel);
  ASSERT_EQ(attributes.size(), 6u);
  EXPECT_EQ(attributes[0], "wf_xname='Time'");
  EXPECT_EQ(attributes[1], "wf_xunit_string=''");
  EXPECT_EQ(attributes[3], "wf_start_offset=d0.000000");
  EXPECT_EQ(attributes[4], "wf_increment=d1.000000");
  EXPECT_EQ(attributes[5], "wf_samples=l0");
  EXPECT_EQ(channel.GetValueCount(), 0u);
  AttributeValue out = Double(7);
  // Start 0 equals the value count of an empty channel, so the read succeeds and leaves the 7 in
  // place. Start 1 is already past the end and throws.
  channel.GetValues(0, 10, out);
  EXPECT_TRUE(SameValues({7}, Doubles(out)));
  EXPECT_EQ(ThrownCode([&] { channel.GetValues(1, 1, out); }), DataCache::eErrIndex);
}

// The properties of a channel read from the file stay as the file has them.
TEST_F(ChannelAdapter, AChannelReadFromTheFileKeepsItsProperties) {
  RootDataPtr root = Standard();
  IChannelData& a = *root->GetGroup(0)->GetChannel(0);
  const std::vector<std::string> before = InstanceAttributes(a);
  // None of the four writes throws. The new texts and the increment 9 differ from what the file
  // holds, so any of them taking effect would show below.
  a.SetAttribute(W("name"), Text("Renamed"));
  a.SetAttribute(W("unit_string"), Text("V"));
  a.SetInstanceAttribute(W("wf_xname"), Text("Angle"));
  a.SetInstanceAttribute(W("wf_increment"), Double(9));
  WString name;
  EXPECT_EQ(Narrow(a.GetName(name)), "A");
  EXPECT_EQ(Unit(a), "");
  EXPECT_EQ(InstanceAttributes(a), before);
}

}  // namespace
}  // namespace rsx_1_0
