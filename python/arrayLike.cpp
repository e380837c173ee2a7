#include "arrayLike.h"

#include <cstdio>
#include <vector>

#include "kindWords.h"
#include "numberArrays.h"

namespace py = pybind11;

namespace {

bool isMaskedArray(py::handle array) {
  // Only a subclass of ndarray can be one.
  if (Py_TYPE(array.ptr()) == py::detail::npy_api::get().PyArray_Type_) return false;
  return py::isinstance(array, py::module_::import("numpy.ma").attr("MaskedArray"));
}

void writeGiven(NumberArray& reading, const char* words) {
  std::snprintf(reading.given, sizeof reading.given, "%s", words);
}

void describeGiven(py::handle object, NumberArray& reading) {
  char kind[kindWordsSize];
  describeKind(object, kind);
  writeGiven(reading, kind);
}

// numpy.<function>(object, **options), or false when NumPy cannot read the
// object: it raised an Exception other than MemoryError (an object whose
// __len__ or __array__ raises, say).
bool numpyReads(const char* function, py::handle object, py::object& result, const py::kwargs& options) {
  try {
    result = py::module_::import("numpy").attr(function)(object, **options);
    return true;
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_Exception) || error.matches(PyExc_MemoryError)) throw;
    return false;
  }
}

enum class Element { number, notNumber };

// One element of an object array as a float64.  A value without an exact
// float64 equal is a number too (its nearest double, or anything): the
// first of them is recorded for the refusal that follows the other checks.
Element readElement(PyObject* item, py::handle numpyNumber, int64_t index, double& value, NumberArray& reading) {
  if (item == nullptr) return Element::notNumber;  // NumPy's stand-in for None
  if (PyFloat_Check(item) != 0) {                  // float and its subclasses, numpy.float64 among them
    value = PyFloat_AS_DOUBLE(item);
    return Element::number;
  }
  if (PyBool_Check(item) != 0) {
    value = item == Py_True ? 1.0 : 0.0;
    return Element::number;
  }
  if (PyLong_Check(item) != 0) {
    if (!intAsDouble(item, value) && reading.inexactIndex < 0) {
      reading.inexactIndex = index;
      std::snprintf(reading.inexactType, sizeof reading.inexactType, "int");
      writeIntText(item, reading.inexactValue, sizeof reading.inexactValue);
    }
    return Element::number;
  }
  if (PyObject_IsInstance(item, numpyNumber.ptr()) != 1) {
    PyErr_Clear();
    return Element::notNumber;
  }
  ScalarReading scalar{};
  readScalar(item, scalar);
  if (!scalar.isNumeric) return Element::notNumber;
  value = scalar.value;
  if (!scalar.exact && reading.inexactIndex < 0) {
    reading.inexactIndex = index;
    std::snprintf(reading.inexactType, sizeof reading.inexactType, "%s", scalar.typeName);
    std::snprintf(reading.inexactValue, sizeof reading.inexactValue, "%s", scalar.valueText);
  }
  return Element::number;
}

// "a list holding a str"; for a list or tuple inside the array, whose
// rows NumPy could not make all of one length, says so.
void describeHolding(py::handle original, PyObject* item, NumberArray& reading) {
  char outer[kindWordsSize];
  describeKind(original, outer);
  if (item != nullptr && (PyList_Check(item) != 0 || PyTuple_Check(item) != 0)) {
    std::snprintf(reading.given, sizeof reading.given, "%s whose rows are not all of one length", outer);
    return;
  }
  char inner[kindWordsSize];
  if (item == nullptr)
    std::snprintf(inner, sizeof inner, "None");
  else
    describeKind(item, inner);
  std::snprintf(reading.given, sizeof reading.given, "%s holding %s", outer, inner);
}

// The elements of an object array, each a real number, as a float64 array in
// Fortran order.
void convertObjectArray(const py::array& objects, py::handle original, NumberArray& reading) {
  const py::object numpyNumber = py::module_::import("numpy").attr("generic");
  const auto dimensions = static_cast<size_t>(objects.ndim());
  const char* base = static_cast<const char*>(objects.data());
  if (dimensions == 0) {
    PyObject* item = *reinterpret_cast<PyObject* const*>(base);
    double value = 0.0;
    if (readElement(item, numpyNumber, 0, value, reading) == Element::notNumber) {
      describeGiven(original, reading);  // the object itself: "a dict", "a str", "None"
      return;
    }
    py::array_t<double> scalar(std::vector<py::ssize_t>{});
    scalar.mutable_data()[0] = value;
    reading.array = scalar;
    return;
  }
  const std::vector<py::ssize_t> shape(objects.shape(), objects.shape() + dimensions);
  py::array_t<double, py::array::f_style> values(shape);
  double* target = values.mutable_data();
  std::vector<py::ssize_t> at(dimensions, 0);
  const auto count = static_cast<int64_t>(objects.size());
  for (int64_t k = 0; k < count; ++k) {
    py::ssize_t offset = 0;
    for (size_t d = 0; d < dimensions; ++d) offset += at[d] * objects.strides(static_cast<py::ssize_t>(d));
    PyObject* item = *reinterpret_cast<PyObject* const*>(base + offset);
    if (readElement(item, numpyNumber, k, target[k], reading) == Element::notNumber) {
      describeHolding(original, item, reading);
      return;
    }
    // The next position in Fortran order: the first index runs fastest.
    for (size_t d = 0; d < dimensions; ++d) {
      if (++at[d] < shape[d]) break;
      at[d] = 0;
    }
  }
  reading.array = values;
}

void takeArray(const py::array& array, py::handle original, NumberArray& reading) {
  if (array.dtype().kind() == 'O') {
    convertObjectArray(array, original, reading);
    return;
  }
  if (elementTypeOf(array.dtype()) != ElementType::unsupported) {
    reading.array = array;
    return;
  }
  char kind[kindWordsSize];
  describeKind(array, kind);  // "a complex128 array"
  if (py::isinstance<py::array>(original)) {
    writeGiven(reading, kind);
    return;
  }
  char outer[kindWordsSize];
  describeKind(original, outer);
  std::snprintf(reading.given, sizeof reading.given, "%s, which NumPy reads as %s", outer, kind);
}

}  // namespace

bool offersArrayProtocol(py::handle object) {
  PyObject* raw = object.ptr();
  // Bytes have the buffer protocol, but are text here, as a str is.
  if (PyBytes_Check(raw) != 0 || PyByteArray_Check(raw) != 0) return false;
  return PyObject_CheckBuffer(raw) != 0 || PyObject_HasAttrString(raw, "__array__") != 0 ||
         PyObject_HasAttrString(raw, "__array_interface__") != 0 ||
         PyObject_HasAttrString(raw, "__array_struct__") != 0;
}

void readNumberArray(py::handle object, NumberArray& reading) {
  // Null (a default py::array is an empty array, not null).
  reading.array = py::reinterpret_steal<py::array>(py::handle());
  reading.given[0] = '\0';
  reading.inexactIndex = -1;
  reading.inexactType[0] = '\0';
  reading.inexactValue[0] = '\0';
  if (py::isinstance<py::array>(object)) {
    if (isMaskedArray(object)) {
      writeGiven(reading,
                 "a masked array (numpy.ma.MaskedArray), whose mask would be lost; give numpy.ma.filled(array, "
                 "value) with the value that the masked elements stand for");
      return;
    }
    takeArray(py::reinterpret_borrow<py::array>(object), object, reading);
    return;
  }
  py::object converted;
  py::kwargs options;
  const bool protocol = offersArrayProtocol(object);
  if (!protocol) options["dtype"] = py::dtype("O");
  if (!numpyReads(protocol ? "asarray" : "array", object, converted, options)) {
    char kind[kindWordsSize];
    describeKind(object, kind);
    std::snprintf(reading.given, sizeof reading.given, "%s that NumPy cannot read as an array", kind);
    return;
  }
  if (!py::isinstance<py::array>(converted)) {  // an __array__ that gives something else
    describeGiven(object, reading);
    return;
  }
  takeArray(py::reinterpret_borrow<py::array>(converted), object, reading);
}

void readScalarArgument(py::handle object, ScalarReading& reading, char (&given)[givenWordsSize]) {
  given[0] = '\0';
  PyObject* raw = object.ptr();
  if (PyBool_Check(raw) != 0 || PyLong_Check(raw) != 0 || PyFloat_Check(raw) != 0) {
    readScalar(object, reading);
    return;
  }
  NumberArray values{};
  readNumberArray(object, values);
  if (!values.array) {
    reading = ScalarReading{false, 0, false, 0.0, "", ""};
    std::snprintf(given, sizeof given, "%s", values.given);
    return;
  }
  readScalar(values.array, reading);
  if (values.inexactIndex == 0) {  // read element by element, and the first is not exact
    reading.exact = false;
    std::snprintf(reading.typeName, sizeof reading.typeName, "%s", values.inexactType);
    std::snprintf(reading.valueText, sizeof reading.valueText, "%s", values.inexactValue);
  }
}
