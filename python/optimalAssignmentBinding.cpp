#include "optimalAssignmentBinding.h"

#include <pybind11/numpy.h>

#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <new>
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
#include "workingBlock.h"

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
  bool inPlace;     // float64 in Fortran or C order: handed on as it lies
  CostOrder order;  // how what is handed on lies: the array, or its copy
  MatrixView view;  // otherwise copied from here
};

// Runs the checks in order and refuses the call, or fills `cost`.
// `resultBytes` is what the function obtains for its results beyond the
// command's own storage (callStorageBytes), whose rows-by-columns block is
// the assignment matrix, or, for the pairs, the copy into rows that a search
// needs.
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
  // A C-ordered float64 array already is the rows that the searches read,
  // and is handed on as it lies, as a Fortran-ordered one is.  Any other is
  // copied in its own order, rows or columns, whichever lie closer together
  // (an array of one row or one column is the same in both).
  const bool inColumnMajor = readsInPlace(cost.array);
  const bool inRowMajor = !inColumnMajor && readsInPlaceByRows(cost.array);
  cost.inPlace = inColumnMajor || inRowMajor;
  cost.order = inRowMajor || (!cost.inPlace && copiesByRows(cost.view)) ? CostOrder::rowMajor : CostOrder::columnMajor;
  const double copyBytes = cost.inPlace ? 0.0 : static_cast<double>(facts.rows * facts.columns) * sizeof(double);
  const double hostBytes = copyBytes + resultBytes(facts.rows, facts.columns);
  const MemoryLimit limit = memoryLimitFor(callStorageBytes(facts.rows, facts.columns, cost.order) + hostBytes);
  if (assignmentStorageRefused(facts.rows, facts.columns, limit, refusal, hostBytes, cost.order))
    raiseRefusal(refusal);
  // Below 2^31 by the checks above.
  cost.rows = static_cast<int32_t>(facts.rows);
  cost.columns = static_cast<int32_t>(facts.columns);
}

// The cost as it lies, or its float64 copy in cost.order, made into
// `copy`.  Needs no GIL.
const double* costAsHandedOn(const CostInput& cost, CopyStorage& copy) {
  if (cost.inPlace) return static_cast<const double*>(cost.array.data());
  // Left unfilled: every element is written.
  copy = obtainCopyStorage(static_cast<size_t>(cost.rows) * static_cast<size_t>(cost.columns));
  if (cost.order == CostOrder::rowMajor)
    copyRowMajor(cost.view, copy.get());
  else
    copyColumnMajor(cost.view, copy.get());
  return copy.get();
}

// Fresh pages from the system that an array's capsule gives back.
struct FreshPages {
  void* start;
  size_t bytes;
};

void releaseFreshPages(void* pages) {
  const auto* fresh = static_cast<const FreshPages*>(pages);
  munmap(fresh->start, fresh->bytes);
  delete fresh;
}

// The zero-filled rows-by-columns assignment matrix, in Fortran order, as
// the rectangular step needs it.  From hugePagesFromBytes on, where the
// step writes only the pairs into it, it is a mapping of fresh pages from
// the system, which are zero already: only the pages of the pairs are
// written, and a page is read as the system's one zero page until written.
// NumPy's zeros would take such a block from the allocator, which hands out
// freed storage again below its threshold (32 MiB at most) and then clears
// it, one write of the whole matrix per call.  Smaller matrices take
// NumPy's zeros; the step uses them as its own scratch.
py::array_t<double, py::array::f_style> zeroAssignmentMatrix(int32_t rows, int32_t columns) {
  const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(columns) * sizeof(double);
  if (bytes < hugePagesFromBytes) {
    auto zeros = py::array_t<double, py::array::f_style>::ensure(
        py::module_::import("numpy").attr("zeros")(py::make_tuple(rows, columns), "float64", "F"));
    if (!zeros) throw py::error_already_set();
    return zeros;
  }
  void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  FreshPages* pages = nullptr;
  py::capsule owner;
  try {
    pages = new FreshPages{start, bytes};
    owner = py::capsule(pages, releaseFreshPages);
  } catch (...) {
    munmap(start, bytes);
    delete pages;
    throw;
  }
  // From here the capsule gives the pages back, with the array or without.
  return py::array_t<double, py::array::f_style>(
      {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)},
      {static_cast<py::ssize_t>(sizeof(double)), static_cast<py::ssize_t>(sizeof(double)) * rows},
      static_cast<const double*>(start), owner);
}

double noResultBytes(uint64_t, uint64_t) { return 0.0; }

// The rectangular step's two lists of pairs, min(rows, columns) entries
// each.  The index arrays returned are made after the step has released its
// own storage, which is larger.
double pairsBytes(uint64_t rows, uint64_t columns) {
  const double pairs = static_cast<double>(rows < columns ? rows : columns);
  return 2.0 * pairs * sizeof(int32_t);
}

}  // namespace

py::tuple optimalAssignmentCall(const py::args& positional, const py::kwargs& keywords) {
  CostInput cost{};
  checkCall("optimal_assignment", positional, keywords, noResultBytes, cost);
  auto assignment = zeroAssignmentMatrix(cost.rows, cost.columns);
  double totalCost = 0.0;
  if (cost.rows > 0 && cost.columns > 0) {
    double* assignmentMatrix = assignment.mutable_data();
    SignalCheck signals{};
    const StopRequest stop = stopOnSignal(signals);
    try {
      py::gil_scoped_release released;
      CopyStorage copy;
      assignRectangular(costAsHandedOn(cost, copy), cost.rows, cost.columns, assignmentMatrix, &totalCost, stop,
                        cost.order);
    } catch (const ComputationStopped&) {
      throw py::error_already_set();  // what the signal's handler raised; the assignment is dropped
    }
  }
  return py::make_tuple(assignment, py::float_(totalCost));
}

py::tuple assignmentPairsCall(const py::args& positional, const py::kwargs& keywords) {
  CostInput cost{};
  checkCall("assignment_pairs", positional, keywords, pairsBytes, cost);
  // The pairs straight from the solver's mates, in row order: no 0/1 matrix.
  std::vector<int32_t> pairRows;
  std::vector<int32_t> pairColumns;
  int32_t pairCount = 0;
  if (cost.rows > 0 && cost.columns > 0) {
    SignalCheck signals{};
    const StopRequest stop = stopOnSignal(signals);
    try {
      py::gil_scoped_release released;
      const auto most = static_cast<size_t>(cost.rows < cost.columns ? cost.rows : cost.columns);
      pairRows.resize(most);
      pairColumns.resize(most);
      CopyStorage copy;
      double totalCost = 0.0;
      assignRectangularPairs(costAsHandedOn(cost, copy), cost.rows, cost.columns, pairRows.data(),
                             pairColumns.data(), &pairCount, &totalCost, stop, cost.order);
    } catch (const ComputationStopped&) {
      throw py::error_already_set();  // what the signal's handler raised
    }
  }
  py::array_t<py::ssize_t> rowIndices(pairCount);
  py::array_t<py::ssize_t> columnIndices(pairCount);
  py::ssize_t* rowsOut = rowIndices.mutable_data();
  py::ssize_t* columnsOut = columnIndices.mutable_data();
  for (int32_t k = 0; k < pairCount; ++k) {
    rowsOut[k] = pairRows[static_cast<size_t>(k)];
    columnsOut[k] = pairColumns[static_cast<size_t>(k)];
  }
  return py::make_tuple(rowIndices, columnIndices);
}
