// What every fuzz target here shares: turning the fuzzer's bytes into the
// doubles and trajectories the code under test takes, and stopping with a
// message when a property fails (the fuzzer then keeps the input that did it).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzzvalues {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) fail(what);
}

// Bitwise the same double, or both NaN.
inline bool sameDouble(double x, double y) {
  if (std::isnan(x) && std::isnan(y)) return true;
  return std::memcmp(&x, &y, sizeof x) == 0;
}

inline bool isWhole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

// Any double, weighted toward the values where arithmetic goes wrong: NaN,
// infinities, signed zeros, the padding cost, extremes, and small whole
// numbers (which make ties and exact comparisons likely).
inline double anyDouble(FuzzedDataProvider& data) {
  static constexpr double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       -0.0,
                                       0.0,
                                       1e8,
                                       1e9,
                                       -1e9,
                                       1e16,
                                       1e200,
                                       -1e200,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min(),
                                       0.5,
                                       1.0 / 3.0,
                                       2147483648.0};
  const uint8_t kind = data.ConsumeIntegral<uint8_t>();
  if (kind < 64) return static_cast<double>(static_cast<int>(kind % 16) - 4);
  if (kind < 128) return special[kind % (sizeof special / sizeof special[0])];
  if (kind < 192) return static_cast<double>(data.ConsumeIntegral<int16_t>()) / 4.0;
  return data.ConsumeFloatingPoint<double>();
}

// A cost for the solvers: mostly small whole numbers, so that the optimum can
// be checked exactly, otherwise any double.
inline double anyCost(FuzzedDataProvider& data) {
  const uint8_t kind = data.ConsumeIntegral<uint8_t>();
  if (kind < 160) return static_cast<double>(static_cast<int>(kind % 20) - 5);
  return anyDouble(data);
}

// One trajectory matrix, column-major, `columns` columns.  Frame numbers
// mostly climb by 0 to 3 (repeats and gaps), sometimes jump back or take an
// arbitrary value; the other columns are any doubles.
inline std::vector<double> anyTrajectory(FuzzedDataProvider& data, int32_t rows, int32_t columns) {
  std::vector<double> matrix(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  if (matrix.empty()) return matrix;
  double frame = static_cast<double>(data.ConsumeIntegralInRange<int>(-3, 12));
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t step = data.ConsumeIntegral<uint8_t>();
    if (step < 200)
      frame = (std::isfinite(frame) ? frame : static_cast<double>(r)) + static_cast<double>(step % 4);
    else if (step < 215)
      frame -= static_cast<double>(step % 3 + 1);
    else
      frame = anyDouble(data);
    matrix[static_cast<size_t>(r)] = frame;
  }
  for (size_t k = static_cast<size_t>(rows); k < matrix.size(); ++k) matrix[k] = anyDouble(data);
  return matrix;
}

}  // namespace fuzzvalues
