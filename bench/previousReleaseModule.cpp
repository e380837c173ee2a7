// The previous release's block filler under the name the module entry calls,
// so that the entry, built with it in place of today's core, gives the
// previous release's module (trackPairErrorsPrevious, for the Octave timing).
#include "errorBlock.h"
#include "previousRelease.h"

void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock) {
  previous::fillErrorBlock(trajectoriesA, rowsA, countA, trajectoriesB, rowsB, countB, threshold, worldCoordinates,
                           pairCostBlock, missesBBlock, missesABlock);
}
