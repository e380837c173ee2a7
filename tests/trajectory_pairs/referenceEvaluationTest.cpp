// Random trajectory pairs checked against a direct evaluation written here:
// partners found by looking frame numbers up in a map, not by walking.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "correspondingFrames.h"
#include "pairEvaluation.h"
#include "trajectoryMatrix.h"

namespace {

// Draws random pairs of trajectories, counts their misses straight from the definition and
// requires compute to return exactly the same numbers. Each trial draws A, then B, then a
// threshold taken mostly from measures the pair really has, so that a comparison off by one
// rounding step shows up. Both the expected counts and the threshold choice rest on the map
// lookup, and the last test checks the frame walk itself against that lookup. All draws of a test
// come from one seeded generator, so adding or reordering a draw changes every later trial.
constexpr long noPartner = -1;

// Rows in non-decreasing frame order, with gaps, repeats and, for some
// trajectories, frame numbers half-way between integers.
std::vector<FrameRow> randomTrajectory(std::mt19937& random, bool world) {
  std::uniform_int_distribution<int> rowCount(1, 18);
  std::uniform_int_distribution<int> start(-10, 30);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> gap(2, 5);
  std::uniform_int_distribution<int> coordinate(0, 8);
  std::uniform_int_distribution<int> edge(0, 6);
  std::uniform_int_distribution<int> extent(0, 4);

  // A single row is forced in a tenth of the draws, since there the first and last frame coincide;
  // rowCount alone gives it once in 18.
  const int rows = percent(random) < 10 ? 1 : rowCount(random);
  // A half-frame offset applies to the whole trajectory, so against one with whole frame numbers
  // no row finds a partner even where the spans meet.
  const double offset = percent(random) < 20 ? 0.5 : 0.0;
  const bool fineBoxes = percent(random) < 15;  // edges like 0.3 that do not add exactly
  int frame = start(random);
  std::vector<FrameRow> trajectory;
  for (int r = 0; r < rows; ++r) {
    if (r > 0) {
      const int step = percent(random);
      // Of 100 draws, 15 repeat the frame number, 50 go to the next frame and 35 skip ahead: from
      // frame 7, a gap of 3 gives 10. The step is never negative, which keeps the rows in order.
      frame += step < 15 ? 0 : step < 65 ? 1 : gap(random);
    }
    FrameRow row{};
    row.frame = frame + offset;
    const double scale = fineBoxes ? 0.1 : 1.0;
    row.left = edge(random) * scale;
    row.top = edge(random) * scale;
    // An extent may be 0, so boxes without area occur, and two of them paired give a ratio of 0/0.
    row.width = extent(random) * scale;
    row.height = extent(random) * scale;
    row.x = coordinate(random) * 0.5;
    row.y = coordinate(random) * 0.5;
    // The world test comes first, so box mode spends no draw here. A NaN position makes the
    // distance NaN, which exceeds no threshold.
    if (world && percent(random) < 3) row.x = notANumber;
    trajectory.push_back(row);
  }
  return trajectory;
}

// For each row of A, the row of B that holds the same frame number: the k-th
// row of A with a given frame number takes the k-th row of B with it.
std::vector<long> partnersByLookup(const std::vector<FrameRow>& a, const std::vector<FrameRow>& b) {
  std::map<double, std::vector<long>> rowsOfB;
  for (std::size_t k = 0; k < b.size(); ++k) rowsOfB[b[k].frame].push_back(static_cast<long>(k));
  std::map<double, std::size_t> seen;
  std::vector<long> partner(a.size(), noPartner);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The counter starts at 0 and is read before it is raised, so it tells how many earlier rows
    // of A had this frame. With A at 5, 5, 5 and B at 5, 5 the partners are 0, 1 and noPartner.
    const std::size_t occurrence = seen[a[i].frame]++;
    const auto found = rowsOfB.find(a[i].frame);
    if (found != rowsOfB.end() && occurrence < found->second.size()) partner[i] = found->second[occurrence];
  }
  return partner;
}

double distance(const FrameRow& p, const FrameRow& q) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Length shared by two intervals. Starts 0 and 1 with sizes 3 and 4 give min(3, 5) - max(0, 1) =
// 2; intervals that just touch, or lie apart, give 0.
double overlap(double low1, double size1, double low2, double size2) {
  const double extent = std::min(low1 + size1, low2 + size2) - std::max(low1, low2);
  return extent > 0.0 ? extent : 0.0;
}

// Intersection over union. Two 2 by 2 boxes shifted by 1 along one axis share 2, and 2 / (4 + 4 -
// 2) is a third. If both areas are 0 the result is NaN, which directEvaluation does not count as a
// miss.
double overlapRatio(const FrameRow& p, const FrameRow& q) {
  const double intersection = overlap(p.left, p.width, q.left, q.width) * overlap(p.top, p.height, q.top, q.height);
  return intersection / (p.width * p.height + q.width * q.height - intersection);
}

double measureOf(const FrameRow& p, const FrameRow& q, bool world) {
  return world ? distance(p, q) : overlapRatio(p, q);
}

// Rows of A and of B that fail the threshold, held as doubles like the outputs of compute they are
// compared with.
struct Misses {
  double a;
  double b;
};

// Neither list may be empty, because the first and last rows are read at once. The two sides are
// counted separately, as their unpaired rows differ in number.
Misses directEvaluation(const std::vector<FrameRow>& a, const std::vector<FrameRow>& b, double threshold,
                        bool world) {
  // Rows are in frame order, so the spans meet exactly when each starts no
  // later than the other ends.
  const int32_t firstA = static_cast<int32_t>(a.front().frame);
  const int32_t lastA = static_cast<int32_t>(a.back().frame);
  const int32_t firstB = static_cast<int32_t>(b.front().frame);
  const int32_t lastB = static_cast<int32_t>(b.back().frame);
  // Spans that do not meet miss every row whatever the threshold. Once they meet, an unpaired row
  // is still put to the threshold and can pass.
  if (firstA > lastB || firstB > lastA)
    return {static_cast<double>(a.size()), static_cast<double>(b.size())};

  const std::vector<long> partnerOfA = partnersByLookup(a, b);
  // The lookup gives each row of B to at most one row of A, so inverting it never overwrites an
  // entry.
  std::vector<long> partnerOfB(b.size(), noPartner);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (partnerOfA[i] != noPartner) partnerOfB[static_cast<std::size_t>(partnerOfA[i])] = static_cast<long>(i);

  const double unmatched = world ? 1e9 : 0.0;
  // Both comparisons are strict: a measure equal to the threshold passes, and so does anything
  // compared with NaN. An unpaired row therefore passes at 1e9 in world mode and at 0 in box mode.
  const auto fails = [&](double measure) { return world ? measure > threshold : measure < threshold; };
  Misses misses{0, 0};
  for (std::size_t i = 0; i < a.size(); ++i) {
    const long k = partnerOfA[i];
    if (fails(k == noPartner ? unmatched : measureOf(a[i], b[static_cast<std::size_t>(k)], world))) misses.a += 1;
  }
  for (std::size_t k = 0; k < b.size(); ++k) {
    const long i = partnerOfB[k];
    if (fails(i == noPartner ? unmatched : measureOf(a[static_cast<std::size_t>(i)], b[k], world))) misses.b += 1;
  }
  return misses;
}

// Thresholds around the measures that actually occur: exactly one of them,
// one step either side of it, anywhere in their range, and the special values.
double chooseThreshold(std::mt19937& random, const std::vector<FrameRow>& a, const std::vector<FrameRow>& b,
                       bool world) {
  // Starting with the measure of an unpaired row keeps the list from being empty when no frames
  // are shared.
  std::vector<double> measures = {world ? 1e9 : 0.0};
  const std::vector<long> partner = partnersByLookup(a, b);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (partner[i] != noPartner) measures.push_back(measureOf(a[i], b[static_cast<std::size_t>(partner[i])], world));
  const double picked = measures[std::uniform_int_distribution<std::size_t>(0, measures.size() - 1)(random)];
  const double specials[] = {world ? 1e9 : 1.0, world ? std::nextafter(1e9, 0.0) : 0.0, 0.0, -0.0, notANumber,
                             infinity, -infinity};
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
    case 1:
      return picked;
    case 2:
      return std::nextafter(picked, infinity);
    case 3:
      return std::nextafter(picked, -infinity);
    case 4:
      // World coordinates run from 0 to 4, so no distance exceeds about 5.66 and 6 covers the
      // range.
      return std::uniform_real_distribution<double>(0.0, world ? 6.0 : 1.0)(random);
    default:
      return specials[std::uniform_int_distribution<std::size_t>(0, std::size(specials) - 1)(random)];
  }
}

void agreeOnRandomPairs(bool world, unsigned seed) {
  std::mt19937 random(seed);
  constexpr int trials = 8000;
  int meeting = 0;
  int apart = 0;
  int sharingFrames = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const std::vector<FrameRow> rowsA = randomTrajectory(random, world);
    const std::vector<FrameRow> rowsB = randomTrajectory(random, world);
    const double threshold = chooseThreshold(random, rowsA, rowsB, world);
    const Misses expected = directEvaluation(rowsA, rowsB, threshold, world);

    const std::vector<double> a = trajectoryMatrix(rowsA);
    const std::vector<double> b = trajectoryMatrix(rowsB);
    const int32_t dimsA[1] = {static_cast<int32_t>(rowsA.size())};
    const int32_t dimsB[1] = {static_cast<int32_t>(rowsB.size())};
    // No count can be -1, so an output that compute leaves unwritten fails the comparison.
    double pairCost = -1;
    double missesB = -1;
    double missesA = -1;
    compute(a.data(), b.data(), dimsA, dimsB, threshold, world, pairCost, missesB, missesA);

    const bool spansMeet = static_cast<int32_t>(rowsA.front().frame) <= static_cast<int32_t>(rowsB.back().frame) &&
                           static_cast<int32_t>(rowsB.front().frame) <= static_cast<int32_t>(rowsA.back().frame);
    (spansMeet ? meeting : apart) += 1;
    const std::vector<long> partners = partnersByLookup(rowsA, rowsB);
    // Fewer noPartner entries than rows means at least one row found a partner.
    if (spansMeet && std::count(partners.begin(), partners.end(), noPartner) < static_cast<long>(partners.size()))
      ++sharingFrames;
    ASSERT_EQ(missesA, expected.a) << "trial " << trial << ", threshold " << threshold;
    ASSERT_EQ(missesB, expected.b) << "trial " << trial << ", threshold " << threshold;
    ASSERT_EQ(pairCost, expected.a + expected.b) << "trial " << trial;
  }
  // The draw must cover both kinds of pair, and pairs with shared frames, in
  // earnest.
  EXPECT_GT(meeting, trials / 3) << meeting;
  EXPECT_GT(apart, trials / 10) << apart;
  EXPECT_GT(sharingFrames, trials / 4) << sharingFrames;
}

TEST(ReferenceEvaluation, AgreesInWorldMode) { agreeOnRandomPairs(true, 20240611u); }

TEST(ReferenceEvaluation, AgreesInBoxMode) { agreeOnRandomPairs(false, 977u); }

// The walk pairs rows exactly as the lookup does, in both directions.
TEST(ReferenceEvaluation, WalkMatchesLookup) {
  std::mt19937 random(31337u);
  for (int trial = 0; trial < 5000; ++trial) {
    const std::vector<FrameRow> rowsA = randomTrajectory(random, true);
    const std::vector<FrameRow> rowsB = randomTrajectory(random, true);
    const std::vector<double> a = trajectoryMatrix(rowsA);
    const std::vector<double> b = trajectoryMatrix(rowsB);
    const auto m = static_cast<int32_t>(rowsA.size());
    const auto n = static_cast<int32_t>(rowsB.size());
    // Filled with the value of noPartner, so an entry the walk leaves alone reads as unpaired.
    std::vector<int32_t> ofA(rowsA.size(), -1);
    std::vector<int32_t> ofB(rowsB.size(), -1);
    correspondingFrames(a.data(), m, b.data(), n, ofA.data());
    // Swapping the two trajectories asks for the partners of B's rows, which the lookup below
    // computes independently rather than by inverting the first result.
    correspondingFrames(b.data(), n, a.data(), m, ofB.data());
    const std::vector<long> expectedA = partnersByLookup(rowsA, rowsB);
    const std::vector<long> expectedB = partnersByLookup(rowsB, rowsA);
    ASSERT_EQ(std::vector<long>(ofA.begin(), ofA.end()), expectedA) << "trial " << trial;
    ASSERT_EQ(std::vector<long>(ofB.begin(), ofB.end()), expectedB) << "trial " << trial;
  }
}

}  // namespace
