// scanRecords: files as text, each with the records expected (their
// numbers and lines) or the line, field and reason of the refusal; line
// ends, separators, comments, NUL bytes, a missing final newline, long
// lines, the fields read, and a stop asked for between lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scanRecords.h"
#include "stopRequest.h"

namespace {

// The default for cases expected to run to their end: it carries neither a function to ask nor a
// context.
const StopRequest neverStop{nullptr, nullptr};

// Hands scanRecords a result that already holds a stray value and a stray line number. If either
// survived, the read cases would fail, since they compare the values exactly and expect a
// refusedLine of -1. The length is passed separately, so NUL bytes inside the text reach the
// scanner instead of ending it.
ScannedRecords scan(const std::string& text, const RecordFields& fields, const StopRequest& stop = neverStop) {
  ScannedRecords scanned;
  scanned.refusedLine = 1234;  // emptied first
  scanned.values.push_back(9.0);
  scanRecords(text.data(), text.size(), fields, stop, scanned);
  return scanned;
}

// Reads each field of a record in order: all(3) gives {3, {0, 1, 2}, false}. With the last member
// false, even a field past the count must be a number, so "1 2 3 w" is refused for field 3 and not
// for having four fields.
RecordFields all(int64_t count) {
  RecordFields fields{count, {}, false};
  for (int64_t k = 0; k < count; ++k) fields.read.push_back(k);
  return fields;
}

// Copies the bytes because reading a double through an integer pointer would be undefined
// behaviour.
uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Compares bits because == would take -0.0 for 0.0 and would never match a NaN with itself. The
// size check leaves this function on a mismatch, so the loop cannot index past the shorter vector;
// the calling test goes on.
void expectSameBits(const std::vector<double>& got, const std::vector<double>& expected, const std::string& label) {
  ASSERT_EQ(got.size(), expected.size()) << label;
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(bitsOf(got[k]), bitsOf(expected[k])) << label << " at " << k;
}

// The values run record after record, each in the order of fields.read: "a 1 x 2 y" read as {3, 1,
// 1} gives 2, 1, 1. Lines count from 0 and include blank and comment lines, which is why one case
// expects records at 3 and 7.
struct ReadCase {
  const char* label;
  std::string text;
  RecordFields fields;
  std::vector<double> values;
  std::vector<int64_t> lines;
};

TEST(ScanRecords, ReadsTheRecordsOfEachFile) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<ReadCase> cases = {
      {"spaces, one record a line", "1 2 3\n4 5 6\n", all(3), {1, 2, 3, 4, 5, 6}, {0, 1}},
      {"no final newline", "1 2 3\n4 5 6", all(3), {1, 2, 3, 4, 5, 6}, {0, 1}},
      {"CRLF, and a lone CR between fields", "1 2 3\r\n4\r5\r6\r\n", all(3), {1, 2, 3, 4, 5, 6}, {0, 1}},
      {"blank lines, comments and whitespace-only lines", "\n% a\n  \t\n1 2 3\n# 4 5\n\r\n\v\f\n7 8 9\n\n",
       all(3), {1, 2, 3, 7, 8, 9}, {3, 7}},
      {"a comment after leading whitespace", "  %x\n\t# y\n1 2 3\n", all(3), {1, 2, 3}, {2}},
      {"runs of whitespace, tabs, vertical tabs, form feeds", "  1 \t 2\v\f3  \n", all(3), {1, 2, 3}, {0}},
      {"commas with and without whitespace", "1,2 , 3\n4 ,5,\t6\n", all(3), {1, 2, 3, 4, 5, 6}, {0, 1}},
      {"NUL bytes at the ends of a line are trimmed", std::string("\0 1 2 3 \0\n", 10), all(3), {1, 2, 3}, {0}},
      {"numbers in every form", "+1 -0 .5e1 5. inf -NaN\n", all(6),
       {1, -0.0, 5, 5, inf, -std::numeric_limits<double>::quiet_NaN()}, {0}},
      {"only the fields read, in their order, repeated", "a 1 x 2 y\nb,3 , c,4 z\n", {5, {3, 1, 1}, true},
       {2, 1, 1, 4, 3, 3}, {0, 1}},
      {"an empty field that is not read", "1,,2\n", {3, {0, 2}, true}, {1, 2}, {0}},
      {"an empty file", "", all(2), {}, {}},
      {"only comments", "% 1 2\n#\n", all(2), {}, {}},
  };
  for (const ReadCase& c : cases) {
    const ScannedRecords scanned = scan(c.text, c.fields);
    EXPECT_EQ(scanned.refusal, RecordRefusal::none) << c.label;
    EXPECT_EQ(scanned.refusedLine, -1) << c.label;
    expectSameBits(scanned.values, c.values, c.label);
    EXPECT_EQ(scanned.lines, c.lines) << c.label;
  }
}

// Line and field count from 0. A fieldCount refusal blames no single field, so its field is -1;
// found is 0 and unchecked for the other refusals.
struct RefusalCase {
  const char* label;
  std::string text;
  RecordFields fields;
  RecordRefusal refusal;
  int64_t line;
  int64_t field;
  int64_t found;  // fields found, for a fieldCount refusal
};

TEST(ScanRecords, RefusesTheFirstLineThatIsNotARecord) {
  // Texts with a NUL byte give their length, since a plain literal would end there. Some literals
  // are split so that an escape does not swallow the digit after it: "\05" would be one byte, and
  // "\xbf1" would run on into the 1.
  const std::vector<RefusalCase> cases = {
      {"a word", "1 2 3\n1 x 3\n1 y 3\n", all(3), RecordRefusal::notANumber, 1, 1, 0},
      {"too few fields", "1 2 3\n1 2\n", all(3), RecordRefusal::fieldCount, 1, -1, 2},
      {"too many fields", "1 2 3 4\n", all(3), RecordRefusal::fieldCount, 0, -1, 4},
      {"a word beyond the fields of a record, when all must be numbers", "1 2 3 w\n", all(3),
       RecordRefusal::notANumber, 0, 3, 0},
      {"two commas", "1,,3\n", all(3), RecordRefusal::emptyField, 0, 1, 0},
      {"two commas with whitespace between", "1, ,3\n", all(3), RecordRefusal::emptyField, 0, 1, 0},
      {"a comma at the start", ",1 2 3\n", all(3), RecordRefusal::emptyField, 0, 0, 0},
      {"a comma at the end", "1 2 3 ,\n", all(3), RecordRefusal::emptyField, 0, 3, 0},
      {"a NUL byte inside a field", std::string("1 2\0" "5 3\n", 8), all(3), RecordRefusal::notANumber, 0, 1, 0},
      {"a NUL byte between fields", std::string("1 2 \0 3\n", 8), all(3), RecordRefusal::notANumber, 0, 2, 0},
      {"hexadecimal", "1 0x1F 3\n", all(3), RecordRefusal::notANumber, 0, 1, 0},
      {"infinity spelt out", "1 infinity 3\n", all(3), RecordRefusal::notANumber, 0, 1, 0},
      {"a byte order mark", "\xef\xbb\xbf" "1 2 3\n", all(3), RecordRefusal::notANumber, 0, 0, 0},
      {"a field read that is a word", "1 2 w\n", {3, {0, 2}, true}, RecordRefusal::notANumber, 0, 2, 0},
      {"fields read, on a short line: the count", "1 w\n", {3, {0, 2}, true}, RecordRefusal::fieldCount, 0, -1, 2},
      {"a field read before the count", "w 2\n", {3, {0, 2}, true}, RecordRefusal::notANumber, 0, 0, 0},
      {"no final newline", "1 2 3\n1 2", all(3), RecordRefusal::fieldCount, 1, -1, 2},
  };
  for (const RefusalCase& c : cases) {
    const ScannedRecords scanned = scan(c.text, c.fields);
    EXPECT_EQ(scanned.refusal, c.refusal) << c.label;
    EXPECT_EQ(scanned.refusedLine, c.line) << c.label;
    EXPECT_EQ(scanned.refusedField, c.field) << c.label;
    if (c.refusal == RecordRefusal::fieldCount) {
      EXPECT_EQ(scanned.fieldsFound, c.found) << c.label;
    }
    // The records before it are kept, and its first byte is named.
    EXPECT_EQ(scanned.lines.size(), static_cast<size_t>(c.line)) << c.label;
    size_t start = 0;
    for (int64_t k = 0; k < c.line; ++k) start = c.text.find('\n', start) + 1;
    EXPECT_EQ(scanned.refusedOffset, start) << c.label;
  }
}

TEST(ScanRecords, ReadsLongLinesAndManyLines) {
  // One line of 100000 fields, and 20000 lines of 3, some with numbers
  // whose digits run past any buffer of a fixed size.
  std::string wide;
  std::vector<double> expected;
  RecordFields wideFields = all(100000);
  for (int k = 0; k < 100000; ++k) {
    // The separators alternate, as in "0.25\t1.25\t2.25, 3.25". A fraction of .25 is exact in
    // binary, so the expected bits follow from plain addition.
    wide += (k ? (k % 3 == 0 ? ", " : "\t") : "") + std::to_string(k) + ".25";
    expected.push_back(k + 0.25);
  }
  ScannedRecords scanned = scan(wide, wideFields);
  EXPECT_EQ(scanned.lines, std::vector<int64_t>{0});
  expectSameBits(scanned.values, expected, "one wide line");

  // 5000 threes differ from a third by far less than the spacing of doubles, so the text must read
  // as exactly 1.0 / 3.0.
  const std::string longDigits = "0." + std::string(5000, '3');
  std::string tall;
  expected.clear();
  for (int k = 0; k < 20000; ++k) {
    tall += std::to_string(k) + " " + (k % 100 == 0 ? longDigits : "0.5") + " -" + std::to_string(k) + "e-3\r\n";
    // The minus sign stands outside the division so that k = 0 gives -0.0, matching the text
    // "-0e-3"; negating the integer first would give +0.0 and fail the comparison of bits.
    expected.insert(expected.end(), {static_cast<double>(k), k % 100 == 0 ? 1.0 / 3.0 : 0.5, -(k / 1000.0)});
  }
  scanned = scan(tall, all(3));
  EXPECT_EQ(scanned.lines.size(), 20000u);
  EXPECT_EQ(scanned.lines.back(), 19999);
  expectSameBits(scanned.values, expected, "many lines");
}

// Counts the questions put to answer. stopAt counts from 1, and the default of -1 is never
// reached.
struct Questions {
  int64_t asked = 0;
  int64_t stopAt = -1;
};

// Counts before comparing, so stopAt = 2 says yes to the second question. The context must point
// to a Questions that outlives the scan.
bool answer(void* context) {
  Questions& questions = *static_cast<Questions*>(context);
  ++questions.asked;
  return questions.asked == questions.stopAt;
}

TEST(ScanRecords, OffersToStopBetweenLines) {
  std::string text;
  for (int k = 0; k < 5 * stopOfferWork; ++k) text += "1 2\n";
  Questions never;
  const ScannedRecords scanned = scan(text, all(2), StopRequest{answer, &never});
  EXPECT_EQ(scanned.lines.size(), static_cast<size_t>(5 * stopOfferWork));
  // One offer per stopOfferWork lines makes 5 over this text, or 4 if none follows the last
  // stretch; both are accepted.
  EXPECT_GE(never.asked, 4);
  EXPECT_LE(never.asked, 5);
  Questions second{0, 2};
  EXPECT_THROW(scan(text, all(2), StopRequest{answer, &second}), ComputationStopped);
  // Exactly two questions: the scan went on after the first no, and asked nothing more after the
  // yes.
  EXPECT_EQ(second.asked, 2);
}

}  // namespace
