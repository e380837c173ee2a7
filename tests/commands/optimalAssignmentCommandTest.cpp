// optimalAssignment as a script sees it: the built module loaded by the
// stand-in host and called with host arrays.
#include <cmath>
#include <limits>

#include "commandTestSupport.h"
#include "standin/shapeOnly.h"

namespace {

using commandtest::Array;
using commandtest::expectRefusal;
using commandtest::shapeOf;

class OptimalAssignmentCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module = new standin::LoadedModule(OPTIMAL_ASSIGNMENT_MODULE); }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  static standin::LoadedModule* module;
};

standin::LoadedModule* OptimalAssignmentCommand::module = nullptr;

// Row-major literal to a column-major host matrix.
Array matrix(size_t rows, size_t columns, const std::vector<double>& rowMajor) {
  std::vector<double> columnMajor(rows * columns);
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < columns; ++j) columnMajor[i + j * rows] = rowMajor[i * columns + j];
  return standin::doubleMatrix(rows, columns, columnMajor);
}

std::vector<double> rowMajorValues(const mxArray* array) {
  const size_t rows = mxGetM(array);
  const size_t columns = mxGetN(array);
  const std::vector<double> columnMajor = standin::values(array);
  std::vector<double> result(rows * columns);
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < columns; ++j) result[i * columns + j] = columnMajor[i + j * rows];
  return result;
}

TEST_F(OptimalAssignmentCommand, ReportsTheAssignmentOfEveryShape) {
  struct Case {
    const char* name;
    size_t rows, columns;
    std::vector<double> cost;        // row-major
    std::vector<double> assignment;  // row-major
    double total;
  };
  const std::vector<Case> cases = {
      {"1x1", 1, 1, {5}, {1}, 5},
      {"1x1 padding cost", 1, 1, {100000000}, {0}, 0},
      {"wide", 2, 3, {1, 5, 9, 2, 8, 3}, {1, 0, 0, 0, 0, 1}, 4},
      {"tall", 3, 2, {1, 5, 2, 8, 9, 3}, {1, 0, 0, 0, 0, 1}, 4},
      {"square with a padding-cost pair", 2, 2, {1e8, 1e8, 1, 1e8}, {0, 0, 1, 0}, 1},
      {"row vector", 1, 4, {4, 2, 7, 3}, {0, 1, 0, 0}, 2},
      {"column vector", 3, 1, {4, -2, 7}, {0, 1, 0}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Array input = matrix(c.rows, c.columns, c.cost);
    const std::vector<Array> outputs = module->call(2, {input.get()});
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(shapeOf(outputs[0].get()), (std::vector<size_t>{c.rows, c.columns}));
    EXPECT_EQ(rowMajorValues(outputs[0].get()), c.assignment);
    EXPECT_EQ(shapeOf(outputs[1].get()), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(standin::values(outputs[1].get()), std::vector<double>{c.total});
  }
}

TEST_F(OptimalAssignmentCommand, EmptyInputsGiveEmptyAssignmentsAndZeroTotal) {
  for (const std::vector<size_t>& shape : {std::vector<size_t>{0, 0}, {0, 4}, {3, 0}}) {
    Array input = standin::doubleMatrix(shape[0], shape[1]);
    const std::vector<Array> outputs = module->call(2, {input.get()});
    EXPECT_EQ(shapeOf(outputs[0].get()), shape);
    EXPECT_EQ(standin::values(outputs[1].get()), std::vector<double>{0});
  }
}

TEST_F(OptimalAssignmentCommand, NanAndInfiniteCostsStillGiveAFullAssignment) {
  const double inf = std::numeric_limits<double>::infinity();
  Array allInfinite = matrix(2, 2, {inf, inf, inf, inf});
  std::vector<Array> outputs = module->call(2, {allInfinite.get()});
  EXPECT_EQ(rowMajorValues(outputs[0].get()), (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(standin::values(outputs[1].get())[0], inf);

  Array withNan = matrix(2, 2, {std::nan(""), 1, 1, 0});
  outputs = module->call(2, {withNan.get()});
  EXPECT_EQ(rowMajorValues(outputs[0].get()), (std::vector<double>{1, 0, 0, 1}));
  EXPECT_TRUE(std::isnan(standin::values(outputs[1].get())[0]));
}

TEST_F(OptimalAssignmentCommand, StoresOnlyIntoTheSlotsTheHostProvides) {
  Array input = matrix(2, 3, {1, 5, 9, 2, 8, 3});
  for (int requested : {0, 1}) {
    const std::vector<Array> outputs = module->call(requested, {input.get()});
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(rowMajorValues(outputs[0].get()), (std::vector<double>{1, 0, 0, 0, 0, 1}));
  }
}

TEST_F(OptimalAssignmentCommand, RefusesMoreInputsOrOutputsThanItHas) {
  // Refused before any output exists: the slots stay empty.
  Array input = matrix(2, 3, {1, 5, 9, 2, 8, 3});
  Array extra = Array(mxCreateString("maximize"));
  struct Case {
    int requested;
    std::vector<const mxArray*> inputs;
    const char* identifier;
    std::vector<std::string> messageParts;
  };
  const std::vector<Case> cases = {
      {2, {input.get(), extra.get()}, "optimalAssignment:tooManyInputs", {"1 input", "given 2"}},
      {1, {input.get(), input.get(), input.get()}, "optimalAssignment:tooManyInputs", {"given 3"}},
      {3, {input.get()}, "optimalAssignment:tooManyOutputs", {"at most 2 outputs", "3 were requested"}},
      {4, {input.get()}, "optimalAssignment:tooManyOutputs", {"4 were requested"}},
      // The input count is checked first.
      {3, {}, "optimalAssignment:notEnoughInputs", {"none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    const standin::CallOutcome outcome = module->callCapturing(c.requested, c.inputs);
    for (const Array& output : outcome.outputs) EXPECT_EQ(output, nullptr);
    expectRefusal([&] { if (outcome.failure) std::rethrow_exception(outcome.failure); }, c.identifier,
                  c.messageParts);
  }
}

TEST_F(OptimalAssignmentCommand, RefusesCallsOutsideTheContract) {
  struct Case {
    const char* name;
    std::function<Array()> input;  // null: call without input
    const char* identifier;
    std::vector<std::string> messageParts;
  };
  const std::vector<Case> cases = {
      {"no input", nullptr, "optimalAssignment:notEnoughInputs", {"1 input", "none"}},
      {"char", [] { return Array(mxCreateString("abc")); }, "optimalAssignment:notRealDouble",
       {"must be a full, real double matrix, but is a char array."}},
      {"single", [] { return Array(mxCreateNumericMatrix(2, 2, mxSINGLE_CLASS, mxREAL)); },
       "optimalAssignment:notRealDouble", {"is a single array"}},
      {"int32", [] { return Array(mxCreateNumericMatrix(2, 2, mxINT32_CLASS, mxREAL)); },
       "optimalAssignment:notRealDouble", {"is an int32 array"}},
      {"uint8", [] { return Array(mxCreateNumericMatrix(2, 2, mxUINT8_CLASS, mxREAL)); },
       "optimalAssignment:notRealDouble", {"is a uint8 array"}},
      {"logical", [] { return Array(mxCreateLogicalScalar(true)); }, "optimalAssignment:notRealDouble",
       {"is a logical array"}},
      {"cell", [] { return Array(mxCreateCellMatrix(2, 2)); }, "optimalAssignment:notRealDouble",
       {"is a cell array"}},
      {"complex", [] { return Array(mxCreateDoubleMatrix(2, 2, mxCOMPLEX)); }, "optimalAssignment:notRealDouble",
       {"is a complex double array"}},
      {"sparse", [] { return Array(mxCreateSparse(3, 3, 2, mxREAL)); }, "optimalAssignment:notRealDouble",
       {"is a sparse double array"}},
      {"three dimensions",
       [] {
         const mwSize shape[3] = {2, 2, 2};
         return Array(mxCreateNumericArray(3, shape, mxDOUBLE_CLASS, mxREAL));
       },
       "optimalAssignment:notMatrix", {"3"}},
      {"2^31 rows",
       [] {
         const mwSize shape[2] = {mwSize{1} << 31, 1};
         return Array(standinCreateShapeOnly(mxDOUBLE_CLASS, 2, shape));
       },
       "optimalAssignment:tooLarge", {"2147483648 by 1"}},
      {"2^31 elements",
       [] {
         const mwSize shape[2] = {mwSize{1} << 16, mwSize{1} << 15};
         return Array(standinCreateShapeOnly(mxDOUBLE_CLASS, 2, shape));
       },
       "optimalAssignment:tooLarge", {"65536 by 32768"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.input) {
      expectRefusal([] { module->call(2, {}); }, c.identifier, c.messageParts);
      continue;
    }
    Array input = c.input();
    expectRefusal([&] { module->call(2, {input.get()}); }, c.identifier, c.messageParts);
  }
}

}  // namespace
