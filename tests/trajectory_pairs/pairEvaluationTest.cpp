#include "pairEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "trajectoryMatrix.h"

namespace {

struct Counts {
  double missesA;
  double missesB;
};

std::string listed(const std::vector<double>& frames) {
  std::string text;
  for (const double frame : frames) text += std::to_string(frame) + " ";
  return text;
}

int32_t rowCount(const std::vector<double>& trajectory) { return static_cast<int32_t>(trajectory.size() / 8); }

// Runs compute and checks that it wrote all three results, the first being
// the sum of the other two.
Counts evaluate(const double* a, int32_t rowsA, const double* b, int32_t rowsB, double threshold, bool world) {
  const int32_t dimsA[2] = {rowsA, 8};
  const int32_t dimsB[2] = {rowsB, 8};
  double pairCost = -1.0;
  double missesB = -2.0;
  double missesA = -3.0;
  compute(a, b, dimsA, dimsB, threshold, world, pairCost, missesB, missesA);
  EXPECT_EQ(pairCost, missesA + missesB);
  return {missesA, missesB};
}

Counts evaluate(const std::vector<double>& a, const std::vector<double>& b, double threshold, bool world) {
  return evaluate(a.data(), rowCount(a), b.data(), rowCount(b), threshold, world);
}

void expectCounts(Counts actual, Counts expected) {
  EXPECT_EQ(actual.missesA, expected.missesA);
  EXPECT_EQ(actual.missesB, expected.missesB);
}

const double thresholds[] = {-infinity, -1.0, 0.0, 0.5, 1.0, 10.0, 1e9, 2e9, infinity, notANumber};

// Frames all at one world position with one box: a shared frame always
// passes, so every miss comes from a frame without partner.
struct FrameCase {
  std::vector<double> framesA;
  std::vector<double> framesB;
  bool world;
  double threshold;
  Counts expected;
};

void runFrameCases(const std::vector<FrameCase>& cases) {
  for (const FrameCase& c : cases) {
    SCOPED_TRACE("A " + listed(c.framesA) + "/ B " + listed(c.framesB) + (c.world ? "/ world " : "/ box ") +
                 std::to_string(c.threshold));
    expectCounts(evaluate(trajectoryAt(c.framesA), trajectoryAt(c.framesB), c.threshold, c.world), c.expected);
  }
}

TEST(Compute, SpansThatDoNotMeetCountEveryFrame) {
  for (const bool world : {true, false}) {
    for (const double threshold : thresholds) {
      SCOPED_TRACE(std::to_string(threshold) + (world ? " world" : " box"));
      expectCounts(evaluate(trajectoryAt({1, 2, 3}), trajectoryAt({5, 6, 7, 8}), threshold, world), {3, 4});
      expectCounts(evaluate(trajectoryAt({5, 6, 7, 8}), trajectoryAt({1, 2, 3}), threshold, world), {4, 3});
    }
  }
}

TEST(Compute, FramesWithoutPartner) {
  runFrameCases({
      // Spans that touch meet: only frame 5 is shared.
      {{1, 2, 3, 4, 5}, {5, 6, 7, 8, 9}, true, 1.0, {4, 4}},
      // Spans meet without a shared frame: a frame without partner is a miss
      // below a distance threshold of 1e9, above an overlap threshold of 0.
      {{1, 3, 5}, {2, 4}, true, 10.0, {3, 2}},
      {{1, 3, 5}, {2, 4}, true, std::nextafter(1e9, 0.0), {3, 2}},
      {{1, 3, 5}, {2, 4}, true, 1e9, {0, 0}},
      {{1, 3, 5}, {2, 4}, false, 0.5, {3, 2}},
      {{1, 3, 5}, {2, 4}, false, std::nextafter(0.0, 1.0), {3, 2}},
      {{1, 3, 5}, {2, 4}, false, 0.0, {0, 0}},
      // Repeated frames pair in order; surplus repeats have no partner.
      {{1, 2, 2, 2, 3}, {2, 2, 3, 4}, true, 1.0, {2, 1}},
      {{1, 2, 2, 2, 3}, {2, 2, 3, 4}, false, 0.5, {2, 1}},
      // A NaN threshold counts nothing once the spans meet.
      {{1, 2, 3}, {2, 3, 4, 6}, true, notANumber, {0, 0}},
      {{1, 2, 3}, {2, 3, 4, 6}, false, notANumber, {0, 0}},
  });
}

TEST(Compute, SpanEndsAreTruncatedTowardZero) {
  runFrameCases({
      // lastA 5.5 and firstB 5.9 both truncate to 5: the spans meet.
      {{1, 5.5}, {5.9, 7}, true, 1e9, {0, 0}},
      {{1, 4.9}, {5, 6}, true, 1e9, {2, 2}},
      {{1, 4.9}, {5, 6}, false, 0.0, {2, 2}},
      // One-row trajectories meet when both frames truncate alike.
      {{7}, {7.5}, true, 1e9, {0, 0}},
      {{7}, {8}, true, 1e9, {1, 1}},
      // Toward zero, not downward: -0.5 and 0.7 are both frame 0.
      {{-0.5}, {0.7}, true, 1e9, {0, 0}},
      {{-1.5}, {0.5}, true, 1e9, {1, 1}},
  });
}

// Rows are never checked for order, so each of the four ways in which spans
// can meet is tried on its own.  With threshold 1e9 a pair that meets has no
// misses at all.
TEST(Compute, SpanCheckTriesAllFourRules) {
  runFrameCases({
      {{5, -3}, {0, 10}, true, 1e9, {0, 0}},   // A's first frame in B's span
      {{20, 5}, {0, 10}, true, 1e9, {0, 0}},   // A's last frame in B's span
      {{0, 10}, {5, -3}, true, 1e9, {0, 0}},   // B's first frame in A's span
      {{0, 10}, {20, 5}, true, 1e9, {0, 0}},   // B's last frame in A's span
      {{10, 0}, {3, 5}, true, 1e9, {2, 2}},    // none of them
      {{10, 20}, {30, 25}, true, 1e9, {2, 2}}, // none of them
      // B ends inside A's span though it starts after A's last frame: the
      // spans meet, where first <= other's last on both sides would not.
      {{10, 20}, {30, 15}, true, 1e9, {0, 0}},
  });
}

// First and last frame numbers without a 32-bit integer form are compared as
// truncated doubles: infinities and huge values order as the numbers they are,
// and a NaN end makes every rule that uses it false.
TEST(Compute, SpanCheckWithEndsOutsideTheIntegerRange) {
  runFrameCases({
      {{notANumber, 5}, {3, 7}, true, 1e9, {0, 0}},
      {{notANumber, 20}, {3, 7}, true, 1e9, {2, 2}},
      {{1, notANumber}, {3, 7}, true, 1e9, {2, 2}},
      {{notANumber, notANumber}, {3, 7}, true, 1e9, {2, 2}},
      {{3, 7}, {notANumber, notANumber}, true, 1e9, {2, 2}},
      {{notANumber}, {notANumber}, true, 1e9, {1, 1}},
      {{-infinity, 5}, {3, 7}, true, 1e9, {0, 0}},
      {{-infinity, 1}, {3, 7}, true, 1e9, {2, 2}},
      {{-infinity, infinity}, {3, 7}, true, 1e9, {0, 0}},
      {{3, 7}, {8, infinity}, true, 1e9, {2, 2}},
      {{infinity}, {infinity}, true, 1.0, {0, 0}},
      {{-infinity}, {infinity}, true, 1e9, {1, 1}},
      {{1, 1e300}, {5, 6}, true, 1e9, {0, 0}},
      {{1e300, 2e300}, {5, 6}, true, 1e9, {2, 2}},
      {{-2e300, -1e300}, {5, 6}, true, 1e9, {2, 2}},
      {{5, 6}, {-1e300, 1e300}, false, 0.0, {0, 0}},
      // Just past the 32-bit range the truncated values still compare exactly.
      {{2147483647.0, 2147483648.0}, {2147483648.7, 3e9}, true, 1e9, {0, 0}},
      {{2147483647.0, 2147483647.9}, {2147483648.0, 3e9}, true, 1e9, {2, 2}},
      {{-2147483649.5, -2147483649.0}, {-2147483649.9}, true, 1e9, {0, 0}},
      {{-2147483649.5, -2147483649.0}, {-2147483648.0}, true, 1e9, {2, 1}},
  });
}

TEST(Compute, TrajectoryWithoutRowsMissesEveryFrameOfTheOther) {
  const std::vector<double> three = trajectoryAt({1, 2, 3});
  for (const bool world : {true, false}) {
    for (const double threshold : thresholds) {
      SCOPED_TRACE(std::to_string(threshold) + (world ? " world" : " box"));
      // No frame of the empty trajectory is read, so it may have no data.
      expectCounts(evaluate(nullptr, 0, three.data(), 3, threshold, world), {0, 3});
      expectCounts(evaluate(three.data(), 3, nullptr, 0, threshold, world), {3, 0});
      expectCounts(evaluate(nullptr, 0, nullptr, 0, threshold, world), {0, 0});
    }
  }
}

// A measure equal to the threshold passes; the comparisons are strict.
TEST(Compute, MeasureEqualToThresholdIsNoMiss) {
  struct Case {
    FrameRow rowA;
    FrameRow rowB;
    bool world;
    double threshold;
    Counts expected;
  };
  const FrameRow origin = {4, 0, 0, 2, 2, 0, 0};
  const FrameRow apart = {4, 1, 0, 2, 2, 3, 4};  // distance 5, overlap ratio 1/3
  const FrameRow flat = {4, 0, 0, 0, 0, 0, 0};   // zero area: overlap ratio NaN
  const Case cases[] = {
      {origin, apart, true, 5.0, {0, 0}},
      {origin, apart, true, std::nextafter(5.0, 0.0), {1, 1}},
      {origin, apart, true, 4.5, {1, 1}},
      {origin, apart, false, 1.0 / 3.0, {0, 0}},
      {origin, apart, false, std::nextafter(1.0 / 3.0, 1.0), {1, 1}},
      {origin, apart, false, 0.34, {1, 1}},
      {flat, flat, false, 0.5, {0, 0}},
      {flat, flat, false, infinity, {0, 0}},
      // A NaN position gives a NaN distance, never a miss.
      {origin, {4, 0, 0, 2, 2, notANumber, 0}, true, 0.0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threshold) + (c.world ? " world" : " box"));
    expectCounts(evaluate(trajectoryMatrix({c.rowA}), trajectoryMatrix({c.rowB}), c.threshold, c.world),
                 c.expected);
  }
}

// Each trajectory is measured from its own side: a NaN left edge in A's box
// hides the overlap from A's row but not from B's.
TEST(Compute, EachSideCountsItsOwnMeasures) {
  const std::vector<double> a = trajectoryMatrix({{1, notANumber, 0, 2, 2, 0, 0}});
  const std::vector<double> b = trajectoryMatrix({{1, 0, 0, 2, 2, 0, 0}});
  expectCounts(evaluate(a, b, 0.5, false), {1, 0});
  expectCounts(evaluate(b, a, 0.5, false), {0, 1});
}

}  // namespace
