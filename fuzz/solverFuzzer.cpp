// The square solver on any matrix: it terminates with a permutation in
// rowMate whose inverse is columnMate, returns the total of the chosen costs,
// and, where the arithmetic is exact (small whole numbers), the cheapest one.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "fuzzValues.h"
#include "solver.h"

namespace {

using fuzzvalues::isWhole;
using fuzzvalues::require;
using fuzzvalues::sameDouble;

using CostMatrix = std::vector<std::vector<double>>;

double cheapestPermutation(const CostMatrix& cost) {
  std::vector<int32_t> column(cost.size());
  std::iota(column.begin(), column.end(), 0);
  double best = 0.0;
  bool first = true;
  do {
    double total = 0.0;
    for (size_t i = 0; i < cost.size(); ++i) total += cost[i][static_cast<size_t>(column[i])];
    if (first || total < best) best = total;
    first = false;
  } while (std::next_permutation(column.begin(), column.end()));
  return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const size_t n = data.ConsumeIntegralInRange<size_t>(0, 24);
  // Rows may be longer than n; the extra entries are not part of the problem.
  const size_t extra = data.ConsumeIntegralInRange<size_t>(0, 2);
  CostMatrix cost(n, std::vector<double>(n + extra));
  bool exact = n <= 7;
  for (auto& row : cost)
    for (size_t j = 0; j < row.size(); ++j) {
      row[j] = fuzzvalues::anyCost(data);
      if (j < n) exact = exact && isWhole(row[j]) && std::fabs(row[j]) <= 1e6;
    }

  // Outputs that hold something else on entry.
  std::vector<int32_t> rowMate(data.ConsumeIntegralInRange<size_t>(0, 30), 5);
  std::vector<int32_t> columnMate(data.ConsumeIntegralInRange<size_t>(0, 30), -3);
  const double total = optimalAssignment(cost, rowMate, columnMate);

  require(rowMate.size() == n && columnMate.size() == n, "outputs not of n entries");
  std::vector<bool> taken(n, false);
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t j = rowMate[i];
    require(j >= 0 && static_cast<size_t>(j) < n, "rowMate entry outside 0..n-1");
    require(!taken[static_cast<size_t>(j)], "rowMate is not a permutation");
    taken[static_cast<size_t>(j)] = true;
    require(columnMate[static_cast<size_t>(j)] == static_cast<int32_t>(i), "columnMate is not the inverse");
    sum += cost[i][static_cast<size_t>(j)];
  }
  require(sameDouble(total, sum), "returned total is not the sum of the chosen costs");
  if (exact && n > 0) require(total == cheapestPermutation(cost), "not the cheapest pairing");
  return 0;
}
