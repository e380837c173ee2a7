#pragma once

// The method's state while the searches run, split by what each step reads
// and writes: the potentials (changed only by the potentials' update), the
// pairing (changed only by the flip), and the search tree of the search that
// runs (rewritten at its start, then by the selections and relaxations).
// n entries each.

#include <cstdint>

struct Potentials {
  double* rowPotential;
  double* columnPotential;
};

struct Pairing {
  int32_t* rowMate;
  int32_t* columnMate;
};

struct SearchTree {
  double* pathCost;
  int32_t* predecessor;
  int32_t* settled;
};
