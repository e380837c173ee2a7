// The bound that squared distances are compared with in place of their roots:
// for every threshold t and every squared distance s, sqrt(s) > t must hold
// exactly when s > squaredDistanceBound(t).  Checked at the thresholds where
// it is easiest to get wrong (zeros, subnormals, the ends of the range,
// infinities, NaN, negative values, exact roots) and their neighbours, at
// the squared distances next to the bound, and on random thresholds.

#include "distanceBound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double smallest = std::numeric_limits<double>::denorm_min();
constexpr double largest = std::numeric_limits<double>::max();

double above(double x) { return std::nextafter(x, infinity); }
double below(double x) { return std::nextafter(x, -infinity); }

// Squared distances worth trying against threshold t with bound b: those
// next to b and to t * t, and the ends of the range.
std::vector<double> squaredDistancesNear(double t, double b) {
  std::vector<double> s = {0.0, smallest, 2 * smallest, std::numeric_limits<double>::min(), 1.0, largest,
                           infinity, notANumber};
  for (const double centre : {b, t * t}) {
    if (!(centre >= 0.0)) continue;
    double x = centre;
    for (int k = 0; k < 4 && x > 0.0; ++k) x = below(x);
    for (int k = 0; k < 9; ++k, x = above(x)) s.push_back(x);
  }
  return s;
}

void expectSameAnswers(double t) {
  const double b = squaredDistanceBound(t);
  for (const double s : squaredDistancesNear(t, b))
    EXPECT_EQ(std::sqrt(s) > t, s > b) << "threshold " << t << " (bound " << b << "), squared distance " << s;
}

// The bound is the largest double whose root does not exceed t.
void expectLargestWithin(double t) {
  const double b = squaredDistanceBound(t);
  ASSERT_GE(b, 0.0) << t;
  EXPECT_LE(std::sqrt(b), t) << t;
  if (b < infinity) {
    EXPECT_GT(std::sqrt(above(b)), t) << t;
  }
}

TEST(SquaredDistanceBound, ThresholdsAndTheirNeighbours) {
  const double sqrtOfLargest = std::sqrt(largest);
  const double sqrtOfSmallest = std::sqrt(smallest);
  const double thresholds[] = {0.0,
                               smallest,
                               2 * smallest,
                               1e-320,
                               3e-310,
                               std::numeric_limits<double>::min(),
                               sqrtOfSmallest,
                               1e-160,
                               1e-154,
                               0.1,
                               1.0 / 3.0,
                               0.5,
                               1.0,
                               2.0,
                               std::sqrt(2.0),
                               3.0,
                               4.5,
                               5.0,
                               1e9,
                               4503599627370496.0,  // 2^52
                               9007199254740993.0,  // 2^53 + 1, rounded to 2^53
                               1e150,
                               sqrtOfLargest,
                               1e200,
                               largest};
  for (const double t : thresholds)
    for (const double u : {below(t), t, above(t)}) {
      if (u < 0.0) continue;
      SCOPED_TRACE(u);
      expectLargestWithin(u);
      expectSameAnswers(u);
    }
}

TEST(SquaredDistanceBound, SpecialThresholds) {
  // Zero of either sign: only a squared distance of zero stays within.
  EXPECT_EQ(squaredDistanceBound(0.0), 0.0);
  EXPECT_EQ(squaredDistanceBound(-0.0), 0.0);
  expectSameAnswers(-0.0);
  // Below the root of the smallest subnormal every positive square exceeds.
  EXPECT_EQ(squaredDistanceBound(smallest), 0.0);
  EXPECT_EQ(squaredDistanceBound(below(std::sqrt(smallest))), 0.0);
  EXPECT_EQ(squaredDistanceBound(std::sqrt(smallest)), smallest);
  // Infinity: nothing exceeds it, not even an infinite distance.
  EXPECT_EQ(squaredDistanceBound(infinity), infinity);
  expectSameAnswers(infinity);
  // Beyond the root of the largest double every finite square is within.
  EXPECT_EQ(squaredDistanceBound(1e200), largest);
  // Negative thresholds, -infinity included: every distance exceeds them
  // (NaN excepted).
  for (const double t : {-smallest, -1.0, -1e300, -infinity}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(squaredDistanceBound(t), -infinity);
    expectSameAnswers(t);
  }
  // NaN: nothing exceeds it.
  EXPECT_TRUE(std::isnan(squaredDistanceBound(notANumber)));
  expectSameAnswers(notANumber);
}

TEST(SquaredDistanceBound, ExactRootsStayWithin) {
  // 3-4-5: the distance 5 is exactly the threshold and no miss.
  EXPECT_FALSE(25.0 > squaredDistanceBound(5.0));
  EXPECT_TRUE(25.0 > squaredDistanceBound(below(5.0)));
  for (int k = 1; k <= 1000; ++k) {
    const double t = k;
    EXPECT_GE(squaredDistanceBound(t), t * t) << t;
    EXPECT_LT(squaredDistanceBound(below(t)), t * t) << t;
  }
}

TEST(SquaredDistanceBound, RandomThresholds) {
  std::mt19937_64 random(112358u);
  std::uniform_int_distribution<uint64_t> bits(0, 0x7FEFFFFFFFFFFFFFu);  // every finite double >= +0.0
  std::uniform_real_distribution<double> modest(0.0, 10.0);
  for (int k = 0; k < 20000; ++k) {
    double t;
    if (k % 2 == 0) {
      const uint64_t pattern = bits(random);
      std::memcpy(&t, &pattern, sizeof t);
    } else {
      t = modest(random);
    }
    SCOPED_TRACE(t);
    expectLargestWithin(t);
    expectSameAnswers(t);
  }
}

}  // namespace
