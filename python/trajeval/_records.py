"""Reading frame-record files into trajectory lists.

A frame-record file holds one line per frame of a trajectory, the fields
separated by spaces, tabs or commas.  Blank lines and lines that start with
``%`` or ``#`` are comments; lines before the first one with a number in it,
in which no field is a number, are headers.  From the first line with a
number on, every line that is not a comment is a record.

The rules are those of the example evaluation in MATLAB and Octave, which
reads the same files into the same numbers (``evaluateTrajectories``).  The
rules are written out once, line by line, in `_ExactReader`; the compiled
scanner (_numeric_lines.py) reads a file's records in one pass by the same
rules, and hands the first line it refuses to the line-by-line reader,
which words the error.
"""
from __future__ import annotations

import os
import re
import warnings
from typing import List, NamedTuple, Optional, Sequence, Tuple, Type, Union

import numpy as np

from ._checks import Finding, check_trajectories
from ._numeric_lines import ScannedLines, scan_numeric_lines
from ._types import FloatMatrix, FloatVector, IndexVector

#: The trajectory columns that a record is read into, in order.
TRAJECTORY_COLUMNS = ("frame", "identifier", "left", "top", "width", "height", "world_x", "world_y")
_DEFAULT_FIELDS = 8

#: A path to a record file.
PathLike = Union[str, "os.PathLike[str]"]
#: What `columns` takes: one entry per trajectory column, a field position
#: (from 0) or a header name.
ColumnSpec = Sequence[Union[int, str]]

# A number as Octave's str2double reads one, restricted to decimal notation:
# an optional sign, digits with at most one point, an optional exponent; or
# Inf or NaN in any case.
_NUMBER = re.compile(r"[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|[iI][nN][fF]|[nN][aA][nN])", re.ASCII)
_SEPARATOR = re.compile(r"\s*,\s*|\s+", re.ASCII)
# What Octave's strtrim takes off both ends of a line.
_TRIM = " \t\n\v\f\r\0"
_LINE_END = re.compile(r"\r?\n")


class RecordError(ValueError):
    """
    A record file that cannot be read.

    A `ValueError` whose message names the file and, where there is one, the
    line, and says what was expected and what was found.

    Parameters
    ----------
    identifier : str
        ``evaluateTrajectories:badRecord`` for a line that is not a record,
        ``evaluateTrajectories:badColumns`` for columns the file does not
        have; the identifiers of the MATLAB and Octave example.
    path : str
        The file.
    line : int or None
        The line (from 1), or None where no line is at fault.
    problem : str
        What is wrong, as a sentence.

    Attributes
    ----------
    identifier : str
        The `identifier` given.
    path : str
        The `path` given.
    line : int or None
        The `line` given.

    See Also
    --------
    read_records : What raises it.

    Examples
    --------
    >>> import trajeval
    >>> error = trajeval.RecordError("evaluateTrajectories:badRecord", "est.txt", 12, "field 4 is empty.")
    >>> print(error)
    est.txt, line 12: field 4 is empty.
    """

    def __init__(self, identifier: str, path: str, line: Optional[int], problem: str) -> None:
        where = path if line is None else f"{path}, line {line}"
        super().__init__(f"{where}: {problem}")
        self.identifier = identifier
        self.path = path
        self.line = line


class SuspectFramesWarning(UserWarning):
    """
    Frame numbers that `track_pair_errors` may leave unpaired.

    Issued by `read_records` for repeated, NaN, fractional or infinite frame
    numbers, naming their lines, as the MATLAB and Octave example warns
    (``evaluateTrajectories:suspectFrames``).

    See Also
    --------
    check_trajectories : What finds them.

    Examples
    --------
    >>> import trajeval, pathlib, tempfile, warnings
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "track.txt"
    >>> _ = path.write_text("1 7 0 0 1 1 0 0\\n1 7 0 0 1 1 0 0\\n")
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     records = trajeval.read_records(path)
    >>> caught[0].category.__name__, str(caught[0].message).splitlines()[1]
    ('SuspectFramesWarning', '  line 2 (identifier 7, frame 1): repeatedFrame')
    """


class Records(NamedTuple):
    """
    The trajectories of a record file, as `read_records` returns them.

    A named tuple: the trajectory matrices, ready for `track_pair_errors`
    and `evaluate`, with what ties each row to the file.

    Parameters
    ----------
    trajectories : list of numpy.ndarray
        One trajectory matrix per identifier, identifiers ascending: float64
        in Fortran order, one row per record, rows in ascending frame order,
        with 8 columns (frame, identifier, left, top, width, height, world
        x, world y), or 6 when the file has no world position.
    identifiers : numpy.ndarray
        The identifier of each trajectory, float64, ascending.
    lines : list of numpy.ndarray
        For each trajectory, the file line (from 1) of each of its rows.
    findings : list of Finding
        What `check_trajectories` finds in `trajectories`: repeated, NaN,
        fractional or infinite frame numbers (rows are sorted, so none is
        out of order).
    path : str
        The file read.

    See Also
    --------
    read_records : What returns it.

    Examples
    --------
    >>> import trajeval, pathlib, tempfile
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "track.txt"
    >>> _ = path.write_text("2 7 0 0 1 1 0 0\\n1 7 0 0 1 1 0 0\\n")
    >>> records = trajeval.read_records(path)
    >>> records.identifiers, records.lines
    (array([7.]), [array([2, 1])])
    """

    trajectories: List[FloatMatrix]
    identifiers: FloatVector
    lines: List[IndexVector]
    findings: List[Finding]
    path: str


class _Layout(NamedTuple):
    """Where the trajectory columns lie in a record, once the file's header
    and first record are known."""

    fields: Tuple[int, ...]  # field index (from 0) of each trajectory column
    field_count: int  # the fields every record holds
    explicit: bool  # columns were given: only the fields read must be numbers


def refuse_option(kind: Type[Exception], message: str) -> Exception:
    """A refusal of an option of the evaluation, with its identifier."""
    error = kind(f"evaluateTrajectories:badOption: {message}")
    setattr(error, "identifier", "evaluateTrajectories:badOption")
    return error


def check_columns(columns: Optional[ColumnSpec]) -> Optional[Tuple[Union[int, str], ...]]:
    """`columns` as a tuple, refused with badOption unless it is None or a
    sequence of 6 or 8 field positions (from 0) or header names."""
    if columns is None:
        return None
    if isinstance(columns, (str, bytes)) or not isinstance(columns, Sequence):
        raise refuse_option(TypeError, "columns must be a sequence of 6 or 8 field positions (from 0) or header "
                                        f"names, one per trajectory column, but is {type(columns).__name__}.")
    entries = tuple(columns)
    if len(entries) not in (6, 8):
        raise refuse_option(ValueError, f"columns must name 6 or 8 fields ({', '.join(TRAJECTORY_COLUMNS)}; the "
                                         f"last two may be left out), but names {len(entries)}.")
    for k, entry in enumerate(entries):
        if isinstance(entry, str):
            if not entry:
                raise refuse_option(ValueError, f"columns[{k}] ({TRAJECTORY_COLUMNS[k]}) is an empty name.")
        elif isinstance(entry, (int, np.integer)) and not isinstance(entry, (bool, np.bool_)):
            if entry < 0:
                raise refuse_option(ValueError, f"columns[{k}] ({TRAJECTORY_COLUMNS[k]}) is {int(entry)}; field "
                                                 "positions count from 0.")
        else:
            raise refuse_option(TypeError, f"columns[{k}] ({TRAJECTORY_COLUMNS[k]}) must be a field position "
                                            f"(an int from 0) or a header name (a str), but is "
                                            f"{type(entry).__name__}.")
    return tuple(int(e) if not isinstance(e, str) else e for e in entries)


def _is_number(field: str) -> bool:
    return _NUMBER.fullmatch(field) is not None


def _fields(line: str) -> List[str]:
    return _SEPARATOR.split(line)


class _ExactReader:
    """The reading rules, one line at a time: what every faster way of
    reading must agree with."""

    def __init__(self, path: str, layout: _Layout) -> None:
        self.path = path
        self.layout = layout

    def problem(self, fields: List[str]) -> Optional[str]:
        """What keeps `fields` from being a record, or None."""
        layout = self.layout
        read = [j for j in layout.fields if j < len(fields)] if layout.explicit else range(len(fields))
        for j in sorted(set(read)):
            if not _is_number(fields[j]):
                if not fields[j]:
                    return f"field {j + 1} is empty."
                return f'field {j + 1}, "{fields[j]}", is not a number.'
        if len(fields) != layout.field_count:
            if layout.explicit:
                return f"holds {len(fields)} fields, but the records of this file hold {layout.field_count}."
            return (f"holds {len(fields)} fields, but a frame record holds {layout.field_count} numbers (frame, id, left, "
                    "top, width, height, worldX, worldY).")
        return None

    def read(self, text: str, first_line: int) -> Tuple[List[List[float]], List[int]]:
        """The records of `text`, whose first line is line `first_line` (from
        1) of the file, and the line of each."""
        records: List[List[float]] = []
        numbers: List[int] = []
        for k, raw in enumerate(_LINE_END.split(text)):
            line = raw.strip(_TRIM)
            if not line or line[0] in "%#":
                continue
            fields = _fields(line)
            problem = self.problem(fields)
            if problem is not None:
                raise RecordError("evaluateTrajectories:badRecord", self.path, first_line + k, problem)
            records.append([float(fields[j]) if j in self.layout.fields or not self.layout.explicit else 0.0
                            for j in range(len(fields))])
            numbers.append(first_line + k)
        return records, numbers


def _split_header(data: bytes) -> Tuple[Optional[Tuple[List[str], int]], int, int]:
    """The header (its fields and line), the byte offset and the line number
    (from 1) of the first line with a number in it: the lines before it are
    blank, comments or headers."""
    header: Optional[Tuple[List[str], int]] = None
    offset = 0
    number = 1
    while offset < len(data):
        end = data.find(b"\n", offset)
        end = len(data) if end < 0 else end
        line = data[offset:end].decode("latin-1").strip(_TRIM)
        if line and line[0] not in "%#":
            fields = _fields(line)
            if any(_is_number(field) for field in fields):
                return header, offset, number
            header = (fields, number)
        offset = end + 1
        number += 1
    return header, len(data), number


def _resolve_layout(columns: Optional[Tuple[Union[int, str], ...]], header: Optional[Tuple[List[str], int]],
                    first: Optional[List[str]], path: str, first_number: int) -> _Layout:
    """Where each trajectory column lies, from `columns`, the header and the
    first record's fields."""
    if columns is None:
        return _Layout(tuple(range(_DEFAULT_FIELDS)), _DEFAULT_FIELDS, False)
    count = len(first) if first is not None else None
    fields = []
    for k, entry in enumerate(columns):
        name = TRAJECTORY_COLUMNS[k]
        if isinstance(entry, str):
            if header is None:
                raise RecordError("evaluateTrajectories:badColumns", path, None,
                                  f'the {name} column is named "{entry}", but the file has no header line (a line '
                                  "before the first record in which no field is a number; comment lines are not "
                                  "headers).")
            names, header_line = header
            matches = [j for j, field in enumerate(names) if field == entry]
            if len(matches) != 1:
                found = "names no field" if not matches else f"names fields {matches[0] + 1} and {matches[1] + 1}"
                raise RecordError("evaluateTrajectories:badColumns", path, header_line,
                                  f'the header {found} "{entry}" (the {name} column); it names '
                                  + ", ".join(f'"{field}"' for field in names) + ".")
            if count is not None and len(names) != count:
                raise RecordError("evaluateTrajectories:badColumns", path, header_line,
                                  f"the header names {len(names)} fields, but the first record (line "
                                  f"{first_number}) holds {count}, so its names cannot be matched to fields.")
            fields.append(matches[0])
        else:
            if count is not None and entry >= count:
                raise RecordError("evaluateTrajectories:badColumns", path, first_number,
                                  f"the {name} column is field {entry + 1}, but the first record holds {count} "
                                  "fields.")
            fields.append(entry)
    return _Layout(tuple(fields), count if count is not None else 0, True)


def read_numeric_lines(body: bytes, layout: _Layout) -> Optional[ScannedLines]:
    """The records of `body` by the compiled scanner, for `layout`.  Where
    this gives None, the line rules read every line themselves."""
    return scan_numeric_lines(body, layout.field_count, layout.fields if layout.explicit else None)


def _read_body(body: bytes, first_number: int, layout: _Layout, path: str) -> Tuple[FloatMatrix, IndexVector]:
    """The records from the first record line on, as a matrix of the fields
    read (`layout.fields`, in that order), and the line of each."""
    exact = _ExactReader(path, layout)
    if not body:
        return np.zeros((0, len(layout.fields))), np.zeros(0, dtype=np.intp)
    scanned = read_numeric_lines(body, layout)
    if scanned is not None and scanned.refused_line >= 0:
        # The line rules word what is wrong with the line refused.
        end = body.find(b"\n", scanned.refused_offset)
        line = body[scanned.refused_offset:len(body) if end < 0 else end]
        exact.read(line.decode("latin-1"), first_number + scanned.refused_line)
        scanned = None  # they take the line: they read the whole file, and decide
    if scanned is not None:
        return scanned.values, scanned.lines + first_number
    records, numbers = exact.read(body.decode("latin-1"), first_number)
    all_fields = np.array(records, dtype=np.float64).reshape(-1, layout.field_count)
    return all_fields[:, list(layout.fields)], np.array(numbers, dtype=np.intp)


def _split_by_identifier(records: FloatMatrix, lines: IndexVector) -> Tuple[List[FloatMatrix], FloatVector,
                                                                            List[IndexVector]]:
    """One trajectory per identifier (column 2), identifiers ascending, rows
    in ascending frame order (equal frame numbers in file order, NaN frames
    last)."""
    if len(records) == 0:
        return [], np.zeros(0), []
    identifiers = records[:, 1]
    order = np.argsort(identifiers, kind="stable")
    grouped = identifiers[order]
    starts = np.flatnonzero(grouped[1:] != grouped[:-1]) + 1
    frames = records[order, 0]
    # Within each identifier the rows keep file order so far; a file written
    # frame by frame has them in frame order already.  Otherwise they are
    # sorted by frame within each identifier, stably (NaN frames go last):
    # by frame, then by the identifier's group, both stably, which is the
    # one order by identifier, then frame, then file line.  The groups are
    # numbered in ascending order, so small numbers sort as the identifiers
    # do, and NumPy sorts 16-bit integers stably in one pass.
    ascending = frames[1:] >= frames[:-1]
    ascending[starts - 1] = True
    if not ascending.all():
        counts = np.diff(starts, prepend=0, append=len(order))
        group = np.repeat(np.arange(len(counts), dtype=np.uint16 if len(counts) <= 1 << 16 else np.intp), counts)
        by_frame = np.argsort(frames, kind="stable")
        order = order[by_frame[np.argsort(group[by_frame], kind="stable")]]
        grouped = identifiers[order]
    # take copies whole rows, faster than indexing by an array.
    ordered = np.take(records, order, axis=0)
    # -0 and 0 are one identifier; it is reported as 0.
    unique = np.concatenate([grouped[:1], grouped[starts]]) + 0.0
    trajectories = [np.asfortranarray(part) for part in np.split(ordered, starts)]
    return trajectories, unique, np.split(lines[order], starts)


def _frame_findings(trajectories: List[FloatMatrix], world_coordinates: bool) -> List[Finding]:
    """What check_trajectories finds in trajectories whose rows are sorted
    by frame.  Only the trajectories with a repeated, NaN, infinite or
    fractional frame number can have findings; the others are handed to it
    as matrices without rows, which have none, so that the findings keep
    their indices and messages."""
    if not trajectories:
        return []
    frames = np.concatenate([t[:, 0] for t in trajectories])
    lengths = np.array([len(t) for t in trajectories])
    first_rows = np.cumsum(lengths) - lengths
    suspect_row = ~np.isfinite(frames)
    suspect_row[np.isfinite(frames)] |= frames[np.isfinite(frames)] != np.trunc(frames[np.isfinite(frames)])
    repeated = np.zeros(len(frames), dtype=bool)
    repeated[1:] = frames[1:] == frames[:-1]
    repeated[first_rows] = False
    suspect = np.zeros(len(trajectories), dtype=bool)
    suspect[np.searchsorted(first_rows, np.flatnonzero(suspect_row | repeated), side="right") - 1] = True
    if not suspect.any():
        return []
    empty = np.zeros((0, trajectories[0].shape[1]), order="F")
    return check_trajectories([t if s else empty for t, s in zip(trajectories, suspect)], world_coordinates)


def _warn_about_frames(records: Records, stacklevel: int) -> None:
    """A warning naming the lines whose frame numbers track_pair_errors may
    leave unpaired, as the MATLAB and Octave example warns."""
    findings = records.findings
    if not findings:
        return
    details = []
    for finding in findings[:10]:
        identifier = _general(records.identifiers[finding.trajectory])
        if finding.row is not None:
            frame = _general(records.trajectories[finding.trajectory][finding.row, 0])
            line = records.lines[finding.trajectory][finding.row]
            details.append(f"\n  line {line} (identifier {identifier}, frame {frame}): {finding.problem}")
        else:
            details.append(f"\n  identifier {identifier}: {finding.problem}")
    if len(findings) > 10:
        details.append(f"\n  and {len(findings) - 10} more")
    warnings.warn(f"{records.path}: check_trajectories found {len(findings)} problems; track_pair_errors may leave "
                  f"frames unpaired there:{''.join(details)}", SuspectFramesWarning, stacklevel=stacklevel)


def _general(value: float) -> str:
    """A number as Octave's %g prints it."""
    value = float(value)
    if np.isnan(value):
        return "NaN"
    if np.isinf(value):
        return "Inf" if value > 0 else "-Inf"
    return "%g" % value


def read_records(path: PathLike, columns: Optional[ColumnSpec] = None, *, warn: bool = True) -> Records:
    """
    Read a frame-record file into a list of trajectories.

    Reads the records of a file (one line per frame of a trajectory) and
    splits them into trajectory matrices by identifier, as
    `track_pair_errors` takes them: identifiers ascending, the rows of each
    in ascending frame order.  The same rules, and the same numbers, as the
    MATLAB and GNU Octave example ``evaluateTrajectories``.

    Parameters
    ----------
    path : str or os.PathLike
        The file.  Fields are separated by spaces, tabs or commas (with or
        without spaces around them).  Blank lines and lines that start with
        ``%`` or ``#`` are skipped, and so are header lines (lines in which
        no field is a number) before the first record.  A number is decimal
        (``12``, ``-0.5``, ``.5``, ``3.``, ``1e-3``) or ``Inf`` or ``NaN`` in
        any case, with an optional sign.
    columns : sequence of int or str, optional
        Where the trajectory columns (frame, identifier, left, top, width,
        height, world x, world y) lie in a record: one entry per column, a
        field position (from 0) or the field's name in the header line; 6
        entries for a file without world positions (its trajectories then
        have 6 columns and take box mode only).  Every record then holds as
        many fields as the first, and only the fields named must be
        numbers.  By default a record is eight numbers in that order.
    warn : bool, default True
        Issue a `SuspectFramesWarning` naming the lines of repeated, NaN,
        fractional or infinite frame numbers.

    Returns
    -------
    Records
        The trajectories, their identifiers, the file line of each row, the
        findings of `check_trajectories`, and the path.  A file without
        records gives no trajectories.

    Raises
    ------
    RecordError
        A line that is not a record, an identifier that is not a finite
        number (``evaluateTrajectories:badRecord``), or `columns` that the
        file does not have (``evaluateTrajectories:badColumns``): the
        message names the file, the line and what is wrong.
    OSError
        The file cannot be read (FileNotFoundError when there is none).
    TypeError
        ``evaluateTrajectories:badOption``: `columns` is not a sequence of
        ints and strs.
    ValueError
        ``evaluateTrajectories:badOption``: `columns` has neither 6 nor 8
        entries, or an entry is negative or an empty name.

    See Also
    --------
    evaluate : Evaluate an estimate against a reference, from files.
    check_trajectories : What the findings are.

    Notes
    -----
    Numbers are read exactly as Python's ``float`` reads them (correctly
    rounded).  The records are read in one pass of compiled code, which
    releases the GIL (files can be read on threads side by side) and stops
    on Ctrl-C.

    Examples
    --------
    >>> import trajeval, pathlib, tempfile
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "estimate.csv"
    >>> _ = path.write_text("track,frame,x,y,w,h,score\\n"
    ...                     "4,2,10,20,5,8,0.9\\n"
    ...                     "4,1,11,20,5,8,0.8\\n")
    >>> records = trajeval.read_records(path, ["frame", "track", "x", "y", "w", "h"])
    >>> records.trajectories[0]
    array([[ 1.,  4., 11., 20.,  5.,  8.],
           [ 2.,  4., 10., 20.,  5.,  8.]])
    """
    path = os.fspath(path)
    checked_columns = check_columns(columns)
    with open(path, "rb") as file:
        data = file.read()
    if data.startswith(b"\xef\xbb\xbf"):  # a UTF-8 byte order mark is not part of the first line
        data = data[3:]
    header, offset, first_number = _split_header(data)
    body = data[offset:]
    first_fields = None
    if body:
        end = body.find(b"\n")
        first_fields = _fields(body[:len(body) if end < 0 else end].decode("latin-1").strip(_TRIM))
    layout = _resolve_layout(checked_columns, header, first_fields, path, first_number)
    selected, lines = _read_body(body, first_number, layout, path)
    bad = np.flatnonzero(~np.isfinite(selected[:, 1]))
    if bad.size:
        raise RecordError("evaluateTrajectories:badRecord", path, int(lines[bad[0]]),
                          f"the identifier (field {layout.fields[1] + 1}) is {_general(selected[bad[0], 1])}, not a "
                          "finite number.")
    trajectories, identifiers, row_lines = _split_by_identifier(selected, lines)
    findings = _frame_findings(trajectories, len(layout.fields) == 8)
    records = Records(trajectories, identifiers, row_lines, findings, path)
    if warn:
        _warn_about_frames(records, stacklevel=2)
    return records


read_records.__module__ = "trajeval"
for _name in (RecordError, SuspectFramesWarning, Records):
    _name.__module__ = "trajeval"
