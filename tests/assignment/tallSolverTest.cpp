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
#include "stopRequest.h"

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

// The grouped searches jump over most of the padding columns of matrices
// with one real column (calls give them those whose costs are neither small
// whole numbers nor within the reach of the searches of one column,
// tallExactSearchesTest.cpp and tallSingleColumnTest.cpp).
TEST(TallSolver, JumpsOverMostPaddingColumnsOfOneRealColumn) {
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
    settings.tall.groupedFromTheStart = true;
    settings.tall.counters = &counters;
    assignRectangularWith(settings, cost.data(), 600, 1, assignment.data(), &total);
    EXPECT_EQ(assignment, expected);
    EXPECT_TRUE(sameTotal(total, expectedTotal));
    EXPECT_GT(counters.searches, 0);
    EXPECT_EQ(counters.exactSearches + counters.singleColumnSearches, 0);
    EXPECT_GT(counters.walkedInBulk, 10 * counters.paddingSelections);
  }
}

// Which matrices calls give the grouped searches from the start.
TEST(TallSolver, CallsGiveTheGroupedSearchesOneRealColumn) {
  EXPECT_TRUE(tallSolverTakes(5, 1));
  EXPECT_FALSE(tallSolverTakes(5, 2));
  EXPECT_FALSE(tallSolverTakes(1, 1));
}

}  // namespace

namespace {

using costkinds::Kind;

struct Questions {
  int64_t asked = 0;
  int64_t stopAt = -1;  // the question that says stop, or -1
};

bool answer(void* context) {
  Questions& questions = *static_cast<Questions*>(context);
  ++questions.asked;
  return questions.asked == questions.stopAt;
}

// Every search of the tall solver offers to stop between two searches: the
// exact searches (whole numbers), those of one column and those of finite
// costs, with the grouped searches behind them; asked, they stop at that
// question, and never stopping changes no bit.
TEST(TallSolver, OffersToStopBetweenItsSearches) {
  std::mt19937 random(61u);
  for (const Kind kind : {Kind::integers, Kind::uniform})
    for (const auto& shape : {std::vector<int32_t>{30000, 1}, {6000, 4}, {1500, 40}}) {
      SCOPED_TRACE(costkinds::nameOf(kind) + " " + std::to_string(shape[0]) + "x" + std::to_string(shape[1]));
      const std::vector<double> cost = costkinds::drawCosts(kind, shape[0], shape[1], random);
      std::vector<double> plain(cost.size(), 0.0);
      double plainTotal = -1.0;
      assignRectangular(cost.data(), shape[0], shape[1], plain.data(), &plainTotal);
      Questions counting;
      std::vector<double> asked(cost.size(), 0.0);
      double askedTotal = -1.0;
      assignRectangular(cost.data(), shape[0], shape[1], asked.data(), &askedTotal, StopRequest{answer, &counting});
      EXPECT_EQ(asked, plain);
      EXPECT_TRUE(sameTotal(askedTotal, plainTotal));
      ASSERT_GT(counting.asked, 0);
      for (const int64_t k : {int64_t{1}, counting.asked}) {
        Questions questions;
        questions.stopAt = k;
        std::vector<double> stopped(cost.size(), 0.0);
        double stoppedTotal = -1.0;
        EXPECT_THROW(assignRectangular(cost.data(), shape[0], shape[1], stopped.data(), &stoppedTotal,
                                       StopRequest{answer, &questions}),
                     ComputationStopped);
        EXPECT_EQ(questions.asked, k);
      }
    }
}

}  // namespace
