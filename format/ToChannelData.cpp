/*
 * Presents one channel of the file model to the host, looking it up through the root on each call
 * and keeping no values or properties of its own. Values travel as doubles: reads fill an array
 * reserved in the host's value, writes pass doubles straight on and convert other types first.
 * KeepValues is the path without a copy, and a caller it refuses can still use SetValues.
 * Attributes map to channel properties by name or by row.
 */
#include "format/ToChannelData.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/IChannelDataBlock.h"
#include "format/IDataChannel.h"
#include "format/ToRootData.h"
#include "plugin/HostServices.h"
#include "plugin/TimeStamp128.h"
#include "util/conv/TimeStamp.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using hx::dsc::WString;

constexpr const char16_t* kName = u"name";
constexpr const char16_t* kUnit = u"unit_string";

// The instance attributes in the order of their indexes, with the type a
// written value must have.
struct InstanceAttribute {
  const char16_t* name;
  uint32_t type;
};
// Each entry must stand at the position of its Row constant, because the switches below use the
// constants while the name and type are taken by index.
constexpr InstanceAttribute kInstanceAttributes[] = {
    {u"wf_xname", DataCache::DT_STRING},     {u"wf_xunit_string", DataCache::DT_STRING},
    {u"wf_start_time", DataCache::DT_DATE},  {u"wf_start_offset", DataCache::DT_DOUBLE},
    {u"wf_increment", DataCache::DT_DOUBLE}, {u"wf_samples", DataCache::DT_LONG},
};
constexpr uint32_t kInstanceAttributeCount = std::size(kInstanceAttributes);

enum Row : uint32_t { kXName, kXUnit, kStartTime, kStartOffset, kIncrement, kSamples };

// The row of a name; kInstanceAttributeCount for any other.
uint32_t RowOf(const WString& name) {
  for (uint32_t row = 0; row < kInstanceAttributeCount; ++row) {
    if (name == kInstanceAttributes[row].name) return row;
  }
  return kInstanceAttributeCount;
}

// Each type used here (8, 16 and 32 bit integers, float) fits a double exactly, so widening loses
// nothing.
template <class Element>
void Widen(const AttributeValue& values, std::vector<double>& out) {
  const Element* elements = values.Elements<Element>();
  if (elements == nullptr) throw DataCache::eErrInvalidArgument;
  out.assign(elements, elements + values.GetCount());
}

}  // namespace

ToChannelData::ToChannelData(ToRootData* root, uint32_t g, uint32_t c)
    : root_(root), g_(g), c_(c) {}

ToChannelData::ToChannelData(ToRootData* root, const WString& name, uint32_t /*dataType*/,
                             uint32_t g, uint32_t c)
    : ToChannelData(root, g, c) {
  // Goes through the lookup already, so the root must have the channel at g and c before this
  // constructor runs.
  Channel().SetName(name);
}

WString& ToChannelData::GetName(WString& out) {
  Channel().GetName(out);
  return out;
}

void ToChannelData::GetAttribute(const WString& name, AttributeValue& value) {
  if (name != kUnit) return;
  WString unit;
  Channel().GetUnit(unit);
  value.SetString(unit);
}

uint32_t ToChannelData::GetInstanceAttributeCount() {
  // An X values column has no waveform properties, and GetInstanceAttribute then answers false
  // from index 0 on.
  return Channel().GetKind() == hx::kColumnXValues ? 0 : kInstanceAttributeCount;
}

bool ToChannelData::GetInstanceAttribute(uint32_t index, WString& name, AttributeValue& value) {
  if (index >= GetInstanceAttributeCount()) return false;
  hx::IDataChannel& channel = Channel();
  WString text;
  switch (index) {
    case kXName:
      channel.GetXDimension(text);
      value.SetString(text);
      break;
    case kXUnit:
      channel.GetXUnit(text);
      value.SetString(text);
      break;
    case kStartTime: {
      hx::util::conv::TimeStamp date;
      channel.GetDate(date);
      value.SetDate(ToHostDate(date));
      break;
    }
    case kStartOffset:
      value.SetDouble(channel.GetX0());
      break;
    case kIncrement:
      value.SetDouble(channel.GetDeltaX());
      break;
    case kSamples:
      value.SetLong(static_cast<int32_t>(channel.GetSamples()));
      break;
  }
  // Set only for a valid index, so a false answer leaves both outputs as they were.
  name = kInstanceAttributes[index].name;
  return true;
}

void ToChannelData::SetAttribute(const WString& name, const AttributeValue& value) {
  const bool isName = name == kName;
  if (!isName && name != kUnit) return;
  WString text;
  if (!ValueText(value, text)) return;
  if (isName) {
    Channel().SetName(text);
  } else {
    Channel().SetUnit(text);
  }
}

void ToChannelData::SetInstanceAttribute(const WString& name, const AttributeValue& value) {
  const uint32_t row = RowOf(name);
  // Types must match exactly: a DT_LONG for wf_increment is ignored, not converted. These checks
  // also make reading element 0 below valid.
  if (row == kInstanceAttributeCount || value.GetType() != kInstanceAttributes[row].type ||
      value.GetCount() < 1 || value.GetData() == nullptr) {
    return;
  }
  hx::IDataChannel& channel = Channel();
  switch (row) {
    case kXName:
      channel.SetXDimension(value.Elements<WString>()[0]);
      break;
    case kXUnit:
      channel.SetXUnit(value.Elements<WString>()[0]);
      break;
    case kStartTime:
      channel.SetDate(FromHostDate(value.Elements<DataCache::TimeStamp128>()[0]));
      break;
    case kStartOffset:
      channel.SetX0(value.Elements<double>()[0]);
      break;
    case kIncrement:
      channel.SetDeltaX(value.Elements<double>()[0]);
      break;
    case kSamples:
      channel.SetSamples(static_cast<uint32_t>(value.Elements<int32_t>()[0]));
      break;
  }
}

uint32_t ToChannelData::GetValueCount() {
  return Channel().GetValueCount();
}

uint32_t ToChannelData::GetDataType() {
  return Channel().GetDataType();
}

void ToChannelData::GetValues(const uint32_t& start, const uint32_t& count, AttributeValue& out) {
  hx::IDataChannel& channel = Channel();
  const uint32_t total = channel.GetValueCount();
  // A start equal to the total is allowed and delivers nothing. With 10 values, start 8 and count
  // 5 give n = 2, while start 11 is an error.
  if (start > total) throw DataCache::eErrIndex;
  // A value holds at most 0x7fffffff elements.
  const uint32_t n =
      std::min({total - start, count, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())});
  if (n == 0) return;
  auto* buffer = static_cast<double*>(out.Reserve(DataCache::DT_DOUBLE, static_cast<int32_t>(n)));
  if (buffer == nullptr) throw DataCache::eErrNoMemory;
  uint32_t read = 0;
  try {
    channel.ReadValues(start, n, read, buffer);
  } catch (...) {
    // The reservation has to be given up before the error goes on, or the value would be left with
    // a half-filled array.
    out.AbortReserved();
    throw;
  }
  // The channel may deliver fewer than n values, so only the number read is committed.
  out.CommitReserved(static_cast<int32_t>(read));
}

void ToChannelData::SetValues(const uint32_t& start, const uint32_t& /*count*/,
                              const AttributeValue& values) {
  // The length comes from the value itself; the count argument is not used.
  const int32_t n = values.GetCount();
  if (n < 1) return;
  hx::IDataChannel& channel = Channel();
  if (values.GetType() == DataCache::DT_DOUBLE) {
    const double* data = values.Elements<double>();
    if (data == nullptr) throw DataCache::eErrInvalidArgument;
    channel.WriteValues(start, static_cast<uint32_t>(n), data);
    return;
  }
  std::vector<double> converted;
  // The copy may run out of memory, hence the wrapper; doubles never get here and need no second
  // array.
  NoMemoryOnBadAlloc([&] {
    switch (values.GetType()) {
      case DataCache::DT_BYTE:
        Widen<uint8_t>(values, converted);
        break;
      case DataCache::DT_SHORT:
        Widen<int16_t>(values, converted);
        break;
      case DataCache::DT_LONG:
        Widen<int32_t>(values, converted);
        break;
      case DataCache::DT_FLOAT:
        Widen<float>(values, converted);
        break;
      case DataCache::DT_STRING:
        // Text has no number to store, so each string becomes a NaN and the values after it keep
        // their positions.
        converted.assign(static_cast<size_t>(n), std::numeric_limits<double>::quiet_NaN());
        break;
      default:
        throw DataCache::eErrInvalidArgument;
    }
  });
  channel.WriteValues(start, static_cast<uint32_t>(n), converted.data());
}

bool ToChannelData::KeepValues(const uint32_t& start, AttributeValue& values) {
  const int32_t n = values.GetCount();
  // A borrowed array belongs to someone else and cannot be handed over; other types would need
  // converting, which means a copy anyway.
  if (values.GetType() != DataCache::DT_DOUBLE || n < 1 || values.IsBorrowed()) return false;
  double* const data = values.Elements<double>();
  if (data == nullptr) return false;
  // Captures nothing, so it converts to the plain function pointer that AdoptValues takes. It may
  // run long after this call, when the channel is done with the array.
  const auto release = [](double* array) {
    try {
      DataCache::plugin::FreeArray(DataCache::DT_DOUBLE, array);
    } catch (...) {
      // Without the host's services the array cannot be given back: dropped.
    }
  };
  // On refusal the value is still intact, so the caller can write it as a copy.
  if (!Channel().AdoptValues(start, static_cast<uint32_t>(n), data, release)) return false;
  values.Init();  // the array is the channel's now
  return true;
}

hx::IDataChannel& ToChannelData::Channel() {
  // Dereferenced at once, so the root must keep a channel at g_ and c_ for as long as this object
  // is used.
  return *root_->GetDataChannel(g_, c_);
}

}  // namespace rsx_1_0
