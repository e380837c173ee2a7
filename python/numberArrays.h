// Reading NumPy arrays and Python numbers as the commands' plain doubles.
//
// An array of real numbers (bool, signed and unsigned integers, float16,
// float32, float64, long double) is accepted when every value it holds has
// an exact float64 equal: the commands then see exactly the doubles a MATLAB
// user would have passed.  A float64 array in Fortran (column-major) order,
// in the machine's byte order and aligned, is read where it lies (and a cost
// matrix in C order too, which optimalAssignment reads by rows); any other
// accepted array is copied, value by value, into a column-major float64
// buffer (a cost matrix whose rows lie closer together than its columns into
// a row-major one).  Complex, object, string and other arrays are not
// numbers here.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kindWords.h"

enum class ElementType {
  unsupported,  // not a real number: complex, object, str, bytes, datetime, structured, ...
  boolean,
  int8, uint8, int16, uint16, int32, uint32, int64, uint64,
  float16, float32, float64, longDouble,
};

ElementType elementTypeOf(const pybind11::dtype& dtype);

// The words by which a refusal names what it was given: "a complex128
// array", "an object array", "a str array" (NumPy arrays), "a list", "a
// dict", "None" (other objects).
void describeKind(pybind11::handle object, char (&words)[kindWordsSize]);

// Where the elements of a 2-D array lie, for reading them without the GIL.
struct MatrixView {
  const char* data;      // element (0, 0)
  int64_t rows;
  int64_t columns;
  int64_t rowStride;     // bytes from one row to the next, possibly negative or 0
  int64_t columnStride;  // bytes from one column to the next
  ElementType type;
  bool swapped;          // stored in the other byte order
};

// The view of a 2-D array whose element type is supported.
MatrixView matrixView(const pybind11::array& array);

// Whether the view is float64 in column-major order, aligned and in the
// machine's byte order, so that its data are the commands' doubles as they
// lie.
bool readsInPlace(const pybind11::array& array);

// The same for a 2-D float64 array in row-major (C) order: its data are the
// rows of doubles that optimalAssignment's searches read.
bool readsInPlaceByRows(const pybind11::array& array);

// Whether the view's rows lie closer together than its columns (C order
// above all, and every view of such an array), so that a copy into
// row-major order (copyRowMajor) reads it in its own order; a view of one
// row or one column is copied in column-major order either way.
bool copiesByRows(const MatrixView& view);

// The first value of the view that has no exact float64 equal, as text (the
// value as the type holds it), or false when every value converts exactly.
// Only 64-bit integers and long double can hold such values.
bool findInexactValue(const MatrixView& view, char* text, size_t size);

// Every element as a float64, column-major: element (r, c) at out[r + c *
// rows].  Exact for every value findInexactValue accepts; NaN stays NaN.
// Needs no GIL: the caller keeps the array alive.  A source in C order (or
// any other whose rows lie closer together than its columns) is copied in
// tiles of copyTileRows by copyTileColumns elements, so that both the source
// and the copy are walked in runs of whole cache lines.
void copyColumnMajor(const MatrixView& view, double* out);
constexpr int64_t copyTileRows = 128;
constexpr int64_t copyTileColumns = 32;

// The same copy element after element, column after column: the reference
// that copyColumnMajor and copyRowMajor are tested against.
void copyColumnMajorPlain(const MatrixView& view, double* out);

// Every element as a float64, row-major: element (r, c) at out[r * columns
// + c], row after row, each row in ascending column order, so that a view
// whose rows lie closer together than its columns is read in runs.  The
// same values as copyColumnMajor.
void copyRowMajor(const MatrixView& view, double* out);

// Storage for a copy of `elements` doubles, left unfilled; the huge pages
// that fit inside a large one are asked for as such where the system offers
// them.  Throws std::bad_alloc when there is none.
struct CopyStorageRelease {
  void operator()(double* storage) const noexcept { std::free(storage); }
};
using CopyStorage = std::unique_ptr<double[], CopyStorageRelease>;
CopyStorage obtainCopyStorage(size_t elements);

// A Python int, or an instance of a subclass read as the int it is (none of
// its methods is called), as a float64; false when float64 has no exact
// equal (value is then the nearest double, or undefined beyond float64's
// range).
bool intAsDouble(PyObject* integer, double& value);

// The int's decimal text as int itself writes it (a subclass's __str__ and
// __repr__ are not called); when that does not fit in `size`, "of <count>
// decimal digits", and beyond Python's limit on the digits of that text,
// "of about <count> decimal digits".
void writeIntText(PyObject* integer, char* text, size_t size);

// A threshold or mode flag: a Python bool, int or float, a NumPy number, or
// a NumPy array whose first element (at index 0 in every dimension) is
// used, as MATLAB uses the first element of its input.
struct ScalarReading {
  bool isNumeric;        // one of those, of a real element type
  uint64_t elements;     // 1 for a number, the size of an array
  bool exact;            // the first element has an exact float64 equal
  double value;          // that element as a float64 (when exact)
  char valueText[48];    // the first element as written, for a refusal when not exact
  char typeName[32];     // its type: "int", "int64", "float128", ...
};
void readScalar(pybind11::handle object, ScalarReading& reading);
