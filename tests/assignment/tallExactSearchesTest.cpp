// The tall solver's exact searches (assignment/search/tallSolver/exactSearches.h) against
// the plain method on the padded square (assignment/plainMethod.cpp), bit for
// bit, on tall matrices of whole numbers of every size class and on every
// copy of the passes this processor runs; through the counters, that they ran
// and that each of their ways of saving work was taken.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "agreementCases.h"
#include "assignmentTestSupport.h"
#include "costKinds.h"
#include "rectangular.h"
#include "plainMethod.h"
#include "solverRuns.h"
#include "solverSettings.h"
#include "search/tallSolver/tallSolver.h"

namespace {

using costkinds::Kind;

// The kinds whose costs are all whole numbers within 2^48.
const std::vector<Kind>& wholeNumberKinds() {
  static const std::vector<Kind> kinds = {Kind::fewValues, Kind::integers, Kind::nearLimit, Kind::zeros,
                                          Kind::evaluationShaped};
  return kinds;
}

void add(TallCounters& all, const TallCounters& c) {
  all.searches += c.searches;
  all.exactSearches += c.exactSearches;
  all.levelEnds += c.levelEnds;
  all.levelWalkSteps += c.levelWalkSteps;
  all.paddingLevelMoves += c.paddingLevelMoves;
  all.realSelections += c.realSelections;
  all.paddingSelections += c.paddingSelections;
  all.handedOver += c.handedOver;
}

// Solves on every copy the way given and checks against the plain path;
// returns the counters of all copies added up.
TallCounters expectAgrees(const std::vector<double>& cost, int32_t rows, int32_t columns, TallWay way) {
  std::vector<double> expected(cost.size(), 0.0);
  double expectedTotal = -1.0;
  plainRectangularAssignment(cost.data(), rows, columns, expected.data(), &expectedTotal);
  TallCounters all;
  for (const SolverCopy& copy : solverCopiesToTest()) {
    SCOPED_TRACE(copy.name);
    std::vector<double> assignment(cost.size(), 0.0);
    double total = -1.0;
    TallCounters counters;
    assignRectangularWith(tallSettings(copy, way, &counters), cost.data(), rows, columns, assignment.data(), &total);
    EXPECT_EQ(assignment, expected);
    EXPECT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
    // Whole numbers never reach the grouped searches or the hand-over.
    EXPECT_EQ(counters.exactSearches, counters.searches);
    EXPECT_EQ(counters.handedOver, 0);
    add(all, counters);
    // The same costs in row-major order, read by rows in place: the same
    // result from the same searches.
    const std::vector<double> byRows = rowMajorOf(cost, rows, columns);
    std::vector<double> fromRows(cost.size(), 0.0);
    double rowsTotal = -1.0;
    TallCounters rowsCounters;
    assignRectangularWith(tallSettings(copy, way, &rowsCounters), byRows.data(), rows, columns, fromRows.data(),
                          &rowsTotal, CostOrder::rowMajor);
    EXPECT_EQ(fromRows, expected) << "in row-major order";
    EXPECT_TRUE(sameTotal(rowsTotal, expectedTotal)) << rowsTotal << " instead of " << expectedTotal;
    EXPECT_TRUE(sameTallCounters(rowsCounters, counters)) << "in row-major order";
  }
  return all;
}

struct Shape {
  int32_t rows;
  int32_t columns;
  int trials;
};

TallCounters agreeOnShapes(const std::vector<Shape>& shapes, const std::vector<Kind>& kinds, uint32_t seed,
                           TallWay way) {
  std::mt19937 random(seed);
  TallCounters all;
  AgreementCases cases;
  for (const Kind kind : kinds)
    for (const Shape& shape : shapes)
      for (int trial = 0; trial < shape.trials; ++trial) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns) + ", trial " + std::to_string(trial));
        const std::vector<double> cost = costkinds::drawCosts(kind, shape.rows, shape.columns, random);
        if (!cases.solveNext()) continue;
        add(all, expectAgrees(cost, shape.rows, shape.columns, way));
        if (::testing::Test::HasFailure()) return all;
      }
  return all;
}

// Every size class from 2 x 1 up, on the path calls take.
TEST(TallExactSearches, AgreeOnWholeNumbersOfEveryShape) {
  const TallCounters c = agreeOnShapes({{2, 1, 8},
                                        {3, 1, 8},
                                        {3, 2, 8},
                                        {5, 4, 6},
                                        {9, 1, 4},
                                        {7, 3, 4},
                                        {17, 4, 4},
                                        {40, 2, 3},
                                        {64, 9, 3},
                                        {130, 7, 2},
                                        {95, 30, 2},
                                        {200, 12, 2},
                                        {301, 150, 1},
                                        {600, 1, 1},
                                        {500, 4, 1},
                                        {400, 40, 1},
                                        {330, 200, 1}},
                                       wholeNumberKinds(), 20261220u, TallWay::asCalled);
  EXPECT_GT(c.exactSearches, 0);
  EXPECT_GT(c.levelEnds, 0);
  EXPECT_GT(c.realSelections, 0);
}

// The same through the switch that names the tall solver.
TEST(TallExactSearches, TheTallSolverSwitchTakesThemForWholeNumbers) {
  const TallCounters c = agreeOnShapes({{6, 2, 4}, {33, 5, 3}, {120, 16, 2}}, wholeNumberKinds(), 31u,
                                       TallWay::asCalled);
  EXPECT_GT(c.exactSearches, 0);
}

// A real column that the greedy start leaves unpaired makes the searches
// take the selections at the padding level one by one until it is paired,
// and when every padding column is paired before it, settle them all and go
// on over the real columns.  Small matrices of few values reach both.
TEST(TallExactSearches, WalkTheLevelWhileARealColumnIsUnpaired) {
  std::mt19937 random(5u);
  TallCounters all;
  for (int trial = 0; trial < 4000; ++trial) {
    const int32_t columns = 2 + trial % 4;
    const int32_t rows = columns + 1 + (trial / 4) % 4;
    std::vector<double> cost(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    std::uniform_int_distribution<int> value(0, 1 + trial % 4);
    for (double& c : cost) c = static_cast<double>(value(random));
    SCOPED_TRACE("trial " + std::to_string(trial));
    add(all, expectAgrees(cost, rows, columns, TallWay::asCalled));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(all.levelWalkSteps, 0);
  EXPECT_GT(all.paddingLevelMoves, 0);
}

// Costs that are not all small whole numbers do not take them.
TEST(TallExactSearches, OtherCostsTakeOtherSearches) {
  std::mt19937 random(8u);
  for (const Kind kind : {Kind::uniform, Kind::pastLimit, Kind::paddingValues, Kind::oneNaN}) {
    SCOPED_TRACE(costkinds::nameOf(kind));
    const std::vector<double> cost = costkinds::drawCosts(kind, 60, 1, random);
    std::vector<double> assignment(cost.size(), 0.0);
    double total = -1.0;
    TallCounters counters;
    assignRectangularWith(tallSettings(solverCopyFor(bestInstructionSet()), TallWay::asCalled, &counters), cost.data(),
                          60, 1, assignment.data(), &total);
    EXPECT_EQ(counters.exactSearches, 0);
  }
}

}  // namespace
