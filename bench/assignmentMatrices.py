#!/usr/bin/python3
"""Writes the cost matrices of the optimalAssignment benchmark in Octave.

    assignmentMatrices.py DIR

For every case, DIR/<name>.bin holds the rows x columns doubles column-major
(as a host holds them), and DIR/cases.json lists the cases: name, kind, rows,
columns and the target the benchmark checks.  The generator and its seeds are
fixed, so every run measures the same matrices.
"""
import json
import sys
from pathlib import Path

import numpy as np

FORBIDDEN = 1e7  # as examples/evaluateTrajectories.m marks cells never to pair


def uniform(rng, rows, columns):
    return rng.random((rows, columns))


def integers(rng, rows, columns):
    return rng.integers(0, 100, size=(rows, columns)).astype(np.float64)


def evaluation_shaped(rng, references, estimates, lengths, tracked, overlaps):
    """The matrix examples/evaluateTrajectories.m hands optimalAssignment.

    pairCost (references x estimates) counts the frames of both trajectories
    without an acceptable partner: the sum of their lengths for pairs that do
    not overlap, fewer for those that do.  With `tracked`, every reference has
    one estimate that follows it for most of its frames (a tracker that does
    its job; the greedy start then pairs every row), and up to `overlaps`
    others that share a few frames; without, up to `overlaps` estimates share
    any number of frames with it, so that references contend for estimates
    and searches run.  Then the "leave" blocks, with each trajectory's frame
    count on the diagonal and FORBIDDEN elsewhere, and a zero block:
        [pairCost, leaveReference; leaveEstimate, zeros(estimates, references)]
    """
    frames_ref = rng.integers(lengths[0], lengths[1] + 1, size=references).astype(np.float64)
    frames_est = rng.integers(lengths[0], lengths[1] + 1, size=estimates).astype(np.float64)
    pair = frames_ref[:, None] + frames_est[None, :]
    partner = rng.permutation(max(references, estimates))
    for a in range(references):
        shortest = lambda b: int(min(frames_ref[a], frames_est[b]))
        if tracked and partner[a] < estimates:
            b = partner[a]
            pair[a, b] -= 2 * rng.integers(int(0.6 * shortest(b)), shortest(b) + 1)
        for b in rng.choice(estimates, size=rng.integers(0, overlaps + 1), replace=False):
            if tracked and b == partner[a]:
                continue
            most = int(0.1 * shortest(b)) if tracked else shortest(b)
            pair[a, b] -= 2 * rng.integers(0, most + 1)
    leave_ref = np.full((references, references), FORBIDDEN)
    np.fill_diagonal(leave_ref, frames_ref)
    leave_est = np.full((estimates, estimates), FORBIDDEN)
    np.fill_diagonal(leave_est, frames_est)
    return np.block([[pair, leave_ref], [leave_est, np.zeros((estimates, references))]])


def evaluation_clear(rng, n, sequence=3000, lengths=(40, 400)):
    """The matrix examples/evaluateTrajectories.m solves for a tracker that
    does its job with the usual faults, n = references + estimates, half
    each: most references followed by one estimate over most of their span
    (a few frames lost at either end, a few more dropped or off), some split
    between two estimates, some missed, the remaining estimates spurious; and
    now and then an estimate that meets another reference for a few frames,
    as people passing each other do.  pairCost counts the frames of both
    trajectories without an acceptable partner; then the "leave" blocks and
    the zero block, as in evaluation_shaped."""
    references = n // 2
    estimates = n - references
    start = rng.integers(0, sequence - lengths[1], size=references)
    length = rng.integers(lengths[0], lengths[1] + 1, size=references)
    frames_est = []     # frames of each estimate
    followed = []       # (reference, frames shared and acceptable) of each estimate that follows one
    for a in range(references):
        fate = rng.random()
        if fate < 0.04:
            continue  # missed
        pieces = 2 if fate > 0.93 else 1
        cut = sorted(rng.integers(1, length[a], size=pieces - 1).tolist())
        bounds = [0] + cut + [int(length[a])]
        for p in range(pieces):
            if len(frames_est) == estimates:
                break
            lag_in, lag_out = rng.integers(0, 6, size=2)
            first, last = bounds[p] + int(lag_in), bounds[p + 1] - int(lag_out)
            if last - first < 2:
                continue
            observed = int(np.sum(rng.random(last - first) > 0.05))
            acceptable = int(np.sum(rng.random(observed) > 0.08))
            frames_est.append(float(observed))
            followed.append((a, acceptable))
    while len(frames_est) < estimates:  # spurious
        frames_est.append(float(rng.integers(lengths[0] // 4, lengths[1] // 2 + 1)))
        followed.append((-1, 0))
    frames_ref = length.astype(np.float64)
    frames_est = np.array(frames_est)
    pair = frames_ref[:, None] + frames_est[None, :]
    for b, (a, acceptable) in enumerate(followed):
        if a >= 0:
            pair[a, b] -= 2 * acceptable
    # Passers-by: a reference and an estimate of another person close to
    # each other for a few frames.
    for _ in range(references // 2):
        a, b = int(rng.integers(references)), int(rng.integers(estimates))
        if followed[b][0] != a:
            pair[a, b] -= 2 * min(int(rng.integers(1, 12)), int(frames_ref[a]), int(frames_est[b]))
    leave_ref = np.full((references, references), FORBIDDEN)
    np.fill_diagonal(leave_ref, frames_ref)
    leave_est = np.full((estimates, estimates), FORBIDDEN)
    np.fill_diagonal(leave_est, frames_est)
    return np.block([[pair, leave_ref], [leave_est, np.zeros((estimates, references))]])


def special(rng, n, what):
    if what == "nan11":
        cost = rng.random((n, n))
        cost[0, 0] = np.nan
        return cost
    value = {"nan": np.nan, "inf": np.inf, "-inf": -np.inf}[what]
    return np.full((n, n), value)


def cases():
    """(name, kind, target, matrix function) for every case."""
    found = []
    for n in (1000, 2000, 4000):
        found.append((f"uniform-{n}", "uniform", "call/SciPy <= 0.25",
                      lambda rng, n=n: uniform(rng, n, n)))
    for n in (2000, 4000):
        found.append((f"integers-{n}", "integers", "call/SciPy <= 0.8" if n == 2000 else "call/SciPy <= 1.0",
                      lambda rng, n=n: integers(rng, n, n)))
    for label, args in (("tracked-a", (1000, 1000, (50, 400), True, 2)),
                        ("tracked-b", (1000, 1000, (100, 3000), True, 3)),
                        ("tracked-c", (1000, 1000, (20, 200), True, 0)),
                        ("contested-a", (1000, 1000, (50, 400), False, 4)),
                        ("contested-b", (1000, 1000, (10, 3000), False, 8)),
                        ("contested-c", (1200, 800, (100, 200), False, 2))):
        found.append((f"evaluation-{label}-2000", "evaluation", "call/SciPy <= 0.3",
                      lambda rng, args=args: evaluation_shaped(rng, *args)))
    for rows in (4, 50):
        target = "call/SciPy <= 1.0" if rows == 4 else "call/SciPy <= 0.5"
        found.append((f"wide-uniform-{rows}x20000", "wide", target,
                      lambda rng, rows=rows: uniform(rng, rows, 20000)))
        found.append((f"wide-integers-{rows}x20000", "wide", target,
                      lambda rng, rows=rows: integers(rng, rows, 20000)))
    for n in (1000, 2000, 4000):
        for what in ("nan11", "nan", "inf", "-inf"):
            found.append((f"special-{what}-{n}", "special", "call <= 3 x uniform call",
                          lambda rng, n=n, what=what: special(rng, n, what)))
    # Tall matrices (more references than estimates), after the others so
    # that their matrices keep their seeds.
    for rows, columns in ((2000, 50), (4000, 4), (3000, 100), (2000, 200)):
        found.append((f"tall-uniform-{rows}x{columns}", "tall", "call/SciPy <= 3",
                      lambda rng, rows=rows, columns=columns: uniform(rng, rows, columns)))
        found.append((f"tall-integers-{rows}x{columns}", "tall", "call/SciPy <= 3",
                      lambda rng, rows=rows, columns=columns: integers(rng, rows, columns)))
    return found


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    listed = []
    for seed, (name, kind, target, make) in enumerate(cases()):
        cost = make(np.random.default_rng(1000 + seed))
        # Column-major: the transpose's rows are the columns.
        np.ascontiguousarray(cost.T).tofile(out / f"{name}.bin")
        listed.append({"name": name, "kind": kind, "rows": int(cost.shape[0]), "columns": int(cost.shape[1]),
                       "target": target})
    (out / "cases.json").write_text(json.dumps(listed, indent=1))


if __name__ == "__main__":
    main()
