#include "errorBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frameTableSupport.h"
#include "pairEvaluation.h"
#include "trajectoryMatrix.h"

namespace {

constexpr double unwritten = -1234.0;

// Two trajectories in the first list and three in the second.  All sit at the
// same world position with the same box.  Only A1 and B2 share frames (10 and
// 11); every other pair has spans that do not meet.
struct TwoByThree : ::testing::Test {
  std::vector<std::vector<double>> listA = {trajectoryAt({1, 2, 3}), trajectoryAt({10, 11})};
  std::vector<std::vector<double>> listB = {trajectoryAt({100, 101, 102, 103}), trajectoryAt({200}),
                                            trajectoryAt({10, 11, 12, 13, 14})};
  std::vector<const double*> dataA = {listA[0].data(), listA[1].data()};
  std::vector<const double*> dataB = {listB[0].data(), listB[1].data(), listB[2].data()};
  std::vector<int32_t> rowsA = {3, 2};
  std::vector<int32_t> rowsB = {4, 1, 5};
  // One spare element past the six of each block, which must stay unwritten.
  std::vector<double> pairCost = std::vector<double>(7, unwritten);
  std::vector<double> missesB = std::vector<double>(7, unwritten);
  std::vector<double> missesA = std::vector<double>(7, unwritten);

  void fill(double threshold, bool world) {
    fillErrorBlock(dataA.data(), rowsA.data(), 2, dataB.data(), rowsB.data(), 3, threshold, world, pairCost.data(),
                   missesB.data(), missesA.data());
  }
};

TEST_F(TwoByThree, FillsEachPairAtItsColumnMajorPosition) {
  struct Case {
    bool world;
    double threshold;
    double missesBOfPair12;  // frames 12 to 14 of B2 have no partner
  };
  const Case cases[] = {{true, 1.0, 3}, {true, 1e9, 0}, {false, 0.5, 3}, {false, 0.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.world ? "world " : "box ") + std::to_string(c.threshold));
    fill(c.threshold, c.world);
    // Position p = a + 2 * b, so the pair (1, 2) is at 5; pairs whose spans do
    // not meet count every row.
    const double expectedMissesA[6] = {3, 2, 3, 2, 3, 0};
    const double expectedMissesB[6] = {4, 4, 1, 1, 5, c.missesBOfPair12};
    for (int p = 0; p < 6; ++p) {
      SCOPED_TRACE("position " + std::to_string(p));
      EXPECT_EQ(missesA[p], expectedMissesA[p]);
      EXPECT_EQ(missesB[p], expectedMissesB[p]);
      EXPECT_EQ(pairCost[p], missesA[p] + missesB[p]);
    }
    EXPECT_EQ(pairCost[6], unwritten);
    EXPECT_EQ(missesB[6], unwritten);
    EXPECT_EQ(missesA[6], unwritten);
  }
}

TEST_F(TwoByThree, EmptyListsWriteNothing) {
  struct Case {
    int32_t countA;
    int32_t countB;
  };
  const Case cases[] = {{0, 3}, {2, 0}, {0, 0}, {-1, 3}, {2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.countA) + " by " + std::to_string(c.countB));
    fillErrorBlock(dataA.data(), rowsA.data(), c.countA, dataB.data(), rowsB.data(), c.countB, 1.0, true,
                   pairCost.data(), missesB.data(), missesA.data());
    EXPECT_EQ(pairCost, std::vector<double>(7, unwritten));
    EXPECT_EQ(missesB, std::vector<double>(7, unwritten));
    EXPECT_EQ(missesA, std::vector<double>(7, unwritten));
  }
}

TEST(FillErrorBlock, TrajectoriesWithoutRows) {
  const std::vector<double> a = trajectoryAt({1, 2});
  const double* dataA[2] = {a.data(), nullptr};
  const double* dataB[1] = {a.data()};
  const int32_t rowsA[2] = {2, 0};
  const int32_t rowsB[1] = {2};
  double pairCost[2] = {unwritten, unwritten};
  double missesB[2] = {unwritten, unwritten};
  double missesA[2] = {unwritten, unwritten};
  fillErrorBlock(dataA, rowsA, 2, dataB, rowsB, 1, 1e9, true, pairCost, missesB, missesA);
  EXPECT_EQ(pairCost[0], 0.0);
  EXPECT_EQ(missesA[1], 0.0);
  EXPECT_EQ(missesB[1], 2.0);
  EXPECT_EQ(pairCost[1], 2.0);
}

// Blocks wider than the bands the filler takes them in, by the number of
// columns (many short trajectories) and by what the band's tables hold (a
// few long ones), with trajectories that get no table (frames out of order)
// among them: every element, with every copy of the frame loop, is compute's
// for its pair, bit for bit, and nothing past the blocks is written.
TEST(FillErrorBlock, BlocksWiderThanABandHoldComputesResults) {
  std::mt19937 random(31u);
  std::uniform_int_distribution<int> start(0, 400);
  std::uniform_real_distribution<double> jitter(-0.6, 0.6);
  const auto randomTrajectory = [&](int frames) {
    std::vector<FrameRow> rows;
    const int first = start(random);
    for (int k = 0; k < frames; ++k)
      rows.push_back({static_cast<double>(first + k), 10 + jitter(random), 20 + jitter(random), 4 + jitter(random),
                      6 + jitter(random), jitter(random), jitter(random)});
    // One in seven with two frames swapped: no frame table, the walk instead.
    if (frames > 2 && std::uniform_int_distribution<int>(0, 6)(random) == 0) std::swap(rows[1].frame, rows[2].frame);
    return trajectoryMatrix(rows);
  };
  struct Shape {
    int countA, countB, frames;
  };
  for (const Shape shape : {Shape{7, 300, 20}, Shape{5, 40, 4000}})
    for (const bool world : {false, true}) {
      SCOPED_TRACE(std::to_string(shape.countA) + " by " + std::to_string(shape.countB) + ", " +
                   std::to_string(shape.frames) + " frames, " + (world ? "world" : "box"));
      std::vector<std::vector<double>> a, b;
      for (int k = 0; k < shape.countA; ++k) a.push_back(randomTrajectory(shape.frames));
      for (int k = 0; k < shape.countB; ++k) b.push_back(randomTrajectory(shape.frames / 2 + k % 3));
      std::vector<const double*> dataA, dataB;
      std::vector<int32_t> rowsA, rowsB;
      for (const auto& t : a) {
        dataA.push_back(t.data());
        rowsA.push_back(static_cast<int32_t>(t.size() / 8));
      }
      for (const auto& t : b) {
        dataB.push_back(t.data());
        rowsB.push_back(static_cast<int32_t>(t.size() / 8));
      }
      const double threshold = world ? 0.5 : 0.8;
      const auto cells = static_cast<std::size_t>(shape.countA) * static_cast<std::size_t>(shape.countB);
      std::vector<double> expected(3 * cells);
      for (int j = 0; j < shape.countB; ++j)
        for (int i = 0; i < shape.countA; ++i) {
          const std::size_t p = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * shape.countA;
          compute(dataA[i], dataB[j], &rowsA[i], &rowsB[j], threshold, world, expected[p], expected[cells + p],
                  expected[2 * cells + p]);
        }
      for (const FrameLoopInstructionSet isa : runningCopies()) {
        SCOPED_TRACE(copyName(isa));
        // One spare element past each block.
        std::vector<double> blocks(3 * (cells + 1), unwritten);
        double* pairCost = blocks.data();
        double* missesB = pairCost + cells + 1;
        double* missesA = missesB + cells + 1;
        fillErrorBlockUsing(isa, dataA.data(), rowsA.data(), shape.countA, dataB.data(), rowsB.data(), shape.countB,
                            threshold, world, pairCost, missesB, missesA);
        EXPECT_EQ(std::memcmp(pairCost, expected.data(), cells * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(missesB, expected.data() + cells, cells * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(missesA, expected.data() + 2 * cells, cells * sizeof(double)), 0);
        EXPECT_EQ(pairCost[cells], unwritten);
        EXPECT_EQ(missesB[cells], unwritten);
        EXPECT_EQ(missesA[cells], unwritten);
      }
    }
}

}  // namespace
