// The searches of one real column (assignment/search/tallSolver/singleColumnSearches.h)
// against the plain method on the padded square (assignment/plainMethod.cpp),
// or on larger matrices against the general searches (which the agreement
// tests hold against the plain path), bit for bit, on every copy of the
// passes this processor runs; through the counters, that they ran, that
// they looked at their watched rows, and that the grouped searches go on
// from where they stop.

#include <gtest/gtest.h>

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

struct Expected {
  std::vector<double> assignment;
  double total = -1.0;
};

Expected expectedOf(const std::vector<double>& cost, int32_t rows, bool byReference) {
  Expected e;
  e.assignment.assign(cost.size(), 0.0);
  if (byReference)
    plainRectangularAssignment(cost.data(), rows, 1, e.assignment.data(), &e.total);
  else
    assignRectangularWith(tallSettings(solverCopyFor(InstructionSet::plain), TallWay::generalSearches, nullptr),
                          cost.data(), rows, 1, e.assignment.data(), &e.total);
  return e;
}

// Solves on every copy as calls do and checks; returns the counters of all
// copies added up.
TallCounters expectAgrees(const std::vector<double>& cost, int32_t rows, bool byReference) {
  const Expected expected = expectedOf(cost, rows, byReference);
  TallCounters all;
  for (const SolverCopy& copy : solverCopiesToTest()) {
    SCOPED_TRACE(copy.name);
    std::vector<double> assignment(cost.size(), 0.0);
    double total = -1.0;
    TallCounters c;
    assignRectangularWith(tallSettings(copy, TallWay::asCalled, &c), cost.data(), rows, 1, assignment.data(), &total);
    EXPECT_EQ(assignment, expected.assignment);
    EXPECT_TRUE(sameTotal(total, expected.total)) << total << " instead of " << expected.total;
    all.searches += c.searches;
    all.singleColumnSearches += c.singleColumnSearches;
    all.singleColumnLooked += c.singleColumnLooked;
    all.singleColumnRebuilds += c.singleColumnRebuilds;
    all.paddingSelections += c.paddingSelections;
  }
  return all;
}

// Every kind of cost that is not all small whole numbers (those take the
// exact searches), small sizes against the plain path.
TEST(TallSingleColumn, AgreesWithThePlainPathOnEveryKind) {
  std::mt19937 random(424242u);
  TallCounters all;
  AgreementCases cases;
  for (const Kind kind : {Kind::uniform, Kind::signedReals, Kind::pastLimit, Kind::nearExactness,
                          Kind::nearTolerance, Kind::paddingValues, Kind::withInfinities, Kind::withNaN, Kind::oneNaN,
                          Kind::lineOfSpecials, Kind::allSpecial})
    for (const int32_t rows : {2, 3, 5, 9, 17, 40, 130, 400})
      for (int trial = 0; trial < (rows < 50 ? 4 : 1); ++trial) {
        SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(rows) + " x 1, trial " + std::to_string(trial));
        const std::vector<double> cost = costkinds::drawCosts(kind, rows, 1, random);
        if (!cases.solveNext()) continue;
        const TallCounters c = expectAgrees(cost, rows, true);
        all.singleColumnSearches += c.singleColumnSearches;
        all.singleColumnLooked += c.singleColumnLooked;
        if (::testing::Test::HasFailure()) return;
      }
  EXPECT_GT(all.singleColumnSearches, 0);
  EXPECT_GT(all.singleColumnLooked, 0);
}

// Larger matrices of finite costs run all their searches here.
TEST(TallSingleColumn, RunsEverySearchOfLargerFiniteMatrices) {
  std::mt19937 random(7u);
  for (const Kind kind : {Kind::uniform, Kind::signedReals, Kind::nearTolerance})
    for (const int32_t rows : {1000, 6000}) {
      SCOPED_TRACE(costkinds::nameOf(kind) + ", " + std::to_string(rows) + " x 1");
      const TallCounters c = expectAgrees(costkinds::drawCosts(kind, rows, 1, random), rows, false);
      EXPECT_GT(c.searches, 0);
      EXPECT_EQ(c.singleColumnSearches, c.searches);
      EXPECT_GT(c.singleColumnLooked, 0);
      if (::testing::Test::HasFailure()) return;
    }
}

// A start row whose potential lies outside the range the argument covers
// stops these searches, and the grouped ones go on from the same state.
TEST(TallSingleColumn, TheGroupedSearchesGoOnWhereTheyStop) {
  std::mt19937 random(11u);
  for (const int32_t rows : {60, 300}) {
    std::vector<double> cost = costkinds::drawCosts(Kind::uniform, rows, 1, random);
    cost[static_cast<std::size_t>(rows / 2)] = -2e7;  // a row potential past 2^23
    SCOPED_TRACE(std::to_string(rows) + " x 1");
    const TallCounters c = expectAgrees(cost, rows, true);
    EXPECT_GT(c.singleColumnSearches, 0);
    EXPECT_GT(c.searches, c.singleColumnSearches);
    EXPECT_GT(c.paddingSelections, 0);
  }
}

}  // namespace
