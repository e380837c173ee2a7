#include "recordNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isWord(const char* first, const char* last, const char* word) {
  if (last - first != 3) return false;
  for (int k = 0; k < 3; ++k)
    if (lower(first[k]) != word[k]) return false;
  return true;
}

// Where the digits of a decimal number lie, once its form is known good,
// and what they make: the integer of all the digits, while it is exact.
struct DecimalForm {
  const char* integerDigits;  // [integerDigits, point): before the point
  const char* point;          // the point, or the end of the digits
  const char* fractionEnd;    // [point + 1, fractionEnd): after it
  const char* exponent;       // the exponent's first byte after e/E, or null
  const char* last;
  uint64_t digits;         // the digits as one integer, when `digitsExact`
  bool digitsExact;        // they make at most 19 significant digits
  int64_t fractionDigits;  // digits after the point
};

// 10^k for k <= 22: each a double exactly.
constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t exactIntegerLimit = uint64_t{1} << 53;

// Adds the digit c to the integer of the digits, while it stays exact.
void addDigit(DecimalForm& form, int& significant, char c) {
  if (!form.digitsExact) return;
  if (significant == 0 && c == '0') return;
  if (++significant > 19) {
    form.digitsExact = false;
    return;
  }
  form.digits = form.digits * 10 + static_cast<uint64_t>(c - '0');
}

// Whether [first, last) (no sign) has the form of a decimal number.
bool decimalForm(const char* first, const char* last, DecimalForm& form) {
  form.digits = 0;
  form.digitsExact = true;
  int significant = 0;
  const char* p = first;
  while (p < last && isDigit(*p)) addDigit(form, significant, *p++);
  const bool integerPart = p > first;
  form.integerDigits = first;
  form.point = p;
  bool fractionPart = false;
  form.fractionDigits = 0;
  if (p < last && *p == '.') {
    ++p;
    const char* fraction = p;
    while (p < last && isDigit(*p)) addDigit(form, significant, *p++);
    fractionPart = p > fraction;
    form.fractionDigits = p - fraction;
  }
  form.fractionEnd = p;
  if (!integerPart && !fractionPart) return false;
  form.exponent = nullptr;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    form.exponent = p;
    if (p < last && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    while (p < last && isDigit(*p)) ++p;
    if (p == digits) return false;
  }
  form.last = last;
  return p == last;
}

// The exponent written after e or E, saturated far beyond any double's
// range (0 when there is none).
int64_t writtenExponent(const DecimalForm& form) {
  constexpr int64_t far = int64_t{1} << 40;
  int64_t exponent = 0;
  if (form.exponent == nullptr) return 0;
  const char* p = form.exponent;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  for (; p < form.last && exponent < far; ++p) exponent = exponent * 10 + (*p - '0');
  return negative ? -exponent : exponent;
}

// The number when one rounding gives it, as most numbers of record files
// are: when its digits make an integer m that a double holds exactly (below
// 2^53) and the power of ten p it is scaled by is at most 22 either way, so
// that 10^|p| is a double exactly too, m x 10^p or m / 10^-p is one
// correctly rounded operation on exact operands, which is the correctly
// rounded value of the decimal number.
bool readExactly(const DecimalForm& form, double& magnitude) {
  if (!form.digitsExact || form.digits > exactIntegerLimit) return false;
  const int64_t scale = writtenExponent(form) - form.fractionDigits;
  if (scale < -22 || scale > 22) return false;
  const auto m = static_cast<double>(form.digits);
  magnitude = scale >= 0 ? m * powersOfTen[scale] : m / powersOfTen[-scale];
  return true;
}

// The decimal exponent of the number's leading digit, plus one (0.d x
// 10^e), saturated far beyond any double's range; 0 for a number whose
// digits are all zero.  Only its sign is used: it tells an overflow from an
// underflow.
int64_t leadingExponent(const DecimalForm& form) {
  const int64_t exponent = writtenExponent(form);
  for (const char* p = form.integerDigits; p < form.point; ++p)
    if (*p != '0') return exponent + (form.point - p);
  const char* fraction = form.point < form.fractionEnd ? form.point + 1 : form.fractionEnd;
  for (const char* p = fraction; p < form.fractionEnd; ++p)
    if (*p != '0') return exponent - (p - fraction);
  return 0;
}

// The number from its sign and magnitude.  Negation is exact, and rounding
// to nearest is symmetric about zero, so the magnitude was rounded as the
// signed number is.
bool finish(bool negative, double magnitude, double& value) {
  value = negative ? -magnitude : magnitude;
  if (std::isnan(value)) value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
  return true;
}

}  // namespace

const char* readPlainDecimal(const char* first, const char* last, double& value) {
  const char* p = first;
  const bool negative = p < last && *p == '-';
  if (p < last && (*p == '+' || *p == '-')) ++p;
  const char* integer = p;
  uint64_t digits = 0;
  while (p < last && isDigit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
  const char* point = p;
  if (p < last && *p == '.') ++p;
  const char* fraction = p;
  while (p < last && isDigit(*p)) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
  const int64_t fractionDigits = p - fraction;
  const int64_t count = (point - integer) + fractionDigits;
  // At most 19 digits make an integer without overflow; the rest is
  // readExactly's argument, with no exponent.
  if (count == 0 || count > 19 || digits > exactIntegerLimit || fractionDigits > 22) return nullptr;
  if (p < last && (*p == 'e' || *p == 'E')) return nullptr;
  const auto m = static_cast<double>(digits);
  finish(negative, fractionDigits == 0 ? m : m / powersOfTen[fractionDigits], value);
  return p;
}

bool readRecordNumber(const char* first, const char* last, double& value) {
  bool negative = false;
  if (first < last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  double magnitude = 0.0;
  if (isWord(first, last, "inf")) {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (isWord(first, last, "nan")) {
    magnitude = std::numeric_limits<double>::quiet_NaN();
  } else {
    DecimalForm form{};
    if (!decimalForm(first, last, form)) return false;
    if (readExactly(form, magnitude)) return finish(negative, magnitude, value);
    // from_chars reads exactly this form (and more, which the check above
    // has refused), correctly rounded; it reports a result beyond the
    // doubles, either way, as out of range and leaves the value alone.
    const std::from_chars_result read = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range)
      magnitude = leadingExponent(form) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (read.ec != std::errc() || read.ptr != last)
      return false;
  }
  return finish(negative, magnitude, value);
}
