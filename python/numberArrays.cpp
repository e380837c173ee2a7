#include "numberArrays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include <sys/mman.h>

namespace py = pybind11;

namespace {

// Element types that no C++ arithmetic type stands for.
struct Boolean {
  uint8_t byte;
};
struct Half {
  uint16_t bits;
};

constexpr bool littleEndianMachine = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <typename T>
T loadElement(const char* at, bool swapped) {
  T value;
  if (!swapped) {
    std::memcpy(&value, at, sizeof value);
    return value;
  }
  char bytes[sizeof(T)];
  for (size_t k = 0; k < sizeof(T); ++k) bytes[k] = at[sizeof(T) - 1 - k];
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Every binary16 value is a binary64 value: the sign, the exponent rebased
// from bias 15 to bias 1023, the 10 fraction bits at the top of the 52.
// Subnormal halves (exponent field 0) are whole multiples of 2^-24, and
// fractions of 10 bits times 2^-24 are exact in double.  NaN keeps its sign
// and payload, as NumPy's own conversion does.
double asDouble(Half half) {
  const uint64_t sign = static_cast<uint64_t>(half.bits >> 15) << 63;
  const uint64_t exponent = (half.bits >> 10) & 0x1f;
  const uint64_t fraction = half.bits & 0x3ff;
  uint64_t bits = 0;
  if (exponent == 0) {
    const double magnitude = std::ldexp(static_cast<double>(fraction), -24);
    return sign != 0 ? -magnitude : magnitude;
  }
  if (exponent == 0x1f)
    bits = sign | (uint64_t{0x7ff} << 52) | (fraction << 42);
  else
    bits = sign | ((exponent - 15 + 1023) << 52) | (fraction << 42);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// NumPy's bool holds 0 or 1; any other byte counts as true, as in NumPy.
double asDouble(Boolean boolean) { return boolean.byte != 0 ? 1.0 : 0.0; }

template <typename T>
double asDouble(T value) {
  return static_cast<double>(value);
}

// Whether the value has an exact float64 equal.  Only the 64-bit integers
// and long double can lack one; every other type is a subset of float64.
template <typename T>
bool convertsExactly(T) {
  return true;
}
// The double nearest the integer must lie inside the type's range (2^63 is
// one past it and would not convert back) and be the integer itself.
bool convertsExactly(int64_t value) {
  const double near = static_cast<double>(value);
  return near < 9223372036854775808.0 && static_cast<int64_t>(near) == value;
}
bool convertsExactly(uint64_t value) {
  const double near = static_cast<double>(value);
  return near < 18446744073709551616.0 && static_cast<uint64_t>(near) == value;
}
bool convertsExactly(long double value) {
  return std::isnan(value) || static_cast<long double>(static_cast<double>(value)) == value;
}

template <typename T>
constexpr bool mayBeInexact() {
  return std::is_same<T, int64_t>::value || std::is_same<T, uint64_t>::value || std::is_same<T, long double>::value;
}

void writeValue(int64_t value, char* text, size_t size) {
  std::snprintf(text, size, "%lld", static_cast<long long>(value));
}
void writeValue(uint64_t value, char* text, size_t size) {
  std::snprintf(text, size, "%llu", static_cast<unsigned long long>(value));
}
void writeValue(long double value, char* text, size_t size) { std::snprintf(text, size, "%.21Lg", value); }
template <typename T>
void writeValue(T value, char* text, size_t size) {
  std::snprintf(text, size, "%.17g", asDouble(value));
}

// Calls visit with a value of the C++ type that stands for the element
// type; every call returns the same type.
template <typename Visit>
decltype(auto) withElementType(ElementType type, Visit&& visit) {
  switch (type) {
    case ElementType::boolean: return visit(Boolean{});
    case ElementType::int8: return visit(int8_t{});
    case ElementType::uint8: return visit(uint8_t{});
    case ElementType::int16: return visit(int16_t{});
    case ElementType::uint16: return visit(uint16_t{});
    case ElementType::int32: return visit(int32_t{});
    case ElementType::uint32: return visit(uint32_t{});
    case ElementType::int64: return visit(int64_t{});
    case ElementType::uint64: return visit(uint64_t{});
    case ElementType::float16: return visit(Half{});
    case ElementType::float32: return visit(float{});
    case ElementType::longDouble: return visit(static_cast<long double>(0));
    case ElementType::float64:
    case ElementType::unsupported:
      break;
  }
  return visit(double{});
}

bool isSwapped(const py::dtype& dtype) {
  const char order = dtype.byteorder();
  return littleEndianMachine ? order == '>' : order == '<';
}

void copyText(const std::string& from, char* text, size_t size) { std::snprintf(text, size, "%s", from.c_str()); }

// The first element of an array of a supported type, as a float64.
void readFirstElement(const py::array& array, ElementType type, ScalarReading& reading) {
  const char* at = static_cast<const char*>(array.data());
  const bool swapped = isSwapped(array.dtype());
  withElementType(type, [&](auto zero) {
    using T = decltype(zero);
    const T value = loadElement<T>(at, swapped);
    reading.exact = convertsExactly(value);
    reading.value = asDouble(value);
    writeValue(value, reading.valueText, sizeof reading.valueText);
    return 0;
  });
  copyText(py::str(array.dtype().attr("name")), reading.typeName, sizeof reading.typeName);
}

// Where the tiles below pay: a source whose rows lie closer together than
// its columns (C order above all), so that walking down a column of the copy
// steps from row to row of the source.
bool readsAcrossRows(const MatrixView& view) {
  const auto magnitude = [](int64_t stride) { return stride < 0 ? -stride : stride; };
  return view.rows > 1 && view.columns > 1 && magnitude(view.columnStride) < magnitude(view.rowStride);
}

template <typename T, bool swapped>
double valueAt(const char* at) {
  return asDouble(loadElement<T>(at, swapped));
}

// Calls copy(zero, swapped) with a value of the C++ type that stands for
// the view's elements and whether they are in the other byte order, as a
// std::bool_constant, so that the copy's loops are made for each.
template <typename Copy>
void withSourceElements(const MatrixView& view, Copy&& copy) {
  withElementType(view.type, [&](auto zero) {
    if (view.swapped)
      copy(zero, std::true_type{});
    else
      copy(zero, std::false_type{});
    return 0;
  });
}

// Row after row into a row-major copy.
template <typename T, bool swapped>
void copyByRows(const MatrixView& view, double* out) {
  for (int64_t r = 0; r < view.rows; ++r) {
    const char* row = view.data + r * view.rowStride;
    double* target = out + r * view.columns;
    for (int64_t c = 0; c < view.columns; ++c) target[c] = valueAt<T, swapped>(row + c * view.columnStride);
  }
}

// Rows firstRow to endRow - 1 of column c into their place in the copy.
template <typename T, bool swapped>
void copyColumnPart(const MatrixView& view, int64_t c, int64_t firstRow, int64_t endRow, double* out) {
  const char* column = view.data + c * view.columnStride;
  double* target = out + c * view.rows;
  for (int64_t r = firstRow; r < endRow; ++r) target[r] = valueAt<T, swapped>(column + r * view.rowStride);
}

// The same for columns c and c + 1 together, two rows at a time: the four
// elements of two neighbouring rows and columns, each converted on its own,
// go into the copy as one pair of doubles per column, which halves the
// writes into the copy (the costly side of a transposition) and the visits
// to each line of the source.
template <typename T, bool swapped>
void copyColumnPairPart(const MatrixView& view, int64_t c, int64_t firstRow, int64_t endRow, double* out) {
  const int64_t down = view.rowStride;
  const int64_t across = view.columnStride;
  const char* column = view.data + c * across;
  double* first = out + c * view.rows;
  double* second = first + view.rows;
  int64_t r = firstRow;
  for (; r + 1 < endRow; r += 2) {
    const char* at = column + r * down;
    const double inFirst[2] = {valueAt<T, swapped>(at), valueAt<T, swapped>(at + down)};
    const double inSecond[2] = {valueAt<T, swapped>(at + across), valueAt<T, swapped>(at + down + across)};
    std::memcpy(first + r, inFirst, sizeof inFirst);
    std::memcpy(second + r, inSecond, sizeof inSecond);
  }
  if (r < endRow) {
    first[r] = valueAt<T, swapped>(column + r * down);
    second[r] = valueAt<T, swapped>(column + r * down + across);
  }
}

// The copy: column after column where the source's columns are its good
// order too; otherwise in tiles of copyTileRows by copyTileColumns elements.
// The source lines a tile reads (copyTileRows runs of copyTileColumns
// elements, at most 32 KiB for 8-byte elements) are brought in once and
// stay in the first-level cache while the tile's columns are written, each
// as one run of copyTileRows doubles.  The tiles go down the rows for each
// band of columns, so the copy is written as copyTileColumns streams of
// whole lines while the source is read in runs of whole lines.  Only the
// order in which the elements are copied differs from the plain copy.
template <typename T, bool swapped>
void copyInTiles(const MatrixView& view, double* out) {
  if (!readsAcrossRows(view)) {
    for (int64_t c = 0; c < view.columns; ++c) copyColumnPart<T, swapped>(view, c, 0, view.rows, out);
    return;
  }
  for (int64_t firstColumn = 0; firstColumn < view.columns; firstColumn += copyTileColumns) {
    const int64_t endColumn = std::min(view.columns, firstColumn + copyTileColumns);
    for (int64_t firstRow = 0; firstRow < view.rows; firstRow += copyTileRows) {
      const int64_t endRow = std::min(view.rows, firstRow + copyTileRows);
      int64_t c = firstColumn;
      for (; c + 1 < endColumn; c += 2) copyColumnPairPart<T, swapped>(view, c, firstRow, endRow, out);
      if (c < endColumn) copyColumnPart<T, swapped>(view, c, firstRow, endRow, out);
    }
  }
}

// The size of a huge page on x86-64 (and of the common one elsewhere).
constexpr size_t hugePageBytes = size_t{2} << 20;

}  // namespace

ElementType elementTypeOf(const py::dtype& dtype) {
  const auto size = dtype.itemsize();
  switch (dtype.kind()) {
    case 'b':
      return size == 1 ? ElementType::boolean : ElementType::unsupported;
    case 'i':
      return size == 1 ? ElementType::int8
             : size == 2 ? ElementType::int16
             : size == 4 ? ElementType::int32
             : size == 8 ? ElementType::int64
                         : ElementType::unsupported;
    case 'u':
      return size == 1 ? ElementType::uint8
             : size == 2 ? ElementType::uint16
             : size == 4 ? ElementType::uint32
             : size == 8 ? ElementType::uint64
                         : ElementType::unsupported;
    case 'f':
      if (size == 2) return ElementType::float16;
      if (size == 4) return ElementType::float32;
      if (size == 8) return ElementType::float64;
      if (dtype.num() == py::detail::npy_api::NPY_LONGDOUBLE_ && size == sizeof(long double))
        return ElementType::longDouble;
      return ElementType::unsupported;
    default:
      return ElementType::unsupported;
  }
}

void describeKind(py::handle object, char (&words)[kindWordsSize]) {
  if (object.is_none()) {
    std::snprintf(words, sizeof words, "None");
    return;
  }
  if (py::isinstance<py::array>(object)) {
    const py::dtype dtype = py::reinterpret_borrow<py::array>(object).dtype();
    // Strings and raw records carry their length in NumPy's name ("str96").
    std::string name = dtype.kind() == 'U'   ? "str"
                       : dtype.kind() == 'S' ? "bytes"
                       : dtype.kind() == 'V' ? "void"
                                             : std::string(py::str(dtype.attr("name")));
    describeArrayKind(name.c_str(), false, false, words, sizeof words);
    return;
  }
  // A type's name need not be valid UTF-8 (a lone surrogate is a str);
  // what UTF-8 cannot hold is written as Python escapes it.
  const py::object name = py::type::handle_of(object).attr("__name__");
  PyObject* text = PyUnicode_Check(name.ptr()) != 0
                       ? PyUnicode_AsEncodedString(name.ptr(), "utf-8", "backslashreplace")
                       : nullptr;
  if (text == nullptr) {
    PyErr_Clear();
    std::snprintf(words, sizeof words, "an object");
    return;
  }
  const char* bytes = PyBytes_AS_STRING(text);
  std::snprintf(words, sizeof words, "%s %s", indefiniteArticle(bytes), bytes);
  Py_DECREF(text);
}

MatrixView matrixView(const py::array& array) {
  return MatrixView{static_cast<const char*>(array.data()),
                    static_cast<int64_t>(array.shape(0)),
                    static_cast<int64_t>(array.shape(1)),
                    static_cast<int64_t>(array.strides(0)),
                    static_cast<int64_t>(array.strides(1)),
                    elementTypeOf(array.dtype()),
                    isSwapped(array.dtype())};
}

bool readsInPlace(const py::array& array) {
  const int wanted = py::array::f_style | py::detail::npy_api::NPY_ARRAY_ALIGNED_;
  return array.ndim() == 2 && elementTypeOf(array.dtype()) == ElementType::float64 && !isSwapped(array.dtype()) &&
         (array.flags() & wanted) == wanted;
}

bool readsInPlaceByRows(const py::array& array) {
  const int wanted = py::array::c_style | py::detail::npy_api::NPY_ARRAY_ALIGNED_;
  return array.ndim() == 2 && elementTypeOf(array.dtype()) == ElementType::float64 && !isSwapped(array.dtype()) &&
         (array.flags() & wanted) == wanted;
}

bool copiesByRows(const MatrixView& view) { return readsAcrossRows(view); }

bool findInexactValue(const MatrixView& view, char* text, size_t size) {
  return withElementType(view.type, [&](auto zero) {
    using T = decltype(zero);
    if constexpr (mayBeInexact<T>()) {
      for (int64_t c = 0; c < view.columns; ++c) {
        const char* column = view.data + c * view.columnStride;
        for (int64_t r = 0; r < view.rows; ++r) {
          const T value = loadElement<T>(column + r * view.rowStride, view.swapped);
          if (!convertsExactly(value)) {
            writeValue(value, text, size);
            return true;
          }
        }
      }
    }
    return false;
  });
}

void copyColumnMajor(const MatrixView& view, double* out) {
  withSourceElements(view, [&](auto zero, auto swapped) { copyInTiles<decltype(zero), swapped.value>(view, out); });
}

void copyColumnMajorPlain(const MatrixView& view, double* out) {
  withElementType(view.type, [&](auto zero) {
    using T = decltype(zero);
    for (int64_t c = 0; c < view.columns; ++c)
      for (int64_t r = 0; r < view.rows; ++r)
        out[r + c * view.rows] =
            asDouble(loadElement<T>(view.data + r * view.rowStride + c * view.columnStride, view.swapped));
    return 0;
  });
}

void copyRowMajor(const MatrixView& view, double* out) {
  withSourceElements(view, [&](auto zero, auto swapped) { copyByRows<decltype(zero), swapped.value>(view, out); });
}

CopyStorage obtainCopyStorage(size_t elements) {
  const size_t bytes = elements * sizeof(double);
  void* storage = std::malloc(bytes > 0 ? bytes : 1);
  if (storage == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // The whole huge pages inside the block are asked for as such: where the
  // block is fresh from the system, a large copy then takes a few page
  // faults, whose pages the system clears at memory speed, rather than one
  // per 4 KiB, and the tiles' writes, a column apart, miss the translation
  // cache (TLB) far less.  A block the allocator hands out again has its
  // pages already and keeps them.  Where the system offers no huge pages the
  // advice changes nothing.
  const auto first = reinterpret_cast<uintptr_t>(storage);
  const uintptr_t from = (first + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
  const uintptr_t to = (first + bytes) / hugePageBytes * hugePageBytes;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
  return CopyStorage(static_cast<double*>(storage));
}

bool intAsDouble(PyObject* integer, double& value) {
  value = PyLong_AsDouble(integer);
  if (value == -1.0 && PyErr_Occurred() != nullptr) {
    PyErr_Clear();  // beyond the range of float64
    return false;
  }
  // Back to an int and compared by int's own comparison, so that a
  // subclass's __eq__ is not called: the comparison is exact.
  PyObject* back = PyLong_FromDouble(value);
  if (back == nullptr) throw py::error_already_set();
  PyObject* same = PyLong_Type.tp_richcompare(back, integer, Py_EQ);
  Py_DECREF(back);
  if (same == nullptr) throw py::error_already_set();
  const bool exact = same == Py_True;
  Py_DECREF(same);
  return exact;
}

void writeIntText(PyObject* integer, char* text, size_t size) {
  PyObject* decimal = PyLong_Type.tp_repr(integer);
  if (decimal != nullptr) {
    Py_ssize_t length = 0;
    const char* digits = PyUnicode_AsUTF8AndSize(decimal, &length);
    // Too long to show whole, the count of its digits rather than some of them.
    if (digits != nullptr && static_cast<size_t>(length) < size)
      std::snprintf(text, size, "%s", digits);
    else if (digits != nullptr)
      std::snprintf(text, size, "of %lld decimal digits", static_cast<long long>(length - (digits[0] == '-')));
    Py_DECREF(decimal);
    if (digits != nullptr) return;
  }
  // Beyond Python's limit on the digits of an int's decimal text: the count
  // from int.bit_length, which no subclass can change.  A value of b bits
  // has between floor((b - 1) log10 2) + 1 and floor(b log10 2) + 1 digits.
  PyErr_Clear();
  long long bits = 0;
  PyObject* bitLength = PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyLong_Type), "bit_length");
  if (bitLength != nullptr) {
    PyObject* count = PyObject_CallOneArg(bitLength, integer);
    Py_DECREF(bitLength);
    if (count != nullptr) {
      bits = PyLong_AsLongLong(count);
      Py_DECREF(count);
    }
  }
  PyErr_Clear();
  std::snprintf(text, size, "of about %lld decimal digits", static_cast<long long>(bits * 0.30103) + 1);
}

void readScalar(py::handle object, ScalarReading& reading) {
  reading = ScalarReading{false, 0, false, 0.0, "", ""};
  PyObject* raw = object.ptr();
  if (PyBool_Check(raw) != 0) {
    reading = ScalarReading{true, 1, true, raw == Py_True ? 1.0 : 0.0, "", "bool"};
    return;
  }
  if (PyLong_Check(raw) != 0) {
    reading.isNumeric = true;
    reading.elements = 1;
    copyText("int", reading.typeName, sizeof reading.typeName);
    reading.exact = intAsDouble(raw, reading.value);
    // Only a refusal needs the text.
    if (!reading.exact) writeIntText(raw, reading.valueText, sizeof reading.valueText);
    return;
  }
  if (PyFloat_Check(raw) != 0) {
    reading = ScalarReading{true, 1, true, PyFloat_AsDouble(raw), "", "float"};
    return;
  }
  py::array array;
  if (py::isinstance<py::array>(object)) {
    array = py::reinterpret_borrow<py::array>(object);
  } else if (py::isinstance(object, py::module_::import("numpy").attr("generic"))) {
    array = py::array::ensure(object);  // a NumPy number, as a 0-D array
    if (!array) return;
  } else {
    return;
  }
  const ElementType type = elementTypeOf(array.dtype());
  if (type == ElementType::unsupported) return;
  reading.isNumeric = true;
  reading.elements = static_cast<uint64_t>(array.size());
  if (reading.elements > 0) readFirstElement(array, type, reading);
}
