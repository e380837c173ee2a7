// The check of the costs for small whole numbers, in every copy of the
// solver's passes this processor runs: it answers as isSmallWholeNumber does
// for each value, wherever in a block or a vector's lanes the value lies.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "search/wholeNumbers.h"
#include "solverRuns.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double limit = 281474976710656.0;  // 2^48

// Values on both sides of what counts as a small whole number.
const double edgeValues[] = {0.0,          -0.0,         7.0,   -7.0, limit, -limit, limit - 1.0, limit + 1.0,
                             -limit - 1.0, limit + 2.0,  0.5,   -0.5, 1e-300, -5e-324, inf,  -inf,
                             nan,          -nan,         1e300, 4503599627370496.0, 2251799813685248.5,
                             limit - 0.5,  -limit + 0.5};

// Whole numbers, so that one placed value decides the answer.
std::vector<double> wholeFiller(std::size_t count) {
  std::vector<double> x(count);
  for (std::size_t k = 0; k < count; ++k) x[k] = static_cast<double>(static_cast<int64_t>(k * 37 % 101) - 50);
  return x;
}

TEST(CopyToRows, WholeNumberCheckAgreesWithTheOneValuePredicate) {
  for (const SolverCopy& copy : solverCopiesToTest()) {
    for (std::size_t count : {1u, 3u, 8u, 9u, 31u, 32u, 33u, 64u, 513u, 1100u}) {
      for (double value : edgeValues) {
        std::vector<double> x = wholeFiller(count);
        EXPECT_TRUE(copy.allSmallWholeNumbers(x.data(), static_cast<int64_t>(count))) << copy.name;
        for (std::size_t at = 0; at < count; at += (at < 20 || at + 20 > count) ? 1 : 97) {
          x = wholeFiller(count);
          x[at] = value;
          EXPECT_EQ(copy.allSmallWholeNumbers(x.data(), static_cast<int64_t>(count)), isSmallWholeNumber(value))
              << copy.name << " value " << value << " at " << at << " of " << count;
        }
      }
    }
  }
}

}  // namespace
