#pragma once

// The error-block filler of the previous release, kept in the benchmarks as
// the "previous release" that today's fillErrorBlock is timed and checked
// against: same interface, same results.

#include <cstdint>

namespace previous {

void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock);

}  // namespace previous
