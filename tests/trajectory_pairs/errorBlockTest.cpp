#include "errorBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
