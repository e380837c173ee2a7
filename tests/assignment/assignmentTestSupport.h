#pragma once

// Helpers shared by the assignment tests: brute-force references and the
// structural checks every solver result must pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

using CostMatrix = std::vector<std::vector<double>>;

// The cheapest total over all permutations of an n-by-n matrix, each total
// added in ascending row order.  +infinity when every permutation is infinite.
inline double bestPermutationTotal(const CostMatrix& cost) {
  const int32_t n = static_cast<int32_t>(cost.size());
  std::vector<int32_t> column(static_cast<std::size_t>(n));
  std::iota(column.begin(), column.end(), 0);
  double best = std::numeric_limits<double>::infinity();
  do {
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) total += cost[i][column[i]];
    if (total < best) best = total;
  } while (std::next_permutation(column.begin(), column.end()));
  return best;
}

// rowMate holds exactly n entries forming a permutation of 0..n-1, and
// columnMate is its inverse.
inline ::testing::AssertionResult isPermutationWithInverse(const std::vector<int32_t>& rowMate,
                                                           const std::vector<int32_t>& columnMate, std::size_t n) {
  if (rowMate.size() != n || columnMate.size() != n)
    return ::testing::AssertionFailure() << "sizes " << rowMate.size() << " and " << columnMate.size()
                                         << ", expected " << n;
  std::vector<bool> seen(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t j = rowMate[i];
    if (j < 0 || static_cast<std::size_t>(j) >= n || seen[static_cast<std::size_t>(j)])
      return ::testing::AssertionFailure() << "rowMate[" << i << "] = " << j << " is out of range or repeated";
    seen[static_cast<std::size_t>(j)] = true;
    if (columnMate[static_cast<std::size_t>(j)] != static_cast<int32_t>(i))
      return ::testing::AssertionFailure() << "columnMate[" << j << "] = " << columnMate[static_cast<std::size_t>(j)]
                                           << ", expected " << i;
  }
  return ::testing::AssertionSuccess();
}

// The same bits, or both NaN: which NaN a sum of several NaN or infinite
// costs ends with depends on the order in which the compiler hands the two
// operands of each addition to the processor, which the method does not fix.
inline bool sameTotal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }
