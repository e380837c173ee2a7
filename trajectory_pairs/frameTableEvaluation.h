#pragma once

#include <cstdint>

#include "frameLoopInstructionSet.h"
#include "frameTables.h"

// What decides whether a frame with a partner is a miss, prepared once per
// call: its measure fails the threshold when it is greater than threshold
// (world mode) or less than threshold (box mode).  In world mode the loop
// compares the squared distance with squaredDistanceBound(threshold)
// instead, which gives the same answer for every frame (distanceBound.h).
struct MissRule {
  double threshold;
  double squaredBound;
  bool worldCoordinates;
};

MissRule missRule(double threshold, bool worldCoordinates);

// The evaluation of compute, with the same three results bit for bit, for
// two trajectories that have frame tables (built in the mode of the rule) and
// rowsA and rowsB rows.  For whole frame numbers in strictly increasing order
// the walk of correspondingFrames pairs exactly the rows with equal frame
// numbers, and the four-part span rule comes down to the common span not
// being empty; so every frame of the span common to both is measured
// straight from the two tables, frameTableBlock frames at a time, with the
// given copy of the loop (one that runs here).  No storage, cannot fail.
void computeWithFrameTables(FrameLoopInstructionSet isa, int32_t rowsA, const FrameTable& tableA, int32_t rowsB,
                            const FrameTable& tableB, const MissRule& rule, double& pairCost, double& missesB,
                            double& missesA);
