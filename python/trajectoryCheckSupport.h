// What trajeval.check_trajectories (pure Python) needs to look through a
// list as track_pair_errors takes it: the same rules for lists, for
// trajectories given as any array_like, and for the mode flag, so that the
// two never disagree on what a call holds.  Private to the package (the
// extension's names that start with an underscore are not its interface).
#pragma once

#include <pybind11/pybind11.h>

// _list_elements(list): the elements of a list of trajectories as a tuple
// (an object array's in Fortran order), or None when `list` is none.
pybind11::object listElementsCall(pybind11::handle list);

// _real_array(element): (values, "") when the element is an array_like of
// real numbers that float64 holds exactly, with values a float64 array (in
// Fortran order when it has 2 dimensions); else (None, what is wrong, as the
// end of a sentence about the element: "is None, not an array of real
// numbers", "is a complex128 array, not an array of real numbers", "holds the
// int64 value 9007199254740993, which has no exact float64 equal").
pybind11::tuple realArrayCall(pybind11::handle element);

// _read_mode(world_coordinates): (numeric, elements, world, given): whether
// the flag is a real number or an array_like of them, its element count,
// whether its first element selects world mode (it is nonzero, NaN
// included), and what it is when not numeric ("a str").
pybind11::tuple readModeCall(pybind11::handle flag);

// _describe_kind(value): the words by which a refusal names what it was
// given ("a float64 array", "a dict").
pybind11::str describeKindCall(pybind11::handle value);
