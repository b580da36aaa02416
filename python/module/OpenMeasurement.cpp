/*
 * Opens a file through the process's shared client, describes it in Python dicts and lists, and
 * copies channel values into a caller's array. Calls that need the file get it from Open(), which
 * throws once Close has dropped the measurement. Reading values and closing take the same mutex.
 * Opening and reading values run without the GIL, and their host errors are sorted here into the
 * types that the module translates for Python.
 */
#include "OpenMeasurement.h"

#include <filesystem>
#include <mutex>
#include <span>
#include <stdexcept>

#include "DataCache/Errors.h"
#include "Errors.h"
#include "SharedHost.h"

namespace psm::python {

namespace py = pybind11;

namespace {

// Values asked of the plug-in at a time: its arrays stay small next to the
// caller's.
constexpr uint64_t kChunk = 1 << 16;

py::dict ChannelDict(const host::ChannelInfo& ch) {
  py::dict d;
  d["name"] = ch.name;
  d["unit"] = ch.unit;
  d["count"] = ch.valueCount;
  d["has_waveform"] = ch.hasWaveform;
  d["samples"] = ch.samples;
  d["x0"] = ch.x0;
  d["dx"] = ch.deltaX;
  d["x_name"] = ch.xName;
  d["x_unit"] = ch.xUnit;
  d["start_time"] = DateTuple(ch.startTime);
  return d;
}

}  // namespace

py::object DateTuple(const host::DateTime& t) {
  if (!t.valid) return py::none();
  return py::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction);
}

OpenMeasurement::OpenMeasurement(const std::string& path, bool writable, bool displayX) {
  host::OpenOptions options;
  options.readOnly = !writable;
  options.displayXChannels = displayX;
  py::gil_scoped_release released;
  // Outside the try: a plug-in that cannot be loaded is not blamed on the file.
  client_ = SharedHost::Client();
  try {
    measurement_ = client_->Open(path, options);
  } catch (const host::Error& error) {
    // Existence is looked up after a failed open, not before. With ec given, exists does not throw
    // but answers false when the look itself fails, so such a path counts as missing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw MissingFile(path);
    throw RefusedFile(error);
  }
}

OpenMeasurement::~OpenMeasurement() {
  Close();
}

void OpenMeasurement::Close() {
  std::lock_guard lock(mutex_);
  measurement_.reset();
}

host::Measurement& OpenMeasurement::Open() const {
  if (!measurement_) throw std::invalid_argument("I/O operation on a closed psm file");
  return *measurement_;
}

py::dict OpenMeasurement::Root() const {
  const host::RootInfo& root = Open().Root();
  py::dict d;
  d["name"] = root.name;
  d["description"] = root.description;
  d["author"] = root.author;
  d["datetime"] = DateTuple(root.dateTime);
  return d;
}

py::list OpenMeasurement::Groups() const {
  py::list groups;
  for (const host::GroupInfo& g : Open().Groups()) {
    py::list channels;
    for (const host::ChannelInfo& ch : g.channels) channels.append(ChannelDict(ch));
    py::dict d;
    d["name"] = g.name;
    d["channels"] = channels;
    groups.append(d);
  }
  return groups;
}

size_t OpenMeasurement::ReadInto(size_t group, size_t channel, uint64_t first, py::array out) {
  const auto& groups = Open().Groups();
  if (group >= groups.size() || channel >= groups[group].channels.size())
    throw py::index_error("no such group or channel");
  // A stride has no meaning for an array of one value or none, so it is not tested there.
  if (!out.dtype().is(py::dtype::of<double>()) || out.ndim() != 1 ||
      (out.size() > 1 && out.strides(0) != sizeof(double)) || !out.writeable())
    throw py::type_error("values go into a writable contiguous one-dimensional float64 array");
  const std::span<double> target(static_cast<double*>(out.mutable_data()),
                                 static_cast<size_t>(out.size()));
  py::gil_scoped_release released;
  // Declared after the GIL release, so the mutex is given up before the GIL is taken back. The
  // other way round, this thread would wait for the GIL while a Close, holding it, waits for the
  // mutex: a deadlock.
  std::lock_guard lock(mutex_);
  try {
    // Another thread may have closed the file since the checks above.
    return Open().ReadInto(group, channel, first, target, kChunk);
  } catch (const host::Error& error) {
    // Lines the file model cannot read are the file's fault.
    if (error.Code() == DataCache::eErrFile || error.Code() == DataCache::eErrBadContent)
      throw RefusedFile(error);
    throw;
  }
}

}  // namespace psm::python
