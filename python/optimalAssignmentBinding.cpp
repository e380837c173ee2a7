#include "optimalAssignmentBinding.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arrayLike.h"
#include "callArguments.h"
#include "callStorage.h"
#include "numberArrays.h"
#include "optimalAssignmentChecks.h"
#include "processMemoryLimit.h"
#include "pythonChecks.h"
#include "raiseRefusal.h"
#include "rectangular.h"
#include "signalCheck.h"

namespace py = pybind11;

namespace {

constexpr const char* command = "optimalAssignment";
constexpr const char* argumentNames[] = {"cost"};
constexpr ArgumentNames arguments{argumentNames, 1, "cost"};

// Python's words for what the cost matrix must be.
constexpr const char* costKind =
    "an array_like of real numbers (a NumPy array of bool, integers or floats, nested lists of numbers, a pandas "
    "DataFrame, ...)";

// A cost matrix the checks accepted, and where its elements lie.
struct CostInput {
  py::array array;  // held for the call
  int32_t rows;
  int32_t columns;
  bool inPlace;     // float64, column-major: handed on as it lies
  MatrixView view;  // otherwise copied from here
};

// Runs the checks in order and refuses the call, or fills `cost`.
// `resultBytes` is what the function obtains for its results beyond the
// command's assignment matrix.
void checkCall(const char* function, const py::args& positional, const py::kwargs& keywords,
               double (*resultBytes)(uint64_t rows, uint64_t columns), CostInput& cost) {
  Refusal refusal{};
  CallArguments given{};
  if (callArgumentsRefused(positional, keywords, command, function, arguments, given, refusal))
    raiseRefusal(refusal);
  // Every call returns both outputs.
  if (optimalAssignmentCallRefused(given.given, 2, refusal)) raiseRefusal(refusal);

  NumberArray reading{};
  readNumberArray(given.values[0], reading);
  CostMatrixFacts facts{static_cast<bool>(reading.array), reading.given, 2, 0, 0};
  if (facts.isRealDouble) {
    const py::array& array = reading.array;
    facts.dimensionCount = static_cast<uint64_t>(array.ndim());
    // Rows and columns in MATLAB's manner; only a 2-D array gets past the checks.
    facts.rows = array.ndim() > 0 ? static_cast<uint64_t>(array.shape(0)) : 1;
    facts.columns = 1;
    for (py::ssize_t d = 1; d < array.ndim(); ++d) facts.columns *= static_cast<uint64_t>(array.shape(d));
  }
  if (costMatrixRefused(facts, costKind, refusal)) raiseRefusal(refusal);

  cost.array = reading.array;
  cost.view = matrixView(cost.array);
  char value[48];
  if (reading.inexactIndex >= 0) {
    inexactValueRefused(command, "The cost matrix", reading.inexactType, reading.inexactValue, refusal);
    raiseRefusal(refusal);
  }
  if (findInexactValue(cost.view, value, sizeof value)) {
    const std::string typeName = py::str(cost.array.dtype().attr("name"));
    inexactValueRefused(command, "The cost matrix", typeName.c_str(), value, refusal);
    raiseRefusal(refusal);
  }
  cost.inPlace = readsInPlace(cost.array);
  const double copyBytes = cost.inPlace ? 0.0 : static_cast<double>(facts.rows * facts.columns) * sizeof(double);
  const double hostBytes = copyBytes + resultBytes(facts.rows, facts.columns);
  const MemoryLimit limit = memoryLimitFor(callStorageBytes(facts.rows, facts.columns) + hostBytes);
  if (assignmentStorageRefused(facts.rows, facts.columns, limit, refusal, hostBytes)) raiseRefusal(refusal);
  // Below 2^31 by the checks above.
  cost.rows = static_cast<int32_t>(facts.rows);
  cost.columns = static_cast<int32_t>(facts.columns);
}

// The rectangular step on the cost as it lies, or on its float64 copy.
// Needs no GIL.  assignment must be zero-filled.  A stop leaves it with
// nothing to be used.
void solve(const CostInput& cost, const double* data, double* assignment, double* totalCost,
           const StopRequest& stop) {
  CopyStorage copy;  // left unfilled: every element is written
  if (!cost.inPlace) {
    copy = obtainCopyStorage(static_cast<size_t>(cost.rows) * static_cast<size_t>(cost.columns));
    copyColumnMajor(cost.view, copy.get());
    data = copy.get();
  }
  assignRectangular(data, cost.rows, cost.columns, assignment, totalCost, stop);
}

double noResultBytes(uint64_t, uint64_t) { return 0.0; }

// The column of each row and the two index arrays.
double pairsBytes(uint64_t rows, uint64_t columns) {
  const double pairs = static_cast<double>(rows < columns ? rows : columns);
  return static_cast<double>(rows) * sizeof(int64_t) + 2.0 * pairs * sizeof(py::ssize_t);
}

}  // namespace

py::tuple optimalAssignmentCall(const py::args& positional, const py::kwargs& keywords) {
  CostInput cost{};
  checkCall("optimal_assignment", positional, keywords, noResultBytes, cost);
  // Zero-filled, as the rectangular step needs; NumPy's zeros obtains
  // zeroed pages rather than writing every element while the GIL is held.
  auto assignment = py::array_t<double, py::array::f_style>::ensure(
      py::module_::import("numpy").attr("zeros")(py::make_tuple(cost.rows, cost.columns), "float64", "F"));
  if (!assignment) throw py::error_already_set();
  double totalCost = 0.0;
  if (cost.rows > 0 && cost.columns > 0) {
    const auto* data = static_cast<const double*>(cost.array.data());
    double* assignmentMatrix = assignment.mutable_data();
    SignalCheck signals{};
    const StopRequest stop = stopOnSignal(signals);
    try {
      py::gil_scoped_release released;
      solve(cost, data, assignmentMatrix, &totalCost, stop);
    } catch (const ComputationStopped&) {
      throw py::error_already_set();  // what the signal's handler raised; the assignment is dropped
    }
  }
  return py::make_tuple(assignment, py::float_(totalCost));
}

py::tuple assignmentPairsCall(const py::args& positional, const py::kwargs& keywords) {
  CostInput cost{};
  checkCall("assignment_pairs", positional, keywords, pairsBytes, cost);
  // For each row the column of its reported pair, or -1.
  std::vector<int64_t> columnOfRow;
  py::ssize_t pairs = 0;
  if (cost.rows > 0 && cost.columns > 0) {
    const auto* data = static_cast<const double*>(cost.array.data());
    SignalCheck signals{};
    const StopRequest stop = stopOnSignal(signals);
    try {
      py::gil_scoped_release released;
      const auto rows = static_cast<size_t>(cost.rows);
      std::vector<double> assignment(rows * static_cast<size_t>(cost.columns), 0.0);
      double totalCost = 0.0;
      solve(cost, data, assignment.data(), &totalCost, stop);
      columnOfRow.assign(rows, -1);
      for (int32_t j = 0; j < cost.columns; ++j) {
        const double* column = assignment.data() + static_cast<size_t>(j) * rows;
        for (size_t i = 0; i < rows; ++i)
          if (column[i] == 1.0) columnOfRow[i] = j;
      }
    } catch (const ComputationStopped&) {
      throw py::error_already_set();  // what the signal's handler raised
    }
    for (const int64_t j : columnOfRow) pairs += j >= 0 ? 1 : 0;
  }
  py::array_t<py::ssize_t> rowIndices(pairs);
  py::array_t<py::ssize_t> columnIndices(pairs);
  py::ssize_t* rowsOut = rowIndices.mutable_data();
  py::ssize_t* columnsOut = columnIndices.mutable_data();
  py::ssize_t k = 0;
  for (size_t i = 0; i < columnOfRow.size(); ++i) {
    if (columnOfRow[i] < 0) continue;
    rowsOut[k] = static_cast<py::ssize_t>(i);
    columnsOut[k] = static_cast<py::ssize_t>(columnOfRow[i]);
    ++k;
  }
  return py::make_tuple(rowIndices, columnIndices);
}
