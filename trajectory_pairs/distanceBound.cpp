#include "distanceBound.h"

#include <cmath>
#include <limits>

// Why the comparison of the squared distance with the bound gives the answer
// of the root's comparison with the threshold t.
//
// The squared distance s is a sum of two squares, each a product of a double
// with itself: +0.0 or more (never -0.0), +infinity, or NaN.  Let D be the
// doubles from +0.0 to +infinity.  std::sqrt is the correctly rounded square
// root (IEEE 754 requires it; on x86-64 it is one sqrtsd or vsqrtpd), and a
// correctly rounded monotone function is monotone, so x <= y in D gives
// sqrt(x) <= sqrt(y).
//
//  - s NaN: sqrt(s) is NaN, and both comparisons are false whatever t and the
//    bound are.  So only s in D is left.
//  - t NaN: sqrt(s) > t is false for every s; so is s > NaN.
//  - t < 0 (-infinity included): sqrt(s) >= +0.0 > t for every s in D, so the
//    root always exceeds t; so does s > -infinity.
//  - t >= 0 (-0.0 and +infinity included): let S be the set of x in D with
//    sqrt(x) <= t.  It holds +0.0 (sqrt(+0.0) = +0.0 <= t), it is finite, so
//    it has a largest element B, and by monotonicity it is all of D up to B:
//    x <= B gives sqrt(x) <= sqrt(B) <= t, and x > B is not in S since B is
//    the largest.  So for s in D, sqrt(s) > t exactly when s is not in S,
//    exactly when s > B.  (t = +infinity gives B = +infinity, and neither
//    comparison ever holds.)
//
// Finding B: start from c = t * t, and step c down by one double while
// sqrt(c) > t and c > 0, then up by one double while the next double's root
// is still at most t.  Afterwards sqrt(c) <= t (the first loop stops at a c
// in S, at the latest at +0.0), and the double after c is not in S, so by
// monotonicity no larger double is: c = B.  Each loop moves c one way through
// finitely many doubles, so both end; as t * t lies within a rounding of the
// true square, and a few neighbouring doubles share one root, they take a
// step or two.  This runs once per call, not per frame.
double squaredDistanceBound(double threshold) {
  const double infinity = std::numeric_limits<double>::infinity();
  if (threshold != threshold) return threshold;
  if (threshold < 0.0) return -infinity;
  double c = threshold * threshold;
  while (c > 0.0 && std::sqrt(c) > threshold) c = std::nextafter(c, 0.0);
  while (c < infinity && std::sqrt(std::nextafter(c, infinity)) <= threshold) c = std::nextafter(c, infinity);
  return c;
}
