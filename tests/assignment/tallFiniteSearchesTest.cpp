// The tall solver's searches of finite costs (assignment/search/tallSolver/
// finiteSearches.h) against the plain path on the padded square
// (assignment/plainMethod.cpp), or on larger matrices against the general
// searches (which the agreement tests hold against the plain path), bit for
// bit, on every copy of the passes this processor runs; through the
// counters, that they ran, that they relaxed their watched rows, and that
// the grouped searches take the state where they stop and give it back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "assignmentTestSupport.h"
#include "agreementCases.h"
#include "costKinds.h"
#include "rectangular.h"
#include "plainMethod.h"
#include "solverRuns.h"
#include "solverSettings.h"
#include "search/tallSolver/tallSolver.h"

namespace {

using costkinds::Kind;

TallCounters expectAgrees(const std::vector<double>& cost, int32_t rows, int32_t columns, bool byReference) {
  std::vector<double> expected(cost.size(), 0.0);
  double expectedTotal = -1.0;
  if (byReference)
    plainRectangularAssignment(cost.data(), rows, columns, expected.data(), &expectedTotal);
  else
    assignRectangularWith(tallSettings(solverCopyFor(InstructionSet::plain), TallWay::generalSearches, nullptr),
                          cost.data(), rows, columns, expected.data(), &expectedTotal);
  TallCounters all;
  // Every copy makes the same searches, so its counters are the first
  // copy's: what the sums below show ran, ran on each copy.
  TallCounters firstCopy;
  bool first = true;
  for (const SolverCopy& copy : solverCopiesToTest()) {
    SCOPED_TRACE(copy.name);
    std::vector<double> assignment(cost.size(), 0.0);
    double total = -1.0;
    TallCounters c;
    assignRectangularWith(tallSettings(copy, TallWay::asCalled, &c), cost.data(), rows, columns, assignment.data(),
                          &total);
    EXPECT_EQ(assignment, expected);
    EXPECT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
    // The same costs in row-major order, which the searches read in place
    // rather than copied into rows: the same result from the same searches.
    const std::vector<double> byRows = rowMajorOf(cost, rows, columns);
    std::vector<double> fromRows(cost.size(), 0.0);
    double rowsTotal = -1.0;
    TallCounters rowsCounters;
    assignRectangularWith(tallSettings(copy, TallWay::asCalled, &rowsCounters), byRows.data(), rows, columns,
                          fromRows.data(), &rowsTotal, CostOrder::rowMajor);
    EXPECT_EQ(fromRows, expected) << "in row-major order";
    EXPECT_TRUE(sameTotal(rowsTotal, expectedTotal)) << rowsTotal << " instead of " << expectedTotal;
    EXPECT_TRUE(sameTallCounters(rowsCounters, c)) << "in row-major order";
    if (!first) {
      EXPECT_TRUE(sameTallCounters(c, firstCopy)) << "counters differ from the first copy's";
    }
    firstCopy = c;
    first = false;
    all.searches += c.searches;
    all.finiteSearches += c.finiteSearches;
    all.finiteLooked += c.finiteLooked;
    all.finiteNearOnly += c.finiteNearOnly;
    all.returnedAtOneGroup += c.returnedAtOneGroup;
    all.paddingSelections += c.paddingSelections;
    all.finiteByGroups += c.finiteByGroups;
  }
  return all;
}

struct Shape {
  int32_t rows;
  int32_t columns;
  int trials;
  // Row k's cost at column k lowered to the matrix's least, for every real
  // column k, so that the greedy start pairs every real column with few
  // rows per column.
  bool leastOnDiagonal = false;
};

// Every kind of cost that is not all small whole numbers, small shapes
// against the plain path.
TEST(TallFiniteSearches, AgreeWithThePlainPathOnEveryKind) {
  std::mt19937 random(515151u);
  TallCounters all;
  AgreementCases cases;
  const std::vector<Shape> shapes = {{3, 2, 6},  {5, 4, 4},   {9, 2, 4},   {17, 4, 3},  {40, 3, 3},
                                     {64, 9, 2}, {130, 7, 2}, {95, 30, 2}, {300, 40, 1}, {400, 4, 1}};
  for (const Kind kind : {Kind::uniform, Kind::signedReals, Kind::pastLimit, Kind::nearExactness,
                          Kind::nearTolerance, Kind::paddingValues, Kind::withInfinities, Kind::withNaN, Kind::oneNaN,
                          Kind::lineOfSpecials, Kind::allSpecial})
    for (const Shape& shape : shapes)
      for (int trial = 0; trial < shape.trials; ++trial) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns) + ", trial " + std::to_string(trial));
        const std::vector<double> cost = costkinds::drawCosts(kind, shape.rows, shape.columns, random);
        if (!cases.solveNext()) continue;
        const TallCounters c = expectAgrees(cost, shape.rows, shape.columns, true);
        all.finiteSearches += c.finiteSearches;
        all.finiteLooked += c.finiteLooked;
        all.finiteNearOnly += c.finiteNearOnly;
        if (::testing::Test::HasFailure()) return;
      }
  EXPECT_GT(all.finiteSearches, 0);
  EXPECT_GT(all.finiteLooked, 0);
  EXPECT_GT(all.finiteNearOnly, 0);
}

// Larger matrices of uniform costs: the searches of finite costs take every
// search, those by groups among them when a padding row's relaxation splits
// the padding columns' potential.
TEST(TallFiniteSearches, SearchByGroupsWhenThePaddingPotentialSplits) {
  std::mt19937 random(17u);
  TallCounters all;
  for (const Shape& shape :
       std::vector<Shape>{{3000, 4, 1}, {2000, 8, 1}, {1200, 24, 1}, {800, 60, 1}, {1200, 100, 1}}) {
    SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.columns));
    const TallCounters c = expectAgrees(costkinds::drawCosts(Kind::uniform, shape.rows, shape.columns, random),
                                        shape.rows, shape.columns, false);
    EXPECT_EQ(c.finiteSearches, c.searches);
    // Most rows at the level are relaxed through their near columns alone.
    EXPECT_GT(c.finiteNearOnly, c.finiteLooked);
    all.finiteByGroups += c.finiteByGroups;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(all.finiteByGroups, 0);
}

// The rows relaxed at the padding level through their near columns alone,
// with one word of those columns' bits (up to 64 real columns) and with
// several, around the words' edges and past five words: uniform costs,
// signed ones, costs close together, and rows that repeat (many rows near
// the same real columns).
TEST(TallFiniteSearches, RelaxRowsAtTheLevelThroughTheirNearColumns) {
  std::mt19937 random(6464u);
  AgreementCases cases;
  // Enough rows for the greedy start to pair every real column, which these
  // searches need; the larger shapes against the general searches.
  const std::vector<Shape> shapes = {{400, 63, 1},   {400, 64, 1},   {420, 65, 1},  {900, 127, 1},
                                     {900, 128, 1}, {1000, 129, 1}, {1400, 200, 1}, {500, 330, 1, true}};
  for (const Kind kind : {Kind::uniform, Kind::signedReals, Kind::nearTolerance})
    for (int repeats = 0; repeats < 2; ++repeats)
      for (const Shape& shape : shapes) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns) + (repeats ? ", rows repeated" : ""));
        std::vector<double> cost = costkinds::drawCosts(kind, shape.rows, shape.columns, random);
        if (repeats)
          for (int32_t i = 0; i < shape.rows; ++i)
            for (int32_t j = 0; j < shape.columns; ++j)
              cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * shape.rows] =
                  cost[static_cast<std::size_t>(i % 7) + static_cast<std::size_t>(j) * shape.rows];
        if (shape.leastOnDiagonal) {
          const double least = *std::min_element(cost.begin(), cost.end());
          for (int32_t k = 0; k < shape.columns; ++k)
            cost[static_cast<std::size_t>(k) + static_cast<std::size_t>(k) * shape.rows] = least;
        }
        if (!cases.solveNext()) continue;
        const TallCounters c = expectAgrees(cost, shape.rows, shape.columns, shape.rows <= 420);
        if (kind == Kind::uniform && repeats == 0) {
          EXPECT_GT(c.finiteSearches, 0);
          EXPECT_GT(c.finiteNearOnly, 0);
        }
        if (::testing::Test::HasFailure()) return;
      }
}

// A row potential out of the range their argument covers stops them; the
// grouped searches take the state and give it back.
TEST(TallFiniteSearches, HandTheStateToTheGroupedSearchesAndTakeItBack) {
  std::mt19937 random(23u);
  TallCounters all;
  for (const Shape& shape : std::vector<Shape>{{500, 4, 1}, {400, 8, 1}, {300, 20, 1}}) {
    SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.columns));
    std::vector<double> cost = costkinds::drawCosts(Kind::uniform, shape.rows, shape.columns, random);
    for (int32_t j = 0; j < shape.columns; ++j)
      cost[static_cast<std::size_t>(shape.rows / 2) + static_cast<std::size_t>(j) * shape.rows] = -2e7;
    const TallCounters c = expectAgrees(cost, shape.rows, shape.columns, true);
    EXPECT_GT(c.finiteSearches, 0);
    all.returnedAtOneGroup += c.returnedAtOneGroup;
    all.paddingSelections += c.paddingSelections;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(all.returnedAtOneGroup, 0);
  EXPECT_GT(all.paddingSelections, 0);
}

}  // namespace
