#pragma once

// The bound that the squared distance of a pair of frames is compared with in
// place of comparing its square root with the threshold: for every squared
// distance s = d7 * d7 + d8 * d8 as computeDistances forms it,
//
//   std::sqrt(s) > threshold   exactly when   s > squaredDistanceBound(threshold).
//
// The bound is the largest double whose square root does not exceed the
// threshold; -infinity when there is none (a negative threshold), NaN for a
// NaN threshold.  distanceBound.cpp has the argument.
double squaredDistanceBound(double threshold);
