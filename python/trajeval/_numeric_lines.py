"""Reading many record lines at a time, when they hold plain numbers.

`read_numeric_lines` reads a run of whole lines of a record file in a few
passes of NumPy over its bytes and its tokens, and gives up (returns None)
on anything outside its reach: a control byte, a token that is not a
decimal number (a comment, a word, a header), an empty field, or a line
with another number of fields.  The line-by-line reader in _records.py then
reads the run by the file rules themselves, and says what is wrong where
something is.  Whatever this reader returns, that one returns too; the
tests compare them on random lines.

A number is read as Python's ``float`` reads it, correctly rounded.  Most
are read without it: a token of at most 8 bytes, an optional sign, digits
and at most one point, has at most 8 digits, which make an integer m below
10**8, and its point makes the power of ten f, so that the number is
m / 10**f.  Both m and 10**f (f <= 22) are float64 values exactly, so the
one division of the two is the correctly rounded value of m / 10**f, which
is what ``float`` returns (Clinger's fast path, which strtod takes too).
Here m carries the 8 - L zeros that fill a token of L digits to 8, and f
grows by as much: the quotient is the same number.  Every other token
(longer, with an exponent, Inf or NaN) goes to ``float`` itself, after the
same check of its form as the line rules make.
"""
from __future__ import annotations

import io
import re
from typing import Optional, Tuple

import numpy as np

from numpy.typing import NDArray

from ._types import FloatMatrix, IndexVector

# More tokens for float than this (and than 1 in 64) in a run: loadtxt
# reads the run.
_FEW_SLOW = 16
# The bytes of a run that loadtxt may read: numbers in every form the line
# rules take, and separators.
_NUMBER_BYTES = b"0123456789+-.eEinfaINFA \t\n\v\f\r,"
_SEPARATORS_TO_SPACES = bytes.maketrans(b",\t\v\f\r", b"     ")

# A number as the line rules take it.
_NUMBER = re.compile(rb"[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|[iI][nN][fF]|[nN][aA][nN])")

# Spaces around the text, so that the 8 bytes from any token's start lie in
# the buffer.
_PAD = b" " * 8
_WORD_BYTES = 8
_U64 = np.uint64
_ONES = _U64(0x0101010101010101)
_HIGH_BITS = _U64(0x8080808080808080)
_HIGH_NIBBLES = _U64(0xF0F0F0F0F0F0F0F0)
_SIXES = _U64(0x0606060606060606)
_THREES = _U64(0x3333333333333333)
_ZERO_DIGITS = _U64(0x3030303030303030)
_POINTS = _U64(0x2E2E2E2E2E2E2E2E)
# _BELOW[k]: the bytes below byte k of a little-endian 64-bit word.
_BELOW = np.array([(1 << (8 * k)) - 1 for k in range(9)], dtype=np.uint64)
_POWERS = np.array([10.0**k for k in range(23)])  # each exactly a float64


def _eight_digits(words: NDArray[np.uint64]) -> NDArray[np.uint64]:
    """The integers that 8 ASCII digits each make, from 64-bit words holding
    them in memory order (the first, most significant digit in the lowest
    byte): pairs, then fours, then all eight are joined, each step a
    multiply-add on lanes too wide to carry into one another."""
    v = words - _ZERO_DIGITS
    v = (v * _U64(10) + (v >> _U64(8))) & _U64(0x00FF00FF00FF00FF)
    v = (v * _U64(100) + (v >> _U64(16))) & _U64(0x0000FFFF0000FFFF)
    v = (v * _U64(10000) + (v >> _U64(32))) & _U64(0xFFFFFFFF)
    return v


def _commas_alone(chunk: bytes) -> bool:
    """Whether every comma of `chunk` stands between two tokens of its line,
    told from the bytes alone: with no whitespace but line ends, a comma
    with a token on either side is one that neither starts nor ends the
    chunk or a line, and has no comma beside it."""
    if any(space in chunk for space in (b" ", b"\t", b"\v", b"\f", b"\r")):
        return False
    return not (b",," in chunk or b"\n," in chunk or b",\n" in chunk or chunk.startswith(b",")
                or chunk.endswith(b","))


def read_numeric_lines(chunk: bytes, count: int) -> Optional[Tuple[FloatMatrix, IndexVector]]:
    """The records of `chunk` (whole lines) as a matrix of `count` columns
    and the line (from 0 within the chunk) of each, or None where the line
    rules must decide."""
    if not chunk:
        return None
    text = _PAD + chunk + b"\n" + _PAD
    buffer = np.frombuffer(text, dtype=np.uint8)
    # Fields are separated by \t \v \f \r, spaces and commas; any other
    # control byte (\0, say) is for the line rules.
    if ((buffer < 9) | ((buffer > 13) & (buffer < 32))).any():
        return None
    token = (buffer > 32) & (buffer != ord(","))
    # The text starts and ends with spaces, so the changes alternate: a
    # token's first byte, the byte after its last.
    edges = (token[1:] != token[:-1]).nonzero()[0] + 1
    starts, ends = edges[0::2], edges[1::2]
    tokens = len(starts)
    if tokens == 0:
        return None
    before = starts.searchsorted((buffer == ord("\n")).nonzero()[0])
    per_line = before - np.concatenate(([0], before[:-1]))
    if ((per_line != 0) & (per_line != count)).any():
        return None
    record_lines = per_line.nonzero()[0]

    commas = (buffer == ord(",")).nonzero()[0]
    if commas.size and not _commas_alone(chunk):
        # Each comma must stand alone between two tokens of its line; any
        # other comma makes an empty field.
        gap = np.searchsorted(starts, commas)
        if gap[0] == 0 or gap[-1] == tokens or (gap[1:] == gap[:-1]).any():
            return None
        token_line = np.repeat(np.arange(len(per_line)), per_line)
        if (token_line[gap - 1] != token_line[gap]).any():
            return None

    length = ends - starts
    if (length > _WORD_BYTES).sum() > max(_FEW_SLOW, tokens // 64):
        every = _read_with_loadtxt(chunk, len(record_lines), count)
        return None if every is None else (every, record_lines.astype(np.intp))

    # Each token's first 8 bytes as a little-endian word: its first byte
    # lowest.  A leading sign is taken off.
    words: NDArray[np.uint64] = np.ndarray((len(buffer) - _WORD_BYTES + 1,), dtype="<u8", buffer=text, strides=(1,))
    word = words[starts]
    lead = word & _U64(0xFF)
    negative = lead == ord("-")
    signed = negative | (lead == ord("+"))
    word >>= signed.astype(np.uint64) << _U64(3)
    length -= signed
    # The first point among the token's bytes (the lowest flag of the zero
    # byte test is exact: a byte is wrongly flagged only above a flagged
    # one), taken out: the bytes above it move down one.
    inside = np.minimum(length, 8)
    t = word ^ _POINTS
    flags = (t - _ONES) & ~t & _HIGH_BITS & _BELOW[inside]
    lowest = flags & (~flags + _U64(1))
    pointed = lowest != 0
    point = np.where(pointed, (np.frexp(lowest.astype(np.float64))[1] - 8) >> 3, 8)
    below = _BELOW[point]
    word = (word & below) | ((word >> _U64(8)) & ~below)
    digits = length - pointed
    fraction = np.where(pointed, length - 1 - point, 0)
    # The digits, filled with the digit 0 to 8 bytes: a number when every
    # byte is a digit and there is one at least.
    keep = _BELOW[np.minimum(np.maximum(digits, 0), 8)]
    word = (word & keep) | (_ZERO_DIGITS & ~keep)
    all_digits = ((word & _HIGH_NIBBLES) | (((word + _SIXES) & _HIGH_NIBBLES) >> _U64(4))) == _THREES
    fast = all_digits & (digits >= 1) & (length <= 8)

    scale = np.minimum(np.maximum(fraction + 8 - digits, 0), 22)
    slow = (~fast).nonzero()[0]
    if slow.size > max(_FEW_SLOW, tokens // 64):
        # Many tokens for float: the run's numbers all read at once.
        every = _read_with_loadtxt(chunk, len(record_lines), count)
        if every is None:
            return None
        return every, record_lines.astype(np.intp)
    values = _eight_digits(word).astype(np.float64) / _POWERS[scale]
    np.negative(values, out=values, where=negative)
    for k in slow:
        number = text[starts[k]:ends[k]]
        if not _NUMBER.fullmatch(number):
            return None
        values[k] = float(number)
    return values.reshape(-1, count), record_lines.astype(np.intp)


def _read_with_loadtxt(chunk: bytes, records: int, count: int) -> Optional[FloatMatrix]:
    """Every number of a run whose lines hold `count` tokens each (or none),
    read by numpy.loadtxt, or None when a token is not a number by the line
    rules.  Its separators are made spaces first (the line rules split at
    commas too, and read a lone \\r as a space, not as a line end).
    loadtxt reads a field as Python's float does (PyOS_string_to_double),
    whose forms, among the bytes allowed here (digits, + - . e E and the
    letters of inf and nan), are exactly those of the line rules: "infinity"
    needs a t and a y, hexadecimal an x, and nothing else is taken."""
    if chunk.translate(None, _NUMBER_BYTES):
        return None
    cleaned = chunk.translate(_SEPARATORS_TO_SPACES).decode("ascii")
    try:
        values = np.loadtxt(io.StringIO(cleaned), dtype=np.float64, comments=None, ndmin=2)
    except ValueError:
        return None
    if values.shape != (records, count):
        return None
    return values
