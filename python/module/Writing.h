// Writing a new measurement file through the shared host from a plan that
// the Python side has made of DataFrames.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace psm::python {

// `plan`: description, author, date (calendar tuple or None) and groups,
// each a dict of name and channels; a channel is a dict of name, unit,
// x_name, x_unit, x0, dx, start_time (tuple or None) and values (a float64
// array). The file replaces `path` only once it is complete.
void CreateFile(const std::string& path, const pybind11::dict& plan, bool comma,
                bool multiHeadings);

}  // namespace psm::python
