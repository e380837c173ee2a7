// The host floor of the optimalAssignment benchmark: a module that does what
// the optimalAssignment entry does with the host and nothing else.  It reads
// the size and data pointer of its input and creates the same two outputs,
// an M-by-N matrix of zeros and a 1-by-1 total, so that its time in a host is
// what any module returning those outputs pays there.  The benchmark prints
// its time beside each call's and never takes it off: measured on its own,
// it can come out above the call it would be taken from.
#include "mex.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1) return;
  const mwSize rows = mxGetM(prhs[0]);
  const mwSize columns = mxGetN(prhs[0]);
  const double* cost = mxGetPr(prhs[0]);
  (void)cost;
  plhs[0] = mxCreateDoubleMatrix(rows, columns, mxREAL);
  if (nlhs >= 2) plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
}
