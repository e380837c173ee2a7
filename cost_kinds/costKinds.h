#pragma once

// Kinds of cost matrices for the agreement tests: each kind aims at a path
// of the solver (ties, the tie shortcut and its limit, NaN and infinities in
// cells, rows and columns, signed zeros, the greedy tolerance, padding
// costs), drawn column-major for any shape.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace costkinds {

enum class Kind {
  uniform,           // reals in [0, 1)
  signedReals,       // reals in [-50, 50)
  fewValues,         // whole numbers 0 to 3: ties everywhere
  integers,          // whole numbers 0 to 99
  nearLimit,         // whole numbers within 40 of 2^48, the largest the tie shortcut takes
  pastLimit,         // whole numbers just past 2^48, where the shortcut must not be used
  nearExactness,     // whole numbers near 2^52, where sums round
  zeros,             // +0.0 and -0.0 among 1 to 3
  nearTolerance,     // whole numbers shifted by multiples of 3e-11, around the greedy tolerance
  paddingValues,     // 1e8 and its neighbours among small whole numbers
  withInfinities,    // reals with +inf and -inf cells
  withNaN,           // reals with NaN, +inf and -inf cells
  oneNaN,            // whole numbers, one NaN cell
  lineOfSpecials,    // whole numbers with one row or one column of NaN, +inf or -inf
  allSpecial,        // every cell NaN, +inf or -inf
  evaluationShaped,  // sums of two lengths, a few small counts, large "leave" costs
};

inline const std::vector<Kind>& allKinds() {
  static const std::vector<Kind> kinds = {
      Kind::uniform,       Kind::signedReals,    Kind::fewValues,      Kind::integers,
      Kind::nearLimit,     Kind::pastLimit,      Kind::nearExactness,  Kind::zeros,
      Kind::nearTolerance, Kind::paddingValues,  Kind::withInfinities, Kind::withNaN,
      Kind::oneNaN,        Kind::lineOfSpecials, Kind::allSpecial,     Kind::evaluationShaped};
  return kinds;
}

inline const std::vector<Kind>& finiteKinds() {
  static const std::vector<Kind> kinds = {Kind::uniform,       Kind::signedReals,   Kind::fewValues,
                                          Kind::integers,      Kind::nearLimit,     Kind::pastLimit,
                                          Kind::nearExactness, Kind::zeros,         Kind::nearTolerance,
                                          Kind::paddingValues, Kind::evaluationShaped};
  return kinds;
}

inline std::string nameOf(Kind kind) {
  static const char* const names[] = {"uniform",       "signedReals",    "fewValues",      "integers",
                                      "nearLimit",     "pastLimit",      "nearExactness",  "zeros",
                                      "nearTolerance", "paddingValues",  "withInfinities", "withNaN",
                                      "oneNaN",        "lineOfSpecials", "allSpecial",     "evaluationShaped"};
  return names[static_cast<int>(kind)];
}

// rows x columns costs, column-major (element (i, j) at i + j * rows).
inline std::vector<double> drawCosts(Kind kind, int32_t rows, int32_t columns, std::mt19937& random) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double limit = 281474976710656.0;  // 2^48
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  std::vector<double> cost(count);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> percent(0, 99);
  auto whole = [&](int low, int high) { return static_cast<double>(std::uniform_int_distribution<int>(low, high)(random)); };
  const int special = std::uniform_int_distribution<int>(1, 25)(random);
  std::vector<double> lengths(static_cast<std::size_t>(rows + columns));
  for (double& l : lengths) l = whole(20, 300);

  for (int32_t j = 0; j < columns; ++j)
    for (int32_t i = 0; i < rows; ++i) {
      double& c = cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)];
      switch (kind) {
        case Kind::uniform:
          c = unit(random);
          break;
        case Kind::signedReals:
          c = unit(random) * 100.0 - 50.0;
          break;
        case Kind::fewValues:
          c = whole(0, 3);
          break;
        case Kind::integers:
        case Kind::oneNaN:
        case Kind::lineOfSpecials:
          c = whole(0, 99);
          break;
        case Kind::nearLimit:
          c = (limit - whole(0, 40)) * (percent(random) < 50 ? 1.0 : -1.0);
          if (percent(random) < 20) c = whole(0, 9);
          break;
        case Kind::pastLimit:
          c = limit + whole(1, 40) * (percent(random) < 80 ? 1.0 : -1.0) + (percent(random) < 30 ? 2.0 : 0.0);
          if (percent(random) < 30) c = whole(0, 9);
          break;
        case Kind::nearExactness:
          c = 4503599627370496.0 + whole(-20, 20) * (percent(random) < 50 ? 1.0 : 3.0);
          break;
        case Kind::zeros: {
          const int p = percent(random);
          c = p < 30 ? 0.0 : p < 60 ? -0.0 : whole(1, 3);
          break;
        }
        case Kind::nearTolerance:
          c = whole(0, 3) + whole(-4, 4) * 3e-11;
          break;
        case Kind::paddingValues: {
          const int p = percent(random);
          c = p < 20   ? 1e8
              : p < 30 ? std::nextafter(1e8, inf)
              : p < 40 ? std::nextafter(1e8, 0.0)
                       : whole(0, 9);
          break;
        }
        case Kind::withInfinities:
          c = percent(random) < special ? (percent(random) < 80 ? inf : -inf) : unit(random) * 10.0;
          break;
        case Kind::withNaN: {
          const int p = percent(random);
          c = p < special / 3 ? nan : p < 2 * special / 3 ? inf : p < special ? -inf : unit(random) * 10.0 - 5.0;
          break;
        }
        case Kind::allSpecial:
          c = 0.0;  // set below
          break;
        case Kind::evaluationShaped:
          c = lengths[static_cast<std::size_t>(i)] + lengths[static_cast<std::size_t>(rows + j)];
          if (percent(random) < 4) c = whole(0, 40);
          if (i >= rows / 2 && j >= columns / 2) c = (i - rows / 2 == j - columns / 2) ? whole(20, 300) : 1e7;
          break;
      }
    }

  const double specials[] = {nan, inf, -inf};
  const double chosen = specials[std::uniform_int_distribution<int>(0, 2)(random)];
  auto at = [&](int32_t i, int32_t j) -> double& {
    return cost[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(rows)];
  };
  if (kind == Kind::oneNaN) {
    // Half the time the first cell, where a NaN makes every potential NaN.
    const bool first = percent(random) < 50;
    at(first ? 0 : std::uniform_int_distribution<int32_t>(0, rows - 1)(random),
       first ? 0 : std::uniform_int_distribution<int32_t>(0, columns - 1)(random)) = nan;
  } else if (kind == Kind::lineOfSpecials) {
    if (percent(random) < 50) {
      const int32_t i = std::uniform_int_distribution<int32_t>(0, rows - 1)(random);
      for (int32_t j = 0; j < columns; ++j) at(i, j) = chosen;
    } else {
      const int32_t j = std::uniform_int_distribution<int32_t>(0, columns - 1)(random);
      for (int32_t i = 0; i < rows; ++i) at(i, j) = chosen;
    }
  } else if (kind == Kind::allSpecial) {
    for (double& c : cost) c = chosen;
  }
  return cost;
}

// The same costs as the rows of a square matrix (rows == columns), each row
// now and then longer than n (extra entries are ignored by the solver).
inline std::vector<std::vector<double>> asRows(const std::vector<double>& columnMajor, int32_t n, bool longer) {
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(n),
                                        std::vector<double>(static_cast<std::size_t>(n + (longer ? 3 : 0)), 12345.0));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          columnMajor[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(n)];
  return rows;
}

// The matrix an evaluation of trajectories builds, references x estimates
// pair costs beside "leave" blocks (lengths on the diagonal, a large cost
// elsewhere) and a zero block, with the references contending for estimates,
// so that long searches run through rows made mostly of one large cost.
// `fraction` is added to the pair costs (0: whole numbers); `special` is put
// into one cell, one row of the pair block, or nowhere.
inline std::vector<std::vector<double>> contestedEvaluation(int32_t references, int32_t estimates, double fraction, double special,
                               int where, std::mt19937& random) {
  const int32_t n = references + estimates;
  const auto at = [](int32_t k) { return static_cast<std::size_t>(k); };
  std::vector<std::vector<double>> cost(at(n), std::vector<double>(at(n), 0.0));
  std::uniform_int_distribution<int> length(10, 900);
  std::vector<double> lengths(at(n));
  for (double& l : lengths) l = length(random);
  std::uniform_int_distribution<int32_t> anyEstimate(0, estimates - 1);
  for (int32_t r = 0; r < references; ++r) {
    for (int32_t e = 0; e < estimates; ++e) cost[at(r)][at(e)] = lengths[at(r)] + lengths[at(references + e)] + fraction;
    for (int o = 0; o < 6; ++o) {
      const int32_t e = anyEstimate(random);
      const double shortest = std::min(lengths[at(r)], lengths[at(references + e)]);
      cost[at(r)][at(e)] -= 2.0 * std::uniform_int_distribution<int>(0, static_cast<int>(shortest))(random);
    }
    for (int32_t k = 0; k < references; ++k) cost[at(r)][at(estimates + k)] = k == r ? lengths[at(r)] : 1e7;
  }
  for (int32_t e = 0; e < estimates; ++e) {
    for (int32_t k = 0; k < estimates; ++k)
      cost[at(references + e)][at(k)] = k == e ? lengths[at(references + e)] : 1e7;
    for (int32_t k = 0; k < references; ++k) cost[at(references + e)][at(estimates + k)] = (k + e) % 5 == 0 ? -0.0 : 0.0;
  }
  if (where == 1) cost[at(anyEstimate(random) % references)][at(anyEstimate(random))] = special;
  if (where == 2)
    for (int32_t e = 0; e < estimates; ++e) cost[at(references / 2)][at(e)] = special;
  return cost;
}


}  // namespace costkinds
