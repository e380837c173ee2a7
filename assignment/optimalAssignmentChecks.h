// The checks of an optimalAssignment call, the same for every host: each
// works on plain facts about the call that the host's entry reads from its
// own arrays, and when the call must be refused fills a Refusal (refusal.h)
// with the identifier "optimalAssignment:<reason>", the finished message and
// the sort of fault, and returns true.  The entry then raises the host's
// error from the record (mexErrMsgIdAndTxt; in Python the exception that
// the fault names) before it creates or obtains anything.
//
// An entry makes the checks in this order, each only after the one before
// has passed, so that every host refuses the same call in the same way:
//
//   1. optimalAssignmentCallRefused  the numbers of inputs and outputs
//   2. costMatrixRefused             the cost matrix's kind, dimensions and size
//   3. assignmentStorageRefused      the storage of the call against the memory
//                                    limit: memoryLimitFor(callStorageBytes(rows,
//                                    columns) + hostBytes) of
//                                    processMemoryLimit.h
//
// After these, the rows and columns are below 2^31 and the cost matrix may be
// read as rows * columns doubles in column-major order.
#pragma once

#include <cstdint>

#include "memoryLimits.h"
#include "rectangular.h"
#include "refusal.h"

// What the checks need to know about the cost matrix, as the host holds it.
struct CostMatrixFacts {
  bool isRealDouble;        // full (not sparse), real doubles, readable in place in column-major order
  const char* kind;         // the host's words for the matrix's kind when it is not (see kindWords.h), e.g.
                            // "a char array", "an int32 array", "a sparse double array"; not read otherwise
  uint64_t dimensionCount;  // 2 for a matrix (MATLAB's arrays always have at least 2)
  uint64_t rows;            // M
  uint64_t columns;         // N: in MATLAB's manner, the product of all dimensions after the first
};

// The words MATLAB and Octave use for what the cost matrix must be; a host
// with other names for its types hands its own to costMatrixRefused.
constexpr const char* costMatrixKindInMatlab = "a full, real double matrix";

// The command takes exactly one input and gives at most two outputs:
// notEnoughInputs, tooManyInputs (both of the wrong-kind sort, as a call
// with the wrong number of arguments is a TypeError in Python) and
// tooManyOutputs.  `outputs` is the number the caller asked for (nlhs; 0
// when the caller takes the first output as "ans"); a host whose calls always
// return both passes 2.
bool optimalAssignmentCallRefused(int64_t inputs, int64_t outputs, Refusal& refusal);

// notRealDouble (wrong kind; the message says `expectedKind` and the facts'
// kind), notMatrix (not exactly 2 dimensions) and tooLarge (2^31 or more
// rows, columns or elements).
bool costMatrixRefused(const CostMatrixFacts& facts, const char* expectedKind, Refusal& refusal);

// notEnoughMemory: the storage a rows-by-columns call needs at its peak
// (callStorageBytes in callStorage.h, plus `hostBytes`) exceeds the room
// the limit leaves.  The message names the bytes needed, the limit and its
// value.  A call with no rows or no columns obtains nothing and is never
// refused here.  `hostBytes` is the storage a host obtains for the call
// besides the command's own (Python: a float64 copy of a cost matrix of
// another element type or memory order, the index arrays of its pairs;
// MATLAB and Octave: the copy of the assignment matrix that the host may
// make when it takes it back, as GNU Octave does).  `order` is how the cost
// the command is handed lies (callStorageBytes).
bool assignmentStorageRefused(uint64_t rows, uint64_t columns, const MemoryLimit& limit, Refusal& refusal,
                              double hostBytes = 0.0, CostOrder order = CostOrder::columnMajor);
