// The rectangular step (padding, solving, reporting) on any matrix: a 0/1
// matrix with at most one pair per row and column, pairs only inside the real
// block and never at the padding cost, the total of the reported pairs, and,
// where the arithmetic is exact, the cheapest assignment.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "fuzzValues.h"
#include "rectangular.h"

namespace {

using fuzzvalues::isWhole;
using fuzzvalues::require;
using fuzzvalues::sameDouble;

// The cheapest total over all assignments of min(rows, columns) pairs, by
// trying every order of the longer side.
double cheapestAssignment(const std::vector<double>& cost, int32_t rows, int32_t columns) {
  const int32_t longer = std::max(rows, columns);
  std::vector<int32_t> order(static_cast<size_t>(longer));
  std::iota(order.begin(), order.end(), 0);
  double best = 0.0;
  bool first = true;
  do {
    double total = 0.0;
    if (rows <= columns)
      for (int32_t i = 0; i < rows; ++i) total += cost[static_cast<size_t>(i + order[static_cast<size_t>(i)] * rows)];
    else
      for (int32_t j = 0; j < columns; ++j) total += cost[static_cast<size_t>(order[static_cast<size_t>(j)] + j * rows)];
    if (first || total < best) best = total;
    first = false;
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int32_t rows = data.ConsumeIntegralInRange<int32_t>(1, 14);
  const int32_t columns = data.ConsumeIntegralInRange<int32_t>(1, 14);
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  // Exactly rows * columns elements each, on the heap, so that a read or
  // write past either is caught.
  std::unique_ptr<double[]> cost(new double[count]);
  std::unique_ptr<double[]> assignment(new double[count]());
  bool exact = std::max(rows, columns) <= 7;
  bool paddingCostInside = false;
  for (size_t k = 0; k < count; ++k) {
    cost[k] = fuzzvalues::anyCost(data);
    exact = exact && isWhole(cost[k]) && std::fabs(cost[k]) <= 1e6;
    paddingCostInside = paddingCostInside || cost[k] == paddingCost;
  }
  double total = -1.0;
  assignRectangular(cost.get(), rows, columns, assignment.get(), &total);

  std::vector<int32_t> perRow(static_cast<size_t>(rows), 0);
  std::vector<int32_t> perColumn(static_cast<size_t>(columns), 0);
  int32_t pairs = 0;
  for (int32_t j = 0; j < columns; ++j)
    for (int32_t i = 0; i < rows; ++i) {
      const double v = assignment[static_cast<size_t>(i + j * rows)];
      require(v == 0.0 || v == 1.0, "assignment entry neither 0 nor 1");
      if (v == 0.0) continue;
      require(!(cost[static_cast<size_t>(i + j * rows)] == paddingCost), "a pair at the padding cost was reported");
      ++perRow[static_cast<size_t>(i)];
      ++perColumn[static_cast<size_t>(j)];
      ++pairs;
    }
  for (int32_t c : perRow) require(c <= 1, "a row with two pairs");
  for (int32_t c : perColumn) require(c <= 1, "a column with two pairs");
  if (!paddingCostInside) require(pairs == std::min(rows, columns), "fewer pairs than the shorter side");

  // The total adds the reported costs in ascending row order.
  double sum = 0.0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j)
      if (assignment[static_cast<size_t>(i + j * rows)] == 1.0) sum += cost[static_cast<size_t>(i + j * rows)];
  require(sameDouble(total, sum), "total is not the sum of the reported costs");
  if (exact) require(total == cheapestAssignment(std::vector<double>(cost.get(), cost.get() + count), rows, columns),
                     "not the cheapest assignment");
  return 0;
}
