// Which trajectories get frame tables, and what the tables hold: each mode's
// values laid out by frame, formed as computeDistances forms them, and the
// entries of frames without a row (and the padding) set so that nothing can
// fail against them.

#include "frameTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frameTableSupport.h"
#include "trajectoryMatrix.h"

namespace {

std::string listedFrames(const std::vector<double>& frames) {
  std::string text;
  for (const double frame : frames) text += std::to_string(frame) + " ";
  return text;
}

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(FrameTables, OnlyWholeStrictlyIncreasingFramesWithinBounds) {
  struct Case {
    std::vector<double> frames;
    int64_t length;
  };
  const Case cases[] = {
      {{3, 4, 6}, 4},
      {{-0.0, 1}, 2},
      {{-2147483648.0, -2147483647.0}, 2},
      {{7}, 1},
      {{3, 3}, -1},                        // repeated
      {{4, 3}, -1},                        // decreasing
      {{1, 2.5}, -1},                      // not whole
      {{1, notANumber, 3}, -1},            // NaN
      {{1, infinity}, -1},                 // not finite
      {{2147483647.0, 2147483648.0}, -1},  // beyond 32 bits
      {{0, 23}, 24},  // two rows: 4 * 2 + 16 = 24 entries at most
      {{0, 24}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(listedFrames(c.frames));
    const std::vector<double> trajectory = trajectoryAt(c.frames);
    const auto rows = static_cast<int32_t>(c.frames.size());
    EXPECT_EQ(frameTableLength(trajectory.data(), rows), c.length);
  }
  EXPECT_EQ(frameTableLength(trajectoryAt({1}).data(), 0), -1);
}

// Frames 5, 6 and 9: entries 0, 1 and 4 hold rows 0, 1 and 2; entries 2 and 3
// and the padding after entry 4 belong to no row.
const std::vector<FrameRow> rows569 = {
    {5, 0.1, 0.2, 0.2, 0.7, 3.0, -4.0},
    {6, 1e16, -0.0, 1.0, 2.0, notANumber, 1e200},
    {9, -2.0, 3.0, -1.0, infinity, -0.0, 0.5},
};
constexpr int64_t span569 = 5;
constexpr int64_t stride569 = span569 + frameTablePadding;
constexpr int64_t rowEntries[] = {0, 1, 4};

TEST(FrameTables, PresenceAndLayout) {
  const std::vector<double> trajectory = trajectoryMatrix(rows569);
  for (const bool world : {true, false}) {
    SCOPED_TRACE(world ? "world" : "box");
    OwnedTable owned;
    buildTable(trajectory, 3, world, owned);
    const FrameTable& table = owned.table;
    EXPECT_EQ(table.firstFrame, 5);
    EXPECT_EQ(table.lastFrame, 9);
    EXPECT_EQ(table.stride, stride569);
    EXPECT_EQ(table.values, owned.values.data());
    EXPECT_EQ(table.present, owned.present.data());
    std::vector<uint8_t> present(stride569, 0);
    for (const int64_t f : rowEntries) present[static_cast<std::size_t>(f)] = 1;
    EXPECT_EQ(owned.present, present);
  }
}

TEST(FrameTables, WorldPlanesHoldTheCoordinates) {
  const std::vector<double> trajectory = trajectoryMatrix(rows569);
  OwnedTable owned;
  buildTable(trajectory, 3, true, owned);
  ASSERT_EQ(owned.values.size(), static_cast<std::size_t>(2 * stride569));
  const double* x = owned.values.data() + worldXPlane * stride569;
  const double* y = owned.values.data() + worldYPlane * stride569;
  for (int64_t f = 0; f < stride569; ++f) {
    SCOPED_TRACE("entry " + std::to_string(f));
    int r = -1;
    for (int k = 0; k < 3; ++k)
      if (rowEntries[k] == f) r = k;
    if (r == -1) {
      EXPECT_TRUE(std::isnan(x[f]));
      EXPECT_TRUE(std::isnan(y[f]));
      continue;
    }
    const FrameRow& row = rows569[static_cast<std::size_t>(r)];
    EXPECT_TRUE(sameBits(x[f], row.x) || (std::isnan(x[f]) && std::isnan(row.x)));
    EXPECT_TRUE(sameBits(y[f], row.y));
  }
}

TEST(FrameTables, BoxPlanesHoldEdgesAndAreasFormedAsTheMeasureFormsThem) {
  const std::vector<double> trajectory = trajectoryMatrix(rows569);
  OwnedTable owned;
  buildTable(trajectory, 3, false, owned);
  ASSERT_EQ(owned.values.size(), static_cast<std::size_t>(5 * stride569));
  const auto plane = [&](int32_t p) { return owned.values.data() + p * stride569; };
  for (int64_t f = 0; f < stride569; ++f) {
    SCOPED_TRACE("entry " + std::to_string(f));
    int r = -1;
    for (int k = 0; k < 3; ++k)
      if (rowEntries[k] == f) r = k;
    if (r == -1) {
      for (const int32_t p : {boxLeftPlane, boxTopPlane, boxRightPlane, boxBottomPlane})
        EXPECT_EQ(plane(p)[f], infinity) << "plane " << p;
      EXPECT_TRUE(std::isnan(plane(boxAreaPlane)[f]));
      continue;
    }
    const FrameRow& row = rows569[static_cast<std::size_t>(r)];
    EXPECT_TRUE(sameBits(plane(boxLeftPlane)[f], row.left));
    EXPECT_TRUE(sameBits(plane(boxTopPlane)[f], row.top));
    // Rounded sums and products, as the measure forms them: 0.1 + 0.2 is not
    // 0.3, and 1e16 + 1 is 1e16.
    EXPECT_TRUE(sameBits(plane(boxRightPlane)[f], row.left + row.width));
    EXPECT_TRUE(sameBits(plane(boxBottomPlane)[f], row.top + row.height));
    const double area = row.width * row.height;
    EXPECT_TRUE(sameBits(plane(boxAreaPlane)[f], area) || (std::isnan(area) && std::isnan(plane(boxAreaPlane)[f])));
  }
  EXPECT_NE(plane(boxRightPlane)[0], 0.3);
  EXPECT_EQ(plane(boxRightPlane)[1], 1e16);
  EXPECT_EQ(plane(boxAreaPlane)[4], -infinity);
}

// Whether a box table holds a NaN edge: one among the left and top columns,
// or a right or bottom edge that comes out NaN (an infinite edge plus the
// opposite infinite extent).  A NaN width alone makes the right edge NaN; a
// NaN in the world columns, or an infinite edge, or a NaN area from an
// infinite extent times zero is no NaN edge.  World tables never have one.
TEST(FrameTables, BoxTablesTellWhetherAnEdgeIsNaN) {
  struct Case {
    const char* name;
    FrameRow row;
    bool edgeWithNaN;
  };
  const Case cases[] = {
      {"plain", {1, 10, 20, 5, 6, notANumber, notANumber}, false},
      {"infinite edge and extent", {1, infinity, -infinity, infinity, 0, 0, 0}, false},
      {"NaN left", {1, notANumber, 20, 5, 6, 0, 0}, true},
      {"NaN top", {1, 10, notANumber, 5, 6, 0, 0}, true},
      {"NaN width", {1, 10, 20, notANumber, 6, 0, 0}, true},
      {"NaN height", {1, 10, 20, 5, notANumber, 0, 0}, true},
      {"infinite left, opposite width", {1, infinity, 20, -infinity, 6, 0, 0}, true},
      {"infinite top, opposite height", {1, 10, -infinity, 5, infinity, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row in question between two plain ones, in both modes.
    const FrameRow plain{0, 1, 2, 3, 4, 5, 6};
    FrameRow row = c.row;
    FrameRow last = plain;
    last.frame = 3;
    const std::vector<double> trajectory = trajectoryMatrix({plain, row, last});
    OwnedTable box;
    buildTable(trajectory, 3, false, box);
    EXPECT_EQ(box.table.edgesWithNaN, c.edgeWithNaN);
    OwnedTable world;
    buildTable(trajectory, 3, true, world);
    EXPECT_FALSE(world.table.edgesWithNaN);
  }
}

TEST(FrameTables, NegativeZeroFrameIsFrameZero) {
  const std::vector<double> trajectory = trajectoryAt({-0.0, 2});
  OwnedTable owned;
  buildTable(trajectory, 2, true, owned);
  EXPECT_EQ(owned.table.firstFrame, 0);
  EXPECT_EQ(owned.table.lastFrame, 2);
  EXPECT_EQ(owned.present, (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
