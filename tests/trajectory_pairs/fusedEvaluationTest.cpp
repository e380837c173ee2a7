// computeFused, the evaluation without working storage that fillErrorBlock
// uses, against compute on random pairs that go out of their way to be
// awkward: NaN, infinite and signed-zero frame numbers, rows out of order,
// repeated frames, and boxes and positions with NaN, infinities and negative
// extents.  Every result must be the same double, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "computeDistances.h"
#include "correspondingFrames.h"
#include "errorBlock.h"
#include "frameLoopInstructionSet.h"
#include "frameTableSupport.h"
#include "frameTables.h"
#include "pairEvaluation.h"
#include "trajectoryMatrix.h"

namespace {

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// A value that is usually plain and now and then one of the awkward ones.
double awkward(std::mt19937& random, double plain, int percent) {
  const double specials[] = {notANumber, infinity, -infinity, -0.0, 0.0, 1e200, -1e200, 1e16};
  if (std::uniform_int_distribution<int>(0, 99)(random) >= percent) return plain;
  return specials[std::uniform_int_distribution<std::size_t>(0, std::size(specials) - 1)(random)];
}

std::vector<FrameRow> randomTrajectory(std::mt19937& random) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> start(0, 12);
  std::uniform_int_distribution<int> edge(0, 5);
  std::uniform_int_distribution<int> extent(-1, 4);
  const int rows = std::uniform_int_distribution<int>(1, 14)(random);
  const bool outOfOrder = percent(random) < 10;
  const bool nanFrames = percent(random) < 12;
  const bool fineBoxes = percent(random) < 20;
  const int awkwardPercent = percent(random) < 30 ? 15 : 2;
  int frame = start(random);
  std::vector<FrameRow> trajectory;
  for (int r = 0; r < rows; ++r) {
    const int step = percent(random);
    if (r > 0) frame += step < 12 ? 0 : step < 70 ? 1 : 2;
    FrameRow row{};
    row.frame = frame;
    if (outOfOrder && percent(random) < 25) row.frame = start(random);
    if (nanFrames && percent(random) < 20) row.frame = notANumber;
    if (row.frame == 0.0 && percent(random) < 50) row.frame = -0.0;
    const double scale = fineBoxes ? 0.1 : 1.0;
    row.left = awkward(random, edge(random) * scale, awkwardPercent);
    row.top = awkward(random, edge(random) * scale, awkwardPercent);
    row.width = awkward(random, extent(random) * scale, awkwardPercent);
    row.height = awkward(random, extent(random) * scale, awkwardPercent);
    row.x = awkward(random, edge(random) * 0.5, awkwardPercent);
    row.y = awkward(random, edge(random) * 0.5, awkwardPercent);
    trajectory.push_back(row);
  }
  // First and last frame numbers are within the range the span check
  // converts; only rows in between carry NaN.
  if (std::isnan(trajectory.front().frame)) trajectory.front().frame = 0.0;
  if (std::isnan(trajectory.back().frame)) trajectory.back().frame = frame;
  return trajectory;
}

// Measures of A's rows against their partners, as compute obtains them.
std::vector<double> measuresOf(const std::vector<double>& a, int32_t m, const std::vector<double>& b, int32_t n,
                               bool world, std::vector<int32_t>& correspondence) {
  correspondence.assign(static_cast<std::size_t>(m), -1);
  correspondingFrames(a.data(), m, b.data(), n, correspondence.data());
  std::vector<double> measures(static_cast<std::size_t>(m));
  computeDistances(a.data(), b.data(), m, n, correspondence.data(), world, measures.data());
  return measures;
}

double chooseThreshold(std::mt19937& random, const std::vector<double>& measures, bool world) {
  const double specials[] = {1e9, 0.0, -0.0, notANumber, infinity, -infinity, std::nextafter(1e9, 0.0), 1.0};
  const int pick = std::uniform_int_distribution<int>(0, 5)(random);
  if (pick < 3 && !measures.empty()) {
    const double measure = measures[std::uniform_int_distribution<std::size_t>(0, measures.size() - 1)(random)];
    return pick == 0 ? measure : std::nextafter(measure, pick == 1 ? infinity : -infinity);
  }
  if (pick == 3) return std::uniform_real_distribution<double>(0.0, world ? 4.0 : 1.0)(random);
  return specials[std::uniform_int_distribution<std::size_t>(0, std::size(specials) - 1)(random)];
}

void agreeWithCompute(bool world, unsigned seed) {
  std::mt19937 random(seed);
  constexpr int trials = 20000;
  int directionsDisagree = 0;  // the two walks pair different rows
  int sidesMeasureApart = 0;   // a pair of rows measured differently from each side
  for (int trial = 0; trial < trials; ++trial) {
    const std::vector<double> a = trajectoryMatrix(randomTrajectory(random));
    const std::vector<double> b = trajectoryMatrix(randomTrajectory(random));
    const auto m = static_cast<int32_t>(a.size() / 8);
    const auto n = static_cast<int32_t>(b.size() / 8);

    std::vector<int32_t> ofA;
    std::vector<int32_t> ofB;
    std::vector<double> measures = measuresOf(a, m, b, n, world, ofA);
    const std::vector<double> measuresB = measuresOf(b, n, a, m, world, ofB);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = ofA[static_cast<std::size_t>(i)];
      if (k == -1) continue;
      if (ofB[static_cast<std::size_t>(k)] != i) {
        ++directionsDisagree;
        break;
      }
      if (!sameBits(measures[static_cast<std::size_t>(i)], measuresB[static_cast<std::size_t>(k)])) {
        ++sidesMeasureApart;
        break;
      }
    }
    measures.insert(measures.end(), measuresB.begin(), measuresB.end());
    const double threshold = chooseThreshold(random, measures, world);

    const int32_t dimsA[1] = {m};
    const int32_t dimsB[1] = {n};
    double expected[3] = {-1, -1, -1};
    compute(a.data(), b.data(), dimsA, dimsB, threshold, world, expected[0], expected[1], expected[2]);
    double actual[3] = {-2, -2, -2};
    computeFused(a.data(), m, b.data(), n, threshold, world, actual[0], actual[1], actual[2]);
    for (int k = 0; k < 3; ++k)
      ASSERT_TRUE(sameBits(actual[k], expected[k]))
          << "trial " << trial << ", result " << k << ": " << actual[k] << " instead of " << expected[k]
          << ", threshold " << threshold;
  }
  // The awkward cases must really have come up.
  EXPECT_GT(directionsDisagree, trials / 100) << directionsDisagree;
  if (!world) {
    EXPECT_GT(sidesMeasureApart, trials / 400) << sidesMeasureApart;
  }
}

TEST(ComputeFused, SameResultsAsComputeInWorldMode) { agreeWithCompute(true, 4242u); }

TEST(ComputeFused, SameResultsAsComputeInBoxMode) { agreeWithCompute(false, 1717u); }

TEST(ComputeFused, TrajectoriesWithoutRows) {
  const std::vector<double> a = trajectoryAt({1, 2, 3});
  struct Case {
    int32_t rowsA;
    int32_t rowsB;
  };
  for (const Case c : {Case{0, 3}, Case{3, 0}, Case{-2, 3}, Case{0, 0}}) {
    SCOPED_TRACE(std::to_string(c.rowsA) + " and " + std::to_string(c.rowsB) + " rows");
    double pairCost = -1;
    double missesB = -1;
    double missesA = -1;
    computeFused(a.data(), c.rowsA, a.data(), c.rowsB, 0.5, true, pairCost, missesB, missesA);
    EXPECT_EQ(missesA, c.rowsA);
    EXPECT_EQ(missesB, c.rowsB);
    EXPECT_EQ(pairCost, c.rowsA + c.rowsB);
  }
}

// Whole, strictly increasing frame numbers with gaps: the trajectories that
// get frame tables in fillErrorBlock, here with awkward boxes and positions.
// Now and then one that does not: a repeated frame, a half frame, a NaN, or a
// span too long for its rows.
std::vector<FrameRow> tableTrajectory(std::mt19937& random) {
  std::vector<FrameRow> trajectory = randomTrajectory(random);
  std::uniform_int_distribution<int> percent(0, 99);
  int frame = std::uniform_int_distribution<int>(-3, 12)(random);
  for (FrameRow& row : trajectory) {
    row.frame = frame == 0 && percent(random) < 50 ? -0.0 : frame;
    frame += percent(random) < 70 ? 1 : std::uniform_int_distribution<int>(2, 4)(random);
  }
  const std::size_t last = trajectory.size() - 1;
  switch (percent(random) % 16) {
    case 0:
      if (last > 0) trajectory[last].frame = trajectory[last - 1].frame;
      break;
    case 1:
      trajectory[last].frame += 0.5;
      break;
    case 2:
      if (last > 1) trajectory[1].frame = notANumber;
      break;
    case 3:
      trajectory[last].frame += 1000;
      break;
    default:
      break;
  }
  return trajectory;
}

// The whole block, filled by fillErrorBlock with every copy of the frame loop
// that runs here, against compute pair by pair at the column-major position
// of each pair.
TEST(FillErrorBlock, EveryElementAsComputeGivesIt) {
  std::mt19937 random(99u);
  int withTables = 0;
  int withoutTables = 0;
  for (int round = 0; round < 40; ++round)
    for (const bool world : {true, false}) {
      SCOPED_TRACE(std::string(world ? "world" : "box") + ", round " + std::to_string(round));
      constexpr int32_t countA = 7;
      constexpr int32_t countB = 9;
      std::vector<std::vector<double>> listA;
      std::vector<std::vector<double>> listB;
      const bool tables = round % 4 != 0;
      for (int32_t k = 0; k < countA; ++k)
        listA.push_back(trajectoryMatrix(tables ? tableTrajectory(random) : randomTrajectory(random)));
      for (int32_t k = 0; k < countB; ++k)
        listB.push_back(trajectoryMatrix(tables ? tableTrajectory(random) : randomTrajectory(random)));
      std::vector<const double*> dataA;
      std::vector<const double*> dataB;
      std::vector<int32_t> rowsA;
      std::vector<int32_t> rowsB;
      for (const auto& t : listA) {
        dataA.push_back(t.data());
        rowsA.push_back(static_cast<int32_t>(t.size() / 8));
      }
      for (const auto& t : listB) {
        dataB.push_back(t.data());
        rowsB.push_back(static_cast<int32_t>(t.size() / 8));
      }
      const double thresholds[] = {world ? 1.0 : 0.3, 0.0, notANumber, infinity, 1e9};
      const double threshold = thresholds[round % 5];
      std::vector<double> expected(3 * countA * countB);
      for (int32_t a = 0; a < countA; ++a)
        for (int32_t b = 0; b < countB; ++b) {
          const bool bothTables = frameTableLength(dataA[a], rowsA[a]) > 0 && frameTableLength(dataB[b], rowsB[b]) > 0;
          (bothTables ? withTables : withoutTables) += 1;
          const int32_t p = a + b * countA;
          compute(dataA[a], dataB[b], &rowsA[a], &rowsB[b], threshold, world, expected[p],
                  expected[countA * countB + p], expected[2 * countA * countB + p]);
        }
      for (const FrameLoopInstructionSet isa : runningCopies()) {
        SCOPED_TRACE(copyName(isa));
        std::vector<double> blocks(3 * countA * countB, -1.0);
        double* pairCost = blocks.data();
        double* missesB = pairCost + countA * countB;
        double* missesA = missesB + countA * countB;
        fillErrorBlockUsing(isa, dataA.data(), rowsA.data(), countA, dataB.data(), rowsB.data(), countB, threshold,
                            world, pairCost, missesB, missesA);
        for (std::size_t k = 0; k < blocks.size(); ++k)
          ASSERT_TRUE(sameBits(blocks[k], expected[k])) << "element " << k % (countA * countB) << " of block "
                                                        << k / (countA * countB);
      }
    }
  // Both ways of evaluating a pair must have been taken often.
  EXPECT_GT(withTables, 1000) << withTables;
  EXPECT_GT(withoutTables, 1000) << withoutTables;
}

}  // namespace
