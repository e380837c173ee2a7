/*
 * Answers a Python-side checker with the same readers that the track_pair_errors binding uses, but
 * returns words or flags where that binding raises a refusal. The functions keep no state between
 * calls, and each result is built from its argument alone. An exception that Python raises on the
 * way, such as a MemoryError while a list is converted, still reaches the caller.
 */
#include "trajectoryCheckSupport.h"

#include <pybind11/numpy.h>

#include <cstdio>
#include <string>
#include <vector>

#include "arrayLike.h"
#include "numberArrays.h"
#include "trajectoryLists.h"

namespace py = pybind11;

namespace {

// Words cut to their buffer can end inside a character; what is cut off is dropped.
py::str text(const std::string& words) {
  // The steal takes over the new reference; a null one means that Python's error is already set.
  const py::str decoded = py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(words.data(), static_cast<Py_ssize_t>(words.size()), "ignore"));
  if (!decoded) throw py::error_already_set();
  return decoded;
}

}  // namespace

py::object listElementsCall(py::handle list) {
  const py::object sequence = trajectoryList(list);
  if (!sequence) return py::none();
  return trajectoryListElements(sequence);
}

py::tuple realArrayCall(py::handle element) {
  constexpr const char* notNumbers = ", not an array of real numbers";
  if (element.is_none()) return py::make_tuple(py::none(), text(std::string("is None") + notNumbers));
  NumberArray reading{};
  readNumberArray(element, reading);
  if (!reading.array) return py::make_tuple(py::none(), text(std::string("is ") + reading.given + notNumbers));
  py::array values = reading.array;
  char value[48] = "";
  std::string typeName = reading.inexactType;
  // A nonnegative index means that the reading itself met an inexact value. Otherwise only a
  // matrix is searched; other dimensions go back as read.
  bool inexact = reading.inexactIndex >= 0;
  if (inexact) {
    std::snprintf(value, sizeof value, "%s", reading.inexactValue);
  } else if (values.ndim() == 2 && findInexactValue(matrixView(values), value, sizeof value)) {
    inexact = true;
    typeName = py::str(values.dtype().attr("name"));
  }
  if (inexact)
    return py::make_tuple(py::none(),
                          text("holds the " + typeName + " value " + value + ", which has no exact float64 equal"));
  // This comes after the search for inexact values, so the conversion to float64 changes no
  // number.
  if (values.ndim() == 2 && !readsInPlace(values)) {
    py::array_t<double, py::array::f_style> copy(std::vector<py::ssize_t>{values.shape(0), values.shape(1)});
    copyColumnMajor(matrixView(values), copy.mutable_data());
    values = copy;
  }
  return py::make_tuple(values, "");
}

py::tuple readModeCall(py::handle flag) {
  ScalarReading reading{};
  char given[givenWordsSize];
  readScalarArgument(flag, reading, given);
  // A value without an exact float64 equal is never zero.
  const bool world = !reading.exact || reading.value != 0.0;
  // An empty array_like gives world false, whatever `value` holds. The integer 2^53 + 1 is not
  // exact, so it gives world true.
  return py::make_tuple(reading.isNumeric, reading.elements, reading.isNumeric && reading.elements > 0 && world,
                        text(given));
}

py::str describeKindCall(py::handle value) {
  char words[kindWordsSize];
  describeKind(value, words);
  return text(words);
}
