// The host-independent steps when the machine runs out of storage: for every
// allocation request that one call of the solver, the rectangular step, the
// pair evaluation or the block filler makes, a run in which exactly that
// request fails.  The out-of-memory exception must pass to the caller, every
// block obtained must come back, and the outputs must be left as the caller
// may rely on: untouched where they are written only at the end, finished
// pairs and untouched ones in the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "errorBlock.h"
#include "failingAllocator.h"
#include "pairEvaluation.h"
#include "rectangular.h"
#include "squareAssignment.h"

namespace {

constexpr long requestLimit = 100000;
const double inf = std::numeric_limits<double>::infinity();

// Runs `call` once for every request it makes, refusing that request; the
// watch counts every request made while `call` runs.  `prepare` runs before
// each call, outside the watch.  `afterFailure` sees each failed run (the
// watch still records releases, so it may destroy what the call left and read
// the tally).  Returns the number of failed runs.
long failEachRequest(const std::function<void()>& prepare, const std::function<void()>& call,
                     const std::function<void()>& afterFailure) {
  for (long k = 1; k <= requestLimit; ++k) {
    prepare();
    failingallocator::startWatch(nullptr, k);
    bool outOfMemory = false;
    try {
      call();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    const failingallocator::Tally tally = failingallocator::stopWatch();
    EXPECT_FALSE(tally.overflow);
    if (tally.requests < k) {
      EXPECT_FALSE(outOfMemory) << "out of memory without a refused request";
      return k - 1;
    }
    SCOPED_TRACE("refused request " + std::to_string(k));
    EXPECT_TRUE(outOfMemory) << "the out-of-memory exception did not reach the caller";
    afterFailure();
  }
  ADD_FAILURE() << "the call was still making requests after " << requestLimit;
  return requestLimit;
}

using CostMatrix = std::vector<std::vector<double>>;

// Every row's least cost is in column 0, so the greedy start pairs row 0
// alone and a search follows for every other row.
CostMatrix realsWithSharedMinimum(std::size_t n) {
  CostMatrix cost(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) cost[i][j] = j == 0 ? 0.0 : 1.0 + static_cast<double>((i * 7 + j * 3) % 11) / 10.0;
  return cost;
}

CostMatrix wholeNumbersWithSharedMinimum(std::size_t n) {
  CostMatrix cost(n, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) cost[i][j] = j == 0 ? 0.0 : static_cast<double>(1 + (i * 7 + j * 3) % 4);
  return cost;
}

// The same, column-major, rows by columns.
std::vector<double> blockWithSharedMinimum(int32_t rows, int32_t columns, bool wholeNumbers) {
  std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (int32_t j = 0; j < columns; ++j)
    for (int32_t i = 0; i < rows; ++i) {
      const double c = wholeNumbers ? static_cast<double>(1 + (i * 7 + j * 3) % 4) : 1.0 + ((i * 7 + j * 3) % 11) / 10.0;
      cost[static_cast<std::size_t>(i + j * rows)] = j == 0 ? 0.0 : c;
    }
  return cost;
}

// Reals spread over [1, 2) without a pattern the greedy start could follow
// far: most rows of a tall block are left to the searches.
std::vector<double> scatteredBlock(int32_t rows, int32_t columns) {
  std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (std::size_t k = 0; k < cost.size(); ++k) cost[k] = 1.0 + static_cast<double>((k * 7919 + 13) % 1009) / 1009.0;
  return cost;
}

// Zero on the diagonal, 1 elsewhere: the greedy start pairs every row.
std::vector<double> diagonalBlock(int32_t rows, int32_t columns) {
  std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 1.0);
  for (int32_t i = 0; i < rows && i < columns; ++i) cost[static_cast<std::size_t>(i + i * rows)] = 0.0;
  return cost;
}

TEST(SolverOutOfMemory, EveryFailedRequestReleasesAllWorkingStorage) {
  const std::vector<std::pair<const char*, CostMatrix>> cases = {
      {"n = 1", {{4}}},
      {"one search", {{1, 2}, {1, 3}}},
      {"two searches", {{0, 1, 1}, {0, 2, 2}, {0, 2, 2}}},
      {"greedy start pairs every row", CostMatrix(6, std::vector<double>(6, 1.0))},
      {"infinite and NaN costs", {{inf, 1, 2}, {std::nan(""), inf, 0}, {3, inf, inf}}},
      // Searches with storage of their own: the counts of settled columns
      // (more than 64 columns), and the tie shortcut (whole numbers).
      {"searches over 70 columns", realsWithSharedMinimum(70)},
      {"searches on 70 whole numbers a row", wholeNumbersWithSharedMinimum(70)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const CostMatrix& cost = c.second;
    std::unique_ptr<std::vector<int32_t>> rowMate;
    std::unique_ptr<std::vector<int32_t>> columnMate;
    const long failures = failEachRequest(
        [&] {
          // Outputs that hold storage of their own on entry.
          rowMate = std::make_unique<std::vector<int32_t>>(5, 7);
          columnMate = std::make_unique<std::vector<int32_t>>(1, 7);
        },
        [&] { squareAssignment(cost, *rowMate, *columnMate); },
        [&] {
          // The outputs must not be used after the failure, only released.
          rowMate.reset();
          columnMate.reset();
          EXPECT_EQ(failingallocator::tally().outstanding, 0);
        });
    EXPECT_GT(failures, 0);

    // The run that needed no refused request gives a full pairing.
    ASSERT_EQ(rowMate->size(), cost.size());
    ASSERT_EQ(columnMate->size(), cost.size());
    for (size_t i = 0; i < cost.size(); ++i) EXPECT_EQ((*columnMate)[static_cast<size_t>((*rowMate)[i])], int32_t(i));
  }
}

TEST(RectangularOutOfMemory, EveryFailedRequestLeavesTheOutputsUntouched) {
  struct Case {
    const char* name;
    int32_t rows, columns;
    std::vector<double> cost;  // column-major
  };
  const std::vector<Case> cases = {
      {"1 by 1", 1, 1, {5}},
      {"wide", 2, 3, {1, 2, 5, 8, 9, 3}},
      {"tall", 3, 2, {1, 2, 9, 5, 8, 3}},
      {"square with padding cost", 3, 3, {1e8, 1, 2, 1e8, 1e8, 3, 4, 5, 1e8}},
      // The greedy start leaves rows unpaired: the copy into rows and the
      // search arrays, and storage of the searches' own.
      {"wide, searches on reals", 4, 70, blockWithSharedMinimum(4, 70, false)},
      {"wide, searches on whole numbers", 5, 9, blockWithSharedMinimum(5, 9, true)},
      {"tall, searches on whole numbers", 70, 3, blockWithSharedMinimum(70, 3, true)},
      // Padding columns in groups, their block summaries, the rows' least
      // reduced costs and near columns, all in the searches' one block.
      {"tall, searches on reals in groups", 600, 50, scatteredBlock(600, 50)},
      {"tall, one column, compact summaries", 900, 1, scatteredBlock(900, 1)},
      {"square, searches on whole numbers", 66, 66, blockWithSharedMinimum(66, 66, true)},
      // More than one tile of rows, and the greedy start pairs every row:
      // the pairs then take the tiles' bounds into storage of their own.
      {"wide, 100 rows, no search", 100, 120, diagonalBlock(100, 120)},
      // From 4 MiB on the copy into rows takes a block of its own, on huge
      // pages.
      {"wide, 4.2 MB, the copy in a block of its own", 64, 8200, blockWithSharedMinimum(64, 8200, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t size = c.cost.size();
    std::vector<double> expected(size, 0.0);
    double expectedTotal = -1.0;
    assignRectangular(c.cost.data(), c.rows, c.columns, expected.data(), &expectedTotal);

    std::vector<double> assignment(size, 0.0);
    double total = -1.0;  // not a possible total here: the step writes it last
    const auto fresh = [&] {
      std::fill(assignment.begin(), assignment.end(), 0.0);
      total = -1.0;
    };
    const auto untouched = [&] {
      EXPECT_EQ(failingallocator::tally().outstanding, 0);
      EXPECT_EQ(assignment, std::vector<double>(size, 0.0));
      EXPECT_EQ(total, -1.0);
    };
    const long failures = failEachRequest(
        fresh, [&] { assignRectangular(c.cost.data(), c.rows, c.columns, assignment.data(), &total); }, untouched);
    EXPECT_GT(failures, 0);
    EXPECT_EQ(assignment, expected);
    EXPECT_EQ(total, expectedTotal);

    // The same costs in row-major order, read by rows in place: fewer
    // requests (no copy into rows), the same outputs.
    std::vector<double> byRows(size);
    for (size_t i = 0; i < static_cast<size_t>(c.rows); ++i)
      for (size_t j = 0; j < static_cast<size_t>(c.columns); ++j)
        byRows[i * static_cast<size_t>(c.columns) + j] = c.cost[i + j * static_cast<size_t>(c.rows)];
    const long rowFailures = failEachRequest(
        fresh,
        [&] {
          assignRectangular(byRows.data(), c.rows, c.columns, assignment.data(), &total, StopRequest{},
                            CostOrder::rowMajor);
        },
        untouched);
    EXPECT_GT(rowFailures, 0);
    EXPECT_EQ(assignment, expected);
    EXPECT_EQ(total, expectedTotal);

    // The same as pairs, whose storage for the set-up's bounds and the copy
    // into rows is the step's own.
    const auto most = static_cast<size_t>(std::min(c.rows, c.columns));
    std::vector<int32_t> pairRows(most, -1);
    std::vector<int32_t> pairColumns(most, -1);
    int32_t pairCount = -1;
    const long pairFailures = failEachRequest(
        [&] {
          std::fill(pairRows.begin(), pairRows.end(), -1);
          std::fill(pairColumns.begin(), pairColumns.end(), -1);
          pairCount = -1;
          total = -1.0;
        },
        [&] {
          assignRectangularPairs(c.cost.data(), c.rows, c.columns, pairRows.data(), pairColumns.data(), &pairCount,
                                 &total);
        },
        [&] {
          EXPECT_EQ(failingallocator::tally().outstanding, 0);
          EXPECT_EQ(pairRows, std::vector<int32_t>(most, -1));
          EXPECT_EQ(pairColumns, std::vector<int32_t>(most, -1));
          EXPECT_EQ(pairCount, -1);
          EXPECT_EQ(total, -1.0);
        });
    EXPECT_GT(pairFailures, 0);
    int32_t reported = 0;
    for (int32_t j = 0; j < c.columns; ++j)
      for (int32_t i = 0; i < c.rows; ++i)
        if (expected[static_cast<size_t>(i + j * c.rows)] != 0.0) ++reported;
    ASSERT_EQ(pairCount, reported);
    for (int32_t k = 0; k < pairCount; ++k) {
      const auto at = static_cast<size_t>(k);
      EXPECT_EQ(expected[static_cast<size_t>(pairRows[at] + pairColumns[at] * c.rows)], 1.0);
      if (k > 0) {
        EXPECT_LT(pairRows[at - 1], pairRows[at]);
      }
    }
    EXPECT_EQ(total, expectedTotal);
  }
}

// A trajectory of frames first..last (8 columns, column-major): world position
// (frame * dx, 0) and the box (frame * dx, 0, 2, 2).
std::vector<double> trajectory(int first, int last, double dx) {
  const size_t rows = static_cast<size_t>(last - first + 1);
  std::vector<double> data(rows * 8, 0.0);
  for (size_t r = 0; r < rows; ++r) {
    const double frame = first + static_cast<double>(r);
    const double row[8] = {frame, 0, frame * dx, 0, 2, 2, frame * dx, 0};
    for (size_t c = 0; c < 8; ++c) data[r + c * rows] = row[c];
  }
  return data;
}

int32_t rowsOf(const std::vector<double>& trajectory) { return static_cast<int32_t>(trajectory.size() / 8); }

TEST(PairEvaluationOutOfMemory, EveryFailedRequestLeavesTheResultsUntouched) {
  const std::vector<double> a = trajectory(1, 9, 0.0);
  const std::vector<double> b = trajectory(4, 15, 0.5);
  const int32_t dimsA[1] = {rowsOf(a)};
  const int32_t dimsB[1] = {rowsOf(b)};
  for (bool world : {true, false}) {
    SCOPED_TRACE(world ? "world mode" : "box mode");
    const double threshold = world ? 1.0 : 0.5;
    double expected[3] = {-1, -1, -1};
    compute(a.data(), b.data(), dimsA, dimsB, threshold, world, expected[0], expected[1], expected[2]);

    double results[3] = {-1, -1, -1};
    failEachRequest([&] { results[0] = results[1] = results[2] = -1; },
                    [&] { compute(a.data(), b.data(), dimsA, dimsB, threshold, world, results[0], results[1], results[2]); },
                    [&] {
                      EXPECT_EQ(failingallocator::tally().outstanding, 0);
                      for (double r : results) EXPECT_EQ(r, -1.0) << "a result written before the failure";
                    });
    for (int k = 0; k < 3; ++k) EXPECT_EQ(results[k], expected[k]);
  }
}

TEST(ErrorBlockOutOfMemory, PairsAfterTheFailureKeepTheirContent) {
  const std::vector<std::vector<double>> listA = {trajectory(1, 6, 0.0), trajectory(4, 12, 0.5)};
  const std::vector<std::vector<double>> listB = {trajectory(2, 9, 1.0), trajectory(30, 31, 0.0),
                                                  trajectory(5, 14, 0.25)};
  std::vector<const double*> dataA, dataB;
  std::vector<int32_t> rowsA, rowsB;
  for (const auto& t : listA) dataA.push_back(t.data()), rowsA.push_back(rowsOf(t));
  for (const auto& t : listB) dataB.push_back(t.data()), rowsB.push_back(rowsOf(t));
  const int32_t countA = 2;
  const int32_t countB = 3;
  const size_t size = 6;

  for (bool world : {true, false}) {
    SCOPED_TRACE(world ? "world mode" : "box mode");
    const double threshold = world ? 1.0 : 0.5;
    std::vector<std::vector<double>> expected(3, std::vector<double>(size, 0.0));
    fillErrorBlock(dataA.data(), rowsA.data(), countA, dataB.data(), rowsB.data(), countB, threshold, world,
                   expected[0].data(), expected[1].data(), expected[2].data());
    for (const auto& block : expected)
      for (double value : block) ASSERT_NE(value, 0.0) << "a pair without misses";

    std::vector<std::vector<double>> blocks(3, std::vector<double>(size));
    failEachRequest(
        [&] {
          // The host's zeros.
          for (auto& block : blocks) std::fill(block.begin(), block.end(), 0.0);
        },
        [&] {
          fillErrorBlock(dataA.data(), rowsA.data(), countA, dataB.data(), rowsB.data(), countB, threshold, world,
                         blocks[0].data(), blocks[1].data(), blocks[2].data());
        },
        [&] {
          // Pairs in evaluation order (a outer, b inner): finished ones hold
          // their results, the rest what they held before.
          bool evaluated = true;
          for (int32_t a = 0; a < countA; ++a) {
            for (int32_t b = 0; b < countB; ++b) {
              const size_t p = static_cast<size_t>(a + b * countA);
              if (evaluated && blocks[0][p] != expected[0][p]) evaluated = false;
              for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(blocks[k][p], evaluated ? expected[k][p] : 0.0)
                    << "output " << k + 1 << ", pair (" << a << ", " << b << ")";
            }
          }
          EXPECT_EQ(failingallocator::tally().outstanding, 0);
        });
    EXPECT_EQ(blocks, expected);
  }
}

}  // namespace
