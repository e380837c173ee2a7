// Every copy of the frame loop that this processor runs against compute, bit
// for bit: common spans of every length from 1 to 40 frames, and around
// multiples of 8, starting at every offset within a block on either side;
// frames with gaps; NaN and infinite measures; and thresholds at the exact
// values of the pair's measures and their neighbours.

#include "frameTableEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "computeDistances.h"
#include "correspondingFrames.h"
#include "frameTableSupport.h"
#include "pairEvaluation.h"
#include "trajectoryMatrix.h"

namespace {

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

int32_t rowCount(const std::vector<double>& trajectory) { return static_cast<int32_t>(trajectory.size() / 8); }

struct Results {
  double pairCost;
  double missesB;
  double missesA;
};

// A pair of trajectories with frame tables, built for one mode.
struct TablePair {
  const std::vector<double>& a;
  const std::vector<double>& b;
  bool world;
  OwnedTable tableA;
  OwnedTable tableB;
  TablePair(const std::vector<double>& first, const std::vector<double>& second, bool worldCoordinates)
      : a(first), b(second), world(worldCoordinates) {
    buildTable(a, rowCount(a), world, tableA);
    buildTable(b, rowCount(b), world, tableB);
  }
};

// compute's results for the pair, after checking that every copy gives the
// same bits.
Results expectEveryCopyAgrees(const TablePair& pair, double threshold) {
  const int32_t rowsA = rowCount(pair.a);
  const int32_t rowsB = rowCount(pair.b);
  Results expected{-1, -1, -1};
  compute(pair.a.data(), pair.b.data(), &rowsA, &rowsB, threshold, pair.world, expected.pairCost, expected.missesB,
          expected.missesA);
  const MissRule rule = missRule(threshold, pair.world);
  for (const FrameLoopInstructionSet isa : runningCopies()) {
    Results actual{-2, -2, -2};
    computeWithFrameTables(isa, rowsA, pair.tableA.table, rowsB, pair.tableB.table, rule, actual.pairCost,
                           actual.missesB, actual.missesA);
    EXPECT_TRUE(sameBits(actual.missesA, expected.missesA) && sameBits(actual.missesB, expected.missesB) &&
                sameBits(actual.pairCost, expected.pairCost))
        << copyName(isa) << ", threshold " << threshold << ": missesA " << actual.missesA << " missesB "
        << actual.missesB << " pairCost " << actual.pairCost << " instead of " << expected.missesA << " "
        << expected.missesB << " " << expected.pairCost;
  }
  return expected;
}

// The measures of A's rows against their partners, as compute obtains them.
std::vector<double> measuresOf(const std::vector<double>& a, const std::vector<double>& b, bool world) {
  const int32_t m = rowCount(a);
  const int32_t n = rowCount(b);
  std::vector<int32_t> correspondence(static_cast<std::size_t>(m), -1);
  correspondingFrames(a.data(), m, b.data(), n, correspondence.data());
  std::vector<double> measures(static_cast<std::size_t>(m));
  computeDistances(a.data(), b.data(), m, n, correspondence.data(), world, measures.data());
  return measures;
}

// Thresholds that sit on the pair's measures: a measure itself (no miss) and
// its two neighbours, and the values every pair is tried with.
std::vector<double> thresholdsFor(const std::vector<double>& a, const std::vector<double>& b, bool world,
                                  std::mt19937& random) {
  std::vector<double> thresholds = {world ? 1.0 : 0.5, 0.0, -0.0, notANumber, infinity, -infinity, 1e9,
                                    std::nextafter(1e9, 0.0), -1.0, 4.9e-324};
  std::vector<double> measures = measuresOf(a, b, world);
  const std::vector<double> other = measuresOf(b, a, world);
  measures.insert(measures.end(), other.begin(), other.end());
  for (int k = 0; k < 2; ++k) {
    const double measure = measures[std::uniform_int_distribution<std::size_t>(0, measures.size() - 1)(random)];
    thresholds.push_back(measure);
    thresholds.push_back(std::nextafter(measure, infinity));
    thresholds.push_back(std::nextafter(measure, -infinity));
  }
  return thresholds;
}

// A value that is usually plain and now and then one of the awkward ones.
double awkward(std::mt19937& random, double plain, int percent) {
  const double specials[] = {notANumber, infinity, -infinity, -0.0, 0.0, 1e200, -1e200, 1e16};
  if (std::uniform_int_distribution<int>(0, 99)(random) >= percent) return plain;
  return specials[std::uniform_int_distribution<std::size_t>(0, std::size(specials) - 1)(random)];
}

// Rows at the given frames with positions and boxes on a coarse grid (so
// that measures repeat and meet thresholds exactly), now and then awkward.
std::vector<double> trajectoryOver(const std::vector<double>& frames, std::mt19937& random, int awkwardPercent) {
  std::uniform_int_distribution<int> grid(0, 6);
  std::uniform_int_distribution<int> extent(0, 4);
  std::vector<FrameRow> rows;
  for (const double frame : frames) {
    FrameRow row{};
    row.frame = frame;
    row.left = awkward(random, grid(random), awkwardPercent);
    row.top = awkward(random, grid(random), awkwardPercent);
    row.width = awkward(random, extent(random), awkwardPercent);
    row.height = awkward(random, extent(random), awkwardPercent);
    row.x = awkward(random, grid(random) * 0.5, awkwardPercent);
    row.y = awkward(random, grid(random) * 0.5, awkwardPercent);
    rows.push_back(row);
  }
  return trajectoryMatrix(rows);
}

std::vector<double> consecutiveFrames(int first, int count) {
  std::vector<double> frames;
  for (int k = 0; k < count; ++k) frames.push_back(first + k);
  return frames;
}

// Frames from `first` on, steps of 1 to 3 (a gap of up to two frames).
std::vector<double> framesWithGaps(int first, int count, std::mt19937& random) {
  std::uniform_int_distribution<int> step(0, 9);
  std::vector<double> frames;
  int frame = first;
  for (int k = 0; k < count; ++k) {
    frames.push_back(frame);
    const int s = step(random);
    frame += s < 6 ? 1 : s < 9 ? 2 : 3;
  }
  return frames;
}

// Box-mode pairs by how the loop measures them: from A's side alone (no NaN
// edge in either table) or from each side; both must come up.
struct RatioPaths {
  int oneRatio = 0;
  int twoRatios = 0;
  void count(const TablePair& pair) {
    if (pair.world) return;
    ++(pair.tableA.table.edgesWithNaN || pair.tableB.table.edgesWithNaN ? twoRatios : oneRatio);
  }
};

// Every common span from 1 to 40 frames, B starting at every offset against
// A from before A's first frame to its last, so that the span starts at every
// position within a block of either table.
TEST(FrameLoopAgreement, EverySpanLengthAndOffset) {
  std::mt19937 random(8u);
  int pairs = 0;
  RatioPaths paths;
  for (int lengthA = 1; lengthA <= 40; ++lengthA)
    for (int lengthB = 1; lengthB <= 40; lengthB += 3)
      for (int startB = -lengthB + 1; startB < lengthA; startB += 1 + lengthA / 9) {
        const std::vector<double> a = trajectoryOver(consecutiveFrames(0, lengthA), random, 3);
        const std::vector<double> b = trajectoryOver(consecutiveFrames(startB, lengthB), random, 3);
        for (const bool world : {true, false}) {
          SCOPED_TRACE(std::string(world ? "world" : "box") + ": A frames 0 to " + std::to_string(lengthA - 1) +
                       ", B frames " + std::to_string(startB) + " to " + std::to_string(startB + lengthB - 1));
          const TablePair pair(a, b, world);
          for (const double threshold : thresholdsFor(a, b, world, random)) expectEveryCopyAgrees(pair, threshold);
          paths.count(pair);
          ++pairs;
        }
      }
  EXPECT_GT(pairs, 5000);
  EXPECT_GT(paths.oneRatio, 500);
  EXPECT_GT(paths.twoRatios, 500);
}

// Longer trajectories, around multiples of 8 rows, with gaps in the frames,
// more awkward values, and spans that meet, touch and miss.
TEST(FrameLoopAgreement, GapsAndLengthsAroundMultiplesOfEight) {
  std::mt19937 random(64u);
  std::vector<int> lengths;
  for (int length = 1; length <= 40; ++length) lengths.push_back(length);
  for (const int multiple : {56, 64, 72, 128})
    for (int d = -2; d <= 2; ++d) lengths.push_back(multiple + d);
  std::uniform_int_distribution<int> start(-20, 60);
  int spansMiss = 0;
  RatioPaths paths;
  for (const int lengthA : lengths)
    for (int round = 0; round < 12; ++round) {
      const int lengthB = lengths[std::uniform_int_distribution<std::size_t>(0, lengths.size() - 1)(random)];
      const int awkwardPercent = round % 3 == 0 ? 15 : 2;
      const std::vector<double> a = trajectoryOver(framesWithGaps(start(random), lengthA, random), random, awkwardPercent);
      const std::vector<double> b = trajectoryOver(framesWithGaps(start(random), lengthB, random), random, awkwardPercent);
      if (a[static_cast<std::size_t>(lengthA - 1)] < b[0] || b[static_cast<std::size_t>(lengthB - 1)] < a[0])
        ++spansMiss;
      for (const bool world : {true, false}) {
        SCOPED_TRACE(std::string(world ? "world" : "box") + ", " + std::to_string(lengthA) + " and " +
                     std::to_string(lengthB) + " rows, round " + std::to_string(round));
        const TablePair pair(a, b, world);
        for (const double threshold : thresholdsFor(a, b, world, random)) expectEveryCopyAgrees(pair, threshold);
        paths.count(pair);
      }
    }
  EXPECT_GT(spansMiss, 20) << "pairs whose spans do not meet must come up too";
  EXPECT_GT(paths.oneRatio, 50);
  EXPECT_GT(paths.twoRatios, 50);
}

// Sixteen frames, 0 to 15, all at the world position (0, 0) with the box
// (0, 0, 2, 2): against each other every frame passes any threshold from 0
// to 1.
std::vector<FrameRow> sixteenRows() {
  std::vector<FrameRow> rows;
  for (int f = 0; f < 16; ++f) rows.push_back({static_cast<double>(f), 0, 0, 2, 2, 0, 0});
  return rows;
}

// Measures that are NaN or infinite, or exactly the threshold, in every lane
// of both blocks: A and B have frames 0 to 15 and pass everywhere but at
// frame k, where A's row is `own` and B's is `partner`.
TEST(FrameLoopAgreement, NanAndInfiniteMeasuresInEveryLane) {
  struct Case {
    const char* what;
    bool world;
    FrameRow own;      // left, top, width, height, x, y after the frame
    FrameRow partner;
    std::vector<double> thresholds;
    double missesA;  // for the first threshold
    double missesB;
  };
  const FrameRow plain = {0, 0, 0, 2, 2, 0, 0};
  const double largest = std::numeric_limits<double>::max();
  const Case cases[] = {
      {"NaN coordinate", true, plain, {0, 0, 0, 2, 2, notANumber, 0}, {1.0, infinity, notANumber}, 0, 0},
      {"distance overflows to infinity", true, plain, {0, 0, 0, 2, 2, 1e200, -1e200}, {1e300, infinity, largest}, 1, 1},
      {"infinite coordinate, infinite distance", true, plain, {0, 0, 0, 2, 2, infinity, 0}, {infinity, 1e9}, 0, 0},
      {"infinite coordinates on both sides", true, {0, 0, 0, 2, 2, infinity, 0}, {0, 0, 0, 2, 2, infinity, 0},
       {1.0, -1.0}, 0, 0},
      {"distance exactly the threshold", true, plain, {0, 0, 0, 2, 2, 3, 4},
       {5.0, std::nextafter(5.0, 0.0), std::nextafter(5.0, 9.0)}, 0, 0},
      {"zero-area boxes", false, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0.5, 0.0, notANumber}, 0, 0},
      {"NaN edge of the partner", false, plain, {0, 0, notANumber, 2, 2, 0, 0}, {0.5, 1.0}, 0, 1},
      {"NaN edge of the own box", false, {0, notANumber, 0, 2, 2, 0, 0}, plain, {0.5, 1.0}, 1, 0},
      {"infinite width", false, plain, {0, 0, 0, infinity, 2, 0, 0}, {0.5, 0.0}, 1, 1},
      {"infinite edges on both sides", false, {0, -infinity, 0, infinity, 2, 0, 0},
       {0, -infinity, 0, infinity, 2, 0, 0}, {0.5, 0.0}, 1, 1},
      {"ratio exactly the threshold", false, plain, {0, 1, 0, 2, 2, 0, 0},
       {1.0 / 3.0, std::nextafter(1.0 / 3.0, 1.0), std::nextafter(1.0 / 3.0, 0.0)}, 0, 0},
  };
  for (const Case& c : cases)
    for (int k = 0; k < 16; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", at frame " + std::to_string(k));
      std::vector<FrameRow> rowsA = sixteenRows();
      std::vector<FrameRow> rowsB = sixteenRows();
      rowsA[static_cast<std::size_t>(k)] = c.own;
      rowsB[static_cast<std::size_t>(k)] = c.partner;
      rowsA[static_cast<std::size_t>(k)].frame = k;
      rowsB[static_cast<std::size_t>(k)].frame = k;
      const std::vector<double> a = trajectoryMatrix(rowsA);
      const std::vector<double> b = trajectoryMatrix(rowsB);
      const TablePair pair(a, b, c.world);
      const Results first = expectEveryCopyAgrees(pair, c.thresholds[0]);
      EXPECT_EQ(first.missesA, c.missesA);
      EXPECT_EQ(first.missesB, c.missesB);
      for (std::size_t t = 1; t < c.thresholds.size(); ++t) expectEveryCopyAgrees(pair, c.thresholds[t]);
    }
}

}  // namespace
