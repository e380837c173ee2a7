#include "squareAssignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "assignmentTestSupport.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Bit-for-bit agreement as far as it matters here: both NaN, or equal with the
// same sign (so +0.0 and -0.0 differ).
::testing::AssertionResult sameDouble(double actual, double expected) {
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  if (actual == expected && std::signbit(actual) == std::signbit(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

CostMatrix filled(int32_t n, double value) {
  return CostMatrix(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), value));
}

// The total, added as the solver is meant to add it: costs in ascending row
// order from +0.0.
double rowOrderTotal(const CostMatrix& cost, const std::vector<int32_t>& rowMate) {
  double total = +0.0;
  for (std::size_t i = 0; i < rowMate.size(); ++i) total += cost[i][static_cast<std::size_t>(rowMate[i])];
  return total;
}

struct SolverCase {
  std::string name;
  CostMatrix cost;
  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;  // empty: only checked to be the inverse of rowMate
  double total;
};

TEST(SquareAssignment, EdgeCasesPinTieBreaksToleranceAndSpecialValues) {
  const std::vector<SolverCase> cases = {
      {"single finite cost", {{7}}, {0}, {0}, 7},
      {"single infinite cost", {{inf}}, {0}, {0}, inf},
      {"single NaN cost", {{nan}}, {0}, {0}, nan},
      {"total starts from +0.0", {{-0.0}}, {0}, {0}, +0.0},
      {"entries beyond column n-1 are ignored", {{3, 1, 2, 9}, {1, 2, 3}}, {1, 0}, {1, 0}, 2},
      {"all costs equal: greedy takes the diagonal", filled(4, 2.5), {0, 1, 2, 3}, {0, 1, 2, 3}, 10},
      {"equal totals keep the greedy pairing", {{1, 2}, {3, 4}}, {0, 1}, {0, 1}, 5},
      {"greedy pairs row 0, one search from row 1", {{1, 2}, {1, 3}}, {1, 0}, {1, 0}, 3},
      {"greedy pairs two rows, one search", {{4, 1, 3}, {2, 0, 5}, {3, 2, 2}}, {1, 0, 2}, {}, 5},
      {"reduced cost below 1e-10 counts as tight", {{5e-11, 0}, {0, 0}}, {0, 1}, {0, 1}, 5e-11},
      {"reduced cost of exactly 1e-10 is not tight", {{1e-10, 0}, {0, 0}}, {1, 0}, {1, 0}, 0},
      {"a later path of equal cost does not replace the first",
       {{1e8, 1e8, 1e8}, {1, 2, 3}, {1e8, 1e8, 1e8}},
       {2, 0, 1},
       {1, 2, 0},
       2e8 + 1},
      {"equally cheap unpaired columns: the lower wins", {{0, 1, 1}, {0, 2, 2}, {0, 2, 2}}, {1, 0, 2}, {}, 3},
      {"NaN in column 0 stays the row potential", {{nan, 1}, {1, 0}}, {0, 1}, {0, 1}, nan},
      {"all costs infinite", filled(3, inf), {0, 1, 2}, {0, 1, 2}, inf},
      // Both pairings below cost 0.8 (or 1.1) in exact arithmetic; the order of
      // the operations decides between them.  Here the relaxation from row 0
      // computes ((0.4 + 0.1) - 0.4) - 0 = 0.09999999999999998, which beats
      // the 0.1 already found for column 1 ((0.4 - 0.4) - 0 + 0.1 would tie).
      {"relaxation adds the path cost before subtracting the potentials",
       {{0.4, 0.4, 0.7}, {0.1, 0.1, 0}, {0.4, 1.1, 0.3}},
       {1, 0, 2},
       {1, 0, 2},
       (0.4 + 0.1) + 0.3},
      // The search from row 1 starts column 1 at (0.6 - 0.1) - 0.3 = 0.2, which
      // the path through row 0 beats with 0.19999999999999996;
      // 0.6 - (0.1 + 0.3) would start it there already.
      {"reduced cost subtracts the row potential first",
       {{0.2, 0.7, 1.1}, {0.1, 0.6, 0.7}, {0.6, 0.6, 0.3}},
       {1, 0, 2},
       {1, 0, 2},
       (0.7 + 0.1) + 0.3},
      // Two searches; the second relies on the potentials that the first set
      // through the rows paired before its path was flipped.
      {"potentials follow the pairs from before the flip",
       {{0, 1, 2, 3}, {2, 2, 2, 2}, {0, 3, 3, 3}, {3, 0, 2, 2}},
       {2, 3, 0, 1},
       {2, 3, 0, 1},
       4},
      // 0 + 1 + 1e16 rounds to 1e16, so the row-order total is 0 although the
      // costs add up to 1 (and to 1 in descending order).
      {"total added in ascending row order",
       {{1, 3e16, 3e16}, {3e16, 1e16, 3e16}, {3e16, 3e16, -1e16}},
       {0, 1, 2},
       {0, 1, 2},
       0.0},
  };

  for (const SolverCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Stale outputs of other lengths and values are discarded.
    std::vector<int32_t> rowMate(7, 4);
    std::vector<int32_t> columnMate(1, -5);

    const double total = squareAssignment(c.cost, rowMate, columnMate);

    EXPECT_EQ(rowMate, c.rowMate);
    if (!c.columnMate.empty()) {
      EXPECT_EQ(columnMate, c.columnMate);
    }
    EXPECT_TRUE(isPermutationWithInverse(rowMate, columnMate, c.cost.size()));
    EXPECT_TRUE(sameDouble(total, c.total));
  }
}

TEST(SquareAssignment, EmptyMatrixEmptiesBothOutputsAndReleasesTheirStorage) {
  std::vector<int32_t> rowMate{3, 1, 2};
  std::vector<int32_t> columnMate(100, 9);

  const double total = squareAssignment(CostMatrix{}, rowMate, columnMate);

  EXPECT_TRUE(sameDouble(total, 0.0));
  EXPECT_TRUE(rowMate.empty());
  EXPECT_TRUE(columnMate.empty());
  EXPECT_EQ(rowMate.capacity(), 0u);
  EXPECT_EQ(columnMate.capacity(), 0u);
}

TEST(SquareAssignment, ShortRowIsRefusedBeforeTheOutputsAreTouched) {
  const CostMatrix shortLastRow = {{1, 2, 3}, {4, 5, 6}, {7, 8}};
  const CostMatrix shortFirstRow = {{}, {1}};
  for (const CostMatrix* cost : {&shortLastRow, &shortFirstRow}) {
    std::vector<int32_t> rowMate{5, 5};
    std::vector<int32_t> columnMate{6};
    EXPECT_THROW(squareAssignment(*cost, rowMate, columnMate), std::invalid_argument);
    EXPECT_EQ(rowMate, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(columnMate, (std::vector<int32_t>{6}));
  }
}

// Random matrices of every size up to 8, checked against all permutations.
class RandomOptimality : public ::testing::Test {
 protected:
  std::mt19937 generator{20240611u};

  CostMatrix realMatrix(int32_t n) {
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    CostMatrix cost = filled(n, 0.0);
    for (auto& row : cost)
      for (double& cell : row) cell = value(generator);
    return cost;
  }

  CostMatrix smallIntegerMatrix(int32_t n) {
    std::uniform_int_distribution<int> value(0, 3);
    CostMatrix cost = filled(n, 0.0);
    for (auto& row : cost)
      for (double& cell : row) cell = value(generator);
    return cost;
  }

  // Real values with about a third of the cells at +infinity, but never on
  // one hidden permutation, so a finite pairing always exists.
  CostMatrix matrixWithInfinities(int32_t n) {
    CostMatrix cost = realMatrix(n);
    std::vector<int32_t> keep(static_cast<std::size_t>(n));
    std::iota(keep.begin(), keep.end(), 0);
    std::shuffle(keep.begin(), keep.end(), generator);
    std::bernoulli_distribution blocked(0.35);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        if (j != keep[static_cast<std::size_t>(i)] && blocked(generator)) cost[i][j] = inf;
    return cost;
  }

  // Checks one matrix; tolerance covers rounding and the greedy start's
  // acceptance of reduced costs below 1e-10 (at most n such pairs).
  void expectOptimal(const CostMatrix& cost, double tolerance) {
    std::vector<int32_t> rowMate;
    std::vector<int32_t> columnMate;
    const double total = squareAssignment(cost, rowMate, columnMate);

    ASSERT_TRUE(isPermutationWithInverse(rowMate, columnMate, cost.size()));
    EXPECT_TRUE(sameDouble(total, rowOrderTotal(cost, rowMate)));
    const double best = bestPermutationTotal(cost);
    ASSERT_TRUE(std::isfinite(best));
    EXPECT_NEAR(total, best, tolerance);
  }
};

TEST_F(RandomOptimality, RealCosts) {
  for (int32_t n = 1; n <= 8; ++n)
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", trial " + std::to_string(trial));
      expectOptimal(realMatrix(n), 1e-8);
    }
}

TEST_F(RandomOptimality, SmallIntegerCostsWithManyTiesAreExact) {
  for (int32_t n = 1; n <= 8; ++n)
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", trial " + std::to_string(trial));
      expectOptimal(smallIntegerMatrix(n), 0.0);
    }
}

TEST_F(RandomOptimality, InfiniteCostsAvoidedWhenAFinitePairingExists) {
  for (int32_t n = 1; n <= 8; ++n)
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", trial " + std::to_string(trial));
      expectOptimal(matrixWithInfinities(n), 1e-8);
    }
}

// NaN and infinities of both signs anywhere: no optimality is promised, but
// the call completes with a full pairing and the row-order total of its costs.
TEST_F(RandomOptimality, NaNAndInfiniteCostsStillGiveAFullPairing) {
  std::discrete_distribution<int> kind({5, 2, 2, 1});  // real, NaN, +inf, -inf
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  for (int32_t n = 1; n <= 24; ++n)
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE("n = " + std::to_string(n) + ", trial " + std::to_string(trial));
      CostMatrix cost = filled(n, 0.0);
      for (auto& row : cost)
        for (double& cell : row) {
          const int k = kind(generator);
          cell = k == 0 ? value(generator) : k == 1 ? nan : k == 2 ? inf : -inf;
        }
      std::vector<int32_t> rowMate{1, 2, 3};
      std::vector<int32_t> columnMate;
      const double total = squareAssignment(cost, rowMate, columnMate);
      ASSERT_TRUE(isPermutationWithInverse(rowMate, columnMate, cost.size()));
      EXPECT_TRUE(sameDouble(total, rowOrderTotal(cost, rowMate)));
    }
}

}  // namespace
