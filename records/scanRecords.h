// A record file's text read in one pass into the numbers of the fields
// wanted, with the line of each record.
//
// Lines end at \n (a \r before it is trimmed with the line's other ends).
// Each line is trimmed of spaces, \t \n \v \f \r and NUL bytes at both
// ends; a line left empty, or starting with % or #, is skipped.  Every other
// line is a record, its fields separated by a run of whitespace (space, \t,
// \v, \f, \r) or by a comma with any whitespace around it, so that two
// commas, or a comma at either end, make an empty field.  A record holds
// `fieldCount` fields; the fields read must be numbers (recordNumber.h).
// With `onlyReadFields` those are the fields in `read`; otherwise every
// field of the line is, even beyond `fieldCount`.
//
// The scan stops at the first line that is not a record, saying where and
// why; the records before it are kept.  The caller words the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stopRequest.h"

struct RecordFields {
  int64_t fieldCount;         // the fields every record holds
  std::vector<int64_t> read;  // the field (from 0) of each column read, each below fieldCount
  bool onlyReadFields;        // only the fields read must be numbers
};

enum class RecordRefusal {
  none,
  emptyField,   // a field that must be a number is empty
  notANumber,   // a field that must be a number is not one
  fieldCount,   // the line holds another number of fields
};

struct ScannedRecords {
  std::vector<double> values;  // row-major: read.size() numbers per record
  std::vector<int64_t> lines;  // the line (from 0) of each record
  RecordRefusal refusal = RecordRefusal::none;
  int64_t refusedLine = -1;    // the line (from 0) of the refusal
  size_t refusedOffset = 0;    // the byte where that line starts
  int64_t refusedField = -1;   // the field (from 0) at fault, -1 for fieldCount
  int64_t fieldsFound = 0;     // the fields the refused line holds
};

// Reads `text` (`size` bytes, any bytes) as above into `scanned`, which it
// empties first.  Offers to stop (stopRequest.h) between lines, one unit
// of work per line; a stop throws ComputationStopped.
void scanRecords(const char* text, size_t size, const RecordFields& fields, const StopRequest& stop,
                 ScannedRecords& scanned);
