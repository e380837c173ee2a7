#include "correspondingFrames.h"

void correspondingFrames(const double* first, int32_t m, const double* second, int32_t n, int32_t* correspondence) {
  int32_t i = 0;
  int32_t j = 0;
  while (i < m && j < n) {
    const double own = first[i];
    const double other = second[j];
    if (own == other) {
      correspondence[i] = j;
      ++i;
      ++j;
    } else if (other > own) {
      // The second trajectory is already past this frame: no partner.
      correspondence[i] = -1;
      ++i;
    } else {
      // other < own, or either is NaN: move on in the second trajectory.
      ++j;
    }
  }
}
