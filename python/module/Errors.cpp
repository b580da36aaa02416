/*
 * Registers one translator that turns C++ exceptions into Python ones: it rethrows the pending
 * exception and picks the Python class by the handler that catches it.
 */
#include "Errors.h"

#include <cerrno>
#include <cstring>

namespace psm::python {

namespace py = pybind11;

namespace {

void Raise(const char* kind, const host::Error& error) {
  const py::object type = py::module_::import("psm.errors").attr(kind);
  const py::object instance = type(error.Code(), error.Message());
  PyErr_SetObject(type.ptr(), instance.ptr());
}

}  // namespace

void RegisterErrorTranslation() {
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const MissingFile& missing) {
      const py::object error = py::reinterpret_steal<py::object>(
          PyObject_CallFunction(PyExc_FileNotFoundError, "isO", ENOENT, std::strerror(ENOENT),
                                py::str(missing.Path()).ptr()));
      PyErr_SetObject(PyExc_FileNotFoundError, error.ptr());
    } catch (const RefusedFile& refused) {
      // RefusedFile derives from host::Error, so this handler has to stand before the general one;
      // after it, a refused file would surface as a plain Error.
      Raise("FormatError", refused);
    } catch (const host::Error& error) {
      Raise("Error", error);
    }
  });
}

}  // namespace psm::python
