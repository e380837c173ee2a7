/*
 * Binds the solver's lane-count templates to plain functions whose addresses go into a SolverCopy,
 * so that calling code can run one vector width or another through the same table. Set-up entries
 * take matrices and arrays directly, while the searches take one SearchArguments, which
 * searchArguments fills from the arrays the set-up has written. Potentials and mates come first,
 * since the searches start from them and go on changing the same memory. The tall solver's entries
 * bypass SearchArguments and take their own problem and storage types. Nothing here allocates or
 * owns the arrays.
 */
#pragma once

// The entry points of one copy of the solver's passes (solverCopy.h), each
// instantiating the passes with the copy's lane count inside a function
// with the copy's target attribute.  SOLVER_COPY(copyNamespace, target,
// lanes, text) defines them in that namespace, with
// copyNamespace::solverCopy() giving them all; each copy's translation unit (copy*.cpp) expands it once.

#include <cstdint>
#include <vector>

#include "blockSetup.h"
#include "costRows.h"
#include "methodState.h"
#include "searchLoop.h"
#include "setupPasses.h"
#include "shortcutState.h"
#include "solverCopy.h"
#include "squareSetup.h"
#include "tallSolver/exactSearchPasses.h"
#include "tallSolver/finiteSearchPasses.h"

// What one call's searches work on.
struct SearchArguments {
  // Not owned, and read twice by runSearches: for the matrix itself and for the problem size n. A
  // block of 3 rows and 5 columns has n = 5, so rows 3 and 4 are padding and each array needs 5
  // entries, not 3.
  const CostRows* rows;
  // These three groups hold bare pointers, so a const SearchArguments still lets the searches
  // write the caller's arrays; the pairing they leave in rowMate and columnMate is seen by the
  // caller without copying back.
  Potentials potentials;
  Pairing pairing;
  SearchTree tree;
  // How many pairs the mates already hold on entry; it has to agree with rowMate and columnMate,
  // because it is handed to the searches separately from them.
  int32_t pairedCount;
  // runSearches dereferences this without a test, so it must point to a live ShortcutState by the
  // time of the call.
  searching::ShortcutState* shortcuts;
  // Handed on as a pointer, unlike shortcuts, which becomes a reference.
  ShortcutCounters* counters;
  StopRequest stop;
};

// The method's seven arrays (n entries each) after the greedy start.
inline SearchArguments searchArguments(const CostRows& rows, double* rowPotential, double* columnPotential,
                                       int32_t* rowMate, int32_t* columnMate, double* pathCost, int32_t* predecessor,
                                       int32_t* settled, int32_t pairedCount) {
  // Declared without an initializer, so a field added to the struct also needs an assignment
  // below, or a plain pointer or number would be read indeterminate.
  SearchArguments a;
  // Keeps the address, not a copy: the CostRows must outlive the searches. Passing the result of
  // blockCostRows(...) straight in as a temporary would leave this dangling once the full
  // expression ends.
  a.rows = &rows;
  a.potentials.rowPotential = rowPotential;
  a.potentials.columnPotential = columnPotential;
  a.pairing.rowMate = rowMate;
  a.pairing.columnMate = columnMate;
  a.tree.pathCost = pathCost;
  a.tree.predecessor = predecessor;
  a.tree.settled = settled;
  a.pairedCount = pairedCount;
  // A placeholder: the caller sets shortcuts after this returns and before runSearches.
  a.shortcuts = nullptr;
  a.counters = nullptr;
  // Value-initialized, so a caller with a stop condition assigns its own afterwards.
  a.stop = StopRequest{};
  return a;
}

// The wrappers share names with the templates they call, so the setup:: and searching:: qualifiers
// are needed: unqualified, the wrapper in copyNamespace would be found first. The wrappers carry
// the target attribute but solverCopy() does not, as it only stores addresses; calling through the
// table needs a processor that has the target's instructions. lanes must be a constant expression,
// being a template argument. A new entry needs a wrapper, an assignment in solverCopy() and a
// SolverCopy member of matching signature. Lines are spliced before comments are removed, so a //
// comment inside the body would swallow the rest of the macro.
#define SOLVER_COPY(copyNamespace, target, lanes, text)                                                         \
  namespace copyNamespace {                                                                                     \
  target void squarePotentials(const std::vector<std::vector<double>>& cost, int32_t n, double* rowPotential,   \
                               double* columnPotential) {                                                       \
    setup::squarePotentials<lanes>(cost, n, rowPotential, columnPotential);                                     \
  }                                                                                                             \
  target int32_t squareGreedyStart(const std::vector<std::vector<double>>& cost, int32_t n,                     \
                                   const double* rowPotential, const double* columnPotential, int32_t* rowMate, \
                                   int32_t* columnMate) {                                                       \
    return setup::squareGreedyStart<lanes>(cost, n, rowPotential, columnPotential, rowMate, columnMate);        \
  }                                                                                                             \
  target bool squareWholeNumbers(const std::vector<std::vector<double>>& cost, int32_t n) {                     \
    return setup::squareWholeNumbers<lanes>(cost, n);                                                           \
  }                                                                                                             \
  target int32_t setUpBlock(const BlockSetup& b) { return setup::setUpBlock<lanes>(b); }                        \
  target bool copyBlockToRows(const double* cost, int32_t rows, int32_t columns, double* rowMajor,              \
                              bool streamed) {                                                                  \
    return setup::copyBlockToRows<lanes>(cost, rows, columns, rowMajor, streamed);                              \
  }                                                                                                             \
  target void runSearches(const SearchArguments& a) {                                                           \
    const searching::SearchProblem problem{*a.rows, a.potentials, a.pairing, a.tree, a.rows->n};                \
    searching::runSearches<lanes>(problem, a.pairedCount, *a.shortcuts, a.counters, a.stop);                            \
  }                                                                                                             \
  target bool allSmallWholeNumbers(const double* cost, int64_t count) {                                         \
    return tallexact::smallWholeNumbers<lanes>(cost, count);                                                    \
  }                                                                                                             \
  target int32_t tallExactSearches(const ExactTallProblem& problem, int32_t pairedCount,                        \
                                   ExactTallStorage& storage, TallCounters* counters, const StopRequest& stop) { \
    return tallexact::exactSearches<lanes>(problem, pairedCount, storage, counters, stop);                      \
  }                                                                                                             \
  target int32_t tallFiniteSearches(const TallProblem& problem, int32_t pairedCount, FiniteTallStorage& storage, \
                                    TallCounters* counters, const StopRequest& stop) {                          \
    return tallfinite::finiteSearches<lanes>(problem, pairedCount, storage, counters, stop);                    \
  }                                                                                                             \
  SolverCopy solverCopy() {                                                                                     \
    SolverCopy copy;                                                                                            \
    copy.name = text;                                                                                           \
    copy.squarePotentials = &squarePotentials;                                                                  \
    copy.squareGreedyStart = &squareGreedyStart;                                                                \
    copy.squareWholeNumbers = &squareWholeNumbers;                                                              \
    copy.setUpBlock = &setUpBlock;                                                                              \
    copy.copyBlockToRows = &copyBlockToRows;                                                                    \
    copy.runSearches = &runSearches;                                                                            \
    copy.allSmallWholeNumbers = &allSmallWholeNumbers;                                                          \
    copy.tallExactSearches = &tallExactSearches;                                                                \
    copy.tallFiniteSearches = &tallFiniteSearches;                                                              \
    return copy;                                                                                                \
  }                                                                                                             \
  }
