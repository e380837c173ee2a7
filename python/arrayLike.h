// Arguments that take an array, given as anything numpy.asarray takes.
//
// A NumPy array is taken as it is (its element type then decides, as in
// numberArrays.h), but a masked one is refused: its mask would be lost.  An
// object that offers NumPy's array protocols (__array__, the array
// interface, the buffer protocol: a pandas DataFrame, a memoryview) is taken
// as the array numpy.asarray makes of it.  Anything else (nested lists and
// tuples, numbers) is taken element by element: NumPy would make a float64
// array of a list that mixes ints and floats, and round an int beyond 2^53
// without a word.  Each element must then be a real number (a bool, an int,
// a float, a NumPy number of a real type), and the elements become a float64
// array in Fortran order, each converted exactly where it can be; an object
// array of real numbers is taken in the same way.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "kindWords.h"
#include "numberArrays.h"

// Room for the words that name what an argument was given.
constexpr size_t givenWordsSize = 2 * kindWordsSize + 64;

struct NumberArray {
  // The values: an array whose element type is supported (elementTypeOf in
  // numberArrays.h), or null when the object is not an array of real numbers.
  pybind11::array array;
  // When null: what was given, to end a refusal's "..., but is ", e.g. "a
  // list", "a complex128 array", "a list holding a str", "a masked array;
  // ...".
  char given[givenWordsSize];
  // When the values were converted element by element and one of them has no
  // exact float64 equal: its position in Fortran order (-1 when none), its
  // type and its text.  Arrays of NumPy's element types are examined by
  // findInexactValue instead.
  int64_t inexactIndex;
  char inexactType[32];
  char inexactValue[48];
};

// Whether NumPy reads `object` through a protocol of its own (__array__,
// the array interface, the buffer protocol) rather than as a sequence.
bool offersArrayProtocol(pybind11::handle object);

// Reads `object` as described above.  Python's own errors while NumPy reads
// it (an object whose __array__ raises, say) make it not an array of real
// numbers; MemoryError, KeyboardInterrupt and other exceptions that are not
// Exceptions go on to the caller.
void readNumberArray(pybind11::handle object, NumberArray& reading);

// A threshold or mode flag, given as anything numpy.asarray takes: a bool,
// int or float is read by readScalar (numberArrays.h); anything else as an
// array of real numbers, whose first element (at index 0 in every
// dimension) is used, as MATLAB uses the first element of its input.  When
// it is not numeric, `given` names what it is.
void readScalarArgument(pybind11::handle object, ScalarReading& reading, char (&given)[givenWordsSize]);
