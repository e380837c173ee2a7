/*
 * Tests assignRectangular on hand-worked matrices, on empty shapes and on random matrices small
 * enough to solve by brute force. Costs and assignments are column-major, with cell (i, j) at i +
 * j * rows. The table and random tests call through solve(), which supplies fresh outputs. A
 * random result is first checked for consistency with itself, then its total is compared with the
 * cheapest one found by trying every pairing.
 */
#include "rectangular.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

const double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

::testing::AssertionResult sameDouble(double actual, double expected) {
  // NaN compares unequal even to itself, so it needs its own branch before the comparison below.
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  // The sign bits are compared because 0.0 == -0.0 holds; a total of -0.0 does not pass for 0.0.
  if (actual == expected && std::signbit(actual) == std::signbit(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

// A matrix written row by row, laid out column-major as the host holds it.
std::vector<double> columnMajor(const Rows& rows) {
  const std::size_t m = rows.size();
  // The first row sets the width, so there must be at least one row and no later row may be
  // shorter.
  const std::size_t n = rows[0].size();
  std::vector<double> data(m * n);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) data[i + j * m] = rows[i][j];
  return data;
}

struct Result {
  std::vector<double> assignment;  // column-major, rows * columns
  double total;
};

Result solve(const std::vector<double>& cost, int32_t rows, int32_t columns) {
  // Were the total left alone or added to, the 42 would show in cases that expect 0, such as the
  // row made up of paddingCost.
  Result result{std::vector<double>(cost.size(), 0.0), 42.0};  // the total starts stale
  assignRectangular(cost.data(), rows, columns, result.assignment.data(), &result.total);
  return result;
}

struct RectangularCase {
  std::string name;
  Rows cost;
  Rows assignment;
  double total;
};

TEST(AssignRectangular, EdgeCasesOfPaddingAndReporting) {
  // In the 3 x 2 case the cheapest pairs are (0, 0) and (2, 1), costing 1 + 3 = 4; using row 1
  // instead of row 0 would cost 2 + 3 = 5.
  const std::vector<RectangularCase> cases = {
      {"1 x 1", {{5}}, {{1}}, 5},
      {"1 x 1 at paddingCost is not reported", {{paddingCost}}, {{0}}, 0},
      {"just above paddingCost is reported",
       {{std::nextafter(paddingCost, inf)}},
       {{1}},
       std::nextafter(paddingCost, inf)},
      {"just below paddingCost is reported",
       {{std::nextafter(paddingCost, 0.0)}},
       {{1}},
       std::nextafter(paddingCost, 0.0)},
      {"NaN cost is reported", {{nan}}, {{1}}, nan},
      {"wide: padding rows", {{1, 5, 9}, {2, 8, 3}}, {{1, 0, 0}, {0, 0, 1}}, 4},
      {"tall: the middle row goes to the padding column", {{1, 5}, {2, 8}, {9, 3}}, {{1, 0}, {0, 0}, {0, 1}}, 4},
      {"assigned pair at paddingCost leaves its row empty",
       {{paddingCost, paddingCost}, {1, paddingCost}},
       {{0, 0}, {1, 0}},
       1},
      {"wide row of paddingCost reports nothing", {{paddingCost, paddingCost}}, {{0, 0}}, 0},
      {"single row", {{3, 1, 2}}, {{0, 1, 0}}, 1},
      {"single column", {{3}, {1}, {2}}, {{0}, {1}, {0}}, 1},
      {"negative costs with padding", {{-3, -5}}, {{0, 1}}, -5},
      // 0 + 1 + 1e16 rounds to 1e16: in ascending row order the total is 0,
      // in descending order it would be 1.
      {"total added in ascending row order",
       {{1, 3e16, 3e16}, {3e16, 1e16, 3e16}, {3e16, 3e16, -1e16}},
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       0.0},
  };

  for (const RectangularCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t rows = static_cast<int32_t>(c.cost.size());
    const int32_t columns = static_cast<int32_t>(c.cost[0].size());

    const Result result = solve(columnMajor(c.cost), rows, columns);

    EXPECT_EQ(result.assignment, columnMajor(c.assignment));
    // EXPECT_EQ would fail on the NaN case even when the result is right.
    EXPECT_TRUE(sameDouble(result.total, c.total));
  }
}

// The pointers refer to real doubles although the shapes are empty, so a stray write to the first
// element shows up as a changed value.
TEST(AssignRectangular, NothingWrittenForAnEmptyShape) {
  double assignment = 0.0;
  double total = 42.0;
  const double cost = 1.0;
  assignRectangular(&cost, 0, 1, &assignment, &total);
  assignRectangular(&cost, 1, 0, &assignment, &total);
  EXPECT_EQ(assignment, 0.0);
  EXPECT_EQ(total, 42.0);
}

// The cheapest total over every injective assignment of the smaller side.
double bestInjectiveTotal(const std::vector<double>& cost, int32_t rows, int32_t columns) {
  const int32_t larger = std::max(rows, columns);
  std::vector<int32_t> order(static_cast<std::size_t>(larger));
  // next_permutation visits every ordering only when it starts from the sorted one.
  std::iota(order.begin(), order.end(), 0);
  double best = inf;
  do {
    double total = 0.0;
    // The leading entries of order pick distinct partners for the smaller side. For 1 x 3 only
    // order[0] counts, so each column is tried twice, which does not alter the minimum.
    if (rows <= columns)
      for (int32_t i = 0; i < rows; ++i) total += cost[static_cast<std::size_t>(i + order[i] * rows)];
    else
      for (int32_t j = 0; j < columns; ++j) total += cost[static_cast<std::size_t>(order[j] + j * rows)];
    best = std::min(best, total);
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

// Every entry 0 or 1, at most one 1 per row and column, min(rows, columns)
// ones in all (no cost equals paddingCost here), and a total that is their
// costs added in ascending row order.  Returns that total.
double checkReport(const std::vector<double>& cost, const Result& result, int32_t rows, int32_t columns) {
  std::vector<int> perColumn(static_cast<std::size_t>(columns), 0);
  int ones = 0;
  double total = 0.0;
  for (int32_t i = 0; i < rows; ++i) {
    int inRow = 0;
    for (int32_t j = 0; j < columns; ++j) {
      const std::size_t p = static_cast<std::size_t>(i + j * rows);
      const double mark = result.assignment[p];
      EXPECT_TRUE(mark == 0.0 || mark == 1.0) << "entry (" << i << ", " << j << ") = " << mark;
      if (mark != 1.0) continue;
      ++inRow;
      ++perColumn[static_cast<std::size_t>(j)];
      ++ones;
      // Rows form the outer loop, so the costs are added in the order the exact comparison below
      // relies on.
      total += cost[p];
    }
    EXPECT_LE(inRow, 1) << "row " << i;
  }
  for (int32_t j = 0; j < columns; ++j) EXPECT_LE(perColumn[static_cast<std::size_t>(j)], 1) << "column " << j;
  EXPECT_EQ(ones, std::min(rows, columns));
  EXPECT_TRUE(sameDouble(result.total, total));
  return total;
}

class RandomRectangular : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so both tests start from the same seed whatever
  // order they run in.
  std::mt19937 generator{777u};

  // Sizes 1 to 6 in both directions; values drawn by draw() never equal
  // paddingCost.
  template <typename Draw>
  void expectOptimalForAllShapes(Draw draw, double tolerance) {
    // Stopping at 6 keeps the brute force to at most 6! = 720 orderings for each matrix.
    for (int32_t rows = 1; rows <= 6; ++rows)
      for (int32_t columns = 1; columns <= 6; ++columns)
        for (int trial = 0; trial < 15; ++trial) {
          SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns) + ", trial " + std::to_string(trial));
          std::vector<double> cost(static_cast<std::size_t>(rows * columns));
          for (double& cell : cost) cell = draw();

          const Result result = solve(cost, rows, columns);

          checkReport(cost, result, rows, columns);
          // Only totals are compared, since tied costs can allow several optimal assignments.
          EXPECT_NEAR(result.total, bestInjectiveTotal(cost, rows, columns), tolerance);
        }
  }
};

TEST_F(RandomRectangular, RealCostsAgainstAllInjectiveAssignments) {
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  // Padding puts potentials near 1e8, whose last bit is about 1.5e-8.
  expectOptimalForAllShapes([&] { return value(generator); }, 1e-6);
}

TEST_F(RandomRectangular, SmallIntegerCostsWithManyTiesAreExact) {
  std::uniform_int_distribution<int> value(0, 3);
  // At most six costs of up to 3 are added, so sums stay whole numbers no greater than 18, and the
  // tolerance can be zero.
  expectOptimalForAllShapes([&] { return static_cast<double>(value(generator)); }, 0.0);
}

}  // namespace
