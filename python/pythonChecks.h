// Refusals that only a Python call can need, in the manner of the commands'
// own checks (trackPairErrorsChecks.h, optimalAssignmentChecks.h): each fills
// a Refusal with the identifier "<command>:<reason>", the finished message
// and the sort of fault, and returns true.  MATLAB and Octave have no
// counterpart: their arguments have no names, their trajectories are always
// matrices, and they take no element type but double.
#pragma once

#include <cstdint>

#include "refusal.h"

// unexpectedArgument (wrong kind): a keyword that names no argument of the
// function, e.g. "track_pair_errors has no argument named 'thresh'; its
// arguments are list_a, list_b, threshold, world_coordinates."
// `argumentNames` is the comma-separated list of its arguments.
bool unknownKeywordRefused(const char* command, const char* function, const char* keyword,
                           const char* argumentNames, Refusal& refusal);

// unexpectedArgument (wrong kind): an argument given both by position and by
// name.
bool repeatedArgumentRefused(const char* command, const char* function, const char* name, Refusal& refusal);

// trackPairErrors:notMatrix (wrong shape): element `index` (from 0) of list 0
// (the first) or 1 (the second) has `dimensions` dimensions, not 2.
// `given` names what the element is when it is not a NumPy array ("a
// list"), and is empty otherwise.
bool trajectoryDimensionsRefused(uint64_t dimensions, int list, uint64_t index, const char* given,
                                 Refusal& refusal);

// inexactConversion (wrong value): an array of `typeName` elements holds a
// value, written as `value`, that has no exact float64 equal.  `what` names
// the array as the message's subject: "Element 2 of the first list", "The
// cost matrix", "Input 3 (threshold)".
bool inexactValueRefused(const char* command, const char* what, const char* typeName, const char* value,
                         Refusal& refusal);
