#pragma once

#include <cstdint>
#include <vector>

// The solver's passes are compiled for several instruction sets, and every
// call runs the best one that the processor supports.  All of them give the
// same results, bit for bit; these functions let the tests and fuzz targets
// check that for every copy the processor can run.
//
//   avx512          eight columns at a time, AVX-512;
//   avx2            four columns at a time, AVX2;
//   plain           one column at a time, baseline x86-64 (or any processor);
//   avx512LanesOnAvx2
//                   the eight-lane code of the AVX-512 copy compiled for
//                   AVX2, never chosen by a call: it lets a processor without
//                   AVX-512 run the lane layout of that copy.
enum class SolverInstructionSet { avx512, avx2, plain, avx512LanesOnAvx2 };

// Whether this processor (and this build) runs the given copy.  plain always
// runs.
bool solverInstructionSetRuns(SolverInstructionSet isa);

// The copy that calls run here.
SolverInstructionSet bestSolverInstructionSet();

// Every copy this processor runs, the best first; the plain one always.
std::vector<SolverInstructionSet> solverCopiesThatRunHere();

const char* solverCopyName(SolverInstructionSet isa);

// optimalAssignment (solver.h) with the given copy of the passes, which must
// be one that runs here (std::invalid_argument otherwise).
double optimalAssignmentUsing(SolverInstructionSet isa, const std::vector<std::vector<double>>& cost,
                              std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate);

// assignRectangular (rectangular.h) with the given copy, likewise.
void assignRectangularUsing(SolverInstructionSet isa, const double* cost, int32_t rows, int32_t columns,
                            double* assignmentMatrix, double* totalCost);
