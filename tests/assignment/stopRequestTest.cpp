// Asking the rectangular step to stop: a function that never says stop
// changes no bit of any result (every copy of the passes, every kind of
// cost, wide, tall and square) and is asked once per stopOfferWork units of
// work or less often; one that says stop at its k-th question ends the call
// there with ComputationStopped, releasing what it obtained (the sanitizer
// build looks for leaks), and the next call is unaffected.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "assignmentTestSupport.h"
#include "costKinds.h"
#include "rectangular.h"
#include "solverRuns.h"
#include "solverSettings.h"
#include "stopRequest.h"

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

struct Result {
  std::vector<double> assignment;
  double total;
};

Result solve(const SolverCopy& copy, const std::vector<double>& cost, int32_t rows, int32_t columns,
             const StopRequest& stop) {
  Result result{std::vector<double>(cost.size(), 0.0), -1.0};
  SolverSettings settings{copy, allShortcuts, nullptr};
  settings.stop = stop;
  assignRectangularWith(settings, cost.data(), rows, columns, result.assignment.data(), &result.total);
  return result;
}

TEST(StopRequest, NeverStoppingChangesNoResult) {
  std::mt19937 random(41);
  const int32_t shapes[][2] = {{60, 60}, {25, 90}, {90, 25}, {200, 180}, {180, 200}, {7, 400}};
  int64_t asked = 0;
  for (const Kind kind : costkinds::allKinds()) {
    for (const auto& shape : shapes) {
      const int32_t rows = shape[0];
      const int32_t columns = shape[1];
      const std::vector<double> cost = costkinds::drawCosts(kind, rows, columns, random);
      for (const SolverCopy& copy : solverCopiesToTest()) {
        SCOPED_TRACE(costkinds::nameOf(kind) + " " + std::to_string(rows) + "x" + std::to_string(columns) + " " +
                     copy.name);
        const Result plain = solve(copy, cost, rows, columns, StopRequest{});
        Questions questions;
        const Result asking = solve(copy, cost, rows, columns, StopRequest{answer, &questions});
        ASSERT_EQ(asking.assignment, plain.assignment);
        ASSERT_TRUE(sameTotal(asking.total, plain.total));
        // At most one question per stopOfferWork units: a search counts n
        // units and n per column it settles, at most n columns.
        const int64_t n = rows > columns ? rows : columns;
        ASSERT_LE(questions.asked, n * n * (n + 1) / stopOfferWork + 1);
        asked += questions.asked;
      }
    }
  }
  EXPECT_GT(asked, 0);  // the larger shapes were asked
}

TEST(StopRequest, StoppingEndsTheCallAtThatQuestion) {
  std::mt19937 random(42);
  for (const Kind kind : {Kind::uniform, Kind::integers, Kind::evaluationShaped, Kind::withNaN}) {
    for (const auto& shape : {std::vector<int32_t>{300, 300}, {120, 400}, {400, 120}}) {
      const std::vector<double> cost = costkinds::drawCosts(kind, shape[0], shape[1], random);
      for (const SolverCopy& copy : solverCopiesToTest()) {
        SCOPED_TRACE(costkinds::nameOf(kind) + " " + std::to_string(shape[0]) + "x" + std::to_string(shape[1]) +
                     " " + copy.name);
        Questions counting;
        const Result plain = solve(copy, cost, shape[0], shape[1], StopRequest{answer, &counting});
        if (counting.asked == 0) continue;  // too little work to be asked: nothing to stop
        for (const int64_t k : {int64_t{1}, (counting.asked + 1) / 2, counting.asked}) {
          Questions questions;
          questions.stopAt = k;
          EXPECT_THROW(solve(copy, cost, shape[0], shape[1], StopRequest{answer, &questions}), ComputationStopped);
          EXPECT_EQ(questions.asked, k);
        }
        // A call after a stopped one gives the same result.
        const Result again = solve(copy, cost, shape[0], shape[1], StopRequest{});
        ASSERT_EQ(again.assignment, plain.assignment);
        ASSERT_TRUE(sameTotal(again.total, plain.total));
      }
    }
  }
}

}  // namespace
