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

// Where the digits of a decimal number lie, once its form is known good.
struct DecimalForm {
  const char* integerDigits;  // [integerDigits, point): before the point
  const char* point;          // the point, or the end of the digits
  const char* fractionEnd;    // [point + 1, fractionEnd): after it
  const char* exponent;       // the exponent's first byte after e/E, or null
  const char* last;
};

// Whether [first, last) (no sign) has the form of a decimal number.
bool decimalForm(const char* first, const char* last, DecimalForm& form) {
  const char* p = first;
  while (p < last && isDigit(*p)) ++p;
  const bool integerPart = p > first;
  form.integerDigits = first;
  form.point = p;
  bool fractionPart = false;
  if (p < last && *p == '.') {
    ++p;
    const char* fraction = p;
    while (p < last && isDigit(*p)) ++p;
    fractionPart = p > fraction;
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

// The decimal exponent of the number's leading digit, plus one (0.d x
// 10^e), saturated far beyond any double's range; 0 for a number whose
// digits are all zero.  Only its sign is used: it tells an overflow from an
// underflow.
int64_t leadingExponent(const DecimalForm& form) {
  constexpr int64_t far = int64_t{1} << 40;
  int64_t exponent = 0;
  if (form.exponent != nullptr) {
    const char* p = form.exponent;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p < form.last && exponent < far; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  for (const char* p = form.integerDigits; p < form.point; ++p)
    if (*p != '0') return exponent + (form.point - p);
  const char* fraction = form.point < form.fractionEnd ? form.point + 1 : form.fractionEnd;
  for (const char* p = fraction; p < form.fractionEnd; ++p)
    if (*p != '0') return exponent - (p - fraction);
  return 0;
}

}  // namespace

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
    // from_chars reads exactly this form (and more, which the check above
    // has refused), correctly rounded; it reports a result beyond the
    // doubles, either way, as out of range and leaves the value alone.
    const std::from_chars_result read = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range)
      magnitude = leadingExponent(form) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (read.ec != std::errc() || read.ptr != last)
      return false;
  }
  // Negation is exact, and rounding to nearest is symmetric about zero.
  value = negative ? -magnitude : magnitude;
  if (std::isnan(value)) value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
  return true;
}
