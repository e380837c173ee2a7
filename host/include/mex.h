/*
 * Declarations of the host interface that our modules use, for building them
 * against the stand-in host in this folder.  A module includes <mex.h>; built
 * for GNU Octave or for MATLAB, that include finds the real host's header
 * instead, so this file declares only what a module or our tests need.
 *
 * Sizes and indices are 64 bits wide, as in the host's 64-bit array interface.
 */
#ifndef STANDIN_MEX_H
#define STANDIN_MEX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdbool>
extern "C" {
#else
#include <stdbool.h>
#endif

typedef struct mxArray_tag mxArray;

typedef size_t mwSize;
typedef size_t mwIndex;
typedef bool mxLogical;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

/* The entry point every module defines. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Shape and class queries. */
mwSize mxGetNumberOfElements(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
mxClassID mxGetClassID(const mxArray* array);
const char* mxGetClassName(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsCell(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
bool mxIsLogical(const mxArray* array);
bool mxIsChar(const mxArray* array);
bool mxIsEmpty(const mxArray* array);

/* Element access. */
double* mxGetPr(const mxArray* array);
void* mxGetData(const mxArray* array);
double mxGetScalar(const mxArray* array);
mxArray* mxGetCell(const mxArray* cell, mwIndex index);

/* Creation and destruction. Numeric arrays are created zero-filled. */
mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateNumericMatrix(mwSize rows, mwSize columns, mxClassID classId, mxComplexity complexity);
mxArray* mxCreateNumericArray(mwSize dimensionCount, const mwSize* dimensions, mxClassID classId,
                              mxComplexity complexity);
mxArray* mxCreateLogicalScalar(bool value);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateSparse(mwSize rows, mwSize columns, mwSize maxNonzeros, mxComplexity complexity);
mxArray* mxCreateCellMatrix(mwSize rows, mwSize columns);
mxArray* mxCreateCellArray(mwSize dimensionCount, const mwSize* dimensions);
mxArray* mxCreateStructMatrix(mwSize rows, mwSize columns, int fieldCount, const char** fieldNames);
void mxSetCell(mxArray* cell, mwIndex index, mxArray* value);
void mxDestroyArray(mxArray* array);

/* Refuses the current call: the host abandons the module's call and reports
   the identifier and the formatted message to the script. Does not return. */
#if defined(__GNUC__)
__attribute__((noreturn, format(printf, 2, 3)))
#endif
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

#ifdef __cplusplus
}
#endif

#endif
