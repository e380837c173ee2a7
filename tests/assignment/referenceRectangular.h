#pragma once

#include <cstdint>

// The rectangular step transcribed plainly, as the reference for
// assignRectangular (assignment/rectangular.h): the padded square built cell
// by cell as a sequence of rows (every padding cell at paddingCost), solved
// by the plain transcription of the solver (referenceSolver.h), and the
// pairs inside the real block reported.  Same arguments and results as
// assignRectangular.
void referenceAssignRectangular(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix,
                                double* totalCost);
