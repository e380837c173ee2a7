#include "commandTestSupport.h"

namespace commandtest {

Array trajectory(const std::vector<Frame>& frames, size_t columns) {
  const size_t rows = frames.size();
  Array matrix = standin::doubleMatrix(rows, columns);
  double* data = mxGetPr(matrix.get());
  for (size_t r = 0; r < rows; ++r) {
    const Frame& f = frames[r];
    const double row[8] = {f.frame, 0.0, f.left, f.top, f.width, f.height, f.worldX, f.worldY};
    for (size_t c = 0; c < columns && c < 8; ++c) data[r + c * rows] = row[c];
  }
  return matrix;
}

Array cellRow(std::vector<Array> elements) {
  const size_t count = elements.size();
  return standin::cellArray({1, count}, std::move(elements));
}

Array cellOfShape(std::vector<size_t> dimensions, std::vector<Array> elements) {
  return standin::cellArray(std::move(dimensions), std::move(elements));
}

std::vector<const mxArray*> pointers(const std::vector<Array>& arrays) {
  std::vector<const mxArray*> result;
  for (const Array& array : arrays) result.push_back(array.get());
  return result;
}

void expectRefusal(const std::function<void()>& call, const std::string& identifier,
                   const std::vector<std::string>& messageParts) {
  try {
    call();
    ADD_FAILURE() << "expected a refusal " << identifier << ", but the call returned";
  } catch (const standin::HostRefusal& refusal) {
    EXPECT_EQ(refusal.identifier(), identifier) << refusal.what();
    for (const std::string& part : messageParts)
      EXPECT_NE(std::string(refusal.what()).find(part), std::string::npos)
          << "message \"" << refusal.what() << "\" lacks \"" << part << "\"";
  }
}

std::vector<size_t> shapeOf(const mxArray* array) {
  const mwSize* dimensions = mxGetDimensions(array);
  return std::vector<size_t>(dimensions, dimensions + mxGetNumberOfDimensions(array));
}

}  // namespace commandtest
