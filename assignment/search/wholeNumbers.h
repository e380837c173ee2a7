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
