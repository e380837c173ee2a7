// Host entry of the optimalAssignment command:
//
//   [assignment, totalCost] = optimalAssignment(cost)
//
// It reads what the checks need from the host's arrays, has the checks of
// optimalAssignmentChecks.h pass or refuse the call, creates the M-by-N
// assignment matrix and the 1-by-1 total, and hands plain arrays to the
// rectangular step.  Every check comes before the module obtains storage of
// its own, and a refusal's message lies in a record on the stack, so a
// refusal (which leaves through the host's error call) can leak nothing.
#include <cstdint>

#include "callStorage.h"
#include "kindWords.h"
#include "mex.h"
#include "optimalAssignmentChecks.h"
#include "processMemoryLimit.h"
#include "rectangular.h"

namespace {

// The host reports sizes as 64-bit values, signed in some hosts and unsigned
// in others; either way a valid size is never negative.
template <typename Size>
uint64_t asUnsigned(Size size) {
  return static_cast<uint64_t>(size);
}

// Does not return: the host abandons the call.  (Not every host's mex.h
// declares its error call so, hence no [[noreturn]] here.)
void refuseCall(const Refusal& refusal) {
  mexErrMsgIdAndTxt(refusal.identifier, "%s", refusal.message);
}

bool isRealDouble(const mxArray* array) { return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array); }

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  Refusal refusal{};
  if (optimalAssignmentCallRefused(nrhs, nlhs, refusal)) refuseCall(refusal);

  const mxArray* input = prhs[0];
  char kind[kindWordsSize] = "";
  const bool realDouble = isRealDouble(input);
  if (!realDouble) describeArrayKind(mxGetClassName(input), mxIsSparse(input), mxIsComplex(input), kind, sizeof kind);
  const CostMatrixFacts facts{realDouble, kind, asUnsigned(mxGetNumberOfDimensions(input)),
                              asUnsigned(mxGetM(input)), asUnsigned(mxGetN(input))};
  if (costMatrixRefused(facts, costMatrixKindInMatlab, refusal)) refuseCall(refusal);
  // The host may copy the assignment matrix when it takes it back (GNU
  // Octave copies every output of a module into an array of its own), so it
  // counts twice.
  const double returnedMatrix = static_cast<double>(facts.rows) * static_cast<double>(facts.columns) * sizeof(double);
  const MemoryLimit limit = memoryLimitFor(callStorageBytes(facts.rows, facts.columns) + returnedMatrix);
  if (assignmentStorageRefused(facts.rows, facts.columns, limit, refusal, returnedMatrix)) refuseCall(refusal);

  // Below 2^31 by the checks above, so the narrowing keeps every value.
  const int32_t rows = static_cast<int32_t>(facts.rows);
  const int32_t columns = static_cast<int32_t>(facts.columns);
  const double* cost = mxGetPr(input);

  // The host always provides at least one output slot; the total goes into a
  // second one only when the caller asked for it.
  plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
  double* assignmentMatrix = mxGetPr(plhs[0]);
  double totalCost = 0.0;
  double* totalSlot = &totalCost;
  if (nlhs >= 2) {
    plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
    totalSlot = mxGetPr(plhs[1]);
  }
  if (rows == 0 || columns == 0) return;

  assignRectangular(cost, rows, columns, assignmentMatrix, totalSlot);
}
