// Host entry of the trackPairErrors command:
//
//   [pairCost, missesB, missesA] = trackPairErrors(listA, listB, threshold, worldCoordinates)
//
// It reads what the checks need from the host's arrays, has the checks of
// trackPairErrorsChecks.h pass or refuse the call, creates the three
// countA-by-countB outputs and hands plain arrays to the block filler.  Every
// check comes before the module obtains storage of its own, and a refusal's
// message lies in a record on the stack, so a refusal (which leaves through
// the host's error call) can leak nothing.
#include <cstdint>
#include <vector>

#include "blockStorage.h"
#include "errorBlock.h"
#include "kindWords.h"
#include "mex.h"
#include "processMemoryLimit.h"
#include "trackPairErrorsChecks.h"

namespace {

// The host reports sizes as 64-bit values, signed in some hosts and unsigned
// in others; either way a valid size is never negative.
template <typename Size>
uint64_t asUnsigned(Size size) {
  return static_cast<uint64_t>(size);
}

// Low 32 bits of a host size, as a signed 32-bit count.  The checks ensure
// every size handed on is below 2^31, where this changes nothing.
template <typename Size>
int32_t narrowed(Size size) {
  return static_cast<int32_t>(static_cast<uint32_t>(asUnsigned(size)));
}

// Does not return: the host abandons the call.  (Not every host's mex.h
// declares its error call so, hence no [[noreturn]] here.)
void refuseCall(const Refusal& refusal) {
  mexErrMsgIdAndTxt(refusal.identifier, "%s", refusal.message);
}

// The words for an array's kind, as a refusal names it ("an int32 array").
void describeKind(const mxArray* array, char (&kind)[kindWordsSize]) {
  describeArrayKind(mxGetClassName(array), mxIsSparse(array), mxIsComplex(array), kind, sizeof kind);
}

bool isRealDouble(const mxArray* array) { return mxIsDouble(array) && !mxIsComplex(array) && !mxIsSparse(array); }

// Checks every element of a list in linear order, and tallies its rows.
void checkTrajectories(const mxArray* list, int position, bool worldCoordinates, ListRows& rows) {
  const TrackPairErrorsWords& words = trackPairErrorsWordsInMatlab;
  Refusal refusal{};
  char kind[kindWordsSize] = "";
  for (uint64_t k = 0; k < rows.count; ++k) {
    const mxArray* trajectory = mxGetCell(list, static_cast<mwIndex>(k));
    TrajectoryFacts facts{trajectory != nullptr, false, kind, 0, 0};
    if (facts.present) {
      facts.isRealDouble = isRealDouble(trajectory);
      if (!facts.isRealDouble) describeKind(trajectory, kind);
      facts.rows = asUnsigned(mxGetDimensions(trajectory)[0]);
      facts.columns = asUnsigned(mxGetN(trajectory));
    }
    if (trajectoryRefused(facts, position, k, worldCoordinates, words, refusal)) refuseCall(refusal);
    countTrajectoryRows(rows, facts.rows);
  }
}

// Data pointers and row counts of one list, in the host's linear order.
void gatherList(const mxArray* list, int32_t count, std::vector<const double*>& data, std::vector<int32_t>& rows) {
  data.resize(static_cast<size_t>(count));
  rows.resize(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const mxArray* trajectory = mxGetCell(list, static_cast<mwIndex>(k));
    data[static_cast<size_t>(k)] = mxGetPr(trajectory);
    rows[static_cast<size_t>(k)] = narrowed(mxGetDimensions(trajectory)[0]);
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const TrackPairErrorsWords& words = trackPairErrorsWordsInMatlab;
  Refusal refusal{};
  char kind[kindWordsSize] = "";
  if (trackPairErrorsCallRefused(nrhs, nlhs, words, refusal)) refuseCall(refusal);
  for (int list = 0; list < 2; ++list) {
    const TrajectoryListFacts facts{mxIsCell(prhs[list]), kind, asUnsigned(mxGetNumberOfElements(prhs[list]))};
    if (!facts.isList) describeKind(prhs[list], kind);
    if (trajectoryListRefused(facts, list, words, refusal)) refuseCall(refusal);
  }
  for (int input = 2; input < 4; ++input) {
    const ScalarInputFacts facts{mxIsNumeric(prhs[input]) || mxIsLogical(prhs[input]), kind,
                                 asUnsigned(mxGetNumberOfElements(prhs[input]))};
    if (!facts.isNumeric) describeKind(prhs[input], kind);
    if (scalarInputRefused(facts, input, words, refusal)) refuseCall(refusal);
  }

  const int32_t countA = narrowed(mxGetNumberOfElements(prhs[0]));
  const int32_t countB = narrowed(mxGetNumberOfElements(prhs[1]));
  const double threshold = mxGetScalar(prhs[2]);
  const bool worldCoordinates = mxGetScalar(prhs[3]) != 0.0;  // NaN selects world mode, -0 box mode

  if (blockSizeRefused(static_cast<uint64_t>(countA), static_cast<uint64_t>(countB), refusal)) refuseCall(refusal);
  ListRows rowsA{static_cast<uint64_t>(countA), 0, 0};
  ListRows rowsB{static_cast<uint64_t>(countB), 0, 0};
  checkTrajectories(prhs[0], 0, worldCoordinates, rowsA);
  checkTrajectories(prhs[1], 1, worldCoordinates, rowsB);
  // The host may copy the blocks it is handed when it takes them back (GNU
  // Octave copies every output of a module into an array of its own), so
  // each returned block counts twice.
  const double returnedBlocks = static_cast<double>(nlhs < 1 ? 1 : nlhs) * static_cast<double>(countA) *
                                static_cast<double>(countB) * sizeof(double);
  const MemoryLimit limit = memoryLimitFor(blockStorageBytes(rowsA, rowsB) + returnedBlocks);
  if (blockStorageRefused(rowsA, rowsB, limit, refusal, returnedBlocks)) refuseCall(refusal);

  // The host always provides at least one output slot; outputs beyond the
  // slots it provides are computed into scratch storage and dropped.
  const int slots = nlhs < 1 ? 1 : nlhs;
  const size_t blockSize = static_cast<size_t>(countA) * static_cast<size_t>(countB);
  double* blocks[3] = {nullptr, nullptr, nullptr};
  for (int output = 0; output < 3 && output < slots; ++output) {
    plhs[output] = mxCreateDoubleMatrix(static_cast<mwSize>(countA), static_cast<mwSize>(countB), mxREAL);
    blocks[output] = mxGetPr(plhs[output]);
  }
  if (countA <= 0 || countB <= 0) return;

  std::vector<double> unrequested(slots < 3 ? blockSize * static_cast<size_t>(3 - slots) : 0);
  for (int output = slots; output < 3; ++output)
    blocks[output] = unrequested.data() + blockSize * static_cast<size_t>(output - slots);

  std::vector<const double*> trajectoriesA;
  std::vector<const double*> trajectoriesB;
  std::vector<int32_t> rowsOfA;
  std::vector<int32_t> rowsOfB;
  gatherList(prhs[0], countA, trajectoriesA, rowsOfA);
  gatherList(prhs[1], countB, trajectoriesB, rowsOfB);

  fillErrorBlock(trajectoriesA.data(), rowsOfA.data(), countA, trajectoriesB.data(), rowsOfB.data(), countB,
                 threshold, worldCoordinates, blocks[0], blocks[1], blocks[2]);
}
