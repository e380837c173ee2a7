"""Reading record lines many at a time, by the compiled scanner.

`scan_numeric_lines` hands the bytes of a record file, from its first
record on, to trajeval._core._scan_records (records/scanRecords.h), which
reads them in one pass with the GIL released: line ends, blank and comment
lines, the separators, and every field read as a number exactly as
Python's ``float`` reads it (correctly rounded), with Inf and NaN and
nothing else outside decimal notation.  It stops at the first line that is
not a record and says where it starts; the line-by-line reader in
_records.py reads that line again and words what is wrong.  The tests
compare the two on random lines.
"""
from __future__ import annotations

from typing import NamedTuple, Optional, Sequence, Tuple

from . import _core
from ._types import FloatMatrix, IndexVector


class ScannedLines(NamedTuple):
    """What the scanner read: a row of `values` and a line (from 0) per
    record, and the line and byte offset of the first line that is not a
    record, or -1 and -1."""

    values: FloatMatrix
    lines: IndexVector
    refused_line: int
    refused_offset: int


def scan_numeric_lines(data: bytes, count: int, fields: Optional[Sequence[int]] = None,
                       offset: int = 0) -> ScannedLines:
    """The records of `data` from byte `offset` on, each of `count` fields:
    the numbers of `fields` (positions from 0, in that order, and only
    those need be numbers), or of every field, all numbers, when `fields` is
    None."""
    read = list(range(count)) if fields is None else list(fields)
    values, lines, refused_line, refused_offset = _core._scan_records(data, offset, count, read, fields is not None)
    return ScannedLines(values, lines, refused_line, refused_offset)


def read_numeric_lines(chunk: bytes, count: int) -> Optional[Tuple[FloatMatrix, IndexVector]]:
    """The records of `chunk`, every one of `count` numbers, as a matrix and
    the line (from 0) of each; None when a line is not such a record."""
    scanned = scan_numeric_lines(chunk, count)
    if scanned.refused_line >= 0:
        return None
    return scanned.values, scanned.lines
