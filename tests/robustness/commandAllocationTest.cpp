// Both commands, loaded by the stand-in host, when the machine runs out of
// storage: for every allocation request that a call makes, a run in which
// exactly that request fails.  The out-of-memory exception must leave the
// module to the host, every block the module obtained must have come back,
// and the outputs already stored must hold what the host created them with
// or the finished results of the pairs evaluated before the failure.  Each
// call, failed or not, must also leave the upper halves of the vector
// registers as it found them, in their initial state, also when the
// exception leaves vector code or follows it.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "failingAllocator.h"
#include "mexLoader.h"
#include "standin/shapeOnly.h"
#include "upperVectorState.h"

namespace {

using standin::Array;
using standin::CallOutcome;
using standin::LoadedModule;

// A call that runs out after this many requests is surely looping.
constexpr long requestLimit = 100000;

// The loaded module's mexFunction, an address inside it by which the
// allocator tells the module's requests from the host's and the test's.
const void* entryOf(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  const void* entry = dlsym(handle, "mexFunction");
  dlclose(handle);  // the loader's own reference keeps the module loaded
  return entry;
}

struct Module {
  explicit Module(const std::string& path) : loaded(path), entry(entryOf(path)) {}
  LoadedModule loaded;
  const void* entry;
};

std::vector<const mxArray*> pointers(const std::vector<Array>& arrays) {
  std::vector<const mxArray*> result;
  for (const Array& array : arrays) result.push_back(array.get());
  return result;
}

std::vector<size_t> shapeOf(const mxArray* array) {
  const mwSize* dimensions = mxGetDimensions(array);
  return std::vector<size_t>(dimensions, dimensions + mxGetNumberOfDimensions(array));
}

bool isOutOfMemory(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Calls the module once for every request it makes, refusing that request,
// and hands each failed call's outcome to `checkFailed` (with the number of
// the refused request).  Returns the outcome of the first call that needed no
// refused request, which the caller compares with a normal call.
template <typename CheckFailed>
CallOutcome callFailingEachRequest(const Module& module, int requestedOutputs, const std::vector<Array>& inputs,
                                   CheckFailed checkFailed) {
  std::string why;
  const bool stateReported = vectorstate::inUseReported(why);
  for (long k = 1; k <= requestLimit; ++k) {
    failingallocator::startWatch(module.entry, k);
    vectorstate::clearUpperHalves();
    CallOutcome outcome = module.loaded.callCapturing(requestedOutputs, pointers(inputs));
    const uint64_t upperHalves = stateReported ? vectorstate::upperHalvesInUse() : 0;
    const failingallocator::Tally tally = failingallocator::stopWatch();
    EXPECT_FALSE(tally.overflow);
    EXPECT_EQ(upperHalves, 0u) << "request " << k << ": the call left "
                               << vectorstate::describeUpperHalves(upperHalves) << " in use";
    if (tally.requests < k) {
      // The call made fewer than k requests, so nothing was refused: it must
      // have finished normally and released all it obtained.
      EXPECT_FALSE(outcome.failure) << "a call without a refused request failed";
      EXPECT_EQ(tally.outstanding, 0) << "blocks kept after a normal call";
      return outcome;
    }
    SCOPED_TRACE("refused request " + std::to_string(k) + " of the module");
    EXPECT_TRUE(outcome.failure && isOutOfMemory(outcome.failure))
        << "the out-of-memory exception did not reach the host";
    EXPECT_EQ(tally.outstanding, 0) << tally.outstanding << " blocks of the module not released";
    checkFailed(outcome, k);
  }
  ADD_FAILURE() << "the call was still making requests after " << requestLimit;
  return {};
}

// ---------------------------------------------------------------------------
// optimalAssignment

class OptimalAssignmentOutOfMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module = new Module(OPTIMAL_ASSIGNMENT_MODULE); }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  static Module* module;
};
Module* OptimalAssignmentOutOfMemory::module = nullptr;

TEST_F(OptimalAssignmentOutOfMemory, EveryFailedRequestLeavesZeroOutputsAndNoBlock) {
  struct Case {
    const char* name;
    size_t rows, columns;
    std::vector<double> cost;  // column-major
  };
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Case> cases = {
      {"square with searches", 3, 3, {4, 2, 3, 1, 0, 2, 3, 5, 2}},
      {"wide", 2, 5, {1, 2, 5, 8, 9, 3, 4, 4, 7, 1}},
      {"tall", 6, 2, {1, 2, 9, 4, 5, 6, 5, 8, 3, 1, 7, 2}},
      {"infinite and padding costs", 3, 3, {inf, 1, 1e8, 1, inf, 2, 1e8, 3, inf}},
      // Every row's least cost in column 0: searches, with storage of their
      // own on whole numbers.
      {"wide, searches on whole numbers", 3, 6, {0, 0, 0, 1, 2, 3, 2, 3, 1, 3, 1, 2, 1, 1, 2, 2, 3, 3}},
  };
  // Large enough for whole blocks of vector lanes and, past 64 rows, the
  // set-up by tiles: requests then fail after vector code ran.
  auto drawn = [](const char* name, size_t rows, size_t columns, unsigned wholeBelow) {
    Case c{name, rows, columns, std::vector<double>(rows * columns)};
    unsigned state = 12345;
    for (double& x : c.cost) {
      state = state * 1103515245u + 12345u;
      x = wholeBelow > 0 ? static_cast<double>((state >> 8) % wholeBelow) : static_cast<double>(state >> 8) / 16777216.0;
    }
    return c;
  };
  cases.push_back(drawn("square 70 x 70, reals", 70, 70, 0));
  cases.push_back(drawn("square 70 x 70, whole numbers", 70, 70, 10));
  cases.push_back(drawn("tall 80 x 9, reals", 80, 9, 0));
  cases.push_back(drawn("wide 9 x 80, whole numbers", 9, 80, 100));
  // (The block of its own that the copy into rows takes from 4 MiB on is
  // refused in robustness_core_tests: here, under memcheck, such a case
  // would take seconds.)
  ASSERT_NE(module->entry, nullptr);
  for (const Case& c : cases) {
    for (int requested : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(requested) + " outputs");
      std::vector<Array> inputs;
      inputs.push_back(standin::doubleMatrix(c.rows, c.columns, c.cost));
      const std::vector<Array> expected = module->loaded.call(requested, pointers(inputs));

      long refusedRequests = 0;
      const CallOutcome last = callFailingEachRequest(
          *module, requested, inputs, [&](const CallOutcome& outcome, long) {
            ++refusedRequests;
            // Both outputs are created before the module obtains anything,
            // and written only after the solver has returned.
            ASSERT_EQ(outcome.outputs.size(), static_cast<size_t>(requested));
            ASSERT_NE(outcome.outputs[0], nullptr);
            EXPECT_EQ(shapeOf(outcome.outputs[0].get()), (std::vector<size_t>{c.rows, c.columns}));
            EXPECT_EQ(standin::values(outcome.outputs[0].get()), std::vector<double>(c.rows * c.columns, 0.0));
            if (requested >= 2) {
              ASSERT_NE(outcome.outputs[1], nullptr);
              EXPECT_EQ(standin::values(outcome.outputs[1].get()), std::vector<double>{0.0});
            }
          });
      // The module's storage must come from the allocator under test;
      // otherwise nothing above was tried.
      EXPECT_GT(refusedRequests, 0);
      ASSERT_EQ(last.outputs.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(standin::values(last.outputs[k].get()), standin::values(expected[k].get()));
    }
  }
}

// ---------------------------------------------------------------------------
// trackPairErrors

// A trajectory of frames first..last, 8 columns: world position (frame * dx,
// 0) and the box (frame * dx, 0, 2, 2).
Array trajectory(int first, int last, double dx) {
  const size_t rows = static_cast<size_t>(last - first + 1);
  Array matrix = standin::doubleMatrix(rows, 8);
  double* data = mxGetPr(matrix.get());
  for (size_t r = 0; r < rows; ++r) {
    const double frame = first + static_cast<double>(r);
    const double row[8] = {frame, 0, frame * dx, 0, 2, 2, frame * dx, 0};
    for (size_t c = 0; c < 8; ++c) data[r + c * rows] = row[c];
  }
  return matrix;
}

Array cellRow(std::vector<Array> elements) {
  const size_t count = elements.size();
  return standin::cellArray({1, count}, std::move(elements));
}

// Two trajectories in the first list, three in the second; every pair whose
// spans meet has misses on both sides, so an evaluated pair is told from one
// left at the host's zeros.
std::vector<Array> blockInputs(double worldCoordinates) {
  std::vector<Array> listA;
  listA.push_back(trajectory(1, 6, 0.0));
  listA.push_back(trajectory(4, 12, 0.5));
  std::vector<Array> listB;
  listB.push_back(trajectory(2, 9, 1.0));
  listB.push_back(trajectory(30, 31, 0.0));  // meets neither
  listB.push_back(trajectory(5, 14, 0.25));
  std::vector<Array> inputs;
  inputs.push_back(cellRow(std::move(listA)));
  inputs.push_back(cellRow(std::move(listB)));
  inputs.push_back(standin::doubleScalar(worldCoordinates != 0.0 ? 1.0 : 0.5));
  inputs.push_back(standin::doubleScalar(worldCoordinates));
  return inputs;
}

class TrackPairErrorsOutOfMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module = new Module(TRACK_PAIR_ERRORS_MODULE); }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  static Module* module;
};
Module* TrackPairErrorsOutOfMemory::module = nullptr;

TEST_F(TrackPairErrorsOutOfMemory, EveryFailedRequestKeepsHostZerosForPairsNotEvaluated) {
  const size_t countA = 2;
  const size_t countB = 3;
  ASSERT_NE(module->entry, nullptr);
  for (double mode : {1.0, 0.0}) {
    for (int requested : {1, 2, 3}) {
      SCOPED_TRACE(std::string(mode != 0.0 ? "world" : "box") + " mode, " + std::to_string(requested) + " outputs");
      const std::vector<Array> inputs = blockInputs(mode);
      const std::vector<Array> expected = module->loaded.call(requested, pointers(inputs));
      for (const Array& block : expected)
        for (double value : standin::values(block.get())) ASSERT_NE(value, 0.0) << "a pair without misses";

      long refusedRequests = 0;
      const CallOutcome last = callFailingEachRequest(*module, requested, inputs, [&](const CallOutcome& outcome,
                                                                                      long) {
        ++refusedRequests;
        // The outputs exist before any pair is evaluated.  Pairs are
        // evaluated one after another, a in the outer loop and b in the
        // inner: those before the failure hold their results, every later
        // one the host's zeros, in every output alike.
        ASSERT_EQ(outcome.outputs.size(), static_cast<size_t>(requested));
        std::vector<std::vector<double>> blocks;
        for (const Array& output : outcome.outputs) {
          ASSERT_NE(output, nullptr);
          EXPECT_EQ(shapeOf(output.get()), (std::vector<size_t>{countA, countB}));
          blocks.push_back(standin::values(output.get()));
        }
        bool evaluated = true;
        for (size_t a = 0; a < countA; ++a) {
          for (size_t b = 0; b < countB; ++b) {
            const size_t p = a + b * countA;
            if (evaluated && standin::values(expected[0].get())[p] != blocks[0][p]) evaluated = false;
            for (size_t k = 0; k < blocks.size(); ++k) {
              const double want = evaluated ? standin::values(expected[k].get())[p] : 0.0;
              EXPECT_EQ(blocks[k][p], want) << "output " << k + 1 << ", pair (" << a << ", " << b << ")";
            }
          }
        }
      });
      EXPECT_GT(refusedRequests, 0);
      ASSERT_EQ(last.outputs.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(standin::values(last.outputs[k].get()), standin::values(expected[k].get()));
    }
  }
}

// ---------------------------------------------------------------------------
// Refusals come before the module obtains anything.

double physicalMemory() {
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

TEST(RefusedCalls, ObtainNoStorage) {
  Module assignment(OPTIMAL_ASSIGNMENT_MODULE);
  Module pairs(TRACK_PAIR_ERRORS_MODULE);
  ASSERT_NE(assignment.entry, nullptr);
  ASSERT_NE(pairs.entry, nullptr);

  struct Case {
    const char* name;
    const Module* module;
    int requestedOutputs;
    std::function<std::vector<Array>()> inputs;
    const char* identifier;
  };
  const std::vector<Case> cases = {
      {"cost matrix of class single", &assignment, 2,
       [] {
         std::vector<Array> inputs;
         inputs.push_back(Array(mxCreateNumericMatrix(3, 3, mxSINGLE_CLASS, mxREAL)));
         return inputs;
       },
       "optimalAssignment:notRealDouble"},
      {"cost matrix too large for the machine", &assignment, 2,
       [] {
         // The largest square a call may pass, as a shape without elements,
         // needs 36.5 GB (on machines with more memory the case is left out
         // below).
         const mwSize shape[2] = {46340, 46340};
         std::vector<Array> inputs;
         inputs.push_back(Array(standinCreateShapeOnly(mxDOUBLE_CLASS, 2, shape)));
         return inputs;
       },
       "optimalAssignment:notEnoughMemory"},
      {"three outputs of optimalAssignment", &assignment, 3,
       [] {
         std::vector<Array> inputs;
         inputs.push_back(standin::doubleMatrix(3, 3));
         return inputs;
       },
       "optimalAssignment:tooManyOutputs"},
      {"missing trajectory", &pairs, 3,
       [] {
         std::vector<Array> inputs = blockInputs(1.0);
         inputs[1] = standin::cellArray({1, 2}, {});
         return inputs;
       },
       "trackPairErrors:missingTrajectory"},
      {"six columns in world mode", &pairs, 3,
       [] {
         std::vector<Array> inputs = blockInputs(1.0);
         std::vector<Array> list;
         list.push_back(standin::doubleMatrix(2, 6));
         inputs[0] = cellRow(std::move(list));
         return inputs;
       },
       "trackPairErrors:tooFewColumns"},
      {"five inputs of trackPairErrors", &pairs, 3,
       [] {
         std::vector<Array> inputs = blockInputs(1.0);
         inputs.push_back(standin::doubleScalar(0.0));
         return inputs;
       },
       "trackPairErrors:tooManyInputs"},
  };
  // The assignment matrix, the costs copied into rows, an eighth more and 40
  // bytes per column.
  const double largestCall = 17.0 * 46340.0 * 46340.0 + 40.0 * 46340.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.identifier) == "optimalAssignment:notEnoughMemory" && physicalMemory() >= largestCall)
      continue;  // this machine could hold the call
    const std::vector<Array> inputs = c.inputs();
    failingallocator::startWatch(c.module->entry, 0);
    CallOutcome outcome = c.module->loaded.callCapturing(c.requestedOutputs, pointers(inputs));
    const failingallocator::Tally tally = failingallocator::stopWatch();
    EXPECT_EQ(tally.requests, 0);
    ASSERT_TRUE(outcome.failure);
    try {
      std::rethrow_exception(outcome.failure);
    } catch (const standin::HostRefusal& refusal) {
      EXPECT_EQ(refusal.identifier(), c.identifier);
    } catch (...) {
      ADD_FAILURE() << "not a refusal";
    }
  }
}

}  // namespace
