// The checks of a trackPairErrors call, the same for every host: each works
// on plain facts about the call that the host's entry reads from its own
// arrays, and when the call must be refused fills a Refusal (refusal.h) with
// the identifier "trackPairErrors:<reason>", the finished message and the
// sort of fault, and returns true.  The entry then raises the host's error
// from the record (mexErrMsgIdAndTxt; in Python the exception that the fault
// names) before it creates or obtains anything.
//
// An entry makes the checks in this order, each only after the ones before
// have passed, so that every host refuses the same call in the same way:
//
//   1. trackPairErrorsCallRefused  the numbers of inputs and outputs
//   2. trajectoryListRefused       the first list, then the second
//   3. scalarInputRefused          threshold (input 3), then worldCoordinates (input 4)
//   4. blockSizeRefused            the number of pairs
//   5. trajectoryRefused           every element of the first list in order, then of
//                                  the second, with the mode read from input 4;
//                                  countTrajectoryRows gathers each list's rows
//                                  on the way
//   6. blockStorageRefused         the storage of the call against the memory limit:
//                                  memoryLimitFor(blockStorageBytes(listA, listB)
//                                  + hostBytes) of processMemoryLimit.h
//
// After these, every count and row count is below 2^31, every column
// position read is a 32-bit value, and every element may be read as a
// rows-by-columns column-major matrix of doubles.
#pragma once

#include <cstdint>

#include "blockStorage.h"
#include "memoryLimits.h"
#include "refusal.h"

// What a host calls the things the command expects, in the messages of
// refusals of the wrong kind and of a wrong input count.
struct TrackPairErrorsWords {
  const char* list;        // what a list must be
  const char* trajectory;  // what an element of a list must be
  const char* scalar;      // what threshold and worldCoordinates must be
  const char* threshold;   // the name of input 3
  const char* mode;        // the name of input 4
};

// MATLAB's and Octave's words.
constexpr TrackPairErrorsWords trackPairErrorsWordsInMatlab{
    "a cell array of trajectory matrices", "a real, full double matrix", "numeric or logical", "threshold",
    "worldCoordinates"};

// A list of trajectories (input 1 or 2).
struct TrajectoryListFacts {
  bool isList;     // a cell array (in Python: a sequence of arrays)
  const char* kind;  // the host's words for its kind when it is not (kindWords.h), e.g. "a double array"
  uint64_t count;  // its elements
};

// The threshold or the mode flag (input 3 or 4).
struct ScalarInputFacts {
  bool isNumeric;    // numeric or logical, so that its first element reads as a double
  const char* kind;  // the host's words for its kind when it is not, e.g. "a char array"
  uint64_t elements;
};

// One element of a list.
struct TrajectoryFacts {
  bool present;       // false for a missing cell element (MATLAB only)
  bool isRealDouble;  // full (not sparse), real doubles, readable in place in column-major order
  const char* kind;   // the host's words for its kind when it is not, e.g. "an int32 array"
  uint64_t rows;
  uint64_t columns;   // in MATLAB's manner, the product of all dimensions after the first
};

// The command takes exactly four inputs and gives at most three outputs:
// notEnoughInputs, tooManyInputs (both of the wrong-kind sort, as a call
// with the wrong number of arguments is a TypeError in Python) and
// tooManyOutputs.  `outputs` is the number the caller asked for (nlhs; 0 when
// the caller takes the first output as "ans"); a host whose calls always
// return all three passes 3.
bool trackPairErrorsCallRefused(int64_t inputs, int64_t outputs, const TrackPairErrorsWords& words,
                                Refusal& refusal);

// listNotCell (wrong kind) and tooLarge (2^31 elements or more) for list 0
// (the first) or 1 (the second).
bool trajectoryListRefused(const TrajectoryListFacts& facts, int list, const TrackPairErrorsWords& words,
                           Refusal& refusal);

// notNumeric (wrong kind) and emptyInput for input 2 (threshold) or 3
// (worldCoordinates), counted from 0.
bool scalarInputRefused(const ScalarInputFacts& facts, int input, const TrackPairErrorsWords& words,
                        Refusal& refusal);

// tooLarge: more than 2^31 pairs.  The counts have passed
// trajectoryListRefused.
bool blockSizeRefused(uint64_t countA, uint64_t countB, Refusal& refusal);

// Element `index` (from 0) of list 0 or 1: missingTrajectory, badTrajectory
// (both of the wrong-kind sort), tooFewColumns (fewer than the mode reads: 6
// in box mode, 8 in world mode) and tooLarge (column positions beyond 32
// bits).
bool trajectoryRefused(const TrajectoryFacts& facts, int list, uint64_t index, bool worldCoordinates,
                       const TrackPairErrorsWords& words, Refusal& refusal);

// Adds the rows of one accepted trajectory to its list's tally, which starts
// as {count, 0, 0}, for blockStorageRefused.
void countTrajectoryRows(ListRows& list, uint64_t rows);

// notEnoughMemory: the storage the call needs at its peak
// (blockStorageBytes in blockStorage.h, plus `hostBytes`) exceeds the
// room the limit leaves.  The message names the bytes needed, the limit and
// its value.  A call with an empty list obtains nothing and is never refused
// here.  `hostBytes` is the storage a host obtains for the call besides
// the command's own: copies of trajectories that it cannot hand on in place
// (Python, for another element type or memory order); for MATLAB and
// Octave, the copies of the returned blocks that the host may make when it
// takes them back, as GNU Octave does.
bool blockStorageRefused(const ListRows& listA, const ListRows& listB, const MemoryLimit& limit,
                         Refusal& refusal, double hostBytes = 0.0);
