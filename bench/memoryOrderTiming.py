#!/usr/bin/python3
"""trajeval.optimal_assignment on a C-ordered cost matrix against the same
call on the same values in Fortran order, which is read where it lies: what
the copy into column-major order adds to a call, as a user meets it.

    memoryOrderTiming.py [PACKAGE_DIR]

PACKAGE_DIR holds the built extension (default: build-bench/python/package).
Both calls run in this one process, interleaved with their order rotated, 7
times each; the figures are the minimum of each.  The results of the two
calls are checked to be the same bits.
"""
import pathlib
import sys
import time

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build-bench" / "python" / "package"))
import trajeval  # noqa: E402

RUNS = 7
# The sizes of the target, and two whose rows are no whole number of cache lines.
SIZES = (2000, 3000, 2001, 3001)


def processor():
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown processor"


def timed(call, cost):
    start = time.perf_counter()
    result = call(cost)
    return time.perf_counter() - start, result


def main():
    print(f"optimal_assignment on C-ordered against Fortran-ordered uniform costs, {processor()}")
    print(f"one process, calls interleaved with their order rotated, min of {RUNS}")
    print(f"{'n':>5s} {'Fortran ms':>11s} {'C order ms':>11s} {'C / Fortran':>12s}  results")
    generator = np.random.default_rng(17)
    for n in SIZES:
        fortran = np.asfortranarray(generator.random((n, n)))
        c_order = np.ascontiguousarray(fortran)
        times = {"F": [], "C": []}
        results = {}
        for run in range(RUNS):
            order = ("F", "C") if run % 2 == 0 else ("C", "F")
            for which in order:
                seconds, results[which] = timed(trajeval.optimal_assignment, fortran if which == "F" else c_order)
                times[which].append(seconds)
        same = (np.array_equal(results["F"][0], results["C"][0])
                and np.float64(results["F"][1]).tobytes() == np.float64(results["C"][1]).tobytes())
        best_f, best_c = min(times["F"]) * 1e3, min(times["C"]) * 1e3
        print(f"{n:5d} {best_f:11.1f} {best_c:11.1f} {best_c / best_f:12.3f}  {'same bits' if same else 'DIFFER'}")


if __name__ == "__main__":
    main()
