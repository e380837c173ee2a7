// Python entries of the optimalAssignment command:
//
//   assignment, total_cost = trajeval.optimal_assignment(cost)
//   row_indices, column_indices = trajeval.assignment_pairs(cost)
//
// Both read what the checks need from the cost array, have the checks of
// optimalAssignmentChecks.h pass or refuse the call (with the Python-only
// refusals of pythonChecks.h where Python needs more), and hand the cost,
// in Fortran or C order as it lies (any other array copied), to the
// rectangular step with the GIL released.  The
// second gives the pairs of the same 0/1 matrix as index arrays, in row
// order.
#pragma once

#include <pybind11/pybind11.h>

pybind11::tuple optimalAssignmentCall(const pybind11::args& positional, const pybind11::kwargs& keywords);

pybind11::tuple assignmentPairsCall(const pybind11::args& positional, const pybind11::kwargs& keywords);
