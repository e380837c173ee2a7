#include "scanRecords.h"

#include <algorithm>
#include <cstring>

#include "recordNumber.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What a line is trimmed of: whitespace and NUL bytes.
bool isTrimmed(char c) { return isSpace(c) || c == '\0'; }

bool isSeparatorStart(char c) { return isSpace(c) || c == ','; }

// What `scanRecords` needs to read one line: for each field below
// fieldCount whether it is read, and room for its number.
struct LineReader {
  const RecordFields& fields;
  std::vector<char> isRead;     // per field below fieldCount
  std::vector<double> numbers;  // per field below fieldCount

  explicit LineReader(const RecordFields& recordFields)
      : fields(recordFields),
        isRead(static_cast<size_t>(recordFields.fieldCount), recordFields.onlyReadFields ? 0 : 1),
        numbers(static_cast<size_t>(recordFields.fieldCount), 0.0) {
    for (const int64_t field : recordFields.read) isRead[static_cast<size_t>(field)] = 1;
  }

  // Reads the trimmed, non-empty line [first, last); false, with the
  // refusal filled in, when it is not a record.
  bool read(const char* first, const char* last, ScannedRecords& scanned) {
    const int64_t count = fields.fieldCount;
    int64_t field = 0;
    const char* p = first;
    for (;;) {
      const char* start = p;
      const bool mustRead = field < count ? isRead[static_cast<size_t>(field)] != 0 : !fields.onlyReadFields;
      if (!mustRead) {
        while (p < last && !isSeparatorStart(*p)) ++p;
      } else {
        // Most fields are plain decimals, read as their bytes are found.
        double number = 0.0;
        const char* plainEnd = readPlainDecimal(start, last, number);
        if (plainEnd != nullptr && (plainEnd == last || isSeparatorStart(*plainEnd))) {
          p = plainEnd;
        } else {
          while (p < last && !isSeparatorStart(*p)) ++p;
          if (!readRecordNumber(start, p, number)) {
            scanned.refusal = start == p ? RecordRefusal::emptyField : RecordRefusal::notANumber;
            scanned.refusedField = field;
            return false;
          }
        }
        if (field < count) numbers[static_cast<size_t>(field)] = number;
      }
      ++field;
      if (p == last) break;
      // One separator: whitespace, then a comma and whitespace after it if
      // there is one.  The line ends in neither, so a separator that reaches
      // the end had a comma, and an empty field follows it.
      while (p < last && isSpace(*p)) ++p;
      if (p < last && *p == ',') {
        ++p;
        while (p < last && isSpace(*p)) ++p;
      }
    }
    if (field != count) {
      scanned.refusal = RecordRefusal::fieldCount;
      scanned.fieldsFound = field;
      return false;
    }
    for (const int64_t column : fields.read) scanned.values.push_back(numbers[static_cast<size_t>(column)]);
    return true;
  }
};

// Room for the records that the text likely holds, so that the matrix is
// seldom moved while it grows: as many per byte as the first 64 KiB hold
// lines, and a quarter more, but never more than records of the fewest
// bytes fill the text (a digit for a field read and a separator between
// two; a digit for every field when all must be numbers).
void reserveRoom(const char* text, size_t size, const RecordFields& fields, ScannedRecords& scanned) {
  constexpr size_t sampleBytes = size_t{1} << 16;
  const size_t sample = std::min(size, sampleBytes);
  size_t sampleLines = 1;
  for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text + sample - p))));
       ++p)
    ++sampleLines;
  const double perByte = static_cast<double>(sampleLines) / static_cast<double>(std::max<size_t>(sample, 1));
  const auto likely = static_cast<size_t>(perByte * 1.25 * static_cast<double>(size)) + 1;
  const auto count = static_cast<size_t>(fields.fieldCount);
  const size_t fewestBytes = fields.onlyReadFields ? count : 2 * count - 1;
  const size_t records = std::min(likely, size / fewestBytes + 1);
  scanned.values.reserve(records * fields.read.size());
  scanned.lines.reserve(records);
}

}  // namespace

void scanRecords(const char* text, size_t size, const RecordFields& fields, const StopRequest& stop,
                 ScannedRecords& scanned) {
  scanned = ScannedRecords{};
  reserveRoom(text, size, fields, scanned);
  LineReader reader(fields);
  const char* const end = text + size;
  const char* lineStart = text;
  int64_t line = 0;
  int64_t workSinceOffer = 0;
  while (lineStart < end) {
    offerToStop(stop, workSinceOffer, 1);
    const void* newline = std::memchr(lineStart, '\n', static_cast<size_t>(end - lineStart));
    const char* lineEnd = newline != nullptr ? static_cast<const char*>(newline) : end;
    const char* first = lineStart;
    const char* last = lineEnd;
    while (first < last && isTrimmed(*first)) ++first;
    while (last > first && isTrimmed(last[-1])) --last;
    if (first < last && *first != '%' && *first != '#') {
      if (!reader.read(first, last, scanned)) {
        scanned.refusedLine = line;
        scanned.refusedOffset = static_cast<size_t>(lineStart - text);
        return;
      }
      scanned.lines.push_back(line);
    }
    lineStart = lineEnd + 1;
    ++line;
  }
}
