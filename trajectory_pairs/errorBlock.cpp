#include "errorBlock.h"

#include "pairEvaluation.h"

void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock) {
  for (int32_t a = 0; a < countA; ++a) {
    const int32_t dimsA[1] = {rowsA[a]};
    int32_t p = a;
    for (int32_t b = 0; b < countB; ++b) {
      // Step to the next column only when there is one: after the last
      // element the position would pass 2^31 - 1 for the largest blocks.
      if (b > 0) p += countA;
      const int32_t dimsB[1] = {rowsB[b]};
      compute(trajectoriesA[a], trajectoriesB[b], dimsA, dimsB, threshold, worldCoordinates, pairCostBlock[p],
              missesBBlock[p], missesABlock[p]);
    }
  }
}
