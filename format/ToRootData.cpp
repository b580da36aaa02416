/*
 * Connects the framework's root interface to the file model. SetParameters fills the options, Open
 * uses them to create or open the file, and for an opened file builds one adapter per channel
 * group. Attribute calls are translated into header keys and dates. The adapters come back through
 * GetChannelGroup and GetDataChannel, which look the object up again by index on each call and
 * turn a null into an error. Nearly everything therefore needs a successful Open first.
 */
#include "format/ToRootData.h"

#include "DataCache/Errors.h"
#include "DataCache/Values.h"
#include "format/ConnectionParameters.h"
#include "format/PathSplit.h"
#include "format/ToGroupData.h"
#include "format/psmGlobalHeader.h"
#include "hx/dsc/ThreadPool.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using hx::dsc::WString;

constexpr const char16_t* kName = u"name";
constexpr const char16_t* kDescription = u"description";
constexpr const char16_t* kAuthor = u"author";
constexpr const char16_t* kDateTime = u"datetime";
constexpr const char16_t* kCreateTime = u"wf_create_time";

constexpr const char16_t* kDescriptionKey = u"Description";
constexpr const char16_t* kAuthorKey = u"Operator";

// The header key behind a text attribute; null for any other name.
const char16_t* HeaderKeyOf(const WString& name) {
  if (name == kDescription) return kDescriptionKey;
  if (name == kAuthor) return kAuthorKey;
  return nullptr;
}

// Serves both datetime and wf_create_time, so the two attributes read the same header date.
DataCache::TimeStamp128 HeaderDate(hx::IFileHeader& header) {
  hx::util::conv::TimeStamp time;
  header.GetDateTime(time);
  return ToHostDate(time);
}

}  // namespace

ToRootData::ToRootData() = default;

// Defined where ToGroupData is complete, since destroying the list deletes the adapters.
ToRootData::~ToRootData() = default;

// Unlike GetFileName, this goes through Header() and so throws eErrInvalidArgument when no file is
// open.
WString& ToRootData::GetName(WString& out) {
  WString path;
  Header().GetFilePath(path);
  out = FileNameOf(path.View());
  return out;
}

// A name that matches no branch leaves value as the caller passed it.
void ToRootData::GetAttribute(const WString& name, AttributeValue& value) {
  hx::IFileHeader& header = Header();
  if (name == kName) {
    WString fileName;
    value.SetString(GetName(fileName));
  } else if (const char16_t* key = HeaderKeyOf(name)) {
    WString text;
    header.GetValue(WString(key), text);
    value.SetString(text);
  } else if (name == kDateTime) {
    value.SetDate(HeaderDate(header));
  }
}

bool ToRootData::GetInstanceAttribute(uint32_t index, WString& name, AttributeValue& value) {
  if (index != 0) return false;
  hx::IFileHeader& header = Header();
  name = kCreateTime;
  value.SetDate(HeaderDate(header));
  return true;
}

void ToRootData::SetAttribute(const WString& name, const AttributeValue& value) {
  const char16_t* key = HeaderKeyOf(name);
  // Only description and author have a header key, so writes to name, datetime or an unknown
  // attribute end here without an error.
  if (key == nullptr) return;
  WString text;
  if (!ValueText(value, text)) return;
  // A header read from the file keeps its values.
  Header().SetValue(WString(key), text);
}

void ToRootData::SetInstanceAttribute(const WString& name, const AttributeValue& value) {
  // Wrong names, other types and empty values are dropped silently; of several dates only the
  // first is used.
  if (name != kCreateTime || value.GetType() != DataCache::DT_DATE) return;
  const auto* dates = value.Elements<DataCache::TimeStamp128>();
  if (value.GetCount() < 1 || dates == nullptr) return;
  Header().SetDateTime(FromHostDate(dates[0]));
}

unsigned ToRootData::GetThreadCount() {
  // Zero threads in the options means no setting was given, and the default count applies.
  return options_.threads != 0 ? options_.threads : hx::dsc::DefaultThreadCount();
}

void ToRootData::Release() {
  // The object must come from new and must not be touched after this call. Its group and channel
  // adapters die with it, so pointers handed out by GetGroup or CreateGroup become invalid too.
  delete this;
}

void ToRootData::Open() {
  if (parametersRefused_) throw DataCache::eErrRefused;
  // Old adapters go before the file changes, because their stored indexes would otherwise be
  // looked up in the new file.
  groups_.clear();
  if (options_.displayXChannels) file_.ShowXChannels();
  file_.SetDecodeThreads(options_.threads);
  if (options_.create) {
    file_.Create(options_.fileName, options_.delimiters, options_.multiHeadings, hx::kXColumnsOne);
    // A created file starts with an empty adapter list; CreateGroup fills it.
    return;
  }
  // The file has to be open before the loop below, as each ToGroupData constructor asks this root
  // for its channel group and that group's channel count.
  file_.Open(options_.fileName, options_.readOnly);
  const uint32_t count = Header().GetChannelGroupCount();
  // Built in a local list and moved over only when complete: if an adapter cannot be made, groups_
  // stays empty rather than half filled.
  std::vector<std::unique_ptr<ToGroupData>> groups;
  NoMemoryOnBadAlloc([&] {
    groups.reserve(count);
    for (uint32_t g = 0; g < count; ++g) groups.push_back(std::make_unique<ToGroupData>(this, g));
  });
  groups_ = std::move(groups);
}

void ToRootData::SetParameters(const WString& parameters) {
  // An empty string changes neither the options nor an earlier refusal.
  if (parameters.empty()) return;
  parametersRefused_ = false;
  try {
    ApplyConnectionParameters(options_, parameters);
  } catch (DataCache::cErrCodeDa code) {
    // The refusal is remembered as well as rethrown, so a caller that ignores the error still gets
    // eErrRefused from Open.
    if (code == DataCache::eErrRefused) parametersRefused_ = true;
    throw;
  }
}

void ToRootData::Save() {
  Header().Save();
}

uint32_t ToRootData::GetGroupCount() {
  return static_cast<uint32_t>(groups_.size());
}

IGroupData* ToRootData::GetGroup(const uint32_t& index) {
  if (index >= groups_.size()) throw DataCache::eErrIndex;
  return groups_[index].get();
}

IGroupData* ToRootData::CreateGroup(const WString& name, uint32_t& index) {
  if (options_.readOnly) throw DataCache::eErrReadOnly;
  hx::IFileHeader& header = Header();
  // Room first: the file model's group must not be left without its adapter.
  NoMemoryOnBadAlloc([&] { groups_.reserve(groups_.size() + 1); });
  uint32_t g = 0;
  if (header.CreateChannelGroup(g) == nullptr) throw DataCache::eErrInvalidArgument;
  auto group = NoMemoryOnBadAlloc([&] { return std::make_unique<ToGroupData>(this, name, g); });
  // The index returned is the position in the adapter list, while g is the file model's index that
  // the adapter uses for its lookups.
  index = static_cast<uint32_t>(groups_.size());
  groups_.push_back(std::move(group));
  return groups_.back().get();
}

WString& ToRootData::GetFileName(WString& out) {
  WString path;
  GetFilePath(path);
  out = FileNameOf(path.View());
  return out;
}

WString& ToRootData::GetFilePath(WString& out) {
  // A file whose opening failed is not open.
  if (file_.GetHeader() == nullptr) {
    out.clear();
  } else {
    file_.GetFilePath(out);
  }
  return out;
}

hx::IChannelGroup* ToRootData::GetChannelGroup(uint32_t g) {
  hx::IChannelGroup* group = Header().GetChannelGroup(g);
  if (group == nullptr) throw DataCache::eErrInvalidArgument;
  return group;
}

hx::IDataChannel* ToRootData::GetDataChannel(uint32_t g, uint32_t c) {
  // GetChannelGroup has already thrown for a missing group, so the pointer can be followed here
  // without a test.
  hx::IDataChannel* channel = GetChannelGroup(g)->GetChannel(c);
  if (channel == nullptr) throw DataCache::eErrInvalidArgument;
  return channel;
}

hx::IFileHeader& ToRootData::Header() {
  hx::IFileHeader* header = file_.GetHeader();
  if (header == nullptr) throw DataCache::eErrInvalidArgument;
  return *header;
}

bool ValueText(const AttributeValue& value, WString& out) {
  // The count is tested before the type, so a value without elements yields the empty text
  // whatever its type. On a false return, out is left unchanged.
  if (value.GetCount() < 1) {
    out.clear();
    return true;
  }
  const WString* texts = value.Elements<WString>();
  if (value.GetType() != DataCache::DT_STRING || texts == nullptr) return false;
  out = texts[0];
  return true;
}

DataCache::TimeStamp128 ToHostDate(const hx::util::conv::TimeStamp& time) {
  DataCache::TimeStamp128 date;
  date.FromFields(time.year, time.month, time.day, time.hour, time.minute, time.second,
                  time.fraction);
  return date;
}

hx::util::conv::TimeStamp FromHostDate(const DataCache::TimeStamp128& date) {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint16_t milli = 0, micro = 0, nano = 0;
  // ToFields also delivers milli, micro and nano, which are needed only to complete the call.
  date.ToFields(year, month, day, hour, minute, second, milli, micro, nano);
  hx::util::conv::TimeStamp time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  // The fraction as it is: the rounded milli-, micro- and nanoseconds would
  // lose what lies below a nanosecond.
  time.fraction = date.Fraction();
  return time;
}

}  // namespace rsx_1_0
