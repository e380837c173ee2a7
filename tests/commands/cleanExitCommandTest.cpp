// Both commands, as a host calls them, return with the upper halves of the
// vector registers in their initial state, whatever form the call takes:
// the instruction-set copies of the solver and of the frame loop must not
// leave them in use, or every SSE instruction the host runs afterwards pays.
//
// The entry is called straight, not through the loader, and the state is
// read as soon as it returns, so that no code of the test runs between the
// module and the reading.  Calls that run out of storage after vector code
// ran are tested with the failing allocator (tests/robustness).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "commandTestSupport.h"
#include "upperVectorState.h"

namespace {

using commandtest::Array;
using commandtest::cellRow;
using commandtest::Frame;
using commandtest::trajectory;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The upper halves in use right after one call of the module's entry; its
// outputs are released afterwards.  `threw` tells whether the call left by an
// exception (a refusal or running out of storage).
struct Exit {
  uint64_t upperHalves;
  bool threw;
};

class CleanExit : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!vectorstate::inUseReported(why)) GTEST_SKIP() << "cannot read the state in use: " << why;
  }

  static Exit callOnce(const char* path, int requestedOutputs, const std::vector<Array>& inputs) {
    // The loader checks the module and keeps it loaded; its entry is then
    // taken from the same handle.
    const standin::LoadedModule loaded(path);
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    const auto entry = reinterpret_cast<standin::MexEntry>(dlsym(handle, "mexFunction"));
    dlclose(handle);
    EXPECT_NE(entry, nullptr);
    if (entry == nullptr) return {0, false};

    std::vector<mxArray*> slots(static_cast<size_t>(requestedOutputs > 1 ? requestedOutputs : 1), nullptr);
    std::vector<const mxArray*> arguments = commandtest::pointers(inputs);
    Exit exit{0, false};
    vectorstate::clearUpperHalves();
    try {
      entry(requestedOutputs, slots.data(), static_cast<int>(arguments.size()), arguments.data());
      exit.upperHalves = vectorstate::upperHalvesInUse();
    } catch (...) {
      exit.upperHalves = vectorstate::upperHalvesInUse();
      exit.threw = true;
    }
    for (mxArray* output : slots)
      if (output != nullptr) mxDestroyArray(output);
    return exit;
  }
};

// The reading itself sees a dirty state, so a clean one below means clean.
TEST_F(CleanExit, TheReadingSeesUpperHalvesInUse) {
  if (!vectorstate::dirtyUpperHalves()) GTEST_SKIP() << "no AVX here: the upper halves cannot be put in use";
  const uint64_t dirty = vectorstate::upperHalvesInUse();
  vectorstate::clearUpperHalves();
  const uint64_t cleared = vectorstate::upperHalvesInUse();
  EXPECT_NE(dirty & vectorstate::ymmUpperHalves, 0u);
  EXPECT_EQ(cleared, 0u);
}

// ---------------------------------------------------------------------------
// optimalAssignment

struct CostCase {
  std::string name;
  size_t rows, columns;
  std::vector<double> cost;  // column-major
};

CostCase drawn(const std::string& name, size_t rows, size_t columns, int kind, uint64_t seed) {
  std::mt19937_64 draw(seed);
  CostCase c{name, rows, columns, std::vector<double>(rows * columns)};
  for (double& x : c.cost) {
    if (kind == 0) x = static_cast<double>(draw() >> 11) * 0x1p-53;  // uniform in [0, 1)
    if (kind > 0) x = static_cast<double>(draw() % static_cast<uint64_t>(kind));  // whole numbers 0..kind-1
  }
  return c;
}

CostCase filled(const std::string& name, size_t n, double value) {
  return {name, n, n, std::vector<double>(n * n, value)};
}

// The matrix the example evaluation solves, with references contending for
// estimates: frame counts of pairs, "leave" blocks with each trajectory's
// frame count on the diagonal and 1e7 elsewhere, and a zero block.
CostCase evaluationShaped(size_t references, size_t estimates, uint64_t seed) {
  std::mt19937_64 draw(seed);
  std::vector<double> framesA(references), framesB(estimates);
  for (double& f : framesA) f = static_cast<double>(50 + draw() % 350);
  for (double& f : framesB) f = static_cast<double>(50 + draw() % 350);
  const size_t n = references + estimates;
  CostCase c{"evaluation-shaped", n, n, std::vector<double>(n * n, 0.0)};
  auto at = [&](size_t i, size_t j) -> double& { return c.cost[i + j * n]; };
  for (size_t a = 0; a < references; ++a) {
    for (size_t b = 0; b < estimates; ++b) {
      const double shorter = std::min(framesA[a], framesB[b]);
      const bool shares = draw() % 100 < 2;
      at(a, b) = framesA[a] + framesB[b] - (shares ? 2.0 * static_cast<double>(draw() % (1 + static_cast<uint64_t>(shorter))) : 0.0);
    }
    for (size_t k = 0; k < references; ++k) at(a, estimates + k) = k == a ? framesA[a] : 1e7;
  }
  for (size_t b = 0; b < estimates; ++b)
    for (size_t k = 0; k < estimates; ++k) at(references + b, k) = k == b ? framesB[b] : 1e7;
  return c;
}

std::vector<CostCase> costCases() {
  std::vector<CostCase> cases = {
      {"1 x 1", 1, 1, {5}},
      {"2 x 2 with a search", 2, 2, {1, 1, 2, 3}},
      drawn("square, 7 reals", 7, 7, 0, 1),
      drawn("square, 300 reals", 300, 300, 0, 2),
      drawn("square, 300 whole numbers 0..99", 300, 300, 100, 3),
      drawn("square, 200 whole numbers 0..9", 200, 200, 10, 4),
      filled("square, all +Inf", 40, inf),
      filled("square, all NaN", 40, nan),
      drawn("wide, 4 x 2000 reals", 4, 2000, 0, 5),
      drawn("wide, 50 x 300 reals", 50, 300, 0, 6),
      drawn("wide, 50 x 300 whole numbers", 50, 300, 100, 7),
      drawn("tall, 2000 x 4 reals", 2000, 4, 0, 8),
      drawn("tall, 300 x 50 reals", 300, 50, 0, 9),
      drawn("tall, 300 x 50 whole numbers", 300, 50, 100, 10),
      drawn("row, 1 x 500", 1, 500, 0, 11),
      drawn("column, 500 x 1", 500, 1, 0, 12),
      evaluationShaped(150, 130, 13),
  };
  CostCase withNaN = drawn("square, 100 reals with NaN at (1,1)", 100, 100, 0, 14);
  withNaN.cost[0] = nan;
  cases.push_back(withNaN);
  return cases;
}

TEST_F(CleanExit, OptimalAssignmentInEveryForm) {
  for (const CostCase& c : costCases()) {
    for (int requested : {1, 2}) {
      SCOPED_TRACE(c.name + ", " + std::to_string(requested) + " outputs");
      std::vector<Array> inputs;
      inputs.push_back(standin::doubleMatrix(c.rows, c.columns, c.cost));
      const Exit exit = callOnce(OPTIMAL_ASSIGNMENT_MODULE, requested, inputs);
      EXPECT_FALSE(exit.threw);
      EXPECT_EQ(exit.upperHalves, 0u) << "left in use: " << vectorstate::describeUpperHalves(exit.upperHalves);
    }
  }
}

// ---------------------------------------------------------------------------
// trackPairErrors

// Trajectories of 20 to 300 whole, ascending frames (every fifth one left
// out) in a 400-frame sequence, near enough to each other that many frames
// meet the threshold and many do not.
std::vector<Array> trajectoryList(size_t count, uint64_t seed) {
  std::mt19937_64 draw(seed);
  std::vector<Array> list;
  for (size_t k = 0; k < count; ++k) {
    const int first = static_cast<int>(draw() % 100);
    const int length = 20 + static_cast<int>(draw() % 280);
    std::vector<Frame> frames;
    for (int f = first; f < first + length; ++f) {
      if (f % 5 == static_cast<int>(k % 5)) continue;
      const double x = static_cast<double>(draw() % 64) / 16.0;
      const double y = static_cast<double>(draw() % 64) / 16.0;
      frames.push_back({static_cast<double>(f), x, y, 2.0 + x / 4.0, 3.0, x, y});
    }
    list.push_back(trajectory(frames));
  }
  return list;
}

TEST_F(CleanExit, TrackPairErrorsInBothModes) {
  for (double world : {1.0, 0.0}) {
    for (int requested : {1, 3}) {
      SCOPED_TRACE(std::string(world != 0.0 ? "world" : "box") + " mode, " + std::to_string(requested) + " outputs");
      std::vector<Array> inputs;
      inputs.push_back(cellRow(trajectoryList(6, 21)));
      inputs.push_back(cellRow(trajectoryList(7, 22)));
      inputs.push_back(standin::doubleScalar(world != 0.0 ? 1.0 : 0.5));
      inputs.push_back(standin::doubleScalar(world));
      const Exit exit = callOnce(TRACK_PAIR_ERRORS_MODULE, requested, inputs);
      EXPECT_FALSE(exit.threw);
      EXPECT_EQ(exit.upperHalves, 0u) << "left in use: " << vectorstate::describeUpperHalves(exit.upperHalves);
    }
  }
}

}  // namespace
