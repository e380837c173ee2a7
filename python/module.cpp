// The Python module trajeval: the functions and their docstrings.  Each
// function takes its arguments by position or by name and hands them to its
// entry, which checks them as the MATLAB and Octave entries do.
#include <pybind11/pybind11.h>

#include "docstrings.h"
#include "optimalAssignmentBinding.h"
#include "trackPairErrorsBinding.h"

namespace py = pybind11;

PYBIND11_MODULE(trajeval, module) {
  // The docstrings carry their own signatures (see docstrings.h).
  py::options options;
  options.disable_function_signatures();
  module.doc() = docstrings::module;
  module.def("track_pair_errors", &trackPairErrorsCall, docstrings::trackPairErrors);
  module.def("optimal_assignment", &optimalAssignmentCall, docstrings::optimalAssignment);
  module.def("assignment_pairs", &assignmentPairsCall, docstrings::assignmentPairs);
}
