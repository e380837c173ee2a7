// Host arrays of every kind and shape, made from the fuzzer's bytes, for the
// command targets: real and complex doubles, sparse, logical, char, single
// and integer classes, structs, cells nested with missing elements, arrays of
// more than two dimensions, and arrays that report sizes beyond the 32-bit
// limits (holding no data, which the commands must refuse before reading).
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "mexLoader.h"

namespace hostarrays {

using standin::Array;

// A trajectory-like double matrix: `columns` columns, frame numbers in the
// first.
Array trajectoryMatrix(FuzzedDataProvider& data, size_t rows, size_t columns);

// A cell array of trajectory-like matrices, now and then an element of
// another kind or a missing one.
Array trajectoryList(FuzzedDataProvider& data);

// A double matrix of any shape with any values.
Array doubleMatrix(FuzzedDataProvider& data);

// An array of any kind.  `depth` bounds the nesting of cells.
Array anyArray(FuzzedDataProvider& data, int depth = 2);

// Every double element of an array and of the arrays in its cells, in order;
// the commands must leave their inputs as they found them.
std::vector<double> contents(const mxArray* array);

}  // namespace hostarrays
