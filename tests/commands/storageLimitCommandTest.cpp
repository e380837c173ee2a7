// Calls whose storage the process cannot have: both commands refuse them
// before they obtain anything, naming what the call would need and the limit
// that applies, instead of letting the kernel kill the host when the pages
// run out.  Against the machine's memory, and against an address-space cap
// that the test sets on its own process.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "commandTestSupport.h"
#include "processMemoryLimit.h"
#include "standin/shapeOnly.h"

namespace {

using commandtest::Array;
using commandtest::cellOfShape;
using commandtest::Frame;
using commandtest::pointers;
using commandtest::trajectory;

// The value of the limit that applies to this process now, as the refusal
// writes it.  (Physical memory here, unless the test runs in a control group
// or under a ulimit below it.)
std::string limitValueText() {
  return std::to_string(static_cast<long long>(processMemoryLimit().limitBytes)) + " bytes";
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
// matrix, the costs copied into rows, at most an eighth more for the
// searches, 40 bytes per column, and the host's copy of the assignment
// matrix when it takes it back: 53.7 GB.  Where the process could have that
// much the call would run, so the case is left out there.
TEST(StorageLimit, OptimalAssignmentRefusesAMatrixBeyondPhysicalMemory) {
  const mwSize side = 46340;
  const double cells = static_cast<double>(side) * static_cast<double>(side);
  const double needed = 25.0 * cells + 40.0 * static_cast<double>(side);
  if (processMemoryLimit().roomBytes >= needed) GTEST_SKIP() << "this process could hold the largest call";
  const mwSize shape[2] = {side, side};
  Array cost(standinCreateShapeOnly(mxDOUBLE_CLASS, 2, shape));

  standin::LoadedModule module(OPTIMAL_ASSIGNMENT_MODULE);
  for (int requested : {1, 2}) {
    SCOPED_TRACE(requested);
    expectStorageRefusal(module, requested, {cost.get()}, "optimalAssignment:notEnoughMemory",
                         {"46340 by 46340", "bytes", limitValueText()});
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
  if (processMemoryLimit().roomBytes >= blocks) GTEST_SKIP() << "this process could hold the blocks of the largest call";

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
                         {"65536 by 32768", "bytes", limitValueText()});
  }
}

// The process's address space capped at what it maps now plus `room`, for
// the scope of a test; the soft limit goes back up afterwards.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(double room) {
    getrlimit(RLIMIT_AS, &saved_);
    double mapped = 0.0;
    double data = 0.0;
    mappedBytes("/proc/self/status", mapped, data);
    struct rlimit capped = saved_;
    capped.rlim_cur = static_cast<rlim_t>(mapped + room);
    cap_ = capped.rlim_cur;
    applied_ = setrlimit(RLIMIT_AS, &capped) == 0;
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
  bool applied() const { return applied_; }
  std::string capText() const { return std::to_string(static_cast<unsigned long long>(cap_)) + " bytes"; }

 private:
  struct rlimit saved_ {};
  rlim_t cap_ = 0;
  bool applied_ = false;
};

TEST(StorageLimit, BothCommandsRefuseCallsBeyondAnAddressSpaceCap) {
  // Under a cap of 64 MB beyond what is mapped: a 10-by-1000000 cost matrix
  // needs 130 MB (its copy into rows in the assignment matrix, the searches'
  // storage and 40 bytes a column), and 4000 by 4000 one-frame trajectories
  // need 384 MB of blocks.  A call that is compared with the cap but fits
  // (10 by 60000, 7.8 MB) still runs.
  Array wide = standin::doubleMatrix(10, 1000000);
  Array narrow = standin::doubleMatrix(10, 60000);
  std::vector<Array> lists[2];
  for (int list = 0; list < 2; ++list)
    for (int k = 0; k < 4000; ++k) lists[list].push_back(trajectory({{1.0 + list, 0, 0, 1, 1, 0, 0}}));
  std::vector<Array> inputs;
  inputs.push_back(commandtest::cellRow(std::move(lists[0])));
  inputs.push_back(commandtest::cellRow(std::move(lists[1])));
  inputs.push_back(standin::doubleScalar(1.0));
  inputs.push_back(standin::doubleScalar(1.0));
  standin::LoadedModule assignment(OPTIMAL_ASSIGNMENT_MODULE);
  standin::LoadedModule pairs(TRACK_PAIR_ERRORS_MODULE);

  AddressSpaceCap cap(64e6);
  ASSERT_TRUE(cap.applied());
  expectStorageRefusal(assignment, 2, {wide.get()}, "optimalAssignment:notEnoughMemory",
                       {"10 by 1000000", "address-space limit", "ulimit -v", cap.capText(), "already mapped"});
  expectStorageRefusal(pairs, 3, pointers(inputs), "trackPairErrors:notEnoughMemory",
                       {"4000 by 4000 trajectory pairs", "address-space limit", cap.capText()});
  EXPECT_EQ(assignment.call(2, {narrow.get()}).size(), 2u);
}

}  // namespace
