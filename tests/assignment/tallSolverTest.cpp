// The tall solver (assignment/search/tallSolver/) against the plain method
// on the padded square (assignment/plainMethod.cpp), bit for bit: the assignment matrix and
// the total, on tall shapes of every kind of cost and every copy of the
// passes this processor runs; and, through its counters, that each of its
// ways of saving work ran on the matrices aimed at it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "agreementCases.h"
#include "assignmentTestSupport.h"
#include "costKinds.h"
#include "plainMethod.h"
#include "rectangular.h"
#include "search/tallSolver/tallSolver.h"
#include "solverRuns.h"
#include "solverSettings.h"

namespace {

using costkinds::Kind;

// Solves with the tall solver on every copy and checks it against the plain
// path; returns the counters of the best copy's solve.
TallCounters expectTallAgrees(const std::vector<double>& cost, int32_t rows, int32_t columns,
                              int32_t groupLimit = 0) {
  std::vector<double> expected(cost.size(), 0.0);
  double expectedTotal = -1.0;
  plainRectangularAssignment(cost.data(), rows, columns, expected.data(), &expectedTotal);
  TallCounters first;
  bool have = false;
  for (const SolverCopy& copy : solverCopiesToTest()) {
    SCOPED_TRACE(copy.name);
    std::vector<double> assignment(cost.size(), 0.0);
    double total = -1.0;
    TallCounters counters;
    SolverSettings settings{copy, allShortcuts, nullptr};
    settings.tall = {true, groupLimit, &counters, 0};
    assignRectangularWith(settings, cost.data(), rows, columns, assignment.data(), &total);
    EXPECT_EQ(assignment, expected);
    EXPECT_TRUE(sameTotal(total, expectedTotal)) << total << " instead of " << expectedTotal;
    if (!have) first = counters;
    have = true;
  }
  return first;
}

struct Shape {
  int32_t rows;
  int32_t columns;
  int trials;
};

TallCounters agreeOnShapes(const std::vector<Shape>& shapes, const std::vector<Kind>& kinds, uint32_t seed,
                           int32_t groupLimit = 0) {
  std::mt19937 random(seed);
  AgreementCases cases;
  TallCounters all;
  for (const Kind kind : kinds)
    for (const Shape& shape : shapes)
      for (int trial = 0; trial < shape.trials; ++trial) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(shape.rows) + " x " +
                     std::to_string(shape.columns) + ", trial " + std::to_string(trial));
        const std::vector<double> cost = costkinds::drawCosts(kind, shape.rows, shape.columns, random);
        if (!cases.solveNext()) continue;
        const TallCounters c = expectTallAgrees(cost, shape.rows, shape.columns, groupLimit);
        if (::testing::Test::HasFailure()) return all;
        all.searches += c.searches;
        all.realSelections += c.realSelections;
        all.paddingSelections += c.paddingSelections;
        all.walkedInBulk += c.walkedInBulk;
        all.jumps += c.jumps;
        all.relaxations += c.relaxations;
        all.boundRebuilds += c.boundRebuilds;
        all.groupMoves += c.groupMoves;
        all.mostGroups = std::max(all.mostGroups, c.mostGroups);
        all.handedOver += c.handedOver;
      }
  return all;
}

TEST(TallSolver, SmallShapesOfEveryKind) {
  const TallCounters c = agreeOnShapes({{2, 1, 6}, {3, 1, 6}, {3, 2, 6}, {5, 2, 6}, {9, 1, 4}, {7, 3, 4}, {17, 4, 3},
                                        {40, 2, 3}, {64, 5, 3}, {130, 7, 2}, {95, 30, 2}, {200, 12, 1}},
                                       costkinds::allKinds(), 20261219u);
  EXPECT_GT(c.searches, 0);
  EXPECT_GT(c.groupMoves, 0);
}

TEST(TallSolver, LargerFiniteShapes) {
  const TallCounters c = agreeOnShapes({{300, 3, 1}, {400, 1, 1}, {360, 20, 1}, {500, 4, 1}},
                                       costkinds::finiteKinds(), 77u);
  EXPECT_GT(c.searches, 0);
  // On finite costs the walk over the padding level jumps.
  EXPECT_GT(c.jumps, 0);
  EXPECT_GT(c.walkedInBulk, c.paddingSelections);
}

// With room for one group only, the first search whose settled padding
// columns change potential hands the method's state over to the general
// searches, which must go on from it as if they had run from the start.
TEST(TallSolver, HandsItsStateOverToTheGeneralSearches) {
  const TallCounters c = agreeOnShapes({{9, 1, 4}, {17, 4, 3}, {64, 5, 3}, {130, 7, 2}, {95, 30, 2}},
                                       costkinds::allKinds(), 4242u, 1);
  EXPECT_GT(c.handedOver, 0);
}

// Calls give the tall solver the matrices with one real column only, and it
// jumps over most of their padding columns.
TEST(TallSolver, TakesTheMatricesWithOneRealColumn) {
  std::mt19937 random(99u);
  AgreementCases cases;
  for (const Kind kind : {Kind::uniform, Kind::integers, Kind::fewValues, Kind::zeros, Kind::paddingValues}) {
    SCOPED_TRACE(costkinds::nameOf(kind));
    const std::vector<double> cost = costkinds::drawCosts(kind, 600, 1, random);
    if (!cases.solveNext()) continue;
    std::vector<double> expected(cost.size(), 0.0);
    double expectedTotal = -1.0;
    plainRectangularAssignment(cost.data(), 600, 1, expected.data(), &expectedTotal);
    std::vector<double> assignment(cost.size(), 0.0);
    double total = -1.0;
    TallCounters counters;
    SolverSettings settings = commandSolverSettings();
    settings.tall.counters = &counters;
    assignRectangularWith(settings, cost.data(), 600, 1, assignment.data(), &total);
    EXPECT_EQ(assignment, expected);
    EXPECT_TRUE(sameTotal(total, expectedTotal));
    EXPECT_GT(counters.searches, 0);
    EXPECT_GT(counters.walkedInBulk, 10 * counters.paddingSelections);
  }
  const std::vector<double> twoColumns = costkinds::drawCosts(Kind::uniform, 100, 2, random);
  std::vector<double> assignment(twoColumns.size(), 0.0);
  double total = -1.0;
  TallCounters counters;
  SolverSettings settings = commandSolverSettings();
  settings.tall.counters = &counters;
  assignRectangularWith(settings, twoColumns.data(), 100, 2, assignment.data(), &total);
  EXPECT_EQ(counters.searches, 0);
  EXPECT_TRUE(tallSolverTakes(5, 1));
  EXPECT_FALSE(tallSolverTakes(5, 2));
  EXPECT_FALSE(tallSolverTakes(1, 1));
}

}  // namespace
