/*
 * Reads and writes measurement files by driving the plug-in through host objects, with one Session
 * for each file opened or created. Opening connects a driver, walks root, groups and channels once
 * into plain structs, and keeps the sequence handles for reads on demand. Creating builds the
 * instances, links them from the values upward, saves, and only then gives the file its final
 * name. Sessions of one plug-in share its services object. In a Session, Connect must come before
 * any other request, and all handles must be gone before the Session is.
 */
#include "host/Client.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <span>
#include <string>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "DataCache/IInterface.h"
#include "host/ComPtr.h"
#include "host/HostServices.h"
#include "host/LoadedPlugin.h"
#include "host/ModelContainer.h"
#include "host/OwnedValue.h"
#include "host/RecordLists.h"
#include "host/TextConversion.h"
#include "host/ValueHelpers.h"

namespace psm::host {

using namespace DataCache;
using DataCache::plugin::IInterface;

namespace {

// Markup text of a connection parameter: & < > written as entities.
std::u16string Escaped(const std::string& text) {
  // Working byte by byte is enough for UTF-8: the three characters are ASCII, and no byte of a
  // longer sequence has an ASCII value. Quotes stay as they are, so the result fits between
  // elements but not inside a quoted attribute.
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return Utf16(out);
}

// ---------------------------------------------------------------------------
// Dates: the host's time stamp counts seconds since 1904-01-01 in 64.64
// fixed point.

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  using namespace std::chrono;
  // The month must be 1 to 12. A day past the end of its month, up to 31, runs on into the next
  // one: 31 April counts as 1 May.
  const sys_days day = year(static_cast<int>(y)) / month(static_cast<unsigned>(m)) /
                       std::chrono::day(static_cast<unsigned>(d));
  const sys_days origin = year(1904) / January / 1;
  // Days before the origin come out negative: 1904-01-02 gives 1 and 1903-12-31 gives -1.
  // FromStamp relies on the same origin for the way back.
  return (day - origin).count();
}

// Does not look at `t.valid`; the caller has to replace an invalid date first, as the `date`
// helper in CreateAt does. For example, 1904-01-02 00:00:01.5 becomes 86401 seconds and a fraction
// of 2^63.
TimeStamp128Da ToStamp(const DateTime& t) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  TimeStamp128Da stamp{};
  stamp.seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  // The largest double below 1 is the upper bound, because 1.0 would scale to 2^64, which does not
  // fit the unsigned 64-bit fraction and would make the cast undefined.
  double frac = std::clamp(t.fraction, 0.0, std::nextafter(1.0, 0.0));
  stamp.fraction = static_cast<uint64_t>(std::ldexp(frac, 64));
  return stamp;
}

DateTime FromStamp(const TimeStamp128Da& stamp) {
  DateTime t;
  if (stamp.seconds == std::numeric_limits<int64_t>::min()) return t;  // no time
  using namespace std::chrono;
  int64_t days = stamp.seconds / 86400;
  int64_t rest = stamp.seconds % 86400;
  // Division truncates toward zero, so a time before 1904 leaves a negative rest. Borrowing a day
  // puts it back into 0 to 86399: -1 second gives day -1 and rest 86399, which is 1903-12-31
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const sys_days origin = year(1904) / January / 1;
  const year_month_day ymd{origin + std::chrono::days(days)};
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  // The inverse of the scaling in ToStamp. A fraction within 2^11 of 2^64 rounds up to exactly 1.0
  // as a double, a case FormatDateTime caps when it computes milliseconds.
  t.fraction = std::ldexp(static_cast<double>(stamp.fraction), -64);
  t.valid = true;
  return t;
}

// Local time, to match a DateTime that carries no zone. The fraction stays 0, so the result is
// exact to the second only.
DateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  DateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.valid = true;
  return t;
}

// Being noreturn, it lets Entity and Attribute go on with a non-null pointer after their check.
[[noreturn]] void Misuse(const std::string& what) {
  throw Error(eErrInvalidArgument, what);
}

}  // namespace

// ---------------------------------------------------------------------------

Error::Error(uint32_t code, const std::string& message)
    : std::runtime_error("host code " + std::to_string(code) +
                         (message.empty() ? std::string() : ": " + message)),
      code_(code),
      message_(message) {}

std::string FormatDateTime(const DateTime& t) {
  if (!t.valid) return {};
  char text[64];
  // Milliseconds are cut off, not rounded, so 0.9996 prints as 999. The cap keeps a fraction of
  // 1.0 from printing four digits.
  const int ms = std::min(999, static_cast<int>(t.fraction * 1000));
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, ms);
  return text;
}

// One driver for one file, with the host objects around it. Every call into
// the plug-in goes through Call, which turns the two failure kinds into
// psm::host::Error. It keeps the loaded plug-in while it lives, so a
// Measurement may outlive its Client.
class Session {
 public:
  // The members are set up in the order of their declaration: the services come from the plug-in,
  // and the container needs the services. Destruction runs the other way, so container and driver
  // are released while the library is still held.
  explicit Session(std::shared_ptr<LoadedPlugin> plugin)
      : plugin_(std::move(plugin)),
        services_(plugin_->Services()),
        driver_(ComPtr<IInterface>::Adopt(MakeDriver(*plugin_))),
        container_(ComPtr<ModelContainer>::Adopt(ModelContainer::Create(services_))) {
    if (!driver_) throw Error(eErrNotSupported, "the plug-in handed out no driver");
  }

  template <class F>
  auto Call(F&& f) {
    // A bare code carries no text, so its Error has an empty message; the other kind brings its
    // text along. Any other exception, such as the Error of a misuse, passes through unchanged.
    try {
      return f(*driver_);
    } catch (cErrCodeDa code) {
      throw Error(code, "");
    } catch (const ToIntMsgDa& msg) {
      throw Error(msg.code, Utf8(msg.text.View()));
    }
  }

  // The order is fixed: the parameters name the file that Open works on, and CreateModel is given
  // the container in which Entity later looks up names. A failure in one step throws and skips the
  // rest.
  void Connect(const std::u16string& parameters) {
    const WStringDa text(parameters);
    Call([&](IInterface& d) { d.SetParameters(text); });
    Call([&](IInterface& d) { d.Open(); });
    Call([&](IInterface& d) { d.CreateModel(container_.get()); });
  }

  // A name the model lacks is reported as a misuse with the name in the message, before the
  // plug-in is called. The pointer is handed on without a ComPtr, so callers must not release it.
  IEntityDa* Entity(std::u16string_view name) {
    IEntityDa* entity = container_->GetEntity(WStringDa(name));
    if (!entity) Misuse("the host model has no entity " + Utf8(name));
    return entity;
  }

  IAttributeDa* Attribute(IEntityDa* entity, std::u16string_view name) {
    IAttributeDa* attribute = entity->FindAttribute(WStringDa(name));
    if (!attribute) Misuse("the host model has no attribute " + Utf8(name));
    return attribute;
  }

  // All instances of an entity, as handles owned by the caller.
  std::vector<ComPtr<IPluginInstanceDa>> Instances(std::u16string_view entityName) {
    IEntityDa* entity = Entity(entityName);
    AttributeValueDa out{};
    const int32_t skip = 0;
    // Together with a skip of 0, the largest unsigned value asks for the instances without a
    // limit.
    const uint32_t max = 0xFFFFFFFFu;
    Call([&](IInterface& d) { d.GetInstances(entity, nullptr, skip, max, out); });
    return TakeHandles(out);
  }

  // The values of one attribute of an instance (all, or a range from 0-based
  // `first`). DT_ID results are new handles owned by the value.
  OwnedValue Read(IPluginInstanceDa* instance, std::u16string_view name, int32_t first = 0,
                  int32_t count = 0x7fffffff) {
    ValueRequestDa request;
    // The plug-in counts positions from 1, so 0 here becomes 1. `first` may be at most 0x7ffffffe,
    // or the addition would overflow; ReadChunk checks this for positions that come from a
    // program.
    request.first = first + 1;
    request.count = count;
    request.attribute = Attribute(instance->GetEntity(), name);
    Call([&](IInterface& d) { d.GetValues(instance, request); });
    // The value owns the array from here on. For DT_ID it is told that the handles inside carry
    // references too, which it must give back along with the array unless Related detaches them.
    return OwnedValue(services_, request.value,
                      request.value.type == DT_ID ? OwnedValue::Handles::kReferenced
                                                  : OwnedValue::Handles::kBorrowed);
  }

  std::string ReadText(IPluginInstanceDa* instance, std::u16string_view name) {
    // One value is enough, as only the first string is returned. A value of another type or an
    // empty one gives an empty text, so an unset description or unit is no error.
    OwnedValue value = Read(instance, name, 0, 1);
    if (value.Type() != DT_STRING || value.Count() < 1) return {};
    return Utf8(ReadStrings(value.Get()).at(0));
  }

  std::vector<ComPtr<IPluginInstanceDa>> Related(IPluginInstanceDa* instance,
                                                 std::u16string_view name) {
    OwnedValue value = Read(instance, name);
    if (value.Type() != DT_ID) return {};
    // Detaching ends the OwnedValue's claim on array and references, and TakeHandles takes over
    // both. Without it they would be released a second time when `value` goes out of scope.
    AttributeValueDa raw = value.Detach();
    return TakeHandles(raw);
  }

  uint32_t ValueCount(IPluginInstanceDa* instance, std::u16string_view name) {
    IAttributeDa* attribute = Attribute(instance->GetEntity(), name);
    return Call([&](IInterface& d) { return d.GetValueCount(instance, attribute); });
  }

  std::vector<std::pair<std::string, OwnedValue>> InstanceAttributes(IPluginInstanceDa* instance) {
    OwnedAttributeList list(services_);
    Call([&](IInterface& d) { d.GetInstanceAttributes(instance, list.Raw()); });
    std::vector<std::pair<std::string, OwnedValue>> out;
    // The values are copied because the records belong to `list`, which ends with this call, while
    // the result is handed to the caller.
    for (InstanceAttributeRecordDa& record : Records(list.Raw()))
      out.emplace_back(Utf8(record.name.View()), OwnedValue::Copy(services_, record.value));
    return out;
  }

  ComPtr<IPluginInstanceDa> CreateInstance(std::u16string_view entityName) {
    IEntityDa* entity = Entity(entityName);
    IPluginInstanceDa* out = nullptr;
    Call([&](IInterface& d) { d.CreateInstance(entity, nullptr, &out); });
    // Covers a plug-in that reports no failure yet delivers no instance, so that callers can use
    // the returned handle without a null check.
    if (!out) throw Error(eErrCannotCreate, "no instance of " + Utf8(entityName) + " created");
    return ComPtr<IPluginInstanceDa>::Adopt(out);
  }

  // Writes `value` (taken) into an attribute from 0-based `first`.
  void Write(IPluginInstanceDa* instance, std::u16string_view name, AttributeValueDa value,
             int32_t first = 0) {
    // Taking ownership first means the value is released on every way out, also when the attribute
    // lookup in Send or the plug-in throws.
    OwnedValue owned(services_, value);
    Send(instance, name, owned.Get(), first);
  }

  // The same for numbers the caller keeps: the plug-in copies what it keeps
  // of a write, so they are lent to it (Borrowed) instead of being copied
  // into an array of the host's first.
  void WriteLent(IPluginInstanceDa* instance, std::u16string_view name,
                 std::span<const double> values, int32_t first = 0) {
    // An empty span may have a null data pointer, so it goes the ordinary way, with an array made
    // by the services.
    if (values.empty()) {
      Write(instance, name, MakeDoubles(services_, values), first);
      return;
    }
    if (values.size() > 0x7fffffff) Misuse("more than 2^31 values in one write");
    AttributeValueDa lent;
    // The cast only satisfies the field's type. The borrowed flag marks the array as not the
    // receiver's to free, and the caller must keep it in place until the call returns.
    lent.data = const_cast<double*>(values.data());
    lent.flags = kValueBorrowed;
    lent.type = DT_DOUBLE;
    lent.count = static_cast<int32_t>(values.size());
    Send(instance, name, lent, first);
  }

  void WriteInstanceAttribute(IPluginInstanceDa* instance, std::u16string_view name,
                              AttributeValueDa value) {
    OwnedValue owned(services_, value);
    InstanceAttributeRecordDa record;
    record.value = owned.Get();
    record.name.Assign(name);
    Call([&](IInterface& d) { d.SetInstanceAttribute(instance, record); });
  }

  void Save() {
    Call([&](IInterface& d) { d.Save(); });
  }

  HostServices& Services() { return services_; }

 private:
  void Send(IPluginInstanceDa* instance, std::u16string_view name, const AttributeValueDa& value,
            int32_t first) {
    // Shared by Write and WriteLent, and it does not take the value over: releasing it stays with
    // the caller. The count is taken from the value, so position and length describe the same
    // range.
    ValueRequestDa request;
    request.value = value;
    request.first = first + 1;
    request.count = value.count;
    request.attribute = Attribute(instance->GetEntity(), name);
    Call([&](IInterface& d) { d.SetValues(instance, request); });
  }

  // Static, and separate from Call, because it runs while the members are being initialized, when
  // there is no driver for Call to use yet.
  static IInterface* MakeDriver(const LoadedPlugin& plugin) {
    try {
      return plugin.CreateDriver();
    } catch (const ToIntMsgDa& msg) {
      throw Error(msg.code, Utf8(msg.text.View()));
    }
  }

  // Takes the handles of a DT_ID value out of it and frees its array.
  std::vector<ComPtr<IPluginInstanceDa>> TakeHandles(AttributeValueDa& value) {
    std::vector<ComPtr<IPluginInstanceDa>> handles;
    if (value.type == DT_ID) {
      // Each reference in the array passes to a ComPtr without being counted again. Hence only the
      // array is left to release afterwards, and the caller must not use the handles in `value`
      // any more.
      for (IUnknownDa* p : ReadIds(value))
        handles.push_back(ComPtr<IPluginInstanceDa>::Adopt(static_cast<IPluginInstanceDa*>(p)));
    }
    ReleaseValue(services_, value);
    return handles;
  }

  std::shared_ptr<LoadedPlugin> plugin_;
  HostServices& services_;
  ComPtr<IInterface> driver_;
  ComPtr<ModelContainer> container_;
};

// ---------------------------------------------------------------------------

struct Measurement::Impl {
  // Declared first so that it is destroyed last: the handles in `sequences` and `keep` are
  // released while driver and library still exist.
  std::unique_ptr<Session> session;
  RootInfo root;
  // Runs parallel to `sequences`: the same group and channel index leads to the description here
  // and to the instance there. A channel without a sequence has a null handle there and a value
  // count of 0 here.
  std::vector<GroupInfo> groups;
  // Per group, per channel: the value sequence instance and its entity.
  std::vector<std::vector<ComPtr<IPluginInstanceDa>>> sequences;
  std::vector<ComPtr<IPluginInstanceDa>> keep;  // groups and channels

  // The value array of up to `count` values from `first`; empty past the end.
  OwnedValue ReadChunk(size_t group, size_t channel, uint64_t first, uint64_t count) {
    // An index outside the lists throws std::out_of_range from at(), not an Error.
    const ChannelInfo& info = groups.at(group).channels.at(channel);
    IPluginInstanceDa* sequence = sequences.at(group).at(channel).get();
    // The end itself is a valid position. In a channel of 1000 values, 1000 gives an empty result,
    // which ends the loop in ReadInto, while 1001 is an error.
    if (first > info.valueCount) throw Error(eErrIndex, "first value beyond the channel");
    if (!sequence || count == 0 || first == info.valueCount) return {};
    if (first > 0x7ffffffe) Misuse("value position beyond 2^31");
    // Larger counts are cut to what the request's signed 32-bit field can hold, so a caller that
    // wants more has to loop over the chunks.
    const auto n = static_cast<int32_t>(std::min<uint64_t>(count, 0x7fffffff));
    return session->Read(sequence, u"values", static_cast<int32_t>(first), n);
  }
};

Measurement::Measurement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Measurement::~Measurement() = default;

const RootInfo& Measurement::Root() const {
  return impl_->root;
}
const std::vector<GroupInfo>& Measurement::Groups() const {
  return impl_->groups;
}

std::vector<double> Measurement::ReadValues(size_t group, size_t channel, uint64_t first,
                                            uint64_t count) {
  const OwnedValue value = impl_->ReadChunk(group, channel, first, count);
  if (value.Count() < 1) return {};
  return ReadAsDoubles(value.Get());
}

namespace {

// The values of a chunk as doubles: where the plug-in put them, or converted
// into `converted` for other types.
std::span<const double> DoublesOf(const OwnedValue& value, std::vector<double>& converted) {
  // The span points into `value` or into `converted`, so both must outlive its use. The next call
  // with the same `converted` overwrites what an earlier span showed.
  if (value.Type() == DT_DOUBLE) return ViewDoubles(value.Get());
  ReadAsDoubles(value.Get(), converted);
  return converted;
}

}  // namespace

void Measurement::ReadAll(size_t group, size_t channel, uint64_t chunk,
                          const std::function<void(const double*, size_t)>& sink) {
  const uint64_t total = impl_->groups.at(group).channels.at(channel).valueCount;
  // A chunk of 0 would make every request empty and end the loop with nothing read, so it counts
  // as 1.
  chunk = std::max<uint64_t>(chunk, 1);
  std::vector<double> converted;  // values of other types than double
  for (uint64_t first = 0; first < total;) {
    const OwnedValue value = impl_->ReadChunk(group, channel, first, chunk);
    if (value.Count() < 1) break;
    // Doubles go to the sink where the plug-in put them.
    const std::span<const double> values = DoublesOf(value, converted);
    if (values.empty()) break;
    // The pointer is good only during this call: the array is released at the end of the round,
    // and the conversion buffer is filled again in the next. A sink that needs the values later
    // must copy them.
    sink(values.data(), values.size());
    // Advances by what arrived, not by what was asked for, so a short answer leaves no gap. With
    // 2500 values, a chunk of 1000 and full answers, the starts are 0, 1000 and 2000.
    first += values.size();
  }
}

size_t Measurement::ReadInto(size_t group, size_t channel, uint64_t first, std::span<double> out,
                             uint64_t chunk) {
  chunk = std::max<uint64_t>(chunk, 1);
  std::vector<double> converted;  // values of other types than double
  size_t done = 0;
  while (done < out.size()) {
    // Asks for no more than still fits. For 2500 places and a chunk of 1000, the last request is
    // for 500. If the channel ends earlier, the next request starts at its end, comes back empty
    // and stops the loop.
    const OwnedValue value = impl_->ReadChunk(group, channel, first + done,
                                              std::min<uint64_t>(chunk, out.size() - done));
    if (value.Count() < 1) break;
    const std::span<const double> values = DoublesOf(value, converted);
    if (values.empty()) break;
    // Guards `out` against an array longer than the request, so the copy cannot run past its end.
    const size_t n = std::min(values.size(), out.size() - done);
    std::copy_n(values.data(), n, out.data() + done);
    done += n;
  }
  return done;
}

// ---------------------------------------------------------------------------

Client::Client(const std::string& pluginPath) {
  // There is no Session yet whose Call could translate the failure. Exceptions of other types from
  // loading go on to the caller as they are.
  try {
    plugin_ = LoadedPlugin::Acquire(pluginPath);
  } catch (const ToIntMsgDa& msg) {
    throw Error(msg.code, Utf8(msg.text.View()));
  }
}

Client::~Client() = default;

const HostServices& Client::Services() const {
  return plugin_->Services();
}

std::string Client::FindPlugin(const std::string& programPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The link names the running program itself, wherever it was started from. `programPath` is used
  // only when the link cannot be read, and is then taken relative to the current folder.
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) program = fs::absolute(programPath, ec);
  const fs::path dir = program.parent_path();
  for (const fs::path& candidate :
       {dir / "libpsm_plugin.so", dir / ".." / "lib" / "libpsm_plugin.so"}) {
    if (fs::exists(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
  }
  return {};
}

std::unique_ptr<Measurement> Client::Open(const std::string& path, const OpenOptions& options) {
  auto impl = std::make_unique<Measurement::Impl>();
  // The Session goes into `impl` before any handle is made, so that a failure further down
  // releases the handles first and the Session after them.
  impl->session = std::make_unique<Session>(plugin_);
  Session& s = *impl->session;
  std::u16string parameters = u"<filename readonly=\"";
  parameters += options.readOnly ? u"yes" : u"no";
  parameters += u"\">" + Escaped(path) + u"</filename>";
  if (options.displayXChannels) parameters += u"<DisplayXChannels>yes</DisplayXChannels>";
  s.Connect(parameters);

  const auto roots = s.Instances(u"rsx_root");
  if (roots.empty()) throw Error(eErrFile, "the file has no root");
  // Only the first root is used. The plain pointer is valid as long as `roots` holds the handle,
  // which is until the end of this function.
  IPluginInstanceDa* root = roots[0].get();
  impl->root.name = s.ReadText(root, u"name");
  impl->root.description = s.ReadText(root, u"description");
  impl->root.author = s.ReadText(root, u"author");
  {
    OwnedValue when = s.Read(root, u"datetime", 0, 1);
    if (when.Type() == DT_DATE && when.Count() > 0)
      impl->root.dateTime = FromStamp(ReadDates(when.Get()).at(0));
  }

  for (auto& group : s.Related(root, u"channelgroups")) {
    GroupInfo info;
    info.name = s.ReadText(group.get(), u"name");
    std::vector<ComPtr<IPluginInstanceDa>> sequences;
    for (auto& channel : s.Related(group.get(), u"channels")) {
      ChannelInfo ch;
      ch.name = s.ReadText(channel.get(), u"name");
      ch.unit = s.ReadText(channel.get(), u"unit_string");
      ch.dataType = DT_DOUBLE;
      for (auto& [name, value] : s.InstanceAttributes(channel.get())) {
        // Having any instance attribute marks the channel as one with a waveform, even if the
        // attribute has no value and is then passed over.
        ch.hasWaveform = true;
        const AttributeValueDa& v = value.Get();
        if (v.count < 1) continue;
        if (name == "wf_xname" && v.type == DT_STRING) ch.xName = Utf8(ReadStrings(v).at(0));
        if (name == "wf_xunit_string" && v.type == DT_STRING) ch.xUnit = Utf8(ReadStrings(v).at(0));
        if (name == "wf_start_time" && v.type == DT_DATE) ch.startTime = FromStamp(ReadDates(v)[0]);
        // The type is not compared here because ReadAsDoubles converts, whereas the texts, dates
        // and sample count above and below are read only from their own type.
        if (name == "wf_start_offset") ch.x0 = ReadAsDoubles(v).at(0);
        if (name == "wf_increment") ch.deltaX = ReadAsDoubles(v).at(0);
        if (name == "wf_samples" && v.type == DT_LONG) ch.samples = ReadLongs(v).at(0);
      }
      ComPtr<IPluginInstanceDa> sequence;
      // The values lie two relations away: channel to column, column to sequence. Only the first
      // of each is followed. If either is absent, the handle stays null and the count 0, and reads
      // of the channel come back empty.
      const auto columns = s.Related(channel.get(), u"local_columns");
      if (!columns.empty()) {
        auto values = s.Related(columns[0].get(), u"values");
        if (!values.empty()) sequence = values[0];
      }
      if (sequence) ch.valueCount = s.ValueCount(sequence.get(), u"values");
      info.channels.push_back(std::move(ch));
      sequences.push_back(std::move(sequence));
      // Moving the loop's handle is fine at this point, since nothing in the round uses the
      // channel afterwards. The same holds for the group below.
      impl->keep.push_back(std::move(channel));
    }
    impl->groups.push_back(std::move(info));
    impl->sequences.push_back(std::move(sequences));
    impl->keep.push_back(std::move(group));
  }
  // The constructor is private, and make_unique could not reach it; Client can, as a friend.
  return std::unique_ptr<Measurement>(new Measurement(std::move(impl)));
}

namespace {

// A name beside `path` that no file has yet, for the file being made.
std::string PartialName(const std::string& path) {
  std::random_device random;
  for (;;) {
    char suffix[24];
    // The suffix takes 17 characters and a terminator: a dot, eight hexadecimal digits of a 32-bit
    // number, and the ending.
    std::snprintf(suffix, sizeof suffix, ".%08x.partial", random());
    std::string name = path + suffix;
    std::error_code ec;
    // The status is that of the name itself, so a symbolic link whose target is missing still
    // counts as taken. A failed query also ends the loop, and the following step then meets the
    // error.
    if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) return name;
  }
}

}  // namespace

namespace {

// The complete file `partial` renamed to `path`, replacing a file there at
// once; on failure it is removed.
void MoveIntoPlace(const std::string& partial, const std::string& path) {
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    // A second error code keeps the result of the removal from overwriting the reason of the
    // failed rename, which goes into the message.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw Error(eErrFile, path + ": " + ec.message());
  }
}

// A file without a name in the folder of `path` (O_TMPFILE), open for
// reading and writing; -1 where the file system offers none.
int OpenUnnamedBeside(const std::string& path) {
  // A bare file name has no parent path, and opening an empty path would fail, so the current
  // folder stands in. The file must be in the target's folder because links and renames do not
  // cross file systems.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::string where = folder.empty() ? std::string(".") : folder.string();
  // O_EXCL is left out on purpose of the later link: with it, the file could not be given a name.
  // The mode is reduced by the process's umask as for an ordinary new file.
  return ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

}  // namespace

void Client::Create(const std::string& path, const MeasurementSpec& plan,
                    const CreateOptions& options) {
  CreateReplacing(path, plan, options, nullptr);
}

void Client::Create(const std::string& path, MeasurementSpec&& plan, const CreateOptions& options) {
  CreateReplacing(path, plan, options, &plan);
}

void Client::CreateReplacing(const std::string& path, const MeasurementSpec& plan,
                             const CreateOptions& options, MeasurementSpec* taken) {
  // The file is made without a name beside its place and linked into place
  // once it is complete, so that neither a failure nor a killed process
  // leaves a part of it behind, and an existing file stays as it was until
  // then. The plug-in writes it through the descriptor's name in /proc.
  const int unnamed = OpenUnnamedBeside(path);
  if (unnamed >= 0) {
    // The descriptor must stay open until the link is made: it is what this path leads to, and a
    // file without a name vanishes with its last descriptor.
    const std::string through = "/proc/self/fd/" + std::to_string(unnamed);
    try {
      CreateAt(through, plan, options, taken);
    } catch (...) {
      ::close(unnamed);
      throw;
    }
    // A link can only be made under a free name; the rename then replaces an
    // existing file at once.
    const std::string partial = PartialName(path);
    // The flag makes the link lead to the open file itself, not to the entry in /proc. Should
    // another process have taken the name in the meantime, the call fails instead of replacing
    // that file.
    const bool linked =
        ::linkat(AT_FDCWD, through.c_str(), AT_FDCWD, partial.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // Saved at once, because close may change errno before the message is built.
    const int linkError = errno;
    ::close(unnamed);
    if (!linked) throw Error(eErrFile, path + ": " + std::generic_category().message(linkError));
    MoveIntoPlace(partial, path);
    return;
  }
  // Without unnamed files: under another name beside its place, renamed
  // when complete.
  const std::string partial = PartialName(path);
  try {
    CreateAt(partial, plan, options, taken);
  } catch (...) {
    // The error of the writing is what the caller gets; whether the removal worked is not
    // reported.
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    throw;
  }
  MoveIntoPlace(partial, path);
}

void Client::CreateAt(const std::string& path, const MeasurementSpec& plan,
                      const CreateOptions& options, MeasurementSpec* taken) {
  // Declared before all handles of this function, so it is destroyed after them, also when a step
  // throws.
  Session s(plugin_);
  std::u16string parameters = u"<filename>" + Escaped(path) + u"</filename><model>";
  parameters += kModelAddress;
  parameters += u"</model><delimiter>";
  parameters += options.commaDelimiter ? u"comma" : u"tab";
  parameters += u"</delimiter><multiheader>";
  parameters += options.multiHeadings ? u"yes" : u"no";
  parameters += u"</multiheader>";
  s.Connect(parameters);

  HostServices& services = s.Services();
  // The helpers return values that someone has to release. They are passed straight to Write or
  // WriteInstanceAttribute, which take them over.
  auto text = [&](const std::string& t) {
    const std::u16string wide = Utf16(t);
    return MakeStrings(services, std::span<const std::u16string>(&wide, 1));
  };
  auto date = [&](const DateTime& t) {
    // An invalid date becomes the current time here, before ToStamp, which would convert the zeros
    // of an empty DateTime without complaint.
    const TimeStamp128Da stamp = ToStamp(t.valid ? t : Now());
    return MakeDates(services, std::span<const TimeStamp128Da>(&stamp, 1));
  };
  auto ids = [&](const std::vector<ComPtr<IPluginInstanceDa>>& handles) {
    // The raw pointers are only borrowed from the handles, which must therefore stay alive while
    // the value is made.
    std::vector<IUnknownDa*> raw;
    for (const auto& h : handles) raw.push_back(h.get());
    return MakeIds(services, raw);
  };

  ComPtr<IPluginInstanceDa> root = s.CreateInstance(u"rsx_root");
  if (!plan.description.empty()) s.Write(root.get(), u"description", text(plan.description));
  if (!plan.author.empty()) s.Write(root.get(), u"author", text(plan.author));
  s.WriteInstanceAttribute(root.get(), u"wf_create_time", date(plan.dateTime));

  std::vector<ComPtr<IPluginInstanceDa>> groups, keep;
  for (size_t gi = 0; gi < plan.groups.size(); ++gi) {
    const GroupSpec& g = plan.groups[gi];
    ComPtr<IPluginInstanceDa> group = s.CreateInstance(u"rsx_channelgroup");
    s.Write(group.get(), u"name", text(g.name));
    std::vector<ComPtr<IPluginInstanceDa>> channels;
    for (size_t ci = 0; ci < g.channels.size(); ++ci) {
      const ChannelSpec& c = g.channels[ci];
      ComPtr<IPluginInstanceDa> channel = s.CreateInstance(u"rsx_channel");
      s.Write(channel.get(), u"name", text(c.name));
      s.Write(channel.get(), u"datatype", text("DT_DOUBLE"));
      if (!c.unit.empty()) s.Write(channel.get(), u"unit_string", text(c.unit));
      s.WriteInstanceAttribute(channel.get(), u"wf_xname", text(c.xName));
      s.WriteInstanceAttribute(channel.get(), u"wf_xunit_string", text(c.xUnit));
      // Falls back in steps: the channel's own start, then the file's date and, if that is invalid
      // too, the current time from `date`.
      s.WriteInstanceAttribute(channel.get(), u"wf_start_time",
                               date(c.startTime.valid ? c.startTime : plan.dateTime));
      s.WriteInstanceAttribute(channel.get(), u"wf_start_offset", MakeDoubles(services, {c.x0}));
      s.WriteInstanceAttribute(channel.get(), u"wf_increment", MakeDoubles(services, {c.deltaX}));
      // Has to be read before the values are given up below. `plan` and `*taken` are the same
      // object, so after the swap `c.values` is empty and its size 0.
      const auto samples = c.samples > 0 ? c.samples : static_cast<int32_t>(c.values.size());
      s.WriteInstanceAttribute(channel.get(), u"wf_samples", MakeLongs(services, {samples}));

      ComPtr<IPluginInstanceDa> sequence = s.CreateInstance(u"double_sequence");
      if (c.values.size() <= 0x7fffffff) {
        // In one write: the plug-in's store would grow by a copy of all it
        // holds with every piece. A plan given up frees the channel's values
        // once the plug-in has its copy, so that at any time only one
        // channel's values are held twice.
        s.WriteLent(sequence.get(), u"values", c.values);
        // Swapping with an empty vector gives the memory back, which clear() would not do. Only
        // the values go; groups and channels stay, so the loops over `plan` remain valid.
        if (taken != nullptr) std::vector<double>().swap(taken->groups[gi].channels[ci].values);
      } else {
        constexpr size_t kChunk = 1 << 20;
        for (size_t first = 0; first < c.values.size(); first += kChunk) {
          const size_t n = std::min(kChunk, c.values.size() - first);
          // Keeps the position within the signed 32-bit range before the cast below. With pieces
          // of 2^20 values, 2048 of them fit, and one starting at 2^31 is refused.
          if (first > 0x7ffffffe) Misuse("more than 2^31 values in one channel");
          s.WriteLent(sequence.get(), u"values",
                      std::span<const double>(c.values.data() + first, n),
                      static_cast<int32_t>(first));
        }
      }
      ComPtr<IPluginInstanceDa> column = s.CreateInstance(u"localcolumn");
      s.Write(column.get(), u"sequence_representation", text("explicit"));
      // Links are made from the bottom up: sequence into column, column into channel, channels
      // into group and, after the loop, groups into the root. Each handle thus exists before the
      // relation that names it is written.
      s.Write(column.get(), u"values", ids({sequence}));
      s.Write(channel.get(), u"local_columns", ids({column}));
      // Moved only after the last use in this round. `keep` and `groups` hold the instances until
      // Save has run.
      keep.push_back(std::move(sequence));
      keep.push_back(std::move(column));
      channels.push_back(std::move(channel));
    }
    s.Write(group.get(), u"channels", ids(channels));
    for (auto& c : channels) keep.push_back(std::move(c));
    groups.push_back(std::move(group));
  }
  s.Write(root.get(), u"channelgroups", ids(groups));
  // The last array handed over is no longer needed where the plug-in now
  // needs memory of its own, and none of the stores it frees while it writes
  // is asked for again.
  services.DropKept();
  // Restores the setting by its destructor, so also when Save throws. This matters beyond this
  // file, since the services object is shared with the other clients of the plug-in. A copy would
  // resume twice and is ruled out.
  struct NoKeeping {
    HostServices& services;
    explicit NoKeeping(HostServices& s) : services(s) { services.StopKeeping(); }
    NoKeeping(const NoKeeping&) = delete;
    NoKeeping& operator=(const NoKeeping&) = delete;
    ~NoKeeping() { services.ResumeKeeping(); }
  } noKeeping(services);
  s.Save();
}

}  // namespace psm::host
