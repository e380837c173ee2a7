// trajeval._core, the compiled core of the Python package trajeval: the two
// commands and the pairs of an assignment, each taking its arguments by
// position or by name and handing them to its entry, which checks them as
// the MATLAB and Octave entries do.  trajeval publishes them with their
// signatures and documentation (trajeval/_commands.py); the functions whose
// names start with an underscore serve trajeval.check_trajectories.
#include <pybind11/pybind11.h>

#include "optimalAssignmentBinding.h"
#include "trackPairErrorsBinding.h"
#include "trajectoryCheckSupport.h"

namespace py = pybind11;

PYBIND11_MODULE(_core, module) {
  module.doc() = "The compiled core of trajeval; use the functions of trajeval itself.";
  module.def("track_pair_errors", &trackPairErrorsCall, "The compiled trajeval.track_pair_errors.");
  module.def("optimal_assignment", &optimalAssignmentCall, "The compiled trajeval.optimal_assignment.");
  module.def("assignment_pairs", &assignmentPairsCall, "The compiled trajeval.assignment_pairs.");
  module.def("_list_elements", &listElementsCall, py::arg("list"));
  module.def("_real_array", &realArrayCall, py::arg("element"));
  module.def("_read_mode", &readModeCall, py::arg("world_coordinates"));
  module.def("_describe_kind", &describeKindCall, py::arg("value"));
}
