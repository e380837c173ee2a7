#pragma once

// The cost matrices of the solver benchmarks, the same for every run: the
// generator and its seed are fixed.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using CostMatrix = std::vector<std::vector<double>>;

// Cost of the cells that pad a rectangular block to a square matrix, as the
// optimalAssignment command pads it.
inline constexpr double benchmarkPaddingCost = 100000000.0;

enum class MatrixKind { uniform, integers, userShaped };

inline const char* kindName(MatrixKind kind) {
  switch (kind) {
    case MatrixKind::uniform:
      return "uniform";
    case MatrixKind::integers:
      return "integers";
    case MatrixKind::userShaped:
      return "user";
  }
  return "?";
}

// uniform: reals drawn uniformly from [0, 1).
// integers: whole numbers 0 to 99, so every row holds many equal costs.
// user: what trackPairErrors and the padding of optimalAssignment make of two
//   lists of trajectories, n ground-truth trajectories against 0.9 n tracker
//   trajectories: an element is the number of frames of both trajectories
//   without an acceptable partner, which is the sum of their lengths for all
//   but a few pairs per row; those few (the trajectories that overlap in
//   time and space) hold small counts.  The last tenth of the columns is
//   padding.
inline CostMatrix makeCostMatrix(MatrixKind kind, int32_t n, uint64_t seed = 12345u) {
  std::mt19937_64 random(seed + static_cast<uint64_t>(n) * 7919u + static_cast<uint64_t>(kind));
  const auto size = static_cast<std::size_t>(n);
  CostMatrix cost(size, std::vector<double>(size));
  switch (kind) {
    case MatrixKind::uniform: {
      std::uniform_real_distribution<double> value(0.0, 1.0);
      for (auto& row : cost)
        for (double& c : row) c = value(random);
      break;
    }
    case MatrixKind::integers: {
      std::uniform_int_distribution<int> value(0, 99);
      for (auto& row : cost)
        for (double& c : row) c = value(random);
      break;
    }
    case MatrixKind::userShaped: {
      const int32_t columns = n - n / 10;
      std::uniform_int_distribution<int> length(90, 360);
      std::vector<double> lengthA(size);
      std::vector<double> lengthB(size);
      for (double& l : lengthA) l = length(random);
      for (double& l : lengthB) l = length(random);
      std::uniform_int_distribution<int32_t> column(0, columns - 1);
      std::uniform_int_distribution<int> fewPerRow(1, 4);
      std::uniform_int_distribution<int> smallCount(0, 40);
      for (int32_t i = 0; i < n; ++i) {
        auto& row = cost[static_cast<std::size_t>(i)];
        for (int32_t j = 0; j < n; ++j)
          row[static_cast<std::size_t>(j)] =
              j < columns ? lengthA[static_cast<std::size_t>(i)] + lengthB[static_cast<std::size_t>(j)]
                          : benchmarkPaddingCost;
        for (int k = fewPerRow(random); k > 0; --k) row[static_cast<std::size_t>(column(random))] = smallCount(random);
      }
      break;
    }
  }
  return cost;
}
