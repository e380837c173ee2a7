// A stand-in host extension for tests: an array that reports a shape but
// holds no elements (its data pointer is null, its cells are all missing).  It
// lets a test hand a module sizes beyond what the machine could store, to
// check that the module refuses them before reading any element.
#pragma once

#include "mex.h"

extern "C" mxArray* standinCreateShapeOnly(mxClassID classId, mwSize dimensionCount, const mwSize* dimensions);
