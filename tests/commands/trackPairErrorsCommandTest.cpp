// trackPairErrors as a script sees it: the built module loaded by the
// stand-in host and called with host arrays.
#include <cmath>
#include <limits>

#include "commandTestSupport.h"
#include "standin/shapeOnly.h"

namespace {

using commandtest::Array;
using commandtest::cellOfShape;
using commandtest::cellRow;
using commandtest::expectRefusal;
using commandtest::Frame;
using commandtest::pointers;
using commandtest::shapeOf;
using commandtest::trajectory;

// A quiet NaN compares unequal to zero, which is what the "NaN" row of the mode flag table relies
// on.
const double nan = std::numeric_limits<double>::quiet_NaN();

// Frames first..last at world position (0, 0) with the box (0, 0, 1, 1).
Array framesAtOrigin(int first, int last, size_t columns = 8) {
  // Both ends are included, so first = 10, last = 14 gives 5 rows, and first = last gives one row.
  // The column count goes straight to trajectory: 6 is enough for box mode, 8 is needed for world
  // mode, and more than 8 stands for extra columns.
  std::vector<Frame> frames;
  for (int f = first; f <= last; ++f) frames.push_back({double(f), 0, 0, 1, 1, 0, 0});
  return trajectory(frames, columns);
}

// Holds one loaded module for the whole suite. The tests share it through the static pointer, so a
// test must neither delete it nor depend on state left behind by an earlier call.
class TrackPairErrorsCommand : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite and not before each test, so the
  // module is loaded a single time.
  static void SetUpTestSuite() { module = new standin::LoadedModule(TRACK_PAIR_ERRORS_MODULE); }
  static void TearDownTestSuite() {
    delete module;
    // Cleared so that a repeated run of the suite starts from null again and never holds a pointer
    // to the deleted module.
    module = nullptr;
  }

  // The inputs stay owned by the caller and only pointers to them are handed over, so the vector
  // must live until the call returns. Three outputs is the full set; tests of the output count
  // pass their own number.
  static std::vector<Array> run(const std::vector<Array>& inputs, int requestedOutputs = 3) {
    return module->call(requestedOutputs, pointers(inputs));
  }

  static standin::LoadedModule* module;
};

standin::LoadedModule* TrackPairErrorsCommand::module = nullptr;

// Two trajectories in the first list, three in the second: every pair gets
// its own counts, so a result in the wrong place shows.
std::vector<Array> twoByThreeInputs() {
  std::vector<Array> listA;
  listA.push_back(framesAtOrigin(1, 3));    // a = 0: 3 rows
  listA.push_back(framesAtOrigin(10, 11));  // a = 1: 2 rows
  std::vector<Array> listB;
  listB.push_back(framesAtOrigin(1, 2));    // b = 0: 2 rows, shares frames 1-2 with a = 0
  listB.push_back(framesAtOrigin(20, 23));  // b = 1: 4 rows, meets nothing
  listB.push_back(framesAtOrigin(10, 14));  // b = 2: 5 rows, shares frames 10-11 with a = 1
  std::vector<Array> inputs;
  inputs.push_back(cellRow(std::move(listA)));
  inputs.push_back(cellRow(std::move(listB)));
  // Threshold 1 with the world mode flag set: all positions are (0, 0), so frames present in both
  // trajectories are at distance 0 and match. Every count expected from these inputs therefore
  // comes from frames that only one side has.
  inputs.push_back(standin::doubleScalar(1.0));
  inputs.push_back(standin::doubleScalar(1.0));
  return inputs;
}

// The second output counts unmatched rows of b, the third unmatched rows of a, and the first is
// their sum. For pair (0, 0), a has frames 1-3 and b frames 1-2, so b misses 0, a misses 1 and the
// total is 1. For pair (1, 2), frames 10-11 match, which leaves 3 rows of b, 0 of a and a total of
// 3.
TEST_F(TrackPairErrorsCommand, FillsEachPairAtItsPosition) {
  const std::vector<Array> outputs = run(twoByThreeInputs());
  ASSERT_EQ(outputs.size(), 3u);
  for (const Array& output : outputs) {
    // Fatal, because the checks after it read through the pointer.
    ASSERT_NE(output, nullptr);
    // Rows follow the first list and columns the second; unequal lengths make a transposed block
    // fail here.
    EXPECT_EQ(shapeOf(output.get()), (std::vector<size_t>{2, 3}));
    EXPECT_FALSE(mxIsComplex(output.get()));
  }
  // Column-major: position a + 2 b.  Pair (1, 2) sits at position 5.
  EXPECT_EQ(standin::values(outputs[0].get()), (std::vector<double>{1, 4, 7, 6, 8, 3}));
  EXPECT_EQ(standin::values(outputs[1].get()), (std::vector<double>{0, 2, 4, 4, 5, 3}));
  EXPECT_EQ(standin::values(outputs[2].get()), (std::vector<double>{1, 2, 3, 2, 3, 0}));
}

// The same three trajectories are passed as a row, a column and a 1 x 1 x 3 array. Only the linear
// order of the cells may matter, so each shape must give the same 3 x 1 block.
TEST_F(TrackPairErrorsCommand, ListsOfAnyShapeAreTakenInLinearOrder) {
  std::vector<std::vector<double>> results;
  for (const std::vector<size_t>& shape : {std::vector<size_t>{1, 3}, {3, 1}, {1, 1, 3}}) {
    std::vector<Array> listA;
    listA.push_back(framesAtOrigin(1, 4));
    listA.push_back(framesAtOrigin(3, 3));
    listA.push_back(framesAtOrigin(9, 12));
    std::vector<Array> listB;
    listB.push_back(framesAtOrigin(2, 10));
    std::vector<Array> inputs;
    inputs.push_back(cellOfShape(shape, std::move(listA)));
    inputs.push_back(cellRow(std::move(listB)));
    inputs.push_back(standin::doubleScalar(0.5));
    inputs.push_back(standin::doubleScalar(1.0));
    const std::vector<Array> outputs = run(inputs);
    EXPECT_EQ(shapeOf(outputs[0].get()), (std::vector<size_t>{3, 1}));
    results.push_back(standin::values(outputs[0].get()));
  }
  // Each sum is misses of a plus misses of b, where b has the 9 frames 2-10. Frames 1-4 share 2, 3
  // and 4, giving 1 + 6; frame 3 alone gives 0 + 8; frames 9-12 share 9 and 10, giving 2 + 7.
  EXPECT_EQ(results[0], (std::vector<double>{1 + 6, 0 + 8, 2 + 7}));
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
}

// One frame in each trajectory: identical boxes (ratio 1), world positions
// 5 apart.  With threshold 0.5, box mode finds no miss and world mode two.
std::vector<Array> modeProbe(Array modeFlag, Array threshold = standin::doubleScalar(0.5)) {
  // Both trajectories use frame 7, so the two rows really are compared; with different frames both
  // modes would report two misses and the probe could not tell them apart. The distance is that
  // from (0, 0) to (3, 4), which is 5, and a failed comparison counts once for each side.
  std::vector<Array> listA;
  listA.push_back(trajectory({{7, 0, 0, 2, 2, 0, 0}}));
  std::vector<Array> listB;
  listB.push_back(trajectory({{7, 0, 0, 2, 2, 3, 4}}));
  std::vector<Array> inputs;
  inputs.push_back(cellRow(std::move(listA)));
  inputs.push_back(cellRow(std::move(listB)));
  // The threshold is input 3 and the flag input 4, the reverse of this function's parameter order.
  inputs.push_back(std::move(threshold));
  inputs.push_back(std::move(modeFlag));
  return inputs;
}

// Reads the chosen mode off the cost of modeProbe: 0 means box mode and 2 means world mode.
TEST_F(TrackPairErrorsCommand, ModeFlagSelectsWorldModeWhenNonzero) {
  struct Case {
    const char* name;
    Array flag;
    double expectedPairCost;
  };
  Array int8One(mxCreateNumericMatrix(1, 1, mxINT8_CLASS, mxREAL));
  // mxGetData returns an untyped pointer, so the cast has to agree with the mxINT8_CLASS given at
  // creation.
  static_cast<int8_t*>(mxGetData(int8One.get()))[0] = 1;
  std::vector<Case> cases;
  cases.push_back({"0", standin::doubleScalar(0.0), 0});
  // Negative zero has its sign bit set but compares equal to zero, so it must select box mode; a
  // test on the raw bits would get this wrong.
  cases.push_back({"-0", standin::doubleScalar(-0.0), 0});
  cases.push_back({"1", standin::doubleScalar(1.0), 2});
  cases.push_back({"-1", standin::doubleScalar(-1.0), 2});
  cases.push_back({"0.5", standin::doubleScalar(0.5), 2});
  cases.push_back({"NaN", standin::doubleScalar(nan), 2});
  cases.push_back({"true", Array(mxCreateLogicalScalar(true)), 2});
  cases.push_back({"false", Array(mxCreateLogicalScalar(false)), 0});
  cases.push_back({"int8(1)", std::move(int8One), 2});
  // These two rows pin the rule that the first element decides. [0 1] would select world mode if
  // any nonzero element were enough, and [1 0] would select box mode if all elements had to be
  // nonzero.
  cases.push_back({"[0 1]", standin::doubleMatrix(1, 2, {0, 1}), 0});
  cases.push_back({"[1 0]", standin::doubleMatrix(1, 2, {1, 0}), 2});
  // The reference is not const because each flag is moved into its own call; a case can't be run a
  // second time.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Array> outputs = run(modeProbe(std::move(c.flag)));
    EXPECT_EQ(standin::values(outputs[0].get()), std::vector<double>{c.expectedPairCost});
  }
}

// A row and a column are both tried, with the deciding value first in one and last in the other.
// Using the last, the smallest or the largest element would fail at least one of the two checks.
// The temporary result vector lives to the end of the full expression, so the pointer taken from
// it stays valid while its values are read.
TEST_F(TrackPairErrorsCommand, OnlyTheFirstThresholdElementIsUsed) {
  // World mode, distance 5: threshold 10 passes it, 0.5 does not.
  EXPECT_EQ(standin::values(run(modeProbe(standin::doubleScalar(1), standin::doubleMatrix(1, 2, {10, 0.5})))[0].get()),
            std::vector<double>{0});
  EXPECT_EQ(standin::values(run(modeProbe(standin::doubleScalar(1), standin::doubleMatrix(2, 1, {0.5, 10})))[0].get()),
            std::vector<double>{2});
}

// The block keeps the length of the list that isn't empty: a 1 x 2 list against a 0 x 0 one gives
// 2 x 0, not 0 x 0. The lengths are element counts, so a 1 x 0 list counts as 0 just as a 0 x 0
// one does.
TEST_F(TrackPairErrorsCommand, EmptyListsGiveEmptyBlocks) {
  struct Case {
    std::vector<size_t> shapeA, shapeB;
    std::vector<size_t> expected;
  };
  for (const Case& c : {Case{{0, 0}, {1, 3}, {0, 3}}, Case{{1, 2}, {0, 0}, {2, 0}}, Case{{0, 0}, {0, 0}, {0, 0}},
                        Case{{1, 0}, {1, 2}, {0, 2}}}) {
    std::vector<Array> listA;
    // The product of the dimensions is the number of cells to fill, and it is 0 as soon as either
    // dimension is.
    for (size_t k = 0; k < c.shapeA[0] * c.shapeA[1]; ++k) listA.push_back(framesAtOrigin(1, 2));
    std::vector<Array> listB;
    for (size_t k = 0; k < c.shapeB[0] * c.shapeB[1]; ++k) listB.push_back(framesAtOrigin(1, 2));
    std::vector<Array> inputs;
    inputs.push_back(cellOfShape(c.shapeA, std::move(listA)));
    inputs.push_back(cellOfShape(c.shapeB, std::move(listB)));
    inputs.push_back(standin::doubleScalar(0.5));
    inputs.push_back(standin::doubleScalar(0));
    const std::vector<Array> outputs = run(inputs);
    for (const Array& output : outputs) EXPECT_EQ(shapeOf(output.get()), c.expected);
  }
}

// With 0 outputs requested there is still one slot, as when a script calls the function without
// assigning its result, and that slot must be filled too.
TEST_F(TrackPairErrorsCommand, StoresOnlyIntoTheSlotsTheHostProvides) {
  for (int requested : {0, 1, 2, 3}) {
    SCOPED_TRACE(requested);
    const std::vector<Array> outputs = run(twoByThreeInputs(), requested);
    // The loader hands max(requested, 1) slots; each must be filled with the
    // same block a full call gives.
    ASSERT_EQ(outputs.size(), size_t(std::max(requested, 1)));
    // These are the blocks that FillsEachPairAtItsPosition expects for the same inputs; a change
    // to twoByThreeInputs has to be carried into both places.
    const std::vector<std::vector<double>> expected = {
        {1, 4, 7, 6, 8, 3}, {0, 2, 4, 4, 5, 3}, {1, 2, 3, 2, 3, 0}};
    // Runs over the slots received and not over the expected blocks, so a request for two outputs
    // compares only the first two.
    for (size_t k = 0; k < outputs.size(); ++k) {
      ASSERT_NE(outputs[k], nullptr);
      EXPECT_EQ(standin::values(outputs[k].get()), expected[k]);
    }
  }
}

TEST_F(TrackPairErrorsCommand, AllowsTrajectoriesWithExtraColumnsAndBoxModeWithSix) {
  std::vector<Array> listA;
  // Six columns are enough only because the flag below selects box mode; with world mode this list
  // would be refused for too few columns.
  listA.push_back(framesAtOrigin(1, 3, 6));
  std::vector<Array> listB;
  listB.push_back(framesAtOrigin(2, 5, 11));
  std::vector<Array> inputs;
  inputs.push_back(cellRow(std::move(listA)));
  inputs.push_back(cellRow(std::move(listB)));
  inputs.push_back(standin::doubleScalar(0.5));
  inputs.push_back(Array(mxCreateLogicalScalar(false)));
  const std::vector<Array> outputs = run(inputs);
  // Frames 2 and 3 match with identical boxes; frame 1 of A and 4, 5 of B miss.
  EXPECT_EQ(standin::values(outputs[0].get()), std::vector<double>{3});
  // The 2 misses belong to the second list and the 1 to the first. The counts differ, so swapped
  // outputs would show.
  EXPECT_EQ(standin::values(outputs[1].get()), std::vector<double>{2});
  EXPECT_EQ(standin::values(outputs[2].get()), std::vector<double>{1});
}

// Inputs for the refusal table: a valid call with one input replaced.
std::vector<Array> validInputs() {
  std::vector<Array> listA;
  listA.push_back(framesAtOrigin(1, 3));
  listA.push_back(framesAtOrigin(2, 4));
  std::vector<Array> listB;
  listB.push_back(framesAtOrigin(1, 3));
  std::vector<Array> inputs;
  inputs.push_back(cellRow(std::move(listA)));
  inputs.push_back(cellRow(std::move(listB)));
  inputs.push_back(standin::doubleScalar(0.5));
  inputs.push_back(standin::doubleScalar(1.0));
  return inputs;
}

// Puts a valid trajectory in front of the one under test, so the message must name element 2; a
// check that looks only at the first element, or counts from zero, is caught.
Array listWithSecond(Array second) {
  std::vector<Array> elements;
  elements.push_back(framesAtOrigin(1, 3));
  elements.push_back(std::move(second));
  return cellRow(std::move(elements));
}

// Passes a class and dimensions but no element data, for sizes too large to allocate: 2^31 rows by
// 8 columns of doubles would take 128 GiB. Suitable only for calls that must be refused on shape
// alone.
Array shapeOnly(mxClassID classId, std::vector<mwSize> dimensions) {
  return Array(standinCreateShapeOnly(classId, dimensions.size(), dimensions.data()));
}

TEST_F(TrackPairErrorsCommand, RefusesCallsOutsideTheContract) {
  struct Case {
    const char* name;
    size_t slot;  // input replaced; 4 = one input added; 99 = drop the last input
    // Builds the replacement when its row is run, so each array is made only for its own call. It
    // is null in the row that drops an input and must not be called there.
    std::function<Array()> replacement;
    const char* identifier;
    std::vector<std::string> messageParts;
  };
  // The size rows each sit just past one limit. With 2 trajectories in the first list, 2^30 + 1 in
  // the second make 2^31 + 2 pairs, though neither list is too long by itself. 400000000 rows fit
  // in 32 bits, but the eighth column would start at 7 * 400000000 = 2800000000, above 2^31 - 1.
  const std::vector<Case> cases = {
      {"three inputs", 99, nullptr, "trackPairErrors:notEnoughInputs", {"4 inputs", "given 3"}},
      {"five inputs", 4, [] { return standin::doubleScalar(0); }, "trackPairErrors:tooManyInputs",
       {"4 inputs", "given 5"}},
      {"first list a matrix", 0, [] { return framesAtOrigin(1, 2); }, "trackPairErrors:listNotCell",
       {"Input 1 (the first list) must be a cell array of trajectory matrices, but is a double array."}},
      {"second list a struct", 1, [] { return Array(mxCreateStructMatrix(1, 1, 0, nullptr)); },
       "trackPairErrors:listNotCell", {"Input 2", "second list", "struct"}},
      {"missing element", 0, [] { return cellOfShape({1, 2}, {}); }, "trackPairErrors:missingTrajectory",
       {"Element 1", "first list"}},
      {"single element", 0, [] { return listWithSecond(Array(mxCreateNumericMatrix(3, 8, mxSINGLE_CLASS, mxREAL))); },
       "trackPairErrors:badTrajectory", {"Element 2", "first list", "but is a single array."}},
      {"int16 element", 0, [] { return listWithSecond(Array(mxCreateNumericMatrix(3, 8, mxINT16_CLASS, mxREAL))); },
       "trackPairErrors:badTrajectory", {"must be a real, full double matrix, but is an int16 array."}},
      {"cell element", 1,
       [] {
         // The outer list is a proper cell array; its one element is itself an empty cell array,
         // so the refusal must come from the check on elements and not from the one on lists.
         std::vector<Array> inner;
         inner.push_back(cellRow({}));
         return cellRow(std::move(inner));
       },
       "trackPairErrors:badTrajectory", {"Element 1", "second list", "cell"}},
      {"complex element", 0, [] { return listWithSecond(Array(mxCreateDoubleMatrix(3, 8, mxCOMPLEX))); },
       "trackPairErrors:badTrajectory", {"is a complex double array"}},
      {"sparse element", 0, [] { return listWithSecond(Array(mxCreateSparse(3, 8, 2, mxREAL))); },
       "trackPairErrors:badTrajectory", {"is a sparse double array"}},
      {"6 columns in world mode", 0, [] { return listWithSecond(framesAtOrigin(1, 3, 6)); },
       "trackPairErrors:tooFewColumns", {"Element 2", "6 columns", "world", "8"}},
      {"empty matrix in world mode", 0, [] { return listWithSecond(standin::doubleMatrix(0, 0)); },
       "trackPairErrors:tooFewColumns", {"Element 2", "0 columns"}},
      {"empty threshold", 2, [] { return standin::doubleMatrix(0, 0); }, "trackPairErrors:emptyInput",
       {"Input 3", "threshold"}},
      {"char threshold", 2, [] { return Array(mxCreateString("0.5")); }, "trackPairErrors:notNumeric",
       {"Input 3", "char"}},
      {"cell mode flag", 3, [] { return cellRow({}); }, "trackPairErrors:notNumeric", {"Input 4", "cell"}},
      {"empty mode flag", 3, [] { return Array(mxCreateNumericMatrix(1, 0, mxINT32_CLASS, mxREAL)); },
       "trackPairErrors:emptyInput", {"Input 4 (worldCoordinates) must have at least one element, but is empty."}},
      {"2^31 trajectories", 0, [] { return shapeOnly(mxCELL_CLASS, {mwSize{1} << 31, 1}); },
       "trackPairErrors:tooLarge", {"2147483648"}},
      {"more than 2^31 pairs", 1, [] { return shapeOnly(mxCELL_CLASS, {1, (mwSize{1} << 30) + 1}); },
       "trackPairErrors:tooLarge", {"pairs"}},
      {"2^31 rows", 0, [] { return listWithSecond(shapeOnly(mxDOUBLE_CLASS, {mwSize{1} << 31, 8})); },
       "trackPairErrors:tooLarge", {"Element 2", "2147483648 rows"}},
      {"rows beyond 32-bit column positions", 0,
       [] { return listWithSecond(shapeOnly(mxDOUBLE_CLASS, {400000000, 8})); }, "trackPairErrors:tooLarge",
       {"400000000 rows", "world"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, since the previous row changed its copy.
    std::vector<Array> inputs = validInputs();
    // The marker 99 has to be tested first: it has no replacement to call and is no valid index.
    // Slot 4 equals the size of the valid call and appends a fifth input; slots 0 to 3 overwrite.
    if (c.slot == 99)
      inputs.pop_back();
    else if (c.slot == inputs.size())
      inputs.push_back(c.replacement());
    else
      inputs[c.slot] = c.replacement();
    expectRefusal([&] { run(inputs); }, c.identifier, c.messageParts);
  }
}

// The inputs are valid, so the output count is the only possible reason for a refusal.
// callCapturing is used in place of run because the output slots must still be inspected after the
// failure.
TEST_F(TrackPairErrorsCommand, RefusesMoreOutputsThanItGivesBeforeCreatingAny) {
  for (int requested : {4, 7}) {
    SCOPED_TRACE(requested);
    const std::vector<Array> inputs = validInputs();
    const standin::CallOutcome outcome = module->callCapturing(requested, pointers(inputs));
    ASSERT_EQ(outcome.outputs.size(), size_t(requested));
    // A slot that is not null would mean a block had been created before the count was checked.
    for (const Array& output : outcome.outputs) EXPECT_EQ(output, nullptr);
    // Throws the stored failure again so that expectRefusal can examine it like that of a direct
    // call. If nothing failed, the lambda returns normally and the expected refusal is missing.
    expectRefusal([&] { if (outcome.failure) std::rethrow_exception(outcome.failure); },
                  "trackPairErrors:tooManyOutputs",
                  {"at most 3 outputs", std::to_string(requested) + " were requested"});
  }
}

TEST_F(TrackPairErrorsCommand, ChecksTheModeBeforeCountingColumns) {
  // Six columns suffice in box mode, so the same lists pass with flag 0.
  std::vector<Array> inputs = validInputs();
  // The same list is refused in the table above, where the flag is 1, so only the flag separates
  // the two outcomes.
  inputs[0] = listWithSecond(framesAtOrigin(1, 3, 6));
  inputs[3] = standin::doubleScalar(0.0);
  // Two trajectories against one give a 2 x 1 block; getting a block at all shows that the call
  // was accepted.
  EXPECT_EQ(shapeOf(run(inputs)[0].get()), (std::vector<size_t>{2, 1}));
}

}  // namespace
