#pragma once

// The pair evaluation written out step by step, with nothing saved: for each
// pair whose spans meet, four working arrays obtained and released, two walks
// over the frame numbers, two passes of measures and two counting passes.
// The benchmark times the library against it and checks that both give the
// same blocks, bit for bit.

#include <cstdint>

namespace baseline {

void correspondingFrames(const double* first, int32_t m, const double* second, int32_t n, int32_t* correspondence);

void computeDistances(const double* first, const double* second, int32_t m, int32_t n, const int32_t* correspondence,
                      bool worldCoordinates, double* measures);

void compute(const double* a, const double* b, const int32_t* dimsA, const int32_t* dimsB, double threshold,
             bool worldCoordinates, double& pairCost, double& missesB, double& missesA);

// Every pair of the two lists, a in the outer loop and b in the inner,
// element a + b * countA of each block.
void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock);

}  // namespace baseline
