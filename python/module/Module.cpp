// The extension module psm._psm: the reference host's client API for the
// Python package. Everything about numpy and pandas conventions lives in the
// package's Python files; this module opens, describes, reads and writes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Errors.h"
#include "OpenMeasurement.h"
#include "SharedHost.h"
#include "Writing.h"

namespace py = pybind11;
using psm::python::OpenMeasurement;

PYBIND11_MODULE(_psm, m) {
  m.doc() = "Measurement files through the loaded plug-in";
  psm::python::RegisterErrorTranslation();

  py::class_<OpenMeasurement>(m, "Measurement")
      .def(py::init<const std::string&, bool, bool>(), py::arg("path"), py::arg("writable"),
           py::arg("display_x"))
      .def("root", &OpenMeasurement::Root)
      .def("groups", &OpenMeasurement::Groups)
      .def("read_into", &OpenMeasurement::ReadInto, py::arg("group"), py::arg("channel"),
           py::arg("first"), py::arg("out"))
      .def("close", &OpenMeasurement::Close)
      .def_property_readonly("closed", &OpenMeasurement::Closed);

  m.def("create", &psm::python::CreateFile, py::arg("path"), py::arg("plan"), py::arg("comma"),
        py::arg("multi_headings"));
  m.def("plugin_path", &psm::python::SharedHost::PluginPath,
        "Where the plug-in is loaded from: PSM_PLUGIN, else beside this module");
}
