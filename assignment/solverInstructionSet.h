#pragma once

#include <cstdint>
#include <vector>

// The solver's passes are compiled for several instruction sets, and
// optimalAssignment runs the best one that the processor supports.  All of
// them give the same results, bit for bit; these two functions let the tests
// check that for every copy the processor can run.
enum class SolverInstructionSet { avx512, avx2, plain };

// Whether this processor (and this build) runs the given copy.  plain always
// runs.
bool solverInstructionSetRuns(SolverInstructionSet isa);

// optimalAssignment with the given copy of the passes, which must be one that
// runs here.
double optimalAssignmentUsing(SolverInstructionSet isa, const std::vector<std::vector<double>>& cost,
                              std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate);
