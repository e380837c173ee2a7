#pragma once

#include <cstdint>

#include "stopRequest.h"

// Fills the error block of two lists of trajectories: for trajectory a of the
// first list (data trajectoriesA[a], rowsA[a] rows) against trajectory b of
// the second list, element p = a + b * countA of each block receives the
// pair's pairCost, missesB and missesA.  The blocks are column-major countA by
// countB arrays; every element is written exactly once, in bands of columns
// (for each band of trajectories of the second list, a in ascending order,
// and within it the band's b), so that the band's tables are read from the
// cache and the blocks are written as a few streams.  Each element depends
// on its own pair alone, so the order shows in nothing but the time taken.
// Nothing is written when countA or countB is 0 or less.  countA * countB
// must not exceed 2^31, so that every position fits a signed 32-bit integer.
//
// Each element holds what compute gives for its pair, bit for bit, but the
// pairs are not evaluated through compute: before the first pair the block
// obtains, once, a frame table for every trajectory whose frame numbers are
// whole and strictly increasing (storage proportional to the rows of the
// lists), measures the common frames of two such trajectories straight from
// their tables, several at a time (computeWithFrameTables, with the best copy
// of its loop that the processor runs), and walks every other pair without
// storage (computeFused).  Running out of storage leaves every element
// unwritten.
//
// After each row a of a band (every pair of trajectory a with the band's
// trajectories) it offers `stop` to stop the call (stopRequest.h), counting
// the band's width times rowsA[a] plus the band's rows as the work, what it
// reads when every pair's spans meet; the pairs
// are evaluated as they would be without it.  ComputationStopped then leaves
// with everything obtained released, and the blocks hold nothing to be used.
// Without it (the MATLAB and Octave entries) the call runs to its end.
void fillErrorBlock(const double* const* trajectoriesA, const int32_t* rowsA, int32_t countA,
                    const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB, double threshold,
                    bool worldCoordinates, double* pairCostBlock, double* missesBBlock, double* missesABlock,
                    const StopRequest& stop = StopRequest{});
