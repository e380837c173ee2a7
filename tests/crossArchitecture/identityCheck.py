"""The same calls through two builds of the modules, compared bit for bit.

    identityCheck.py cases <case file>
        writes the table of calls (the case file of tests/commands/
        standinCaseRunner.cpp): cost matrices of every kind and shape for
        optimalAssignment, blocks of trajectory pairs in both modes for
        trackPairErrors and pairs whose threshold lies at a frame's measure,
        and a few calls that are refused.
    identityCheck.py compare <results> <other results>
        compares two runs of that table (each the result file of a case
        runner of one build): the same cases, the same refusals, the same
        output shapes, and every output double the same bits, except that
        any NaN equals any NaN, whose sign and payload follow the processor.

The table is drawn once, from fixed seeds, and both builds read the same
file, so they are given the same bits whatever draws them.  Standard library
only.
"""
import math
import random
import struct
import sys

NAN_SIGNED = 0xFFF8000000000000  # the NaN x86-64 makes: sign bit set
NAN_QUIET = 0x7FF8000000000000  # the NaN aarch64 makes
NAN_PAYLOAD = 0x7FF8000000C0FFEE  # a NaN that carries a payload
NAN_SIGNALLING = 0x7FF0000000000001


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def hex_of(x):
    return "%016x" % (x if isinstance(x, int) else bits_of(x))


def matrix(rows, columns, column_major):
    """A double matrix; elements are floats or, for exact NaN patterns, bit patterns (int)."""
    assert len(column_major) == rows * columns
    return "double %d %d %s" % (rows, columns, " ".join(hex_of(x) for x in column_major))


def cell(rows, columns, elements):
    assert len(elements) == rows * columns
    return "cell %d %d %s" % (rows, columns, " ".join(elements))


# Cost matrices --------------------------------------------------------------

COST_KINDS = (
    "uniform",  # reals in [0, 1)
    "smallWhole",  # whole numbers 0 to 9: ties everywhere
    "largeRange",  # reals from -1e15 to 1e15 and whole numbers near 2^48 and 2^52
    "nanCells",  # reals with NaN cells of several bit patterns, and infinities
    "spread",  # magnitudes 2^-30 to 2^29, both signs
    "signedZeros",  # +0.0 and -0.0 among 1 to 3
    "infinities",  # reals with +inf and -inf cells
    "evaluation",  # pair costs beside "leave" blocks of 1e7 and a zero block; 1e8 now and then
    "padding",  # 1e8 and its neighbours among small whole numbers
)


def draw_cost(kind, rows, columns, rng):
    count = rows * columns
    if kind == "uniform":
        return [rng.random() for _ in range(count)]
    if kind == "smallWhole":
        return [float(rng.randint(0, 9)) for _ in range(count)]
    if kind == "largeRange":
        out = []
        for _ in range(count):
            p = rng.random()
            if p < 0.4:
                out.append((rng.random() * 2.0 - 1.0) * 1e15)
            elif p < 0.7:
                out.append(float(2**48 - rng.randint(0, 40)) * rng.choice((1.0, -1.0)))
            else:
                out.append(float(2**52 + rng.randint(-20, 20)))
        return out
    if kind == "nanCells":
        share = rng.uniform(0.01, 0.3)
        nans = (NAN_SIGNED, NAN_QUIET, NAN_PAYLOAD, NAN_SIGNALLING)
        out = []
        for _ in range(count):
            p = rng.random()
            if p < share / 2:
                out.append(rng.choice(nans))
            elif p < share:
                out.append(rng.choice((float("inf"), float("-inf"))))
            else:
                out.append(rng.random() * 10.0 - 5.0)
        if rng.random() < 0.3:
            out[0] = rng.choice(nans)  # the first cell: every potential NaN
        return out
    if kind == "spread":
        return [rng.choice((1.0, -1.0)) * rng.uniform(1.0, 2.0) * 2.0 ** rng.randint(-30, 28) for _ in range(count)]
    if kind == "signedZeros":
        return [rng.choice((0.0, -0.0, 0.0, -0.0, 1.0, 2.0, 3.0)) for _ in range(count)]
    if kind == "infinities":
        share = rng.uniform(0.01, 0.25)
        return [
            rng.choice((float("inf"), float("inf"), float("-inf"))) if rng.random() < share else rng.random() * 10.0
            for _ in range(count)
        ]
    if kind == "evaluation":
        references = max(1, rows // 2)
        estimates = max(1, columns // 2)
        lengths = [float(rng.randint(20, 300)) for _ in range(rows + columns)]
        out = [0.0] * count
        for j in range(columns):
            for i in range(rows):
                if i < references and j < estimates:
                    c = lengths[i] + lengths[rows + j] - 2.0 * rng.randint(0, 15) * (rng.random() < 0.3)
                elif i < references or j < estimates:
                    c = lengths[i] if (i < references and j - estimates == i) or (j < estimates and i - references == j) else 1e7
                else:
                    c = 0.0
                if rng.random() < 0.01:
                    c = 1e8
                out[i + j * rows] = c
        return out
    if kind == "padding":
        up = struct.unpack("<d", struct.pack("<Q", bits_of(1e8) + 1))[0]
        down = struct.unpack("<d", struct.pack("<Q", bits_of(1e8) - 1))[0]
        return [rng.choice((1e8, 1e8, up, down)) if rng.random() < 0.4 else float(rng.randint(0, 9)) for _ in range(count)]
    raise ValueError(kind)


def cost_shapes(rng):
    """Square, wide and tall shapes, from 1 x 1 to 150 x 150, 2000 x 6 and 6 x 2000."""
    shapes = []
    for n in (1, 2, 3, 5, 8, 13, 31, 64, 65, 130):
        shapes.append(("square", n, n))
    shapes.append(("square", 150, 150))
    for rows, columns in ((1, 2), (2, 9), (3, 40), (5, 64), (6, 2000), (12, 300), (40, 130), (2, 1500)):
        shapes.append(("wide", rows, columns))
    for rows, columns in ((2, 1), (9, 2), (40, 3), (64, 5), (2000, 6), (300, 12), (130, 40), (600, 2)):
        shapes.append(("tall", rows, columns))
    for _ in range(4):
        rows, columns = rng.randint(1, 90), rng.randint(1, 90)
        shapes.append(("square" if rows == columns else "wide" if rows < columns else "tall", rows, columns))
    return shapes


def cost_cases(rng):
    cases = []
    for shape, rows, columns in cost_shapes(rng):
        for kind in COST_KINDS:
            # The larger shapes once per kind, the smaller twice.
            for trial in range(1 if rows * columns > 5000 else 2):
                cost = draw_cost(kind, rows, columns, rng)
                name = "cost-%s-%s-%dx%d-%d" % (kind, shape, rows, columns, trial)
                cases.append("case %s optimalAssignment 2 1 %s" % (name, matrix(rows, columns, cost)))
    return cases


# Trajectory pairs -----------------------------------------------------------


def draw_trajectory(rng, path, frames, spread, oddity):
    """Rows frame, id, left, top, width, height, world x, world y along a path
    of positions (frame -> (x, y)), jittered; `oddity` adds what input may hold."""
    columns = 9 if rng.random() < 0.1 else 8
    rows = []
    for frame in frames:
        x, y = path(frame)
        width = spread * rng.uniform(20.0, 60.0)
        height = spread * rng.uniform(40.0, 120.0)
        left = x * spread + rng.gauss(0.0, 4.0 * spread)
        top = y * spread + rng.gauss(0.0, 4.0 * spread)
        world_x = x / 50.0 + rng.gauss(0.0, 0.2)
        world_y = y / 50.0 + rng.gauss(0.0, 0.2)
        row = [float(frame), 7.0, left, top, width, height, world_x, world_y] + [3.0] * (columns - 8)
        rows.append(row)
    if oddity == "nanValues" and rows:
        for _ in range(max(1, len(rows) // 10)):
            rows[rng.randrange(len(rows))][rng.choice((2, 3, 4, 5, 6, 7))] = rng.choice((NAN_QUIET, NAN_SIGNED))
    elif oddity == "degenerateBoxes" and rows:
        for _ in range(max(1, len(rows) // 5)):
            row = rows[rng.randrange(len(rows))]
            row[rng.choice((4, 5))] = rng.choice((0.0, -0.0, -5.0, float("inf")))
    elif oddity == "repeatedFrames" and len(rows) > 2:
        k = rng.randrange(1, len(rows))
        rows[k][0] = rows[k - 1][0]
    elif oddity == "unsorted" and len(rows) > 3:
        k = rng.randrange(len(rows) - 1)
        rows[k][0], rows[k + 1][0] = rows[k + 1][0], rows[k][0]
    elif oddity == "nanFrame" and len(rows) > 1:
        rows[rng.randrange(len(rows))][0] = NAN_QUIET
    elif oddity == "fractionalFrames" and rows:
        for row in rows:
            if rng.random() < 0.2:
                row[0] += 0.5
    elif oddity == "hugeFrames" and rows:
        offset = float(2**31 - 400)
        for row in rows:
            row[0] += offset
    column_major = [rows[r][c] for c in range(columns) for r in range(len(rows))]
    return matrix(len(rows), columns, column_major)


def frames_of(rng, span):
    first = rng.randint(-5, span)
    length = rng.randint(1, 120)
    frames = []
    frame = first
    while len(frames) < length:
        frames.append(frame)
        frame += 1 if rng.random() < 0.85 else rng.randint(2, 9)
    return frames


ODDITIES = (None, None, None, "nanValues", "degenerateBoxes", "repeatedFrames", "unsorted", "nanFrame",
            "fractionalFrames", "hugeFrames")


def pair_block(rng, block):
    count_a = rng.randint(0, 10) if block % 10 else 0
    count_b = rng.randint(1, 10) if block % 7 else 0
    spread = 2.0 ** rng.randint(-30, 29) if block % 4 == 3 else 1.0
    oddity = rng.choice(ODDITIES)

    # People walking on straight lines; list B follows list A's people
    # (shifted, split, or missed) and adds some of its own.
    people = []
    for _ in range(max(count_a, count_b)):
        x0, y0 = rng.uniform(0, 800), rng.uniform(0, 600)
        vx, vy = rng.uniform(-3, 3), rng.uniform(-3, 3)
        people.append(lambda f, x0=x0, y0=y0, vx=vx, vy=vy: (x0 + vx * f, y0 + vy * f))
    list_a = [draw_trajectory(rng, people[k], frames_of(rng, 200), spread, oddity) for k in range(count_a)]
    list_b = []
    for k in range(count_b):
        person = people[rng.randrange(len(people))] if rng.random() < 0.8 else people[k]
        list_b.append(draw_trajectory(rng, person, frames_of(rng, 200), spread, oddity if rng.random() < 0.5 else None))
    rows_a, rows_b = (1, count_a) if rng.random() < 0.5 else (count_a, 1)
    rows_b2, columns_b2 = (count_b, 1) if rng.random() < 0.5 else (1, count_b)
    return cell(rows_a, count_a // rows_a if rows_a else 0, list_a) if count_a else "cell 0 0", \
        cell(rows_b2, columns_b2, list_b) if count_b else "cell 1 0"


def pair_cases(rng, blocks):
    cases = []
    for block in range(blocks):
        list_a, list_b = pair_block(rng, block)
        for world in (False, True):
            if world:
                threshold = rng.choice((0.5, 1.0, 2.0, 0.25, 1e9, 0.0, rng.uniform(0.0, 3.0)))
            else:
                threshold = rng.choice((0.5, 0.3, 0.7, 0.0, 1.0, rng.random()))
            mode = "world" if world else "box"
            name = "pairs-%s-%d" % (mode, block)
            cases.append("case %s trackPairErrors 3 4 %s %s %s %s" % (
                name, list_a, list_b, matrix(1, 1, [threshold]), matrix(1, 1, [1.0 if world else 0.0])))
    return cases


def clipped_overlap(own_low, own_high, partner_low, partner_high):
    high = partner_high if partner_high < own_high else own_high
    low = partner_low if partner_low > own_low else own_low
    overlap = high - low
    return overlap if overlap > 0.0 else 0.0


def frame_measure(a, b, world):
    """The measure of row a against row b, each operation rounded on its own
    as the modules form it (Python's float arithmetic fuses nothing)."""
    if world:
        d7 = a[6] - b[6]
        d8 = a[7] - b[7]
        return math.sqrt(d7 * d7 + d8 * d8)
    width = clipped_overlap(a[2], a[2] + a[4], b[2], b[2] + b[4])
    height = clipped_overlap(a[3], a[3] + a[5], b[3], b[3] + b[5])
    intersection = height * width
    areas = a[4] * a[5] + b[4] * b[5]
    return intersection / (areas - intersection)


def threshold_cases(rng, pairs):
    """Two trajectories of eight frames and a threshold at one frame's own
    measure or one unit in the last place beside it: whether that frame
    counts rests on the last bit of its measure.  Every other pair has its
    last frame far from the others, which the frame tables do not take."""
    cases = []
    for world in (False, True):
        mode = "world" if world else "box"
        for pair in range(pairs):
            rows_a, rows_b = [], []
            for frame in (1, 2, 3, 4, 5, 6, 7, 8 if pair % 2 == 0 else 1000):
                left, top = rng.uniform(0, 500), rng.uniform(0, 500)
                width, height = rng.uniform(10, 80), rng.uniform(10, 160)
                x, y = rng.uniform(-20, 20), rng.uniform(-20, 20)
                rows_a.append([float(frame), 1.0, left, top, width, height, x, y])
                rows_b.append([float(frame), 2.0, left + rng.uniform(-15, 15), top + rng.uniform(-15, 15),
                               width * rng.uniform(0.7, 1.3), height * rng.uniform(0.7, 1.3),
                               x + rng.uniform(-1, 1), y + rng.uniform(-1, 1)])
            k = rng.randrange(8)
            measure = frame_measure(rows_a[k], rows_b[k], world)
            a = matrix(8, 8, [rows_a[r][c] for c in range(8) for r in range(8)])
            b = matrix(8, 8, [rows_b[r][c] for c in range(8) for r in range(8)])
            for side, threshold in (("below", math.nextafter(measure, -math.inf)), ("at", measure),
                                    ("above", math.nextafter(measure, math.inf))):
                cases.append("case threshold-%s-%d-%s trackPairErrors 3 4 %s %s %s %s" % (
                    mode, pair, side, cell(1, 1, [a]), cell(1, 1, [b]), matrix(1, 1, [threshold]),
                    matrix(1, 1, [1.0 if world else 0.0])))
    return cases


def refused_cases():
    box_only = matrix(2, 6, [1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 10.0, 10.0, 10.0, 10.0])
    return [
        "case refused-worldColumns trackPairErrors 3 4 %s %s %s %s"
        % (cell(1, 1, [box_only]), cell(1, 1, [box_only]), matrix(1, 1, [0.5]), matrix(1, 1, [1.0])),
        "case refused-noInput optimalAssignment 1 0",
        "case refused-outputs optimalAssignment 3 1 %s" % matrix(1, 1, [2.0]),
        "case refused-inputs trackPairErrors 1 1 %s" % cell(0, 0, []),
    ]


def write_cases(path):
    rng = random.Random(20240521)
    costs = cost_cases(rng)
    pairs = pair_cases(rng, 120)
    thresholds = threshold_cases(rng, 60)
    refused = refused_cases()
    with open(path, "w") as out:
        for case in costs + pairs + thresholds + refused:
            out.write(case + "\n")
    print("wrote %d cases: %d cost matrices, %d pair blocks (%d in each mode), %d pairs with the threshold at a "
          "frame's measure, %d refused calls" % (len(costs) + len(pairs) + len(thresholds) + len(refused), len(costs),
                                                 len(pairs), len(pairs) // 2, len(thresholds), len(refused)))


# Comparing ------------------------------------------------------------------


def is_nan(token):
    bits = int(token, 16)
    return (bits >> 52) & 0x7FF == 0x7FF and bits & ((1 << 52) - 1) != 0


class Tally:
    def __init__(self):
        self.cases = 0
        self.refused = 0
        self.values = 0
        self.nans = 0
        self.nans_apart = 0  # NaN in both, but not the same bits
        self.differences = []


def compare_case(line, other, tally):
    a, b = line.split(), other.split()
    name = a[1] if len(a) > 1 else "?"
    if a[:2] != b[:2] or a[2:3] != b[2:3]:
        tally.differences.append("%s: %s against %s" % (name, " ".join(a[:4]), " ".join(b[:4])))
        return
    tally.cases += 1
    if a[2] == "refused":
        tally.refused += 1
        if a != b:
            tally.differences.append("%s: refused as %s against %s" % (name, a[3:], b[3:]))
        return
    if a[3] != b[3]:
        tally.differences.append("%s: %s outputs against %s" % (name, a[3], b[3]))
        return
    k = 4
    for output in range(int(a[3])):
        if a[k] != b[k] or (a[k] == "double" and a[k + 1:k + 3] != b[k + 1:k + 3]):
            tally.differences.append("%s, output %d: %s against %s" % (name, output + 1, a[k:k + 3], b[k:k + 3]))
            return
        if a[k] == "none":
            k += 1
            continue
        count = int(a[k + 1]) * int(a[k + 2])
        k += 3
        for element in range(count):
            x, y = a[k + element], b[k + element]
            tally.values += 1
            if x == y:
                tally.nans += is_nan(x)
            elif is_nan(x) and is_nan(y):
                tally.nans += 1
                tally.nans_apart += 1
            else:
                tally.differences.append("%s, output %d, element %d: %s against %s" % (name, output + 1, element + 1, x, y))
                return
        k += count
    if k != len(a) or len(a) != len(b):
        tally.differences.append("%s: results of different lengths" % name)


def compare_lines(lines, others):
    tally = Tally()
    if len(lines) != len(others):
        tally.differences.append("%d results against %d" % (len(lines), len(others)))
    for line, other in zip(lines, others):
        compare_case(line, other, tally)
    return tally


def altered(lines):
    """The first result with a number, its last output double one unit in the last place apart."""
    changed = list(lines)
    for n, line in enumerate(changed):
        tokens = line.split()
        if tokens[2] == "outputs" and tokens[-1] not in ("none",) and len(tokens[-1]) == 16 and not is_nan(tokens[-1]):
            tokens[-1] = "%016x" % (int(tokens[-1], 16) ^ 1)
            changed[n] = " ".join(tokens)
            return changed
    raise RuntimeError("no result with an output double to alter")


def compare(path, other_path):
    with open(path) as f:
        lines = f.read().splitlines()
    with open(other_path) as f:
        others = f.read().splitlines()
    # The comparison must see a difference of one bit: checked on the
    # results themselves with one bit flipped.
    if not compare_lines(lines, altered(lines)).differences:
        print("identityCheck: the comparison misses a flipped bit", file=sys.stderr)
        return 1
    tally = compare_lines(lines, others)
    for difference in tally.differences[:20]:
        print("DIFFERENT " + difference)
    print("compared %d cases (%d refused alike), %d output doubles: %d NaN, %d of them with other sign or payload bits; "
          "%d differences" % (tally.cases, tally.refused, tally.values, tally.nans, tally.nans_apart,
                              len(tally.differences)))
    return 1 if tally.differences else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "cases":
        write_cases(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == "compare":
        return compare(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
