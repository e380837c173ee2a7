// The stand-in host's array: one struct for every class of array the tests
// hand to a module.  Internal to the stand-in array library.
#pragma once

#include <cstddef>
#include <vector>

#include "mex.h"

struct mxArray_tag {
  mxClassID classId = mxDOUBLE_CLASS;
  std::vector<mwSize> dimensions;       // at least two entries
  bool complex = false;
  bool sparse = false;
  std::vector<double> real;             // double class: one entry per element (sparse: per stored value)
  std::vector<double> imaginary;        // complex double only
  std::vector<unsigned char> bytes;     // every other numeric, logical or char class
  std::vector<mxArray*> cells;          // cell class: owned elements, nullptr where unset
};
