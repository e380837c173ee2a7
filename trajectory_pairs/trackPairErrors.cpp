// Host entry of the trackPairErrors command:
//
//   [pairCost, missesB, missesA] = trackPairErrors(listA, listB, threshold, worldCoordinates)
//
// It reads and checks the inputs, creates the three countA-by-countB outputs
// and hands plain arrays to the block filler.  Every check comes before the
// module obtains storage of its own, so a refusal (which leaves through the
// host's error call) can leak nothing.
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "blockStorage.h"
#include "errorBlock.h"
#include "mex.h"

namespace {

constexpr uint64_t int32Limit = uint64_t{1} << 31;  // counts and sizes stay below this

// The host reports sizes as 64-bit values, signed in some hosts and unsigned
// in others; either way a valid size is never negative.
template <typename Size>
uint64_t asUnsigned(Size size) {
  return static_cast<uint64_t>(size);
}

// Low 32 bits of a host size, as a signed 32-bit count.  The checks below
// ensure every size handed on is below 2^31, where this changes nothing.
template <typename Size>
int32_t narrowed(Size size) {
  return static_cast<int32_t>(static_cast<uint32_t>(asUnsigned(size)));
}

const char* listName(int list) { return list == 0 ? "first" : "second"; }

// The column a mode reads last: 8 in world mode, 6 in box mode.
uint64_t columnsRead(bool worldCoordinates) { return worldCoordinates ? 8 : 6; }

void checkInputCount(int nrhs) {
  if (nrhs < 4)
    mexErrMsgIdAndTxt("trackPairErrors:notEnoughInputs",
                      "trackPairErrors expects 4 inputs (first list, second list, threshold, worldCoordinates), "
                      "but was given %d.",
                      nrhs);
}

void checkList(const mxArray* list, int position) {
  if (!mxIsCell(list))
    mexErrMsgIdAndTxt("trackPairErrors:listNotCell",
                      "Input %d (the %s list) must be a cell array of trajectory matrices, but is a %s array.",
                      position + 1, listName(position), mxGetClassName(list));
  if (asUnsigned(mxGetNumberOfElements(list)) >= int32Limit)
    mexErrMsgIdAndTxt("trackPairErrors:tooLarge",
                      "The %s list holds %llu trajectories; at most 2147483647 are supported.", listName(position),
                      static_cast<unsigned long long>(asUnsigned(mxGetNumberOfElements(list))));
}

void checkScalarInput(const mxArray* input, int position, const char* name) {
  if (!mxIsNumeric(input) && !mxIsLogical(input))
    mexErrMsgIdAndTxt("trackPairErrors:notNumeric", "Input %d (%s) must be numeric or logical, but is a %s array.",
                      position + 1, name, mxGetClassName(input));
  if (mxIsEmpty(input))
    mexErrMsgIdAndTxt("trackPairErrors:emptyInput",
                      "Input %d (%s) must have at least one element, but is empty.", position + 1, name);
}

void checkTrajectory(const mxArray* trajectory, int list, uint64_t index, bool worldCoordinates) {
  const unsigned long long element = static_cast<unsigned long long>(index + 1);
  if (trajectory == nullptr)
    mexErrMsgIdAndTxt("trackPairErrors:missingTrajectory",
                      "Element %llu of the %s list is missing; every element must be a trajectory matrix.", element,
                      listName(list));
  if (!mxIsDouble(trajectory) || mxIsComplex(trajectory) || mxIsSparse(trajectory))
    mexErrMsgIdAndTxt("trackPairErrors:badTrajectory",
                      "Element %llu of the %s list must be a real, full double matrix, but is a %s%s%s array.",
                      element, listName(list), mxIsSparse(trajectory) ? "sparse " : "",
                      mxIsComplex(trajectory) ? "complex " : "", mxGetClassName(trajectory));

  const uint64_t rows = asUnsigned(mxGetDimensions(trajectory)[0]);
  const uint64_t columns = asUnsigned(mxGetN(trajectory));
  const uint64_t needed = columnsRead(worldCoordinates);
  if (columns < needed)
    mexErrMsgIdAndTxt("trackPairErrors:tooFewColumns",
                      "Element %llu of the %s list has %llu columns, but %s mode reads columns 1 to %llu.", element,
                      listName(list), static_cast<unsigned long long>(columns), worldCoordinates ? "world" : "box",
                      static_cast<unsigned long long>(needed));
  // Column positions (column - 1) * rows are 32-bit, for every column read.
  if (rows * (needed - 1) >= int32Limit)
    mexErrMsgIdAndTxt("trackPairErrors:tooLarge",
                      "Element %llu of the %s list has %llu rows; in %s mode at most %llu are supported.", element,
                      listName(list), static_cast<unsigned long long>(rows), worldCoordinates ? "world" : "box",
                      static_cast<unsigned long long>((int32Limit - 1) / (needed - 1)));
}

void checkBlockSize(uint64_t countA, uint64_t countB) {
  if (countA * countB > int32Limit)
    mexErrMsgIdAndTxt("trackPairErrors:tooLarge",
                      "%llu by %llu trajectory pairs were asked for; at most 2147483648 pairs are supported.",
                      static_cast<unsigned long long>(countA), static_cast<unsigned long long>(countB));
}

// Bytes of physical memory in the machine, or 0 when the system does not say.
double physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0.0;
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

// The rows of a list (whose elements are checked).
ListRows listRows(const mxArray* list) {
  ListRows rows{asUnsigned(mxGetNumberOfElements(list)), 0, 0};
  for (uint64_t k = 0; k < rows.count; ++k) {
    const uint64_t r = asUnsigned(mxGetDimensions(mxGetCell(list, static_cast<mwIndex>(k)))[0]);
    if (r > rows.longest) rows.longest = r;
    rows.total += r;
  }
  return rows;
}

// On Linux a request beyond the machine's memory need not fail: the pages are
// handed out and filled until the kernel kills the host process, and the
// user's session with it.  A call is refused before anything is obtained when
// its peak storage would exceed the physical memory.
void checkStorage(const mxArray* listA, const mxArray* listB, uint64_t countA, uint64_t countB) {
  if (countA == 0 || countB == 0) return;  // empty blocks, nothing evaluated
  const double needed = blockStorageBytes(listRows(listA), listRows(listB));
  const double present = physicalMemory();
  if (present > 0.0 && needed > present)
    mexErrMsgIdAndTxt("trackPairErrors:notEnoughMemory",
                      "%llu by %llu trajectory pairs need %.0f bytes (%.1f GB) of storage, but the machine has "
                      "%.0f bytes (%.1f GB) of physical memory.",
                      static_cast<unsigned long long>(countA), static_cast<unsigned long long>(countB), needed,
                      needed / 1e9, present, present / 1e9);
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
  checkInputCount(nrhs);
  checkList(prhs[0], 0);
  checkList(prhs[1], 1);
  checkScalarInput(prhs[2], 2, "threshold");
  checkScalarInput(prhs[3], 3, "worldCoordinates");

  const int32_t countA = narrowed(mxGetNumberOfElements(prhs[0]));
  const int32_t countB = narrowed(mxGetNumberOfElements(prhs[1]));
  const double threshold = mxGetScalar(prhs[2]);
  const bool worldCoordinates = mxGetScalar(prhs[3]) != 0.0;  // NaN selects world mode, -0 box mode

  checkBlockSize(static_cast<uint64_t>(countA), static_cast<uint64_t>(countB));
  for (int list = 0; list < 2; ++list) {
    const uint64_t count = asUnsigned(mxGetNumberOfElements(prhs[list]));
    for (uint64_t k = 0; k < count; ++k)
      checkTrajectory(mxGetCell(prhs[list], static_cast<mwIndex>(k)), list, k, worldCoordinates);
  }
  checkStorage(prhs[0], prhs[1], static_cast<uint64_t>(countA), static_cast<uint64_t>(countB));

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
  std::vector<int32_t> rowsA;
  std::vector<int32_t> rowsB;
  gatherList(prhs[0], countA, trajectoriesA, rowsA);
  gatherList(prhs[1], countB, trajectoriesB, rowsB);

  fillErrorBlock(trajectoriesA.data(), rowsA.data(), countA, trajectoriesB.data(), rowsB.data(), countB, threshold,
                 worldCoordinates, blocks[0], blocks[1], blocks[2]);
}
