#pragma once

#include <cstdint>
#include <vector>

// The plain transcription of the assignment solver, kept as the reference
// that optimalAssignment (assignment/solver.h) is compared with: the same
// arguments, the same results and the same storage, computed by the most
// direct route.
double referenceOptimalAssignment(const std::vector<std::vector<double>>& cost, std::vector<int32_t>& rowMate,
                                  std::vector<int32_t>& columnMate);
