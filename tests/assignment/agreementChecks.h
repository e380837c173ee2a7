#pragma once

// One matrix through every copy that runs here and every configuration of
// shortcuts of a tally (solverRuns.h), each result held to the plain
// method's bit for bit, the counters added to the tally.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assignmentTestSupport.h"
#include "plainMethod.h"
#include "rectangular.h"
#include "solverRuns.h"
#include "squareAssignment.h"

inline void expectSquareAgreement(const CostMatrix& cost, ShortcutTally& tally) {
  std::vector<int32_t> expectedRows;
  std::vector<int32_t> expectedColumns;
  const double expectedTotal = plainSquareAssignment(cost, expectedRows, expectedColumns);
  ASSERT_TRUE(isPermutationWithInverse(expectedRows, expectedColumns, cost.size()));
  for (const SolverCopy& copy : solverCopiesToTest())
    for (std::size_t c = 0; c < tally.configurations.size(); ++c) {
      SCOPED_TRACE(std::string(copy.name) + ", " + tally.configurations[c].name);
      const SolverSettings settings{copy, tally.configurations[c].shortcuts, &tally.counters[c]};
      std::vector<int32_t> rowMate(3, 7);  // stale contents, to be discarded
      std::vector<int32_t> columnMate(1, 9);
      const double total = squareAssignmentWith(settings, cost, rowMate, columnMate);
      ASSERT_EQ(rowMate, expectedRows);
      ASSERT_EQ(columnMate, expectedColumns);
      ASSERT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
    }
}

// cost holds rows x columns doubles, column-major.
inline void expectRectangularAgreement(const std::vector<double>& cost, int32_t rows, int32_t columns,
                                       ShortcutTally& tally) {
  std::vector<double> expected(cost.size(), 0.0);
  double expectedTotal = -1.0;
  plainRectangularAssignment(cost.data(), rows, columns, expected.data(), &expectedTotal);
  for (const SolverCopy& copy : solverCopiesToTest())
    for (std::size_t c = 0; c < tally.configurations.size(); ++c) {
      SCOPED_TRACE(std::string(copy.name) + ", " + tally.configurations[c].name);
      const SolverSettings settings{copy, tally.configurations[c].shortcuts, &tally.counters[c]};
      std::vector<double> assignment(cost.size(), 0.0);
      double total = -1.0;
      assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
      ASSERT_EQ(assignment, expected);
      ASSERT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
    }
}
