/*
 * Builds host arrays by drawing shapes, kinds and values from the fuzzer's input, and flattens
 * arrays back into doubles so that a caller can compare them before and after a call. One switch
 * picks the kind; the two builders of filled cells call it again for their elements, so nesting
 * comes from mutual recursion. All draws come from the one provider passed by reference, so
 * adding, removing or reordering a draw changes what an already saved input produces. Each builder
 * returns an owning Array, and elements pass to their cell through release.
 */
#include "hostArrays.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fuzzValues.h"
#include "standin/shapeOnly.h"

namespace hostarrays {

namespace {

Array shapeOnly(mxClassID classId, std::vector<mwSize> dimensions) {
  return Array(standinCreateShapeOnly(classId, dimensions.size(), dimensions.data()));
}

// A size at or beyond one of the 32-bit limits.
mwSize hugeSize(FuzzedDataProvider& data) {
  // Past the 32-bit range in different ways: 2^31 is one more than the largest int32_t, while 2^32
  // + 3 cut to 32 bits would pass for a harmless 3.
  static constexpr mwSize sizes[] = {mwSize{1} << 31, (mwSize{1} << 31) + 1, mwSize{1} << 32,
                                     (mwSize{1} << 32) + 3, ~mwSize{0}};
  return data.PickValueInArray(sizes);
}

Array numericOfClass(FuzzedDataProvider& data, mxClassID classId) {
  const mwSize rows = data.ConsumeIntegralInRange<mwSize>(0, 4);
  const mwSize columns = data.ConsumeIntegralInRange<mwSize>(0, 4);
  Array array(mxCreateNumericMatrix(rows, columns, classId, mxREAL));
  // An array without storage skips the fill and draws no bytes for it.
  if (void* bytes = mxGetData(array.get())) {
    const std::vector<uint8_t> fill = data.ConsumeBytes<uint8_t>(64);
    // The width caps the copy at the array's own storage: a 3 by 4 int16 matrix takes 2 * 3 * 4 =
    // 24 of the 64 bytes. A 4 by 4 matrix of 8-byte elements has 128, so its second half keeps the
    // zeros it was created with.
    size_t width = 8;
    if (classId == mxINT8_CLASS || classId == mxUINT8_CLASS) width = 1;
    if (classId == mxINT16_CLASS || classId == mxUINT16_CLASS) width = 2;
    if (classId == mxINT32_CLASS || classId == mxUINT32_CLASS || classId == mxSINGLE_CLASS) width = 4;
    if (!fill.empty()) std::memcpy(bytes, fill.data(), std::min(fill.size(), width * rows * columns));
  }
  return array;
}

Array anyCell(FuzzedDataProvider& data, int depth) {
  std::vector<mwSize> shape(data.ConsumeIntegralInRange<size_t>(1, 3));
  for (mwSize& d : shape) d = data.ConsumeIntegralInRange<mwSize>(0, 3);
  Array cell(mxCreateCellArray(shape.size(), shape.data()));
  const mwSize count = mxGetNumberOfElements(cell.get());
  // The draw is 0 for one value in six, which leaves that element missing. Otherwise release hands
  // the element to the cell, so it is not destroyed twice.
  for (mwSize k = 0; k < count; ++k)
    if (data.ConsumeIntegralInRange<int>(0, 5) != 0) mxSetCell(cell.get(), k, anyArray(data, depth - 1).release());
  return cell;
}

}  // namespace

Array trajectoryMatrix(FuzzedDataProvider& data, size_t rows, size_t columns) {
  const std::vector<double> values =
      fuzzvalues::anyTrajectory(data, static_cast<int32_t>(rows), static_cast<int32_t>(columns));
  Array matrix(mxCreateDoubleMatrix(rows, columns, mxREAL));
  if (!values.empty()) std::copy(values.begin(), values.end(), mxGetPr(matrix.get()));
  return matrix;
}

Array trajectoryList(FuzzedDataProvider& data) {
  // All dimensions start at 1 and one becomes the length, so the list may run along any of them,
  // as in 1 by 4 by 1. One time in four the first dimension is redrawn, which can give a true grid
  // such as 3 by 4 with 12 elements.
  std::vector<mwSize> shape(data.ConsumeIntegralInRange<size_t>(1, 3), 1);
  shape[data.ConsumeIntegralInRange<size_t>(0, shape.size() - 1)] = data.ConsumeIntegralInRange<mwSize>(0, 4);
  if (data.ConsumeIntegralInRange<int>(0, 3) == 0) shape[0] = data.ConsumeIntegralInRange<mwSize>(0, 3);
  Array list(mxCreateCellArray(shape.size(), shape.data()));
  const mwSize count = mxGetNumberOfElements(list.get());
  for (mwSize k = 0; k < count; ++k) {
    const uint8_t kind = data.ConsumeIntegral<uint8_t>();
    Array element;
    if (kind < 200) {
      const size_t rows = data.ConsumeIntegralInRange<size_t>(0, 12);
      // One draw in four allows any width from 0 to 10; the rest split between 8 and 6 columns.
      const size_t columns = data.ConsumeIntegralInRange<size_t>(0, 3) == 0 ? data.ConsumeIntegralInRange<size_t>(0, 10)
                                                                          : data.ConsumeBool() ? 8 : 6;
      element = trajectoryMatrix(data, rows, columns);
    } else if (kind < 240) {
      element = anyArray(data, 1);
    }  // else the element stays missing
    // For a missing element release yields null, and that is what gets stored.
    mxSetCell(list.get(), k, element.release());
  }
  return list;
}

Array doubleMatrix(FuzzedDataProvider& data) {
  const size_t rows = data.ConsumeIntegralInRange<size_t>(0, 9);
  const size_t columns = data.ConsumeIntegralInRange<size_t>(0, 9);
  Array matrix(mxCreateDoubleMatrix(rows, columns, mxREAL));
  double* values = mxGetPr(matrix.get());
  for (size_t k = 0; k < rows * columns; ++k) values[k] = fuzzvalues::anyCost(data);
  return matrix;
}

Array anyArray(FuzzedDataProvider& data, int depth) {
  static constexpr mxClassID numericClasses[] = {mxSINGLE_CLASS, mxINT8_CLASS,  mxUINT8_CLASS,  mxINT16_CLASS,
                                                 mxUINT16_CLASS, mxINT32_CLASS, mxUINT32_CLASS, mxINT64_CLASS,
                                                 mxUINT64_CLASS, mxDOUBLE_CLASS};
  // Once the input is used up the provider returns the low end of each range, here case 0, a
  // matrix without nesting, so the recursion ends.
  switch (data.ConsumeIntegralInRange<int>(0, 13)) {
    case 0:
      return doubleMatrix(data);
    case 1:
      return trajectoryMatrix(data, data.ConsumeIntegralInRange<size_t>(0, 6), data.ConsumeIntegralInRange<size_t>(0, 9));
    case 2:
      return Array(mxCreateDoubleScalar(fuzzvalues::anyDouble(data)));
    case 3:
      if (depth > 0) return anyCell(data, depth);
      return Array(mxCreateCellMatrix(0, 0));
    case 4:
      return Array(mxCreateLogicalScalar(data.ConsumeBool()));
    case 5:
      // c_str ends the text at the first zero byte, so the string can be shorter than the one
      // drawn.
      return Array(mxCreateString(data.ConsumeRandomLengthString(6).c_str()));
    case 6:
      return numericOfClass(data, data.PickValueInArray(numericClasses));
    case 7: {
      Array array(mxCreateDoubleMatrix(data.ConsumeIntegralInRange<mwSize>(0, 3),
                                       data.ConsumeIntegralInRange<mwSize>(0, 3), mxCOMPLEX));
      return array;
    }
    case 8:
      return Array(mxCreateSparse(data.ConsumeIntegralInRange<mwSize>(0, 9), data.ConsumeIntegralInRange<mwSize>(0, 9),
                                  data.ConsumeIntegralInRange<mwSize>(0, 3), mxREAL));
    case 9:
      return Array(mxCreateStructMatrix(data.ConsumeIntegralInRange<mwSize>(0, 2),
                                        data.ConsumeIntegralInRange<mwSize>(0, 2), 0, nullptr));
    case 10: {
      std::vector<mwSize> shape(3);
      for (mwSize& d : shape) d = data.ConsumeIntegralInRange<mwSize>(0, 3);
      Array array(mxCreateNumericArray(shape.size(), shape.data(), mxDOUBLE_CLASS, mxREAL));
      double* values = mxGetPr(array.get());
      // The null test covers an empty array, which may have no storage.
      for (mwSize k = 0; values != nullptr && k < mxGetNumberOfElements(array.get()); ++k)
        values[k] = fuzzvalues::anyDouble(data);
      return array;
    }
    case 11: {
      // A double matrix beyond the 32-bit row limit: refused before any
      // element is read, whatever else the call holds.
      const mwSize columns = data.ConsumeIntegralInRange<mwSize>(0, 9);
      return shapeOnly(mxDOUBLE_CLASS, {hugeSize(data), columns});
    }
    case 12: {
      // A cell with no elements stored, of any size: every element missing.
      const bool huge = data.ConsumeBool();
      // Even without a huge size, 2^20 by 2^12 is 2^32 elements: both sides fit 32 bits but their
      // product does not.
      return shapeOnly(mxCELL_CLASS, {huge ? hugeSize(data) : data.ConsumeIntegralInRange<mwSize>(0, 1 << 20),
                                      data.ConsumeIntegralInRange<mwSize>(0, 1 << 12)});
    }
    default:
      return trajectoryList(data);
  }
}

// Missing elements and arrays that are not full doubles add nothing to the list, and a complex
// array adds only its real part.
std::vector<double> contents(const mxArray* array) {
  std::vector<double> result;
  if (array == nullptr) return result;
  if (mxIsCell(array)) {
    // Only the cells made here hold elements; those that merely report a
    // large size hold none and are not walked.
    const mwSize count = mxGetNumberOfElements(array);
    if (count > 4096) return result;
    for (mwSize k = 0; k < count; ++k) {
      const std::vector<double> inner = contents(mxGetCell(array, k));
      result.insert(result.end(), inner.begin(), inner.end());
    }
    return result;
  }
  // A sparse array holds only its stored values, fewer than its elements.
  if (!mxIsDouble(array) || mxIsSparse(array)) return result;
  // An array that reports a size but holds no data gives a null pointer here, so its count is
  // never used to read memory.
  if (const double* values = mxGetPr(array)) result.assign(values, values + mxGetNumberOfElements(array));
  return result;
}

}  // namespace hostarrays
