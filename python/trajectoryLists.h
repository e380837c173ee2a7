// The lists of trajectories that trackPairErrors takes in Python.
//
// A list is a NumPy object array (its elements in Fortran order, as MATLAB
// takes a cell array's; scipy.io.loadmat makes one of a cell array), an
// object with NumPy's array protocols of which numpy.asarray makes an object
// array (a pandas Series of arrays), or any other sequence but a str, bytes
// or bytearray.  A NumPy array of numbers, a DataFrame or a nested list of
// numbers given where a list belongs is one trajectory, not a list: an
// array protocol that gives numbers makes no list.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>

// The sequence or object array that `object` is as a list, or null when it is
// no list.
pybind11::object trajectoryList(pybind11::handle object);

// The length of such a list, without reading its elements.
uint64_t trajectoryListLength(pybind11::handle list);

// Its elements as they are now, held by a tuple of our own, so that what the
// checks see is what the block reads, whatever happens to the list
// meanwhile.
pybind11::tuple trajectoryListElements(pybind11::handle list);
