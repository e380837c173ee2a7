// Python entry of the trackPairErrors command:
//
//   pair_cost, misses_b, misses_a = trajeval.track_pair_errors(list_a, list_b, threshold, world_coordinates)
//
// It reads what the checks need from the Python objects, has the checks of
// trackPairErrorsChecks.h pass or refuse the call (in the order they fix,
// with the Python-only refusals of pythonChecks.h where Python needs more),
// creates the three outputs, and hands plain arrays to the block filler with
// the GIL released.
#pragma once

#include <pybind11/pybind11.h>

pybind11::tuple trackPairErrorsCall(const pybind11::args& positional, const pybind11::kwargs& keywords);
