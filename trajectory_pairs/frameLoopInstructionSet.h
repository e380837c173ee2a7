#pragma once

#include <cstdint>

#include "stopRequest.h"

// The frame loop over frame tables is compiled for several instruction sets,
// and fillErrorBlock runs the best one that the processor supports.  All of
// them give the same results, bit for bit; these functions let the tests, the
// fuzz target and the benchmark run every copy the processor can run.
enum class FrameLoopInstructionSet { avx512, avx2, plain };

// Whether this processor (and this build) runs the given copy.  plain always
// runs.
bool frameLoopInstructionSetRuns(FrameLoopInstructionSet isa);

// The copy fillErrorBlock takes: AVX-512 where it runs, else AVX2 where it
// runs, else plain.
FrameLoopInstructionSet bestFrameLoopInstructionSet();

// fillErrorBlock with the given copy of the frame loop, which must be one
// that runs here (std::invalid_argument otherwise, before anything is
// written).
void fillErrorBlockUsing(FrameLoopInstructionSet isa, const double* const* trajectoriesA, const int32_t* rowsA,
                         int32_t countA, const double* const* trajectoriesB, const int32_t* rowsB, int32_t countB,
                         double threshold, bool worldCoordinates, double* pairCostBlock, double* missesBBlock,
                         double* missesABlock, const StopRequest& stop = StopRequest{});
