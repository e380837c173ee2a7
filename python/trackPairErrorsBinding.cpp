#include "trackPairErrorsBinding.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "blockStorage.h"
#include "arrayLike.h"
#include "callArguments.h"
#include "errorBlock.h"
#include "numberArrays.h"
#include "processMemoryLimit.h"
#include "pythonChecks.h"
#include "raiseRefusal.h"
#include "signalCheck.h"
#include "trackPairErrorsChecks.h"
#include "trajectoryLists.h"

namespace py = pybind11;

namespace {

constexpr const char* command = "trackPairErrors";
constexpr const char* function = "track_pair_errors";
constexpr const char* argumentNames[] = {"list_a", "list_b", "threshold", "world_coordinates"};
constexpr ArgumentNames arguments{argumentNames, 4, "list_a, list_b, threshold, world_coordinates"};

// Python's words for what the command expects, in refusals of the wrong kind.
constexpr TrackPairErrorsWords words{
    "a sequence of trajectories (a list, a tuple or a NumPy object array)",
    "an array_like of real numbers (a NumPy array of bool, integers or floats, nested lists of numbers, a "
    "pandas DataFrame, ...)",
    "a real number (a bool, int or float, a NumPy number, or an array_like of them)", "threshold",
    "world_coordinates"};

const char* listName(int list) { return list == 0 ? "first" : "second"; }

// The first pass over a list: every element checked in order and read as
// an array of real numbers, its rows tallied, and the float64 storage of the
// elements that cannot be read in place added up.  `arrays` holds what was
// read, for the call.
void checkTrajectories(const py::tuple& list, int position, bool worldCoordinates, ListRows& rows,
                       double& copyBytes, std::vector<py::array>& arrays) {
  Refusal refusal{};
  NumberArray reading{};
  arrays.reserve(static_cast<size_t>(rows.count));
  for (uint64_t k = 0; k < rows.count; ++k) {
    const py::handle element = list[static_cast<size_t>(k)];
    TrajectoryFacts facts{!element.is_none(), false, reading.given, 0, 0};
    if (facts.present) {
      readNumberArray(element, reading);
      facts.isRealDouble = static_cast<bool>(reading.array);
    }
    if (!facts.present || !facts.isRealDouble) {
      trajectoryRefused(facts, position, k, worldCoordinates, words, refusal);  // missing or bad: refused
      raiseRefusal(refusal);
    }
    const py::array& array = reading.array;
    if (array.ndim() != 2) {
      char given[kindWordsSize] = "";
      if (!py::isinstance<py::array>(element)) describeKind(element, given);
      trajectoryDimensionsRefused(static_cast<uint64_t>(array.ndim()), position, k, given, refusal);
      raiseRefusal(refusal);
    }
    facts.rows = static_cast<uint64_t>(array.shape(0));
    facts.columns = static_cast<uint64_t>(array.shape(1));
    if (trajectoryRefused(facts, position, k, worldCoordinates, words, refusal)) raiseRefusal(refusal);
    char value[48];
    const char* typeName = reading.inexactType;
    std::string dtypeName;
    bool inexact = reading.inexactIndex >= 0;
    if (inexact) {
      std::snprintf(value, sizeof value, "%s", reading.inexactValue);
    } else if (findInexactValue(matrixView(array), value, sizeof value)) {
      inexact = true;
      dtypeName = py::str(array.dtype().attr("name"));
      typeName = dtypeName.c_str();
    }
    if (inexact) {
      char what[64];
      std::snprintf(what, sizeof what, "Element %llu of the %s list", static_cast<unsigned long long>(k + 1),
                    listName(position));
      inexactValueRefused(command, what, typeName, value, refusal);
      raiseRefusal(refusal);
    }
    countTrajectoryRows(rows, facts.rows);
    if (!readsInPlace(array)) copyBytes += static_cast<double>(array.size()) * sizeof(double);
    arrays.push_back(array);
  }
}

// The plain arrays the block filler reads for one list: each trajectory's
// data where it lies, or the place in `copies` that its float64 copy will
// take (filled by copyTrajectories).
struct ListArrays {
  std::vector<const double*> data;
  std::vector<int32_t> rows;
  std::vector<MatrixView> copied;         // the trajectories to copy, in list order
  std::vector<size_t> copiedTrajectory;   // their positions in the list
  std::vector<size_t> copiedOffset;       // where each copy starts in `copies`
};

// The second pass, after the storage check: gathers what the first pass
// accepted.  Needs the GIL; copying does not.
void gatherList(const std::vector<py::array>& list, int32_t count, ListArrays& arrays, size_t& copyElements) {
  arrays.data.resize(static_cast<size_t>(count));
  arrays.rows.resize(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const auto position = static_cast<size_t>(k);
    const py::array& array = list[position];
    arrays.rows[position] = static_cast<int32_t>(array.shape(0));  // below 2^31 by the checks
    if (readsInPlace(array)) {
      arrays.data[position] = static_cast<const double*>(array.data());
      continue;
    }
    arrays.copied.push_back(matrixView(array));
    arrays.copiedTrajectory.push_back(position);
    arrays.copiedOffset.push_back(copyElements);
    copyElements += static_cast<size_t>(array.size());
  }
}

void copyTrajectories(ListArrays& arrays, double* copies) {
  for (size_t k = 0; k < arrays.copied.size(); ++k) {
    double* copy = copies + arrays.copiedOffset[k];
    copyColumnMajor(arrays.copied[k], copy);
    arrays.data[arrays.copiedTrajectory[k]] = copy;
  }
}

}  // namespace

py::tuple trackPairErrorsCall(const py::args& positional, const py::kwargs& keywords) {
  Refusal refusal{};
  CallArguments given{};
  if (callArgumentsRefused(positional, keywords, command, function, arguments, given, refusal))
    raiseRefusal(refusal);
  // Every call returns all three outputs.
  if (trackPairErrorsCallRefused(given.given, 3, words, refusal)) raiseRefusal(refusal);

  char kind[kindWordsSize] = "";
  py::object lists[2];
  for (int list = 0; list < 2; ++list) {
    lists[list] = trajectoryList(given.values[list]);
    TrajectoryListFacts facts{static_cast<bool>(lists[list]), kind, 0};
    if (facts.isList)
      facts.count = trajectoryListLength(lists[list]);
    else
      describeKind(given.values[list], kind);
    if (trajectoryListRefused(facts, list, words, refusal)) raiseRefusal(refusal);
  }
  ScalarReading scalars[2];
  for (int input = 2; input < 4; ++input) {
    ScalarReading& reading = scalars[input - 2];
    char givenWords[givenWordsSize];
    readScalarArgument(given.values[input], reading, givenWords);
    const ScalarInputFacts facts{reading.isNumeric, givenWords, reading.elements};
    if (scalarInputRefused(facts, input, words, refusal)) raiseRefusal(refusal);
  }
  for (int input = 2; input < 4; ++input) {
    const ScalarReading& reading = scalars[input - 2];
    if (reading.exact) continue;
    char what[48];
    std::snprintf(what, sizeof what, "Input %d (%s)", input + 1, argumentNames[input]);
    inexactValueRefused(command, what, reading.typeName, reading.valueText, refusal);
    raiseRefusal(refusal);
  }
  const double threshold = scalars[0].value;
  const bool worldCoordinates = scalars[1].value != 0.0;  // NaN selects world mode, -0 box mode

  // The elements are held from here on, and the counts are those of what is
  // held.  These references, and the arrays made of elements that are not
  // NumPy arrays, are all the call takes before the storage check.
  const py::tuple listA = trajectoryListElements(lists[0]);
  const py::tuple listB = trajectoryListElements(lists[1]);
  for (int list = 0; list < 2; ++list) {
    const TrajectoryListFacts facts{true, kind, static_cast<uint64_t>((list == 0 ? listA : listB).size())};
    if (trajectoryListRefused(facts, list, words, refusal)) raiseRefusal(refusal);
  }
  ListRows rowsA{static_cast<uint64_t>(listA.size()), 0, 0};
  ListRows rowsB{static_cast<uint64_t>(listB.size()), 0, 0};
  if (blockSizeRefused(rowsA.count, rowsB.count, refusal)) raiseRefusal(refusal);
  double copyBytes = 0.0;
  std::vector<py::array> arraysOfA;
  std::vector<py::array> arraysOfB;
  checkTrajectories(listA, 0, worldCoordinates, rowsA, copyBytes, arraysOfA);
  checkTrajectories(listB, 1, worldCoordinates, rowsB, copyBytes, arraysOfB);
  const MemoryLimit limit = memoryLimitFor(blockStorageBytes(rowsA, rowsB) + copyBytes);
  if (blockStorageRefused(rowsA, rowsB, limit, refusal, copyBytes)) raiseRefusal(refusal);

  // Below 2^31 by the checks above.
  const auto countA = static_cast<int32_t>(rowsA.count);
  const auto countB = static_cast<int32_t>(rowsB.count);
  const std::vector<py::ssize_t> shape{countA, countB};
  py::array_t<double, py::array::f_style> pairCost(shape);
  py::array_t<double, py::array::f_style> missesB(shape);
  py::array_t<double, py::array::f_style> missesA(shape);
  if (countA == 0 || countB == 0) return py::make_tuple(pairCost, missesB, missesA);

  ListArrays arraysA;
  ListArrays arraysB;
  size_t copyElements = 0;
  gatherList(arraysOfA, countA, arraysA, copyElements);
  gatherList(arraysOfB, countB, arraysB, copyElements);
  double* pairCostBlock = pairCost.mutable_data();
  double* missesBBlock = missesB.mutable_data();
  double* missesABlock = missesA.mutable_data();
  SignalCheck signals{};
  const StopRequest stop = stopOnSignal(signals);
  try {
    // arraysOfA and arraysOfB hold every trajectory, and the outputs are
    // ours alone.
    py::gil_scoped_release released;
    // Left unfilled: every element is written.
    const std::unique_ptr<double[]> copies(copyElements > 0 ? new double[copyElements] : nullptr);
    copyTrajectories(arraysA, copies.get());
    copyTrajectories(arraysB, copies.get());
    fillErrorBlock(arraysA.data.data(), arraysA.rows.data(), countA, arraysB.data.data(), arraysB.rows.data(),
                   countB, threshold, worldCoordinates, pairCostBlock, missesBBlock, missesABlock, stop);
  } catch (const ComputationStopped&) {
    throw py::error_already_set();  // what the signal's handler raised; the blocks are dropped
  }
  return py::make_tuple(pairCost, missesB, missesA);
}
