"""read_records: record files of every layout read into trajectory lists by
the example's rules; bad lines named by file and line; and the reader of
plain numeric lines, which reads most files, agreeing bit for bit with the
rules read line by line."""
import random
import re
import warnings

import numpy as np
import pytest

import trajeval
from trajeval import _numeric_lines, _records
from support import assert_same_bits

HEADER = "frame id left top width height worldX worldY"


def write(tmp_path, text, name="records.txt", mode="w"):
    path = tmp_path / name
    if isinstance(text, bytes):
        path.write_bytes(text)
    else:
        path.write_text(text, newline="")
    return path


def read_quietly(path, columns=None):
    with warnings.catch_warnings():
        warnings.simplefilter("error", trajeval.SuspectFramesWarning)
        return trajeval.read_records(path, columns)


def read_line_by_line(path, columns=None, monkeypatch=None):
    """read_records with every run of lines read by the line rules."""
    original = _records.read_numeric_lines
    _records.read_numeric_lines = lambda chunk, count: None
    try:
        return trajeval.read_records(path, columns, warn=False)
    finally:
        _records.read_numeric_lines = original


# Each case: the file's text, columns, and the trajectories expected as
# (identifier, rows as lists, file lines).
READER_CASES = [
    ("spaces, a comment header and blank lines",
     f"% {HEADER}\n\n1 7 10 20 5 6 0.5 -1\n2 7 11 20 5 6 0.6 -1\n\n", None,
     [(7, [[1, 7, 10, 20, 5, 6, 0.5, -1], [2, 7, 11, 20, 5, 6, 0.6, -1]], [3, 4])]),
    ("commas with and without spaces, tabs, CRLF, a header line",
     "frame,id,left,top,width,height,worldX,worldY\r\n1, 7 ,10,20,5\t6,0.5,-1\r\n# c\r\n2\t7\t11\t20\t5\t6\t.6\t-1.\r\n",
     None, [(7, [[1, 7, 10, 20, 5, 6, 0.5, -1], [2, 7, 11, 20, 5, 6, 0.6, -1]], [2, 4])]),
    ("rows out of order: identifiers ascending, frames ascending, equal frames in file order, NaN last",
     "3 9 0 0 1 1 0 0\n1 4 0 0 1 1 0 0\nnan 9 1 0 1 1 0 0\n1 9 0 0 1 1 0 0\n3 9 2 0 1 1 0 0\n2 4 0 0 1 1 0 0\n",
     None,
     [(4, [[1, 4, 0, 0, 1, 1, 0, 0], [2, 4, 0, 0, 1, 1, 0, 0]], [2, 6]),
      (9, [[1, 9, 0, 0, 1, 1, 0, 0], [3, 9, 0, 0, 1, 1, 0, 0], [3, 9, 2, 0, 1, 1, 0, 0],
           [np.nan, 9, 1, 0, 1, 1, 0, 0]], [4, 1, 5, 3])]),
    ("ten fields by position, with a confidence and a third coordinate",
     "7,1,0.9,10,20,5,6,0.5,-1,3\n7,2,0.8,11,20,5,6,0.6,-1,3\n", [1, 0, 3, 4, 5, 6, 7, 8],
     [(7, [[1, 7, 10, 20, 5, 6, 0.5, -1], [2, 7, 11, 20, 5, 6, 0.6, -1]], [1, 2])]),
    ("fields by header name; an unread field may be a word or empty",
     "track frame class x y w h gx gy\n7 2 person 11 20 5 6 0.6 -1\n7 1 car 10 20 5 6 0.5 -1\n",
     ["frame", "track", "x", "y", "w", "h", "gx", "gy"],
     [(7, [[1, 7, 10, 20, 5, 6, 0.5, -1], [2, 7, 11, 20, 5, 6, 0.6, -1]], [3, 2])]),
    ("names and positions mixed; an empty unread field",
     "track,frame,class,x,y,w,h\n7,1,,10,20,5,6\n", ["frame", 0, "x", 4, "w", 6],
     [(7, [[1, 7, 10, 20, 5, 6]], [2])]),
    ("numbers in every form: signs, points, exponents, Inf, long digits, -0 identifiers",
     "+1 -0 1e1 2.5E-1 .5 5. inf -Inf\n2 0 0.1234567890123456789 1e-320 1e308 -1e-5 NAN 12345678901234567890\n",
     None,
     [(0, [[1, -0.0, 10, 0.25, 0.5, 5, np.inf, -np.inf],
           [2, 0, 0.1234567890123456789, 1e-320, 1e308, -1e-5, np.nan, 12345678901234567890.0]], [1, 2])]),
]


@pytest.mark.parametrize("label, text, columns, expected", READER_CASES, ids=[c[0] for c in READER_CASES])
def test_reader_cases(tmp_path, label, text, columns, expected):
    path = write(tmp_path, text)
    for records in (trajeval.read_records(path, columns, warn=False), read_line_by_line(path, columns)):
        assert records.path == str(path)
        assert records.identifiers.tolist() == [identifier for identifier, _, _ in expected]
        assert len(records.trajectories) == len(expected)
        for trajectory, lines, (_, rows, numbers) in zip(records.trajectories, records.lines, expected):
            assert trajectory.flags.f_contiguous and trajectory.dtype == np.float64
            assert_same_bits(trajectory, np.array(rows, dtype=float), label)
            assert lines.tolist() == numbers


@pytest.mark.parametrize("text", ["", "\n\n", "% nothing found\n# at all\n  \n", "frame,id,left,top,width,height\n",
                                  "\ufefflone header\n"])
def test_files_without_records_give_no_trajectories(tmp_path, text):
    path = write(tmp_path, text)
    for columns, width in ((None, 8), ([0, 1, 2, 3, 4, 5], 6)):
        records = trajeval.read_records(path, columns)
        assert records.trajectories == [] and records.lines == [] and records.findings == []
        assert records.identifiers.shape == (0,)
        assert trajeval.evaluate(records, [np.zeros((1, width))]).frames_without_partner == 1


def test_a_byte_order_mark_is_not_part_of_the_first_line(tmp_path):
    plain = trajeval.read_records(write(tmp_path, "1 7 0 0 1 1 0 0\n", "plain.txt"))
    marked = trajeval.read_records(write(tmp_path, b"\xef\xbb\xbf1 7 0 0 1 1 0 0\n", "marked.txt"))
    assert_same_bits(marked.trajectories[0], plain.trajectories[0])


# Each case: lines, columns, the identifier, the line named and the text
# after "<file>, line <n>: " (or after "<file>: " where no line is named).
BAD_FILES = [
    (["frame id left", "1 1 0 0 1 1 0 0", "2 1 0 0 1 x 0 0"], None, "badRecord", 3, 'field 6, "x", is not a number.'),
    (["1 1 0 0 1 1 0 0", "2 1 0 0 1 1 0"], None, "badRecord", 2,
     "holds 7 fields, but a frame record holds 8 numbers (frame, id, left, top, width, height, worldX, worldY)."),
    (["1 1 0 0 1 1 0 0 9"], None, "badRecord", 1, "holds 9 fields, but a frame record holds 8 numbers"),
    (["1,1,0,0,,1,0,0"], None, "badRecord", 1, "field 5 is empty."),
    (["1 1 0 0 1 1 0 0,"], None, "badRecord", 1, "field 9 is empty."),
    ([",1 1 0 0 1 1 0 0"], None, "badRecord", 1, "field 1 is empty."),
    (["1 nan 0 0 1 1 0 0"], None, "badRecord", 1, "the identifier (field 2) is NaN, not a finite number."),
    (["1 1 0 0 1 1 0 0", "1 -inf 0 0 1 1 0 0"], None, "badRecord", 2, "the identifier (field 2) is -Inf"),
    (["1 1 0 0 1 1 0 0", "header after records"], None, "badRecord", 2, 'field 1, "header", is not a number.'),
    (["1 1 0 0 1 1 0 2i"], None, "badRecord", 1, 'field 8, "2i", is not a number.'),
    (["1 1 0 0 1 1 0 0x1F"], None, "badRecord", 1, 'field 8, "0x1F", is not a number.'),
    (["1 1 0 0 1 1 0 1_000"], None, "badRecord", 1, 'field 8, "1_000", is not a number.'),
    (["1 1 0 0 1 1 0 infinity"], None, "badRecord", 1, 'field 8, "infinity", is not a number.'),
    (["1 1 0 0 1 1 0 1e"], None, "badRecord", 1, 'field 8, "1e", is not a number.'),
    (["1 1 0 0 1 1 0 1.2.3"], None, "badRecord", 1, 'field 8, "1.2.3", is not a number.'),
    (["1 1 0 0 1 1 0 1\x002"], None, "badRecord", 1, 'field 8, "1\x002", is not a number.'),
    (["a b c d e f g h i", "1 1 0 0 1 1 0 0 0", "2 1 0 0 1 1 0 0"], [0, 1, 2, 3, 4, 5, 6, 7], "badRecord", 3,
     "holds 8 fields, but the records of this file hold 9."),
    (["1,1,x,0,0,1,1,0,0"], [0, 1, 3, 4, 5, 6, 7, 8], "badRecord", 1, None),  # field 3 is not read
    (["1,1,9,0,0,1,1,0,zero"], [0, 1, 3, 4, 5, 6, 7, 8], "badRecord", 1, 'field 9, "zero", is not a number.'),
    (["1 1 0 0 1 1 0 0"], ["frame", 1, 2, 3, 4, 5], "badColumns", None,
     'the frame column is named "frame", but the file has no header line (a line before the first record in which '
     "no field is a number; comment lines are not headers)."),
    (["f i x y w h", "1 1 0 0 1 1"], ["frame", 1, 2, 3, 4, 5], "badColumns", 1,
     'the header names no field "frame" (the frame column); it names "f", "i", "x", "y", "w", "h".'),
    (["f f x y w h", "1 1 0 0 1 1"], ["f", 1, 2, 3, 4, 5], "badColumns", 1,
     'the header names fields 1 and 2 "f" (the frame column)'),
    (["f i x y w", "1 1 0 0 1 1"], ["f", 1, 2, 3, 4, 5], "badColumns", 1,
     "the header names 5 fields, but the first record (line 2) holds 6, so its names cannot be matched to fields."),
    (["# c", "1 1 0 0 1 1"], [0, 1, 2, 3, 4, 6], "badColumns", 2,
     "the height column is field 7, but the first record holds 6 fields."),
]


@pytest.mark.parametrize("lines, columns, reason, line, problem", BAD_FILES)
def test_bad_files_are_named_with_the_line_and_what_is_wrong(tmp_path, lines, columns, reason, line, problem):
    path = write(tmp_path, "\n".join(lines) + "\n")
    if problem is None:  # a case that reads
        assert len(trajeval.read_records(path, columns).trajectories) == 1
        return
    for read in (trajeval.read_records, read_line_by_line):
        with pytest.raises(trajeval.RecordError) as caught:
            read(path, columns)
        error = caught.value
        assert isinstance(error, ValueError)
        assert (error.identifier, error.path, error.line) == (f"evaluateTrajectories:{reason}", str(path), line)
        where = f"{path}, line {line}: " if line is not None else f"{path}: "
        assert str(error).startswith(where + problem), str(error)
        assert "\n" not in str(error)


@pytest.mark.parametrize(
    "columns, kind, part",
    [
        ("0,1,2,3,4,5", TypeError, "must be a sequence"),
        ([0, 1, 2, 3, 4], ValueError, "must name 6 or 8 fields"),
        ([0, 1, 2, 3, 4, 5, 6], ValueError, "but names 7"),
        ([0, 1, 2, 3, 4, -5], ValueError, "columns[5] (height) is -5; field positions count from 0."),
        ([0, True, 2, 3, 4, 5], TypeError, "columns[1] (identifier) must be a field position"),
        ([0, 1, 2.0, 3, 4, 5], TypeError, "but is float"),
        ([0, 1, "", 3, 4, 5], ValueError, "columns[2] (left) is an empty name."),
    ],
)
def test_columns_of_the_wrong_kind_are_refused(tmp_path, columns, kind, part):
    path = write(tmp_path, "1 1 0 0 1 1 0 0\n")
    with pytest.raises(kind) as caught:
        trajeval.read_records(path, columns)
    assert caught.value.identifier == "evaluateTrajectories:badOption"
    assert part in str(caught.value)


def test_a_missing_file_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        trajeval.read_records(tmp_path / "missing.txt")


def test_suspect_frames_are_reported_by_line_as_check_trajectories_reports_them(tmp_path):
    path = write(tmp_path, "% t\n1 7 0 0 1 1 0 0\n2 7 0 0 1 1 0 0\n2 7 0 0 1 1 0 0\n3.5 7 0 0 1 1 0 0\n"
                           "4 8 0 0 1 1 0 0\n")
    with pytest.warns(trajeval.SuspectFramesWarning) as caught:
        records = trajeval.read_records(path)
    message = str(caught[0].message)
    assert message.startswith(f"{path}: check_trajectories found 2 problems; track_pair_errors may leave frames "
                              "unpaired there:")
    assert "\n  line 4 (identifier 7, frame 2): repeatedFrame" in message
    assert "\n  line 5 (identifier 7, frame 3.5): notWhole" in message
    expected = trajeval.check_trajectories(records.trajectories, True)
    assert records.findings == expected and [f.problem for f in expected] == ["repeatedFrame", "notWhole"]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert trajeval.read_records(path, warn=False).findings == expected
    # Boxes only: the findings of box mode.
    six = write(tmp_path, "1 7 0 0 1 1\n1 7 0 0 1 1\n", "six.txt")
    with pytest.warns(trajeval.SuspectFramesWarning):
        assert [f.problem for f in trajeval.read_records(six, [0, 1, 2, 3, 4, 5]).findings] == ["repeatedFrame"]
    # Many: ten named, and how many more.
    many = write(tmp_path, "".join(f"{k % 3}.5 {k} 0 0 1 1 0 0\n" for k in range(13)), "many.txt")
    with pytest.warns(trajeval.SuspectFramesWarning) as caught:
        trajeval.read_records(many)
    assert str(caught[0].message).count("notWhole") == 10 and str(caught[0].message).endswith("\n  and 3 more")


# ------------------------------------------------- the fast reader, fuzzed

def random_token(generator):
    """A field: mostly numbers in the forms files hold, sometimes one that
    is not a number, or a form only the line rules read."""
    roll = generator.random()
    sign = generator.choice(["", "", "", "-", "+"])
    digits = "".join(generator.choice("0123456789") for _ in range(generator.randint(1, 9)))
    if roll < 0.35:
        return sign + digits
    if roll < 0.75:
        cut = generator.randint(0, len(digits))
        return sign + digits[:cut] + "." + digits[cut:] if cut or len(digits) else sign + digits
    if roll < 0.85:
        return sign + digits + generator.choice("eE") + generator.choice(["", "-", "+"]) + str(generator.randint(0, 400))
    if roll < 0.9:
        return sign + "".join(generator.choice("0123456789") for _ in range(generator.randint(10, 25)))
    if roll < 0.93:
        return generator.choice(["nan", "Inf", "-inf", "NaN"])
    return generator.choice(["", ".", "-", "+.", "1..2", "1-2", "--1", "1e", "e5", "1e+", "x", "1.5.", ".e1", "+-3",
                             "12345678.", "-1234567", "+0.000001", "00000000", "1e5e5", "1.e5", "-.5e-3"])


def random_chunk(generator, count, lines):
    """Whole lines: records of `count` fields joined by every separator,
    and now and then a blank line, a comment, a line of another length, an
    empty field or a stray comma."""
    out = []
    for _ in range(lines):
        roll = generator.random()
        if roll < 0.03:
            out.append(generator.choice(["", "   ", "\t", "% comment", "# 1 2 3"]))
            continue
        fields = [random_token(generator) if generator.random() < 0.2 else
                  str(generator.randint(-99999, 99999)) + generator.choice(["", ".5", ".25", ".125", ".0"])
                  for _ in range(max(1, count + (generator.choice([-1, 1]) if roll > 0.995 else 0)))]
        line = fields[0]
        for field in fields[1:]:
            line += generator.choice([" ", "  ", "\t", ",", ", ", " ,", " , ", "\v", "\f", "\r"]) + field
        if generator.random() < 0.01:
            line = generator.choice([",", " ", "\t"]) + line
        if generator.random() < 0.01:
            line += generator.choice([",", " ", "\r", "\0"])
        out.append(line)
    return ("\n".join(out) + generator.choice(["", "\n", "\r\n"])).encode("latin-1")


def exact(chunk, count):
    layout = _records._Layout(tuple(range(count)), count, False)
    records, numbers = _records._ExactReader("chunk", layout).read(chunk.decode("latin-1"), 1)
    return np.array(records, dtype=np.float64).reshape(-1, count), np.array(numbers) - 1


def test_the_fast_reader_agrees_with_the_line_rules_on_random_lines():
    generator = random.Random(20)
    read_fast = 0
    for trial in range(1500):
        count = generator.choice([1, 2, 6, 8, 10])
        plain = trial % 3 == 0  # a third with numbers in the plain forms only
        chunk = random_chunk(generator, count, generator.randint(1, 40))
        if plain:
            chunk = b"\n".join(b" ".join(str(generator.randint(-10**6, 10**6) / 10**generator.randint(0, 4)).encode()
                                         for _ in range(count)) for _ in range(generator.randint(1, 40)))
        elif trial % 3 == 1:  # commas alone between the fields, or now and then beside a line end or a comma
            chunk = b"\n".join(b",".join(random_token(generator).encode() if generator.random() < 0.05 else
                                          str(generator.randint(-999, 999)).encode() for _ in range(count))
                                for _ in range(generator.randint(1, 40)))
            if generator.random() < 0.3:
                k = generator.randrange(len(chunk) + 1)
                chunk = chunk[:k] + generator.choice([b",", b"\n,", b",\n", b",,"]) + chunk[k:]
        fast = _numeric_lines.read_numeric_lines(chunk, count)
        try:
            expected = exact(chunk, count)
        except trajeval.RecordError:
            assert fast is None, chunk
            continue
        if fast is None:
            assert not plain, chunk
            continue
        read_fast += 1
        assert_same_bits(fast[0], expected[0], repr(chunk))
        assert fast[1].tolist() == expected[1].tolist(), chunk
    assert read_fast > 600  # the fast reader is reached, and not only for plain lines


def test_the_fast_reader_reads_decimal_numbers_as_float_does():
    generator = np.random.default_rng(20)
    # Numbers near every power of ten a token of 8 bytes can hold, halfway
    # cases and the largest mantissas included.
    tokens = []
    for digits in range(1, 9):
        for point in range(0, digits + 1):
            for _ in range(60):
                text = "".join(map(str, generator.integers(0, 10, digits)))
                if generator.random() < 0.1:
                    text = "9" * digits
                tokens.append(text[:point] + "." + text[point:] if point < digits else text)
    tokens += ["-" + t for t in tokens[::7]] + ["+" + t for t in tokens[::11]]
    tokens = [t for t in tokens if len(t) <= 12]
    chunk = " ".join(tokens).encode()
    values, lines = _numeric_lines.read_numeric_lines(chunk, len(tokens))
    assert lines.tolist() == [0]
    assert_same_bits(values[0], np.array([float(t) for t in tokens]))


def test_files_of_many_lines_read_alike_either_way(tmp_path):
    generator = np.random.default_rng(3)
    rows = 30000
    frames = np.arange(rows) // 7 + 1
    data = np.column_stack([frames, np.arange(rows) % 7 + 1, generator.normal(300, 100, (rows, 4)).round(2),
                            generator.normal(0, 5, (rows, 2)).round(3)])
    text = "% frame id left top width height worldX worldY\n" + "".join(
        f"{int(r[0])} {int(r[1])} {r[2]:.2f} {r[3]:.2f} {r[4]:.2f} {r[5]:.2f} {r[6]:.3f} {r[7]:.3f}\n" for r in data)
    # A comment and a NaN in the middle send some runs to the line rules.
    lines = text.splitlines(keepends=True)
    lines.insert(12345, "# a comment in the middle\n")
    lines[20000] = lines[20000].rsplit(" ", 1)[0] + " nan\n"
    path = write(tmp_path, "".join(lines))
    fast = trajeval.read_records(path)
    slow = read_line_by_line(path)
    assert len(fast.trajectories) == 7
    for a, b, la, lb in zip(fast.trajectories, slow.trajectories, fast.lines, slow.lines):
        assert_same_bits(a, b)
        assert la.tolist() == lb.tolist()
    assert re.search(r"nan", lines[20000])
