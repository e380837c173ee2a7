// Shared helpers of the command tests: building host arrays and checking
// refusals.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mexLoader.h"

namespace commandtest {

using standin::Array;

// A trajectory matrix of `columns` columns, one row per frame: frame number in
// column 1, the given box in columns 3-6 and world position in 7-8; any
// further columns hold zeros.
struct Frame {
  double frame;
  double left, top, width, height;
  double worldX, worldY;
};
Array trajectory(const std::vector<Frame>& frames, size_t columns = 8);

// A 1-by-N cell array (or the given shape) holding the arrays.
Array cellRow(std::vector<Array> elements);
Array cellOfShape(std::vector<size_t> dimensions, std::vector<Array> elements);

std::vector<const mxArray*> pointers(const std::vector<Array>& arrays);

// Runs `call` and expects a refusal with the given identifier whose message
// contains every one of `messageParts`.
void expectRefusal(const std::function<void()>& call, const std::string& identifier,
                   const std::vector<std::string>& messageParts);

std::vector<size_t> shapeOf(const mxArray* array);

}  // namespace commandtest
