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
