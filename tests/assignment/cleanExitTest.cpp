// Every copy of the solver's passes that this processor runs (and the
// test-only copy) returns with the upper halves of the vector registers in
// their initial state, through the rectangular step of every shape (as a 0/1
// matrix and as pairs) and the square interface, on every kind of matrix,
// with every shortcut and with none: a copy that leaves them in use slows
// every later SSE instruction of its caller.  The state is read as soon as the call returns.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "costKinds.h"
#include "rectangular.h"
#include "shortcuts.h"
#include "solverRuns.h"
#include "solverSettings.h"
#include "squareAssignment.h"
#include "upperVectorState.h"

namespace {

using costkinds::Kind;

class SolverCleanExit : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!vectorstate::inUseReported(why)) GTEST_SKIP() << "cannot read the state in use: " << why;
  }
};

TEST_F(SolverCleanExit, RectangularStepOfEveryShapeAndKind) {
  // Below and past a block of lanes and a tile of 64 rows; wide and tall,
  // one real column (the tall solver) among them.
  const std::vector<std::pair<int32_t, int32_t>> shapes = {{7, 7},    {130, 130}, {9, 200},
                                                           {200, 9}, {300, 40},  {300, 1}};
  std::mt19937 random(17);
  for (const SolverCopy& copy : solverCopiesToTest()) {
    for (const ShortcutConfiguration& configuration :
         {ShortcutConfiguration{"every shortcut", allShortcuts}, ShortcutConfiguration{"no shortcut", noShortcuts}}) {
      const SolverSettings settings{copy, configuration.shortcuts, nullptr};
      for (const auto& [rows, columns] : shapes) {
        for (const Kind kind : costkinds::allKinds()) {
          SCOPED_TRACE(std::string(copy.name) + ", " + configuration.name + ", " + std::to_string(rows) + " x " +
                       std::to_string(columns) + ", " + costkinds::nameOf(kind));
          const std::vector<double> cost = costkinds::drawCosts(kind, rows, columns, random);
          std::vector<double> assignment(cost.size(), 0.0);
          double total = 0.0;
          vectorstate::clearUpperHalves();
          assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
          const uint64_t left = vectorstate::upperHalvesInUse();
          EXPECT_EQ(left, 0u) << "left in use: " << vectorstate::describeUpperHalves(left);

          // The same step reporting its pairs as index lists.
          const auto most = static_cast<std::size_t>(rows < columns ? rows : columns);
          std::vector<int32_t> pairRows(most), pairColumns(most);
          int32_t pairCount = 0;
          vectorstate::clearUpperHalves();
          assignRectangularPairsWith(settings, cost.data(), rows, columns, pairRows.data(), pairColumns.data(),
                                     &pairCount, &total);
          const uint64_t leftByPairs = vectorstate::upperHalvesInUse();
          EXPECT_EQ(leftByPairs, 0u) << "pairs left in use: " << vectorstate::describeUpperHalves(leftByPairs);

          // The same costs in row-major order, set up and searched by rows
          // where they lie.
          const std::vector<double> byRows = rowMajorOf(cost, rows, columns);
          std::vector<double> fromRows(cost.size(), 0.0);
          vectorstate::clearUpperHalves();
          assignRectangularWith(settings, byRows.data(), rows, columns, fromRows.data(), &total, CostOrder::rowMajor);
          const uint64_t leftByRows = vectorstate::upperHalvesInUse();
          EXPECT_EQ(leftByRows, 0u) << "row-major left in use: " << vectorstate::describeUpperHalves(leftByRows);
        }
      }
    }
  }
}

TEST_F(SolverCleanExit, SquareInterfaceOfEveryKind) {
  std::mt19937 random(18);
  for (const SolverCopy& copy : solverCopiesToTest()) {
    const SolverSettings settings{copy, allShortcuts, nullptr};
    for (const int32_t n : {7, 130}) {
      for (const Kind kind : costkinds::allKinds()) {
        SCOPED_TRACE(std::string(copy.name) + ", n = " + std::to_string(n) + ", " + costkinds::nameOf(kind));
        const auto rows = costkinds::asRows(costkinds::drawCosts(kind, n, n, random), n, false);
        std::vector<int32_t> rowMate, columnMate;
        vectorstate::clearUpperHalves();
        squareAssignmentWith(settings, rows, rowMate, columnMate);
        const uint64_t left = vectorstate::upperHalvesInUse();
        EXPECT_EQ(left, 0u) << "left in use: " << vectorstate::describeUpperHalves(left);
      }
    }
  }
}

}  // namespace
