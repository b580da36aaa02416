// The failures of the host as Python exceptions: psm.errors.Error with the
// host code and message, psm.errors.FormatError for a refused file, and
// FileNotFoundError for a missing one.
#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "host/Client.h"

namespace psm::python {

// The plug-in refused a file that exists, or lines of it.
class RefusedFile : public host::Error {
 public:
  explicit RefusedFile(const host::Error& error) : host::Error(error) {}
};

// A file to open that does not exist.
class MissingFile : public std::runtime_error {
 public:
  explicit MissingFile(const std::string& path) : std::runtime_error(path), path_(path) {}
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void RegisterErrorTranslation();

}  // namespace psm::python
