// Calls whose storage the machine cannot give: both commands refuse them
// before they obtain anything, naming what the call would need and what the
// machine has, instead of letting the kernel kill the host when the pages run
// out.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "commandTestSupport.h"
#include "standin/shapeOnly.h"

namespace {

using commandtest::Array;
using commandtest::cellOfShape;
using commandtest::Frame;
using commandtest::pointers;
using commandtest::trajectory;

double physicalMemory() {
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::string physicalMemoryText() {
  return std::to_string(static_cast<long long>(sysconf(_SC_PHYS_PAGES)) *
                        static_cast<long long>(sysconf(_SC_PAGESIZE)));
}

// Runs the call, expects the refusal and checks that no output was created.
void expectStorageRefusal(const standin::LoadedModule& module, int requestedOutputs,
                          const std::vector<const mxArray*>& inputs, const std::string& identifier,
                          const std::vector<std::string>& messageParts) {
  standin::CallOutcome outcome = module.callCapturing(requestedOutputs, inputs);
  ASSERT_TRUE(outcome.failure) << "the call returned";
  try {
    std::rethrow_exception(outcome.failure);
  } catch (const standin::HostRefusal& refusal) {
    EXPECT_EQ(refusal.identifier(), identifier) << refusal.what();
    for (const std::string& part : messageParts)
      EXPECT_NE(std::string(refusal.what()).find(part), std::string::npos)
          << "message \"" << refusal.what() << "\" lacks \"" << part << "\"";
  } catch (const std::exception& other) {
    ADD_FAILURE() << "expected a refusal, got " << other.what();
  }
  for (const Array& output : outcome.outputs) EXPECT_EQ(output, nullptr) << "an output was created";
}

// The largest square a call may pass, 46340 by 46340 (fewer than 2^31
// elements), as a shape without elements.  The call needs the assignment
// matrix (in which the costs are also copied into rows), at most an eighth
// more for the searches and 40 bytes per column: 19.3 GB.  On a machine with
// more memory the call would run, so the case is left out there.
TEST(StorageLimit, OptimalAssignmentRefusesAMatrixBeyondPhysicalMemory) {
  const mwSize side = 46340;
  const double cells = static_cast<double>(side) * static_cast<double>(side);
  const double needed = 9.0 * cells + 40.0 * static_cast<double>(side);
  if (physicalMemory() >= needed) GTEST_SKIP() << "this machine could hold the largest call";
  const mwSize shape[2] = {side, side};
  Array cost(standinCreateShapeOnly(mxDOUBLE_CLASS, 2, shape));

  standin::LoadedModule module(OPTIMAL_ASSIGNMENT_MODULE);
  for (int requested : {1, 2}) {
    SCOPED_TRACE(requested);
    expectStorageRefusal(module, requested, {cost.get()}, "optimalAssignment:notEnoughMemory",
                         {"46340 by 46340", "bytes", physicalMemoryText()});
  }
}

// Padding is never stored, so wide calls need storage in proportion to
// their elements: 5 by 60000 (once refused, as a 28.8 GB square) and 20 by
// 200000 are solved.  Row i costs 0 in column (997 i) mod N and 1 to 7
// elsewhere.
TEST(StorageLimit, OptimalAssignmentSolvesWideMatricesWithoutTheirPaddedSquare) {
  standin::LoadedModule module(OPTIMAL_ASSIGNMENT_MODULE);
  for (const auto& shape : {std::pair<size_t, size_t>{5, 60000}, std::pair<size_t, size_t>{20, 200000}}) {
    const size_t rows = shape.first;
    const size_t columns = shape.second;
    SCOPED_TRACE(std::to_string(rows) + " by " + std::to_string(columns));
    Array cost = standin::doubleMatrix(rows, columns);
    double* data = mxGetPr(cost.get());
    for (size_t j = 0; j < columns; ++j)
      for (size_t i = 0; i < rows; ++i) data[i + j * rows] = j == (997 * i) % columns ? 0.0 : 1.0 + (i + j) % 7;

    const std::vector<Array> outputs = module.call(2, {cost.get()});
    ASSERT_EQ(outputs.size(), 2u);
    const std::vector<double> assignment = standin::values(outputs[0].get());
    size_t ones = 0;
    for (size_t j = 0; j < columns; ++j)
      for (size_t i = 0; i < rows; ++i) {
        const double expected = j == (997 * i) % columns ? 1.0 : 0.0;
        if (assignment[i + j * rows] != expected) ADD_FAILURE() << "element (" << i << ", " << j << ")";
        ones += assignment[i + j * rows] == 1.0;
      }
    EXPECT_EQ(ones, rows);
    EXPECT_EQ(standin::values(outputs[1].get()), std::vector<double>{0.0});
  }
}

TEST(StorageLimit, TrackPairErrorsRefusesBlocksBeyondPhysicalMemory) {
  // 2^16 by 2^15 trajectories, the most pairs a call may have: the three
  // blocks alone take 3 * 8 * 2^31 bytes, 51.5 GB.
  const size_t countA = size_t{1} << 16;
  const size_t countB = size_t{1} << 15;
  const double blocks = 3.0 * 8.0 * static_cast<double>(countA) * static_cast<double>(countB);
  if (physicalMemory() >= blocks) GTEST_SKIP() << "this machine could hold the blocks of the largest call";

  std::vector<Array> listA;
  for (size_t k = 0; k < countA; ++k) listA.push_back(trajectory({{1, 0, 0, 1, 1, 0, 0}}));
  std::vector<Array> listB;
  for (size_t k = 0; k < countB; ++k) listB.push_back(trajectory({{2, 0, 0, 1, 1, 0, 0}}));
  std::vector<Array> inputs;
  inputs.push_back(cellOfShape({1, countA}, std::move(listA)));
  inputs.push_back(cellOfShape({countB, 1}, std::move(listB)));
  inputs.push_back(standin::doubleScalar(1.0));
  inputs.push_back(standin::doubleScalar(1.0));

  standin::LoadedModule module(TRACK_PAIR_ERRORS_MODULE);
  for (int requested : {1, 3}) {
    SCOPED_TRACE(requested);
    expectStorageRefusal(module, requested, pointers(inputs), "trackPairErrors:notEnoughMemory",
                         {"65536 by 32768", "bytes", physicalMemoryText()});
  }
}

}  // namespace
