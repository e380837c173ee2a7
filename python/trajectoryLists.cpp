/*
 * Decides whether a Python object counts as a list of trajectories, then measures it or takes its
 * elements. trajectoryList comes first, and the other two functions take its non-null result. A
 * length read here can be stale by the time the elements are taken, since Python code may change
 * the list in between.
 */
#include "trajectoryLists.h"

#include <pybind11/numpy.h>

#include "arrayLike.h"

namespace py = pybind11;

namespace {

bool isObjectArray(py::handle object) {
  return py::isinstance<py::array>(object) && py::reinterpret_borrow<py::array>(object).dtype().kind() == 'O';
}

}  // namespace

py::object trajectoryList(py::handle object) {
  if (py::isinstance<py::array>(object))
    return isObjectArray(object) ? py::reinterpret_borrow<py::object>(object) : py::object();
  PyObject* raw = object.ptr();
  if (PyUnicode_Check(raw) != 0 || PyBytes_Check(raw) != 0 || PyByteArray_Check(raw) != 0) return py::object();
  if (offersArrayProtocol(object)) {
    try {
      py::object converted = py::module_::import("numpy").attr("asarray")(object);
      return isObjectArray(converted) ? converted : py::object();
    } catch (py::error_already_set& error) {
      // KeyboardInterrupt and SystemExit are not Exceptions, so they go on to the caller, as does
      // running out of memory.
      if (!error.matches(PyExc_Exception) || error.matches(PyExc_MemoryError)) throw;
      return py::object();  // NumPy cannot read it: no list
    }
  }
  return PySequence_Check(raw) != 0 ? py::reinterpret_borrow<py::object>(object) : py::object();
}

uint64_t trajectoryListLength(py::handle list) {
  if (py::isinstance<py::array>(list)) return static_cast<uint64_t>(py::reinterpret_borrow<py::array>(list).size());
  const Py_ssize_t length = PySequence_Size(list.ptr());
  if (length < 0) throw py::error_already_set();
  return static_cast<uint64_t>(length);
}

py::tuple trajectoryListElements(py::handle list) {
  py::object sequence = py::reinterpret_borrow<py::object>(list);
  // A 2 x 2 object array yields [0,0], [1,0], [0,1], [1,1]; without ravel the tuple would hold its
  // two rows.
  if (py::isinstance<py::array>(list)) sequence = sequence.attr("ravel")("F");
  PyObject* elements = PySequence_Tuple(sequence.ptr());
  if (elements == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::tuple>(elements);
}
