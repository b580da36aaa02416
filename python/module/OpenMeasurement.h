// One measurement file opened through the shared host, as the extension
// module hands it to Python: its description as dicts and lists, and reads
// of channel values straight into numpy arrays.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <mutex>
#include <string>

#include "host/Client.h"

namespace psm::python {

class OpenMeasurement {
 public:
  // Opens `path`; a missing file throws MissingFile, a refused one
  // RefusedFile. The GIL is released while the plug-in reads the header.
  OpenMeasurement(const std::string& path, bool writable, bool displayX);
  ~OpenMeasurement();
  OpenMeasurement(const OpenMeasurement&) = delete;
  OpenMeasurement& operator=(const OpenMeasurement&) = delete;

  // name, description, author, datetime (a tuple of the calendar fields and
  // the fraction of a second, or None).
  pybind11::dict Root() const;
  // Per group: name and channels, each channel a dict of its properties.
  pybind11::list Groups() const;

  // Reads up to len(out) values of a channel from `first` into `out` (a
  // writable contiguous float64 array); returns the number read.
  size_t ReadInto(size_t group, size_t channel, uint64_t first, pybind11::array out);

  // Closes the file; any later call but Close fails.
  void Close();
  bool Closed() const { return !measurement_; }

 private:
  host::Measurement& Open() const;

  std::shared_ptr<host::Client> client_;  // outlives the measurement
  // One thread at a time reads or closes a file; other files go on.
  mutable std::mutex mutex_;
  std::unique_ptr<host::Measurement> measurement_;
};

// The calendar fields of a date as a tuple, None for no date.
pybind11::object DateTuple(const host::DateTime& t);

}  // namespace psm::python
