// Host entry of the optimalAssignment command:
//
//   [assignment, totalCost] = optimalAssignment(cost)
//
// It reads and checks the cost matrix, creates the M-by-N assignment matrix
// and the 1-by-1 total, and hands plain arrays to the rectangular step.  Every
// check comes before the module obtains storage of its own, so a refusal
// (which leaves through the host's error call) can leak nothing.
#include <unistd.h>

#include <cstdint>

#include "callStorage.h"
#include "mex.h"
#include "rectangular.h"

namespace {

constexpr uint64_t int32Limit = uint64_t{1} << 31;  // rows, columns and elements stay below this

// The host reports sizes as 64-bit values, signed in some hosts and unsigned
// in others; either way a valid size is never negative.
template <typename Size>
uint64_t asUnsigned(Size size) {
  return static_cast<uint64_t>(size);
}

void checkCostMatrix(int nrhs, const mxArray* const* prhs) {
  if (nrhs < 1)
    mexErrMsgIdAndTxt("optimalAssignment:notEnoughInputs",
                      "optimalAssignment expects 1 input (the cost matrix), but was given none.");
  const mxArray* cost = prhs[0];
  if (!mxIsDouble(cost) || mxIsComplex(cost) || mxIsSparse(cost))
    mexErrMsgIdAndTxt("optimalAssignment:notRealDouble",
                      "The cost matrix must be a full, real double matrix, but is a %s%s%s array.",
                      mxIsSparse(cost) ? "sparse " : "", mxIsComplex(cost) ? "complex " : "", mxGetClassName(cost));
  if (asUnsigned(mxGetNumberOfDimensions(cost)) > 2)
    mexErrMsgIdAndTxt("optimalAssignment:notMatrix",
                      "The cost matrix must have 2 dimensions, but has %llu.",
                      static_cast<unsigned long long>(asUnsigned(mxGetNumberOfDimensions(cost))));

  const uint64_t rows = asUnsigned(mxGetM(cost));
  const uint64_t columns = asUnsigned(mxGetN(cost));
  if (rows >= int32Limit || columns >= int32Limit || rows * columns >= int32Limit)
    mexErrMsgIdAndTxt("optimalAssignment:tooLarge",
                      "The cost matrix is %llu by %llu; fewer than 2^31 rows, columns and elements are supported.",
                      static_cast<unsigned long long>(rows), static_cast<unsigned long long>(columns));
}

// Bytes of physical memory in the machine, or 0 when the system does not say.
double physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0.0;
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

// On Linux a request beyond the machine's memory need not fail: the pages are
// handed out and filled until the kernel kills the host process, and the
// user's session with it.  Such a call is refused before anything is
// obtained.
void checkStorage(const mxArray* cost) {
  const uint64_t rows = asUnsigned(mxGetM(cost));
  const uint64_t columns = asUnsigned(mxGetN(cost));
  if (rows == 0 || columns == 0) return;  // nothing to solve, nothing obtained
  const double needed = callStorageBytes(rows, columns);
  const double present = physicalMemory();
  if (present > 0.0 && needed > present) {
    mexErrMsgIdAndTxt("optimalAssignment:notEnoughMemory",
                      "Solving the %llu by %llu cost matrix needs %.0f bytes (%.1f GB) of storage, but the machine "
                      "has %.0f bytes (%.1f GB) of physical memory.",
                      static_cast<unsigned long long>(rows), static_cast<unsigned long long>(columns), needed,
                      needed / 1e9, present, present / 1e9);
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  checkCostMatrix(nrhs, prhs);
  checkStorage(prhs[0]);

  // Below 2^31 by the check above, so the narrowing keeps every value.
  const int32_t rows = static_cast<int32_t>(asUnsigned(mxGetM(prhs[0])));
  const int32_t columns = static_cast<int32_t>(asUnsigned(mxGetN(prhs[0])));
  const double* cost = mxGetPr(prhs[0]);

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
