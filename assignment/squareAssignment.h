#pragma once

#include <cstdint>
#include <vector>

#include "solverSettings.h"

// Solves the square linear assignment problem exactly: pairs every row of the
// n-by-n matrix cost (n = cost.size(), entry j of row i the cost of pairing row
// i with column j) with a distinct column so that the sum of the chosen costs
// is as small as possible.
//
// The shortest-augmenting-path form of the Hungarian method as
// plainMethod.cpp writes it out, with the shortcuts of shortcuts.h: the
// same results, bit for bit.
//
// Whatever rowMate and columnMate hold on entry is discarded.  On return both
// hold exactly n entries: rowMate[i] is the column of row i (a permutation of
// 0..n-1) and columnMate is its inverse.  The result is the sum of
// cost[i][rowMate[i]] over i in ascending order, starting from +0.0.
//
// Infinite and NaN costs are no failure: the pairing is then still a full
// permutation, but need not be the cheapest, and the total may be infinite or
// NaN.  n = 0 empties both outputs (releasing their storage) and returns 0.0.
//
// Only entries 0..n-1 of each row are read; longer rows are fine.  A row with
// fewer than n entries, or more than 2^31 - 1 rows, is refused with
// std::invalid_argument before anything is obtained or written, so the outputs
// are then left as they were.  Running out of storage propagates as
// std::bad_alloc; the outputs must not be used after it.
double squareAssignment(const std::vector<std::vector<double>>& cost, std::vector<int32_t>& rowMate,
                        std::vector<int32_t>& columnMate);

// The same with the given copy, shortcuts and counters (solverSettings.h);
// the same results whatever they are.
double squareAssignmentWith(const SolverSettings& settings, const std::vector<std::vector<double>>& cost,
                            std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate);
