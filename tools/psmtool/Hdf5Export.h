// A measurement as an HDF5 file: a group per channel group, a dataset of
// doubles per channel with its unit, X0, Delta_X, X name, X unit and start
// time as attributes. Values are read and written in chunks.
#pragma once

#include <string>

#include "host/Client.h"

namespace psmtool {

class ProgressBar;

// Throws ToolError(2) when the file cannot be written.
void WriteHdf5(psm::host::Measurement& measurement, const std::string& path, ProgressBar* progress);

}  // namespace psmtool
