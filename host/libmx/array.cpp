// The stand-in host's array library: creation, queries and destruction of
// arrays, with the host's zero-filled creation and column-major layout.
#include "array.h"
#include "standin/shapeOnly.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// The product starts at 1, so a single zero dimension makes the count 0. mwSize is unsigned, so a
// product too large for it wraps round instead of raising an error.
mwSize elementCount(const std::vector<mwSize>& dimensions) {
  mwSize count = 1;
  for (mwSize d : dimensions) count *= d;
  return count;
}

size_t bytesPerElement(mxClassID classId) {
  switch (classId) {
    case mxLOGICAL_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
      return 1;
    case mxCHAR_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
      return 2;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    default:
      return 0;
  }
}

// Brings a caller's dimensions to the form the queries rely on, with at least two entries: {5}
// becomes {5, 1}, {2, 3, 1, 1} becomes {2, 3}, and {2, 1, 3} stays, since its 1 is not trailing.
std::vector<mwSize> shapeOf(mwSize dimensionCount, const mwSize* dimensions) {
  std::vector<mwSize> shape(dimensions, dimensions + dimensionCount);
  while (shape.size() < 2) shape.push_back(1);
  // Trailing singleton dimensions beyond the second are dropped, as a host does.
  while (shape.size() > 2 && shape.back() == 1) shape.pop_back();
  return shape;
}

// Shared by the numeric, logical and char creators. Doubles go into separate real and imaginary
// vectors, every other class into one block of raw bytes, and the accessors below choose between
// them by the same class test. The caller owns the result and frees it with mxDestroyArray.
mxArray* createNumeric(std::vector<mwSize> shape, mxClassID classId, mxComplexity complexity) {
  // Held by a unique_ptr until filled, so that a failure to obtain the
  // element storage leaks nothing.
  auto array = std::make_unique<mxArray>();
  array->classId = classId;
  array->dimensions = std::move(shape);
  // Counted from the member, because shape has just been moved from.
  const mwSize count = elementCount(array->dimensions);
  if (classId == mxDOUBLE_CLASS) {
    array->real.assign(count, 0.0);
    if (complexity == mxCOMPLEX) {
      array->complex = true;
      array->imaginary.assign(count, 0.0);
    }
  } else {
    array->complex = complexity == mxCOMPLEX;
    // A complex array needs room for two values per element: 2 by 3 complex singles take 6 * 4 * 2
    // = 48 bytes.
    array->bytes.assign(count * bytesPerElement(classId) * (array->complex ? 2 : 1), 0);
  }
  return array.release();
}

// Copies the bytes out instead of casting the pointer, which keeps clear of alignment and aliasing
// rules. At least sizeof(T) bytes must be present; mxGetScalar ensures that by returning early on
// empty storage. 64-bit integers beyond 2^53 may be rounded in the conversion to double.
template <typename T>
double firstAs(const std::vector<unsigned char>& bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return static_cast<double>(value);
}

}  // namespace

extern "C" {

mwSize mxGetNumberOfElements(const mxArray* array) { return elementCount(array->dimensions); }
mwSize mxGetNumberOfDimensions(const mxArray* array) { return array->dimensions.size(); }
// Points into the array's own vector, so it must not be used after the array is destroyed.
const mwSize* mxGetDimensions(const mxArray* array) { return array->dimensions.data(); }
size_t mxGetM(const mxArray* array) { return array->dimensions[0]; }

// A 2 by 3 by 4 array reports 2 rows and 12 columns, so that rows times columns still equals the
// element count.
size_t mxGetN(const mxArray* array) {
  // Every dimension after the first counts as columns.
  mwSize columns = 1;
  for (size_t d = 1; d < array->dimensions.size(); ++d) columns *= array->dimensions[d];
  return columns;
}

mxClassID mxGetClassID(const mxArray* array) { return array->classId; }
const char* mxGetClassName(const mxArray* array) {
  switch (array->classId) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    case mxFUNCTION_CLASS: return "function_handle";
    default: return "unknown";
  }
}

bool mxIsDouble(const mxArray* array) { return array->classId == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray* array) { return array->complex; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
bool mxIsCell(const mxArray* array) { return array->classId == mxCELL_CLASS; }
bool mxIsLogical(const mxArray* array) { return array->classId == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* array) { return array->classId == mxCHAR_CLASS; }
// Judged by shape, not storage: a shape-only array of 3 by 3 is not empty, although its data
// pointer is null.
bool mxIsEmpty(const mxArray* array) { return mxGetNumberOfElements(array) == 0; }

bool mxIsNumeric(const mxArray* array) {
  switch (array->classId) {
    case mxDOUBLE_CLASS:
    case mxSINGLE_CLASS:
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return true;
    default:
      return false;
  }
}

// The const is cast away because the interface hands out a writable pointer even for a const
// array; writing through it changes the array itself.
double* mxGetPr(const mxArray* array) {
  // Only double arrays have real doubles; an empty array has no data.
  if (array->classId != mxDOUBLE_CLASS || array->real.empty()) return nullptr;
  return const_cast<double*>(array->real.data());
}

void* mxGetData(const mxArray* array) {
  if (array->classId == mxDOUBLE_CLASS) return mxGetPr(array);
  if (array->bytes.empty()) return nullptr;
  return const_cast<unsigned char*>(array->bytes.data());
}

// The first element's real part as a double, or 0.0 where no element is stored. For the byte
// classes the class picks the type in which the leading bytes are read.
double mxGetScalar(const mxArray* array) {
  if (array->classId == mxDOUBLE_CLASS) return array->real.empty() ? 0.0 : array->real[0];
  if (array->bytes.empty()) return 0.0;
  switch (array->classId) {
    case mxLOGICAL_CLASS: return array->bytes[0] != 0 ? 1.0 : 0.0;
    case mxCHAR_CLASS: return firstAs<uint16_t>(array->bytes);
    case mxSINGLE_CLASS: return firstAs<float>(array->bytes);
    case mxINT8_CLASS: return firstAs<int8_t>(array->bytes);
    case mxUINT8_CLASS: return firstAs<uint8_t>(array->bytes);
    case mxINT16_CLASS: return firstAs<int16_t>(array->bytes);
    case mxUINT16_CLASS: return firstAs<uint16_t>(array->bytes);
    case mxINT32_CLASS: return firstAs<int32_t>(array->bytes);
    case mxUINT32_CLASS: return firstAs<uint32_t>(array->bytes);
    case mxINT64_CLASS: return firstAs<int64_t>(array->bytes);
    case mxUINT64_CLASS: return firstAs<uint64_t>(array->bytes);
    default: return 0.0;
  }
}

// The cell keeps ownership of the array returned. Null stands for a cell never set, an index out
// of range or an array that is not a cell.
mxArray* mxGetCell(const mxArray* cell, mwIndex index) {
  if (cell->classId != mxCELL_CLASS || index >= cell->cells.size()) return nullptr;
  return cell->cells[index];
}

mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity) {
  return createNumeric({rows, columns}, mxDOUBLE_CLASS, complexity);
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* array = mxCreateDoubleMatrix(1, 1, mxREAL);
  array->real[0] = value;
  return array;
}

mxArray* mxCreateNumericMatrix(mwSize rows, mwSize columns, mxClassID classId, mxComplexity complexity) {
  return createNumeric({rows, columns}, classId, complexity);
}

mxArray* mxCreateNumericArray(mwSize dimensionCount, const mwSize* dimensions, mxClassID classId,
                              mxComplexity complexity) {
  return createNumeric(shapeOf(dimensionCount, dimensions), classId, complexity);
}

mxArray* mxCreateLogicalScalar(bool value) {
  mxArray* array = createNumeric({1, 1}, mxLOGICAL_CLASS, mxREAL);
  array->bytes[0] = value ? 1 : 0;
  return array;
}

// Text becomes one row of 16-bit codes: "abc" is 1 by 3 in 6 bytes, while an empty text is 0 by 0.
mxArray* mxCreateString(const char* text) {
  const size_t length = std::strlen(text);
  mxArray* array = createNumeric({mwSize{length == 0 ? 0u : 1u}, length}, mxCHAR_CLASS, mxREAL);
  for (size_t k = 0; k < length; ++k) {
    // Going through unsigned char prevents sign extension: the byte 0xE9 gives 233, not 65513,
    // where char is signed.
    const uint16_t code = static_cast<unsigned char>(text[k]);
    std::memcpy(array->bytes.data() + 2 * k, &code, sizeof code);
  }
  return array;
}

mxArray* mxCreateSparse(mwSize rows, mwSize columns, mwSize maxNonzeros, mxComplexity complexity) {
  // A sparse double holds only its stored values: reading it as a full
  // rows-by-columns block runs past them, as it would in a real host.
  auto array = std::make_unique<mxArray>();
  array->dimensions = {rows, columns};
  array->sparse = true;
  array->complex = complexity == mxCOMPLEX;
  // At least one slot is kept, so mxGetPr is not null even for maxNonzeros 0. The element count
  // still follows the shape: 1000 by 1000 with 5 slots reports 1000000.
  array->real.assign(maxNonzeros == 0 ? 1 : maxNonzeros, 0.0);
  if (array->complex) array->imaginary.assign(array->real.size(), 0.0);
  return array.release();
}

mxArray* mxCreateCellArray(mwSize dimensionCount, const mwSize* dimensions) {
  auto array = std::make_unique<mxArray>();
  array->classId = mxCELL_CLASS;
  array->dimensions = shapeOf(dimensionCount, dimensions);
  // Each cell starts as null, meaning unset, which mxGetCell passes on and mxDestroyArray accepts.
  array->cells.assign(elementCount(array->dimensions), nullptr);
  return array.release();
}

mxArray* mxCreateCellMatrix(mwSize rows, mwSize columns) {
  const mwSize shape[2] = {rows, columns};
  return mxCreateCellArray(2, shape);
}

mxArray* mxCreateStructMatrix(mwSize rows, mwSize columns, int /*fieldCount*/, const char** /*fieldNames*/) {
  // Fields are never read by a module; the class and shape are what matter.
  auto array = std::make_unique<mxArray>();
  array->classId = mxSTRUCT_CLASS;
  array->dimensions = {rows, columns};
  return array.release();
}

// Bypasses createNumeric, which would allocate storage for the whole shape. With the vectors left
// empty, the accessors take their empty-storage paths whatever the size.
mxArray* standinCreateShapeOnly(mxClassID classId, mwSize dimensionCount, const mwSize* dimensions) {
  auto array = std::make_unique<mxArray>();
  array->classId = classId;
  array->dimensions = shapeOf(dimensionCount, dimensions);
  return array.release();
}

// Takes ownership of value and destroys the previous content first, so value must be neither the
// array already held there nor one owned by another cell. When the call is ignored, value still
// belongs to the caller.
void mxSetCell(mxArray* cell, mwIndex index, mxArray* value) {
  if (cell->classId != mxCELL_CLASS || index >= cell->cells.size()) return;
  mxDestroyArray(cell->cells[index]);
  cell->cells[index] = value;
}

// Frees nested cells depth first before the array itself, so pointers obtained earlier through
// mxGetCell become invalid too.
void mxDestroyArray(mxArray* array) {
  if (array == nullptr) return;
  for (mxArray* element : array->cells) mxDestroyArray(element);
  delete array;
}

}  // extern "C"
