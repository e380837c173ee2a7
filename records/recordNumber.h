// One field of a record read as a number, by the file rules: an optional
// sign, then decimal digits with at most one point (at least one digit, on
// either side of it) and an optional exponent (e or E, an optional sign, at
// least one digit); or Inf or NaN, in any case.  Nothing else is a number:
// no spaces, no hexadecimal, no "infinity", no digit separators.
//
// A decimal number is rounded correctly to the nearest double (ties to
// even), as Python's float rounds it: beyond the largest double it is
// infinite, below half the smallest subnormal it is zero, both signed.
// "NaN" is the quiet NaN with the sign bit clear, "-NaN" with it set.
#pragma once

// Whether [first, last) is a number; when it is, `value` holds it.
bool readRecordNumber(const char* first, const char* last, double& value);

// The plain decimal that [first, last) starts with, when one rounding gives
// it: an optional sign, at most 19 digits with at most one point, no
// exponent, digits below 2^53 scaled by at most 10^22.  Returns where it
// ends, with `value` holding it, or null.  Where it ends at `last` or at a
// byte that cannot be part of a number, it is the number readRecordNumber
// reads from the same bytes; elsewhere (before an exponent, a letter, a
// second point) the field is for readRecordNumber to read or refuse.
const char* readPlainDecimal(const char* first, const char* last, double& value);
