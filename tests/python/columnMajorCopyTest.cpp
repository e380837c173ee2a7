// The copy of a NumPy array into column-major float64 (copyColumnMajor, in
// tiles where the source is not column-major) and into row-major float64
// (copyRowMajor, the cost matrices whose rows lie closer together than their
// columns) against the plain copy element after element
// (copyColumnMajorPlain), bit for bit: every element type, both byte
// orders, C and Fortran order, slices, negative and zero strides, and
// shapes around the tiles' edges.  The sources are random bytes,
// so NaNs of every kind, subnormals and (for bool) bytes other than 0 and 1
// come up too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numberArrays.h"

namespace {

struct TypeCase {
  ElementType type;
  int64_t size;
  const char* name;
};

const TypeCase typeCases[] = {
    {ElementType::boolean, 1, "bool"},       {ElementType::int8, 1, "int8"},
    {ElementType::uint8, 1, "uint8"},        {ElementType::int16, 2, "int16"},
    {ElementType::uint16, 2, "uint16"},      {ElementType::int32, 4, "int32"},
    {ElementType::uint32, 4, "uint32"},      {ElementType::int64, 8, "int64"},
    {ElementType::uint64, 8, "uint64"},      {ElementType::float16, 2, "float16"},
    {ElementType::float32, 4, "float32"},    {ElementType::float64, 8, "float64"},
    {ElementType::longDouble, static_cast<int64_t>(sizeof(long double)), "long double"},
};

// How the elements of a rows-by-columns array lie in its buffer.
enum class Layout { fortran, c, slice, reversed, reversedRows, broadcastColumn };

const char* nameOf(Layout layout) {
  switch (layout) {
    case Layout::fortran: return "Fortran order";
    case Layout::c: return "C order";
    case Layout::slice: return "every other row and every third column of a C-ordered array";
    case Layout::reversed: return "C order, both strides negative";
    case Layout::reversedRows: return "Fortran order, rows reversed";
    case Layout::broadcastColumn: return "one column repeated (column stride 0)";
  }
  return "?";
}

// A source array of random bytes and its view.
struct Source {
  std::vector<unsigned char> bytes;
  MatrixView view;
};

Source makeSource(const TypeCase& type, bool swapped, Layout layout, int64_t rows, int64_t columns,
                  std::mt19937_64& random) {
  const int64_t s = type.size;
  int64_t elements = rows * columns;
  int64_t first = 0;  // element (0, 0), in bytes from the buffer's start
  int64_t rowStride = 0;
  int64_t columnStride = 0;
  switch (layout) {
    case Layout::fortran:
      rowStride = s;
      columnStride = s * rows;
      break;
    case Layout::c:
      rowStride = s * columns;
      columnStride = s;
      break;
    case Layout::slice: {
      // Rows 1, 3, 5, ... and columns 2, 5, 8, ... of a C-ordered array.
      const int64_t wideColumns = 3 * columns + 2;
      elements = (2 * rows + 1) * wideColumns;
      rowStride = 2 * s * wideColumns;
      columnStride = 3 * s;
      first = s * wideColumns + 2 * s;
      break;
    }
    case Layout::reversed:
      rowStride = -s * columns;
      columnStride = -s;
      first = s * (elements - 1);
      break;
    case Layout::reversedRows:
      rowStride = -s;
      columnStride = s * rows;
      first = s * (rows - 1);
      break;
    case Layout::broadcastColumn:
      elements = rows;
      rowStride = s;
      columnStride = 0;
      break;
  }
  Source source;
  source.bytes.resize(static_cast<size_t>(elements * s));
  for (unsigned char& b : source.bytes) b = static_cast<unsigned char>(random());
  source.view = MatrixView{reinterpret_cast<const char*>(source.bytes.data()) + first,
                           rows, columns, rowStride, columnStride, type.type, swapped};
  return source;
}

// Runs both copies, each into storage filled with a pattern of its own, so
// that an element either leaves unwritten shows as a difference.
void expectSameCopy(const MatrixView& view, const std::string& what) {
  const auto elements = static_cast<size_t>(view.rows * view.columns);
  std::vector<uint64_t> tiled(elements, 0x7ff4deadbeef0001u);
  std::vector<uint64_t> plain(elements, 0x7ff4deadbeef0002u);
  copyColumnMajor(view, reinterpret_cast<double*>(tiled.data()));
  copyColumnMajorPlain(view, reinterpret_cast<double*>(plain.data()));
  for (size_t k = 0; k < elements; ++k)
    if (tiled[k] != plain[k]) {
      ADD_FAILURE() << what << ": element (" << k % static_cast<size_t>(view.rows) << ", "
                    << k / static_cast<size_t>(view.rows) << ") is 0x" << std::hex << tiled[k]
                    << " in the tiled copy, 0x" << plain[k] << " in the plain one";
      return;
    }
  // The row-major copy holds element (r, c) at r * columns + c.
  std::vector<uint64_t> byRows(elements, 0x7ff4deadbeef0003u);
  copyRowMajor(view, reinterpret_cast<double*>(byRows.data()));
  const auto rows = static_cast<size_t>(view.rows);
  const auto columns = static_cast<size_t>(view.columns);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < columns; ++c)
      if (byRows[r * columns + c] != plain[r + c * rows]) {
        ADD_FAILURE() << what << ": element (" << r << ", " << c << ") is 0x" << std::hex << byRows[r * columns + c]
                      << " in the row-major copy, 0x" << plain[r + c * rows] << " in the plain one";
        return;
      }
}

struct Shape {
  int64_t rows;
  int64_t columns;
};

// One element, single rows and columns, small odd shapes, and shapes on
// either side of one and two tiles in each direction.
const Shape shapes[] = {
    {1, 1},   {1, 300},  {300, 1},  {2, 2},   {3, 5},   {5, 3},    {copyTileRows - 1, copyTileColumns - 1},
    {copyTileRows, copyTileColumns},          {copyTileRows + 1, copyTileColumns + 1},
    {2 * copyTileRows + 1, 2 * copyTileColumns - 1}, {2 * copyTileRows - 1, 2 * copyTileColumns + 1},
    {1, copyTileColumns + 1}, {copyTileRows + 1, 1}, {7, 3 * copyTileColumns + 3}, {3 * copyTileRows + 5, 6},
};

TEST(ColumnMajorCopy, TiledCopyEqualsThePlainOneForEveryTypeLayoutAndShape) {
  std::mt19937_64 random(20240917u);
  for (const TypeCase& type : typeCases)
    for (const bool swapped : {false, true})
      for (const Layout layout : {Layout::fortran, Layout::c, Layout::slice, Layout::reversed, Layout::reversedRows,
                                  Layout::broadcastColumn})
        for (const Shape& shape : shapes) {
          const Source source = makeSource(type, swapped, layout, shape.rows, shape.columns, random);
          expectSameCopy(source.view, std::string(type.name) + (swapped ? " (other byte order)" : "") + ", " +
                                          nameOf(layout) + ", " + std::to_string(shape.rows) + " x " +
                                          std::to_string(shape.columns));
        }
}

// The row-major copy is taken for the layouts whose rows lie closer together
// than their columns (a column repeated, stride 0 across columns, too), and
// never for one row or one column, which lie the same way in both orders.
TEST(ColumnMajorCopy, RowMajorCopyIsTakenWhereRowsLieCloser) {
  std::mt19937_64 random(11u);
  const TypeCase& int32 = typeCases[5];
  ASSERT_EQ(int32.type, ElementType::int32);
  const struct {
    Layout layout;
    bool byRows;
  } cases[] = {{Layout::fortran, false}, {Layout::c, true},           {Layout::slice, true},
               {Layout::reversed, true}, {Layout::reversedRows, false}, {Layout::broadcastColumn, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(nameOf(c.layout));
    EXPECT_EQ(copiesByRows(makeSource(int32, false, c.layout, 4, 3, random).view), c.byRows);
    EXPECT_FALSE(copiesByRows(makeSource(int32, false, c.layout, 1, 5, random).view));
    EXPECT_FALSE(copiesByRows(makeSource(int32, false, c.layout, 5, 1, random).view));
  }
}

// The tiles of a C-ordered double matrix of a few hundred rows and columns
// whose sizes are no multiple of anything, read where they lie: the case
// the tiles are there for.
TEST(ColumnMajorCopy, LargerCOrderedDoublesAreCopiedExactly) {
  std::mt19937_64 random(7u);
  const TypeCase& float64 = typeCases[11];
  ASSERT_EQ(float64.type, ElementType::float64);
  for (const Shape shape : {Shape{517, 389}, Shape{389, 517}, Shape{1000, 3}})
    for (const bool swapped : {false, true}) {
      const Source source = makeSource(float64, swapped, Layout::c, shape.rows, shape.columns, random);
      expectSameCopy(source.view, std::to_string(shape.rows) + " x " + std::to_string(shape.columns));
    }
}

// The plain copy itself, on a case worked out by hand: a C-ordered 2 x 3
// int16 array in the other byte order.
TEST(ColumnMajorCopy, PlainCopyReadsElementsWhereTheyLie) {
  const unsigned char bytes[] = {0, 1, 0, 2, 0, 3, 0xff, 0xfc, 0, 5, 1, 0};  // 1 2 3 / -4 5 256, big-endian
  const MatrixView view{reinterpret_cast<const char*>(bytes), 2, 3, 6, 2, ElementType::int16, true};
  double out[6];
  copyColumnMajorPlain(view, out);
  const double expected[6] = {1, -4, 2, 5, 3, 256};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], expected[k]) << k;
  copyColumnMajor(view, out);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], expected[k]) << k;
  copyRowMajor(view, out);
  const double byRows[6] = {1, 2, 3, -4, 5, 256};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], byRows[k]) << k;
}

// Small and large requests (the large ones partly in huge pages) give storage for
// every element asked for; the sanitizer build sees any shortfall.
TEST(ColumnMajorCopy, StorageHoldsEveryElementAskedFor) {
  for (const size_t elements : {size_t{1}, size_t{1000}, (size_t{2} << 20) / sizeof(double) + 1, size_t{3} << 20}) {
    const CopyStorage storage = obtainCopyStorage(elements);
    ASSERT_NE(storage.get(), nullptr);
    for (size_t k = 0; k < elements; ++k) storage[k] = static_cast<double>(k);
    EXPECT_EQ(storage[elements - 1], static_cast<double>(elements - 1));
  }
}

}  // namespace
