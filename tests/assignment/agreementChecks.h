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

// The pairs that solve(pairRows, pairColumns, pairCount, total) reports
// are those of the expected 0/1 matrix, row after row, with the same total;
// entries past the pairs reported are left as they were.
template <class Solve>
void expectSamePairs(int32_t rows, int32_t columns, const std::vector<double>& expected, double expectedTotal,
                     Solve solve) {
  std::vector<int32_t> expectedRows;
  std::vector<int32_t> expectedColumns;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      if (expected[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)] != 0.0) {
        expectedRows.push_back(i);
        expectedColumns.push_back(j);
      }
  const auto most = static_cast<std::size_t>(rows < columns ? rows : columns);
  std::vector<int32_t> pairRows(most, -7);
  std::vector<int32_t> pairColumns(most, -7);
  int32_t pairCount = -7;
  double pairsTotal = -1.0;
  solve(pairRows.data(), pairColumns.data(), &pairCount, &pairsTotal);
  ASSERT_EQ(pairCount, static_cast<int32_t>(expectedRows.size()));
  for (std::size_t k = static_cast<std::size_t>(pairCount); k < most; ++k) {
    ASSERT_EQ(pairRows[k], -7);
    ASSERT_EQ(pairColumns[k], -7);
  }
  pairRows.resize(static_cast<std::size_t>(pairCount));
  pairColumns.resize(static_cast<std::size_t>(pairCount));
  ASSERT_EQ(pairRows, expectedRows);
  ASSERT_EQ(pairColumns, expectedColumns);
  ASSERT_TRUE(sameTotal(pairsTotal, expectedTotal)) << pairsTotal << " instead of " << expectedTotal;
}

// Where the tables are cut (under an emulator or the sanitizers), a matrix
// whose padded square has more rows than this is not run with no shortcut:
// that run is the plain method's own work over again, as long as the
// reference's, and the smaller matrices of every table still take it.
inline constexpr int32_t largestCutMatrixWithNoShortcut = 256;

// cost holds rows x columns doubles, column-major; also reported as pairs,
// and, with none and with every shortcut, handed on in row-major order, as
// a C-ordered array is (the set-up by rows, the searches on the caller's
// rows).
inline void expectRectangularAgreement(const std::vector<double>& cost, int32_t rows, int32_t columns,
                                       ShortcutTally& tally) {
  std::vector<double> expected(cost.size(), 0.0);
  double expectedTotal = -1.0;
  plainRectangularAssignment(cost.data(), rows, columns, expected.data(), &expectedTotal);
  const bool noShortcutRun =
      !agreementTablesCut() || (rows > columns ? rows : columns) <= largestCutMatrixWithNoShortcut;
  const std::vector<double> byRows = rowMajorOf(cost, rows, columns);
  for (const SolverCopy& copy : solverCopiesToTest())
    for (std::size_t c = noShortcutRun ? 0 : 1; c < tally.configurations.size(); ++c) {
      SCOPED_TRACE(std::string(copy.name) + ", " + tally.configurations[c].name);
      const SolverSettings settings{copy, tally.configurations[c].shortcuts, &tally.counters[c]};
      std::vector<double> assignment(cost.size(), 0.0);
      double total = -1.0;
      const ShortcutCounters before = tally.counters[c];
      assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
      const ShortcutCounters after = tally.counters[c];
      ASSERT_EQ(assignment, expected);
      ASSERT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
      if (c >= 2) continue;
      // The same step reporting index lists, with every shortcut: the pairs
      // of that matrix in row order.
      if (c == 1) {
        SCOPED_TRACE("as pairs");
        expectSamePairs(rows, columns, expected, expectedTotal,
                        [&](int32_t* pairRows, int32_t* pairColumns, int32_t* pairCount, double* pairsTotal) {
                          assignRectangularPairsWith(settings, cost.data(), rows, columns, pairRows, pairColumns,
                                                     pairCount, pairsTotal);
                        });
      }
      // With none and with every shortcut, the matrix from the costs in
      // row-major order (as pairs below, as the commands call).
      SCOPED_TRACE("in row-major order");
      std::vector<double> fromRows(cost.size(), 0.0);
      double rowsTotal = -1.0;
      ShortcutCounters byRowsCounters;
      const SolverSettings byRowsSettings{copy, tally.configurations[c].shortcuts, &byRowsCounters};
      assignRectangularWith(byRowsSettings, byRows.data(), rows, columns, fromRows.data(), &rowsTotal,
                            CostOrder::rowMajor);
      ASSERT_EQ(fromRows, expected);
      ASSERT_TRUE(sameTotal(rowsTotal, expectedTotal)) << rowsTotal << " instead of " << expectedTotal;
      // The searches are the same in both orders, and so is what every
      // shortcut saved in them; only the set-up's tiles and the wide
      // set-up's one read are for a column-major block alone.
      EXPECT_EQ(byRowsCounters.of(Shortcut::setupTiles), 0);
      EXPECT_EQ(byRowsCounters.of(Shortcut::wideSetup), 0);
      for (const Shortcut s : everyShortcut) {
        if (s == Shortcut::setupTiles || s == Shortcut::wideSetup) continue;
        ASSERT_EQ(byRowsCounters.of(s), after.of(s) - before.of(s)) << shortcutName(s);
      }
    }
  SCOPED_TRACE("as pairs, as the commands call");
  expectSamePairs(rows, columns, expected, expectedTotal,
                  [&](int32_t* pairRows, int32_t* pairColumns, int32_t* pairCount, double* pairsTotal) {
                    assignRectangularPairs(cost.data(), rows, columns, pairRows, pairColumns, pairCount, pairsTotal);
                  });
  SCOPED_TRACE("in row-major order");
  expectSamePairs(rows, columns, expected, expectedTotal,
                  [&](int32_t* pairRows, int32_t* pairColumns, int32_t* pairCount, double* pairsTotal) {
                    assignRectangularPairs(byRows.data(), rows, columns, pairRows, pairColumns, pairCount, pairsTotal,
                                           StopRequest{}, CostOrder::rowMajor);
                  });
}
