#include "raiseRefusal.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

void raiseRefusal(const Refusal& refusal) {
  PyObject* type = PyExc_ValueError;
  if (refusal.fault == Fault::wrongKind) type = PyExc_TypeError;
  if (refusal.fault == Fault::notEnoughMemory) type = PyExc_MemoryError;
  const std::string text = std::string(refusal.identifier) + ": " + refusal.message;
  py::object exception = py::reinterpret_borrow<py::object>(type)(text);
  exception.attr("identifier") = py::str(refusal.identifier);
  PyErr_SetObject(type, exception.ptr());
  throw py::error_already_set();
}
