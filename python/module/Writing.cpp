/*
 * Turns the plan's dicts into the host's MeasurementSpec, then has the shared client write it. The
 * conversion runs first and in full, copying each text and value into C++ objects while the GIL is
 * held, so a key that is missing or of the wrong type fails before a file is touched.
 */
#include "Writing.h"

#include <pybind11/numpy.h>

#include <mutex>

#include "SharedHost.h"
#include "host/Client.h"

namespace psm::python {

namespace py = pybind11;

namespace {

host::DateTime DateOf(const py::handle& value) {
  host::DateTime t;
  if (value.is_none()) return t;
  const auto fields = value.cast<py::tuple>();
  if (fields.size() != 7) throw py::value_error("a date has seven fields");
  t.year = fields[0].cast<int32_t>();
  t.month = fields[1].cast<int32_t>();
  t.day = fields[2].cast<int32_t>();
  t.hour = fields[3].cast<int32_t>();
  t.minute = fields[4].cast<int32_t>();
  t.second = fields[5].cast<int32_t>();
  t.fraction = fields[6].cast<double>();
  t.valid = true;
  return t;
}

host::ChannelSpec ChannelOf(const py::dict& d) {
  host::ChannelSpec c;
  c.name = d["name"].cast<std::string>();
  c.unit = d["unit"].cast<std::string>();
  c.xName = d["x_name"].cast<std::string>();
  c.xUnit = d["x_unit"].cast<std::string>();
  c.x0 = d["x0"].cast<double>();
  c.deltaX = d["dx"].cast<double>();
  c.startTime = DateOf(d["start_time"]);
  // c_style makes pybind11 hand over a contiguous array, copying a strided one, so that the
  // pointer range in the next statement covers the values in order.
  const auto values = d["values"].cast<py::array_t<double, py::array::c_style>>();
  c.values.assign(values.data(), values.data() + values.size());
  return c;
}

}  // namespace

void CreateFile(const std::string& path, const py::dict& plan, bool comma, bool multiHeadings) {
  host::MeasurementSpec content;
  content.description = plan["description"].cast<std::string>();
  content.author = plan["author"].cast<std::string>();
  content.dateTime = DateOf(plan["date"]);
  for (const py::handle g : plan["groups"]) {
    const auto group = g.cast<py::dict>();
    host::GroupSpec gs;
    gs.name = group["name"].cast<std::string>();
    for (const py::handle ch : group["channels"])
      gs.channels.push_back(ChannelOf(ch.cast<py::dict>()));
    content.groups.push_back(std::move(gs));
  }
  host::CreateOptions options;
  options.commaDelimiter = comma;
  options.multiHeadings = multiHeadings;
  // From here on no Python object is used: content owns its copies, and other Python threads can
  // run during the write.
  py::gil_scoped_release released;
  SharedHost::Client()->Create(path, content, options);
}

}  // namespace psm::python
