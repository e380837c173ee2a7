#include "computeDistances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "trajectoryMatrix.h"

namespace {

struct Box {
  double left;
  double top;
  double width;
  double height;
};

struct Position {
  double x;
  double y;
};

// One-row trajectories.  Every column the mode does not read holds NaN, so a
// read of the wrong column shows in the measure.
std::vector<double> boxRow(Box box) {
  return trajectoryMatrix({{notANumber, box.left, box.top, box.width, box.height, notANumber, notANumber}});
}

std::vector<double> worldRow(Position position) {
  return trajectoryMatrix(
      {{notANumber, notANumber, notANumber, notANumber, notANumber, position.x, position.y}});
}

double measureOne(const std::vector<double>& own, const std::vector<double>& partner, bool worldCoordinates,
                  int32_t entry = 0) {
  const int32_t correspondence[1] = {entry};
  double measures[2] = {-123.0, -456.0};
  computeDistances(own.data(), partner.data(), 1, 1, correspondence, worldCoordinates, measures);
  EXPECT_EQ(measures[1], -456.0) << "wrote past the last row";
  return measures[0];
}

void expectMeasure(double actual, double expected) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << actual;
  else
    EXPECT_EQ(actual, expected);
}

std::string described(Box box) {
  return "(" + std::to_string(box.left) + ", " + std::to_string(box.top) + ", " + std::to_string(box.width) + ", " +
         std::to_string(box.height) + ")";
}

TEST(ComputeDistances, WorldDistance) {
  struct Case {
    Position own;
    Position partner;
    double expected;
  };
  const Case cases[] = {
      {{0, 0}, {3, 4}, 5.0},
      {{3, 4}, {0, 0}, 5.0},
      {{-1.5, 2}, {-1.5, 2}, 0.0},
      {{1, 1}, {2, 2}, std::sqrt(2.0)},
      {{notANumber, 0}, {3, 4}, notANumber},
      {{0, 0}, {notANumber, 4}, notANumber},
      {{0, notANumber}, {3, 4}, notANumber},
      // No scaling against overflow: the square overflows to +inf.
      {{1e200, 0}, {-1e200, 0}, infinity},
      {{0, 1e160}, {0, 0}, infinity},
      {{infinity, 0}, {0, 0}, infinity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("own (" + std::to_string(c.own.x) + ", " + std::to_string(c.own.y) + ") partner (" +
                 std::to_string(c.partner.x) + ", " + std::to_string(c.partner.y) + ")");
    expectMeasure(measureOne(worldRow(c.own), worldRow(c.partner), true), c.expected);
  }
}

TEST(ComputeDistances, WorldRowWithoutPartnerIsFarAway) {
  EXPECT_EQ(measureOne(worldRow({0, 0}), worldRow({0, 0}), true, -1), 1e9);
  EXPECT_EQ(measureOne(worldRow({notANumber, notANumber}), worldRow({1e200, 0}), true, -1), 1e9);
}

TEST(ComputeDistances, BoxOverlapRatio) {
  struct Case {
    Box own;
    Box partner;
    double expected;
  };
  const Case cases[] = {
      {{0, 0, 2, 2}, {0, 0, 2, 2}, 1.0},
      // 1e16 + 1 rounds to 1e16: the right edge equals the left edge.
      {{1e16, 0, 1, 1}, {1e16, 0, 1, 1}, 0.0},
      {{0, 0, 2, 2}, {1, 0, 2, 2}, 2.0 / 6.0},
      {{1, 0, 2, 2}, {0, 0, 2, 2}, 2.0 / 6.0},
      {{0, 0, 4, 4}, {1, 1, 2, 2}, 0.25},
      {{1, 1, 2, 2}, {0, 0, 4, 4}, 0.25},
      {{0, 0, 2, 2}, {0, 1, 2, 2}, 2.0 / 6.0},
      {{0, 0, 3, 1}, {1, 0, 1, 5}, 1.0 / 7.0},
      // Touching or apart.
      {{0, 0, 1, 1}, {1, 0, 1, 1}, 0.0},
      {{0, 0, 1, 1}, {0, 1, 1, 1}, 0.0},
      {{0, 0, 1, 1}, {5, 5, 1, 1}, 0.0},
      // Zero areas: 0/0 for two of them, 0 otherwise.
      {{0, 0, 0, 0}, {0, 0, 0, 0}, notANumber},
      {{0, 0, 0, 0}, {0, 0, 1, 1}, 0.0},
      {{3, 3, 0, 5}, {3, 3, 5, 0}, notANumber},
      // A negative width overlaps nothing; its area counts as it is.
      {{0, 0, -2, 2}, {0, 0, 4, 4}, 0.0},
      {{0, 0, -2, 2}, {-1, 0, 2, 2}, notANumber},
      // NaN edges: the own box's edge wins every comparison with a NaN.
      {{notANumber, 0, 2, 2}, {0, 0, 2, 2}, 0.0},
      {{0, 0, 2, 2}, {notANumber, 0, 2, 2}, 1.0},
      {{0, notANumber, 2, 2}, {0, 0, 2, 2}, 0.0},
      {{0, 0, 2, 2}, {0, notANumber, 2, 2}, 1.0},
      // A NaN height makes the union, and so the ratio, NaN.
      {{0, 0, 2, notANumber}, {0, 0, 2, 2}, notANumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("own " + described(c.own) + " partner " + described(c.partner));
    expectMeasure(measureOne(boxRow(c.own), boxRow(c.partner), false), c.expected);
  }
}

TEST(ComputeDistances, IdenticalBoxesWithRoundedEdges) {
  // 0.1 + 0.2 is not 0.3: the overlap comes out a little larger than the area.
  const double ratio = measureOne(boxRow({0.1, 0.1, 0.2, 0.2}), boxRow({0.1, 0.1, 0.2, 0.2}), false);
  EXPECT_GT(ratio, 1.0);
  EXPECT_LT(ratio, 1.0 + 1e-14);
}

TEST(ComputeDistances, NegativeZeroOverlapIsClippedToPositiveZero) {
  // The partner's right edge -0.0 + -0.0 = -0.0 lies left of the own one, and
  // -0.0 - 0.0 = -0.0 is an overlap width that must become +0.0.
  const double ratio = measureOne(boxRow({0, 0, 5, 1}), boxRow({-0.0, 0, -0.0, 1}), false);
  EXPECT_EQ(ratio, 0.0);
  EXPECT_FALSE(std::signbit(ratio));
}

TEST(ComputeDistances, BoxRowWithoutPartnerHasNoOverlap) {
  const double ratio = measureOne(boxRow({0, 0, 2, 2}), boxRow({0, 0, 2, 2}), false, -1);
  EXPECT_EQ(ratio, 0.0);
  EXPECT_FALSE(std::signbit(ratio));
}

// Several rows of different counts: the columns of each trajectory are found
// from its own row count, and row i is measured against the row it names.
TEST(ComputeDistances, LocatesColumnsFromEachRowCount) {
  const std::vector<double> first = trajectoryMatrix({
      {1, 0, 0, 2, 2, 0, 0},
      {2, 10, 10, 4, 4, 1, 1},
      {3, 0, 0, 4, 4, 5, 5},
  });
  const std::vector<double> second = trajectoryMatrix({
      {0, 1, 1, 2, 2, 5, 9},
      {0, 50, 50, 1, 1, 50, 50},
      {0, 50, 50, 1, 1, 50, 50},
      {0, 50, 50, 1, 1, 50, 50},
      {0, 1, 0, 2, 2, 3, 4},
  });
  const int32_t correspondence[3] = {4, -1, 0};
  double measures[4] = {-1, -1, -1, -99};

  computeDistances(first.data(), second.data(), 3, 5, correspondence, true, measures);
  EXPECT_EQ(measures[0], 5.0);
  EXPECT_EQ(measures[1], 1e9);
  EXPECT_EQ(measures[2], 4.0);
  EXPECT_EQ(measures[3], -99.0);

  computeDistances(first.data(), second.data(), 3, 5, correspondence, false, measures);
  EXPECT_EQ(measures[0], 2.0 / 6.0);
  EXPECT_EQ(measures[1], 0.0);
  EXPECT_EQ(measures[2], 0.25);
  EXPECT_EQ(measures[3], -99.0);
}

TEST(ComputeDistances, WritesNothingWithoutRows) {
  const std::vector<double> one = worldRow({0, 0});
  const int32_t correspondence[1] = {0};
  for (const bool world : {true, false}) {
    for (const int32_t m : {0, -1}) {
      double measure = -5.0;
      computeDistances(one.data(), one.data(), m, 1, correspondence, world, &measure);
      EXPECT_EQ(measure, -5.0);
    }
  }
}

}  // namespace
