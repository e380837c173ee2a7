// The parts of paddingBound that the agreement tables reach only where a
// mistake would change a result, which on random matrices it seldom does:
// each row's least cost, its column and the least of the others, in every
// lane count the copies run (the least and the second in one lane or in
// different ones, ties, NaN and infinite costs); the padding level kept as
// the least finite one offered; and the rule that leaves a relaxation out,
// at its boundary and with the mate column at the least cost or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "search/paddingBound.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The shortcut's numbers for one real row, and the shortcut over them.
struct OneRow {
  double least = 0.0;
  int32_t column = 0;
  double second = 0.0;
  uint8_t taken = 0;
  searching::PaddingBound bound{true, &least, &column, &second, &taken};

  OneRow() = default;
  OneRow(const OneRow&) = delete;
  OneRow& operator=(const OneRow&) = delete;
};

inline CostRow rowOf(const std::vector<double>& costs) { return {costs.data(), static_cast<int32_t>(costs.size())}; }

template <int L>
void takeLeastTwoOf(const std::vector<double>& costs, OneRow& r) {
  searching::takeLeastTwo<L>(r.bound, rowOf(costs), 0);
  EXPECT_EQ(r.taken, 1);
}

// The least of the costs (NaN left out) outside column `except`.
double leastOutside(const std::vector<double>& costs, int32_t except) {
  double least = inf;
  for (std::size_t k = 0; k < costs.size(); ++k)
    if (static_cast<int32_t>(k) != except && costs[k] < least) least = costs[k];
  return least;
}

template <int L>
void expectLeastTwo(const std::vector<double>& costs) {
  SCOPED_TRACE(std::to_string(L) + " lanes");
  OneRow got;
  takeLeastTwoOf<L>(costs, got);
  const double least = leastOutside(costs, -1);
  EXPECT_EQ(got.least, least);
  if (least < inf) {
    ASSERT_GE(got.column, 0);
    ASSERT_LT(got.column, static_cast<int32_t>(costs.size()));
    EXPECT_EQ(costs[static_cast<std::size_t>(got.column)], least);
  }
  EXPECT_EQ(got.second, leastOutside(costs, got.column));
}

}  // namespace

TEST(PaddingBound, LeastTwoOfARowInEveryLaneCount) {
  struct Case {
    const char* name;
    std::vector<double> costs;
  };
  std::vector<Case> cases = {
      {"one cost", {0.5}},
      {"least and second eight apart (one lane of eight)", {}},
      {"least and second four apart (one lane of four)", {}},
      {"least and second next to each other", {}},
      {"least in the tail", {}},
      {"a tie at the least in two lanes", {}},
      {"a tie at the least in one lane", {}},
      {"NaN and infinite costs around them", {}},
      {"every cost NaN", {nan, nan, nan, nan, nan, nan, nan, nan, nan, nan}},
      {"every cost +infinity but one", {}},
  };
  for (Case& c : cases) {
    if (!c.costs.empty()) continue;
    c.costs.assign(37, 0.0);
    for (std::size_t k = 0; k < c.costs.size(); ++k) c.costs[k] = 1.0 + 0.01 * static_cast<double>((k * 7) % 37);
  }
  cases[1].costs[3] = 0.1, cases[1].costs[11] = 0.2;
  cases[2].costs[5] = 0.2, cases[2].costs[9] = 0.1;
  cases[3].costs[16] = 0.1, cases[3].costs[17] = 0.2;
  cases[4].costs[36] = 0.1, cases[4].costs[4] = 0.2;
  cases[5].costs[2] = 0.1, cases[5].costs[13] = 0.1;
  cases[6].costs[6] = 0.1, cases[6].costs[14] = 0.1;
  cases[7].costs[0] = nan, cases[7].costs[8] = 0.1, cases[7].costs[16] = nan, cases[7].costs[24] = 0.2,
  cases[7].costs[1] = -inf, cases[7].costs[9] = inf;
  for (double& x : cases[9].costs) x = inf;
  cases[9].costs[20] = 3.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectLeastTwo<1>(c.costs);
    expectLeastTwo<2>(c.costs);
    expectLeastTwo<4>(c.costs);
    expectLeastTwo<8>(c.costs);
  }
}

TEST(PaddingBound, TheLevelIsTheLeastFiniteOneOffered) {
  double level = searching::noPaddingLevel();
  EXPECT_NE(level, level);
  searching::lowerPaddingLevel(level, 0.5, 1e8);
  EXPECT_EQ(level, (1e8 + 0.5) - 1e8);
  searching::lowerPaddingLevel(level, 0.25, 1e8);
  EXPECT_EQ(level, (1e8 + 0.25) - 1e8);
  searching::lowerPaddingLevel(level, 0.375, 1e8);
  EXPECT_EQ(level, (1e8 + 0.25) - 1e8);
  // Not finite: none of these lowers it.
  searching::lowerPaddingLevel(level, 0.1, inf);
  searching::lowerPaddingLevel(level, -inf, 1e8);
  searching::lowerPaddingLevel(level, nan, 1e8);
  EXPECT_EQ(level, (1e8 + 0.25) - 1e8);
}

// Row costs with the least 0.125 in column 3 and the second 0.5 in column
// 7, the rest 0.875 (every sum below exact), at the padding level 0.25.
// With the row paired with column 3 (potential 0.125), every other column
// costs at least 0.5, and the relaxation offers no column less than the
// padding rows did; paired with column 7 (potential 0.5), column 3 would be
// offered less.  At path costs below the level, the gap must make up for
// the difference: exactly (left out) or short by 2^-40 (not).  A tie at
// the least makes the second the least, which still gives exactly the
// level.
TEST(PaddingBound, LeftOutWhereThePaddingLevelBoundsEveryColumn) {
  std::vector<double> costs(20, 0.875);
  costs[3] = 0.125;
  costs[7] = 0.5;
  OneRow r;
  searching::PaddingBound& b = r.bound;
  const uint8_t& taken = r.taken;
  const CostRow row = rowOf(costs);
  double level = searching::noPaddingLevel();
  EXPECT_FALSE(searching::belowPaddingLevel<4>(b, level, row, 0, 3, 0.25, 0.125)) << "no padding row relaxed yet";
  EXPECT_EQ(taken, 0);
  searching::lowerPaddingLevel(level, 0.25, 1e8);
  ASSERT_EQ(level, 0.25);
  EXPECT_TRUE(searching::belowPaddingLevel<4>(b, level, row, 0, 3, 0.25, 0.125));
  EXPECT_EQ(taken, 1);
  EXPECT_FALSE(searching::belowPaddingLevel<4>(b, level, row, 0, 7, 0.25, 0.5));
  EXPECT_TRUE(searching::belowPaddingLevel<4>(b, level, row, 0, 3, -0.125, 0.125));
  EXPECT_FALSE(searching::belowPaddingLevel<4>(b, level, row, 0, 3, -0.125 - 0x1p-40, 0.125));

  costs[12] = 0.125;
  r.taken = 0;
  EXPECT_TRUE(searching::belowPaddingLevel<4>(b, level, row, 0, 12, 0.25, 0.125));
  EXPECT_TRUE(searching::belowPaddingLevel<4>(b, level, row, 0, 3, 0.25, 0.125));
  EXPECT_EQ(r.second, 0.125);
}
