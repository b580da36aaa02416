// The client API of the reference host: what a Linux program needs to read
// and write measurement files through the plug-in, without knowing the
// plug-in's interfaces. Texts are UTF-8. Every failure of the plug-in comes
// back as psm::host::Error with the host code and the message text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace psm::host {

class LoadedPlugin;
class HostServices;
class ModelContainer;

// A failure reported by the plug-in (or by the client for a misuse, with
// code 65): the host code and the message text.
class Error : public std::runtime_error {
 public:
  Error(uint32_t code, const std::string& message);
  uint32_t Code() const { return code_; }
  const std::string& Message() const { return message_; }

 private:
  uint32_t code_;
  std::string message_;
};

// A calendar date and time as the file holds it (no time zone).
struct DateTime {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  double fraction = 0;  // of a second, in [0, 1)
  bool valid = false;   // false: no date
};

// "YYYY-MM-DD hh:mm:ss.fff", or "" for an invalid date.
std::string FormatDateTime(const DateTime& t);

struct ChannelInfo {
  std::string name;
  std::string unit;
  uint32_t dataType = 0;    // DT_ code of the channel's values
  uint64_t valueCount = 0;  // number of values
  // Waveform properties (absent for X channels shown as channels).
  bool hasWaveform = false;
  int32_t samples = 0;
  double x0 = 0;
  double deltaX = 0;
  std::string xName;
  std::string xUnit;
  DateTime startTime;
};

struct GroupInfo {
  std::string name;
  std::vector<ChannelInfo> channels;
};

struct RootInfo {
  std::string name;  // file name
  std::string description;
  std::string author;
  DateTime dateTime;
};

struct OpenOptions {
  bool readOnly = true;
  bool displayXChannels = false;  // show X columns as channels of their own
};

// An open measurement file. Its groups and channels are listed when it is
// opened; values are read on demand.
class Measurement {
 public:
  ~Measurement();
  Measurement(const Measurement&) = delete;
  Measurement& operator=(const Measurement&) = delete;

  const RootInfo& Root() const;
  const std::vector<GroupInfo>& Groups() const;

  // Up to `count` values of a channel from position `first` (0-based);
  // fewer at the end of the channel. Throws Error(14) for a first position
  // beyond the values.
  std::vector<double> ReadValues(size_t group, size_t channel, uint64_t first, uint64_t count);

  // All values of a channel in chunks of at most `chunk` values, in order.
  void ReadAll(size_t group, size_t channel, uint64_t chunk,
               const std::function<void(const double* values, size_t n)>& sink);

  // Up to out.size() values of a channel from position `first` into `out`,
  // in chunks of at most `chunk` values, each copied once from the array the
  // plug-in filled; fewer at the end of the channel. Returns the number read.
  // Throws Error(14) for a first position beyond the values.
  size_t ReadInto(size_t group, size_t channel, uint64_t first, std::span<double> out,
                  uint64_t chunk);

 private:
  friend class Client;
  struct Impl;
  explicit Measurement(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// What to write: one new file of groups of channels.
struct ChannelSpec {
  std::string name;
  std::string unit;
  std::string xName = "Time";
  std::string xUnit;
  double x0 = 0;
  double deltaX = 1;
  int32_t samples = 0;  // 0: the number of values
  DateTime startTime;   // invalid: the file's date and time
  std::vector<double> values;
};

struct GroupSpec {
  std::string name;
  std::vector<ChannelSpec> channels;
};

struct MeasurementSpec {
  std::string description;
  std::string author;
  DateTime dateTime;  // invalid: now
  std::vector<GroupSpec> groups;
};

struct CreateOptions {
  bool commaDelimiter = false;  // fields separated by commas instead of Tabs
  bool multiHeadings = true;
};

// The loaded plug-in with the reference host around it. Every Client of one
// plug-in path in the process shares one loaded library and one services
// object; the library is unloaded when the last Client and the last
// Measurement of it are gone. A Client may be used from several threads at
// once (Open and Create); each Measurement from one thread at a time.
class Client {
 public:
  // Loads the plug-in at `pluginPath`, or shares the one already loaded for
  // it. Throws std::runtime_error when it cannot be loaded, or when another
  // host in the process has already handed it a services object of its own.
  explicit Client(const std::string& pluginPath);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The plug-in next to a program: PROGRAM_DIR/libpsm_plugin.so, then
  // PROGRAM_DIR/../lib/libpsm_plugin.so. Empty when neither exists.
  static std::string FindPlugin(const std::string& programPath);

  std::unique_ptr<Measurement> Open(const std::string& path, const OpenOptions& options = {});

  // Writes a new file through the plug-in's write path (CreateInstance,
  // SetValues, Save). An existing file is replaced once the new one is
  // complete; on a failure it stays as it was, and nothing of the new file
  // is left behind.
  void Create(const std::string& path, const MeasurementSpec& plan,
              const CreateOptions& options = {});
  // The same, taking the plan's values: each channel's values are freed as
  // soon as the plug-in holds them, so that they are not held twice while
  // the file is written.
  void Create(const std::string& path, MeasurementSpec&& plan, const CreateOptions& options = {});

  // The services object through which every value array of this plug-in's
  // files goes, shared with every other Client of the same plug-in path;
  // once no Measurement of any of them is open, it holds none.
  const HostServices& Services() const;

 private:
  // Create with `taken`: the plan itself when its values are given up.
  void CreateReplacing(const std::string& path, const MeasurementSpec& plan,
                       const CreateOptions& options, MeasurementSpec* taken);
  // Create's writing, to the file at `path` as it is named; each channel's
  // values of `taken` are freed once they are handed over.
  void CreateAt(const std::string& path, const MeasurementSpec& plan, const CreateOptions& options,
                MeasurementSpec* taken);

  std::shared_ptr<LoadedPlugin> plugin_;
};

}  // namespace psm::host
