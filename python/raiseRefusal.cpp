#include "raiseRefusal.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

void raiseRefusal(const Refusal& refusal) {
  PyObject* type = PyExc_ValueError;
  if (refusal.fault == Fault::wrongKind) type = PyExc_TypeError;
  if (refusal.fault == Fault::notEnoughMemory) type = PyExc_MemoryError;
  const std::string text = std::string(refusal.identifier) + ": " + refusal.message;
  // A message cut to its buffer can end inside a character of a name it
  // quotes; what is cut off is dropped rather than failing the refusal.
  const py::str message = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "ignore"));
  if (!message) throw py::error_already_set();
  py::object exception = py::reinterpret_borrow<py::object>(type)(message);
  exception.attr("identifier") = py::str(refusal.identifier);
  PyErr_SetObject(type, exception.ptr());
  throw py::error_already_set();
}
