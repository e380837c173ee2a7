#!/usr/bin/python3
"""Prints the tables of run_benchmarks.sh from the files its steps wrote.

    summarize.py WORK_DIR

WORK_DIR holds solver.json (Google Benchmark, assignment_benchmark),
scipy.json (scipyTiming.py), totals.txt (assignment_benchmark totals),
memory.txt (peak resident sizes from /usr/bin/time -v), track.json
(Google Benchmark, track_pair_errors_benchmark) and track-octave.txt
(trackPairErrorsOctave.m).
"""
import json
import sys
from pathlib import Path

KINDS = ("uniform", "integers", "user")
KIND_NAMES = {"uniform": "uniform reals", "integers": "integers 0-99", "user": "user-shaped"}


def medians(path):
    """Median real times (ms) and counters of a Google Benchmark JSON file, by name."""
    found = {}
    for b in json.loads(Path(path).read_text())["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].split("/iterations")[0].split("/min_time")[0]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        found[name] = dict(b, ms=b["real_time"] * scale)
    return found


def solver_table(work):
    ours = medians(work / "solver.json")
    scipy = {(r["kind"], r["n"]): r for r in json.loads((work / "scipy.json").read_text())}
    totals = {}
    for line in (work / "totals.txt").read_text().split("\n"):
        if line.strip():
            kind, n, hex_total, decimal, same = line.split()
            totals[(kind, int(n))] = (float.fromhex(hex_total), decimal, same)

    print("Square solver: optimalAssignment against SciPy's linear_sum_assignment and against the plain")
    print("method (assignment/plainMethod.cpp), median of 5 runs (3 at n = 4000), same matrices.")
    print()
    header = (f"{'matrix':15s} {'n':>5s} {'ours ms':>9s} {'SciPy ms':>9s} {'ours/SciPy':>10s} "
              f"{'ref ms':>9s} {'ref/ours':>8s}  {'totals':18s} {'vs reference'}")
    print(header)
    print("-" * len(header))
    for kind in KINDS:
        for n in (500, 1000, 2000, 4000):
            mine = ours.get(f"solver/{kind}/{n}")
            theirs = scipy.get((kind, n))
            if mine is None or theirs is None:
                continue
            reference = ours.get(f"reference/{kind}/{n}")
            total, decimal, same = totals.get((kind, n), (None, "?", "-"))
            scipy_total = float.fromhex(theirs["total"])
            if total is None:
                agree = "?"
            elif total == scipy_total:
                agree = "agree (same bits)" if total.hex() == scipy_total.hex() else "agree"
            else:
                agree = f"DIFFER ({decimal} vs {scipy_total!r})"
            ref_ms = f"{reference['ms']:9.1f}" if reference else f"{'-':>9s}"
            ref_ratio = f"{reference['ms'] / mine['ms']:8.2f}" if reference else f"{'-':>8s}"
            print(f"{KIND_NAMES[kind]:15s} {n:5d} {mine['ms']:9.1f} {theirs['median_ms']:9.1f} "
                  f"{mine['ms'] / theirs['median_ms']:10.2f} {ref_ms} {ref_ratio}  {agree:18s} {same}")
    print()


def memory_table(work):
    print("Peak memory of one solve (maximum resident set size from /usr/bin/time -v): the process with")
    print("nothing loaded, with the square matrix read, and after solving it; the solve's share is set")
    print("against the square matrix plus five arrays of n.")
    print()
    header = (f"{'matrix':15s} {'n':>5s} {'empty KiB':>10s} {'matrix KiB':>11s} {'solved KiB':>11s} "
              f"{'solve adds KiB':>14s} {'(solved-empty)/(matrix+5 arrays)':>33s}")
    print(header)
    print("-" * len(header))
    for line in (work / "memory.txt").read_text().split("\n"):
        if not line.strip():
            continue
        kind, n, empty, loaded, solved = line.split()
        n, empty, loaded, solved = int(n), int(empty), int(loaded), int(solved)
        # Five arrays of n: two of doubles and three of 32-bit integers would be
        # 28 n bytes; count the larger element, 8 bytes, for all five.
        budget_kib = (8 * n * n + 5 * 8 * n) / 1024
        print(f"{KIND_NAMES[kind]:15s} {n:5d} {empty:10d} {loaded:11d} {solved:11d} {solved - loaded:14d} "
              f"{(solved - empty) / budget_kib:33.3f}")
    print()


def track_table(work):
    found = medians(work / "track.json")
    print("trackPairErrors block: 1000 x 1000 synthetic trajectories of 100-400 frames in 3000, a tenth")
    print("of the frames missing; fillErrorBlock against the previous release's block filler and the")
    print("step-by-step baseline, median of 5 runs; the read limit is one plain read of the frame numbers")
    print("and the mode's columns of the rows in the common span of every evaluated pair.")
    print()
    header = (f"{'mode':6s} {'baseline ms':>11s} {'previous ms':>11s} {'ours ms':>8s} {'ours/prev':>9s} "
              f"{'read ms':>8s} {'prev ns/row':>11s} {'ours ns/row':>11s} {'read ns/row':>11s} "
              f"{'ours pairs/s':>12s} {'ours storage':>13s}")
    print(header)
    print("-" * len(header))
    for world, mode in ((1, "world"), (0, "box")):
        base = found.get(f"baseline/world:{world}")
        previous = found.get(f"previous_release/world:{world}")
        mine = found.get(f"fillErrorBlock/world:{world}")
        read = found.get(f"read_limit/world:{world}")
        my_storage = found.get(f"fillErrorBlock_working_storage/world:{world}")
        if not (base and previous and mine and read and my_storage):
            continue
        rows = base["evaluated_rows"]
        print(f"{mode:6s} {base['ms']:11.1f} {previous['ms']:11.1f} {mine['ms']:8.1f} "
              f"{mine['ms'] / previous['ms']:9.2f} {read['ms']:8.1f} {previous['ms'] * 1e6 / rows:11.2f} "
              f"{mine['ms'] * 1e6 / rows:11.2f} {read['ms'] * 1e6 / rows:11.2f} "
              f"{mine['pairs_per_s'] / 1e6:11.2f}M {my_storage['ms']:6.2f} ms {my_storage['ms'] / mine['ms']:3.0%}")
    copies = {0: "AVX-512", 1: "AVX2", 2: "plain"}
    print()
    print("Each copy of the frame loop this processor runs, beside the read limit (ns per row):")
    for world, mode in ((1, "world"), (0, "box")):
        read = found.get(f"read_limit/world:{world}")
        if not read:
            continue
        rows = read["evaluated_rows"]
        read_ns = read["ms"] * 1e6 / rows
        parts = [f"read limit {read_ns:.2f}"]
        for c in copies:
            copy = found.get(f"fillErrorBlock_copy/world:{world}/copy:{c}")
            if copy:
                ns = copy["ms"] * 1e6 / rows
                parts.append(f"{copies[c]} {ns:.2f} ({ns / read_ns:.2f} x)")
        print(f"  {mode:5s} {', '.join(parts)}")
    pairs = next(iter(found.values()))
    print(f"\n{int(pairs['evaluated_pairs'])} pairs whose spans meet, {int(pairs['evaluated_rows'])} rows in them, "
          f"{int(pairs['common_frames'])} frames in their common spans; ns/row counts the rows of both\n"
          "trajectories of those pairs. Storage: the time of obtaining and filling the frame tables alone, "
          "once per block,\nand its share of the whole.")
    print()


def track_octave_table(work):
    path = work / "track-octave.txt"
    if not path.exists():
        return
    print("trackPairErrors through the module in GNU Octave (octave-cli, mkoctfile builds of today's module and")
    print("the previous release's), the same lists, median of 5 calls each, blocks checked against compute's.")
    print()
    header = f"{'mode':6s} {'previous ms':>11s} {'ours ms':>8s} {'ours/prev':>9s} {'ours ns/row':>11s}  blocks"
    print(header)
    print("-" * len(header))
    for line in path.read_text().split("\n"):
        if not line.strip():
            continue
        mode, ours, previous, rows, verdict = line.split()
        ours, previous, rows = float(ours), float(previous), float(rows)
        print(f"{mode:6s} {previous:11.1f} {ours:8.1f} {ours / previous:9.2f} {ours * 1e6 / rows:11.2f}  {verdict}")
    print()


def main():
    work = Path(sys.argv[1])
    solver_table(work)
    memory_table(work)
    track_table(work)
    track_octave_table(work)


if __name__ == "__main__":
    main()
