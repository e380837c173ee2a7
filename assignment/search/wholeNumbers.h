#pragma once

// Which costs count as small whole numbers, for the tie levels
// (tieLevels.h says why they keep every operation of a search exact).

// 2^48.
inline constexpr double wholeNumberLimit = 281474976710656.0;

// Whether x is a whole number of magnitude at most wholeNumberLimit (NaN and
// infinities are not; -0.0 is).
inline bool isSmallWholeNumber(double x) {
  // Adding and taking away 1.5 * 2^52 rounds any |x| < 2^51 to a whole
  // number, so only whole numbers come back unchanged.
  constexpr double rounder = 6755399441055744.0;
  return x >= -wholeNumberLimit && x <= wholeNumberLimit && (x + rounder) - rounder == x;
}

#include <cstdint>
#include <cstring>

#include "copyTargets.h"
#include "lanes.h"

// Whether every one of count costs is a small whole number, as
// isSmallWholeNumber tells for each, L entries at a time.
//
// Written without comparisons of doubles: the compiler takes those lane by
// lane here (they reach the copy's target only by inlining), while the
// arithmetic and the integer operations below stay whole vectors.  For each
// entry c, two integers that are zero exactly when isSmallWholeNumber(c):
// - the sign bit of bits(wholeNumberLimit) - bits(|c|), the bit patterns
//   read as integers: patterns of non-negative doubles order as their values,
//   and those of infinity and NaN lie above every finite one;
// - the bits of ((c + rounder) - rounder) - c: within the limit the rounding
//   gives the nearest whole number, and x - y is +0.0 (all bits zero) exactly
//   when x == y, never -0.0 or another zero.
// Both are folded over chunks of 64 blocks, each looked at once at its end.
template <int L>
COPY_INLINE bool allLanesSmallWholeNumbers(const double* x, int64_t count) {
  using namespace lanes;
  int64_t k = 0;
  if constexpr (L > 1) {
    constexpr double rounder = 6755399441055744.0;  // as in isSmallWholeNumber
    int64_t limitBits;
    std::memcpy(&limitBits, &wholeNumberLimit, sizeof limitBits);
    const Masks<L> limit = Masks<L>{} + limitBits;
    const Masks<L> magnitudeBits = Masks<L>{} + INT64_MAX;
    const Masks<L> signBit = Masks<L>{} + INT64_MIN;
    const Doubles<L> round = splat<L>(rounder);
    constexpr int64_t chunk = 64 * L;
    while (k + L <= count) {
      const int64_t end = count - k > chunk ? k + chunk : count;
      Masks<L> failed{};
      for (; k + L <= end; k += L) {
        const Doubles<L> c = loadDoubles<L>(x + k);
        const Doubles<L> fraction = ((c + round) - round) - c;
        Masks<L> cBits, fractionBits;
        std::memcpy(&cBits, &c, sizeof cBits);
        std::memcpy(&fractionBits, &fraction, sizeof fractionBits);
        failed |= ((limit - (cBits & magnitudeBits)) & signBit) | fractionBits;
      }
      if (anyLane<L>(failed)) return false;
    }
  }
  for (; k < count; ++k)
    if (!isSmallWholeNumber(x[k])) return false;
  return true;
}
