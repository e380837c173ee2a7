#!/usr/bin/python3
"""Tall matrices as M grows for a fixed N: trajeval against SciPy's
linear_sum_assignment in one process, calls interleaved; and the storage a
call holds per row.

    tallGrowth.py --package DIR [--against DIR] [--columns 4,50]
                  [--rows 2500,5000,10000,20000,40000] [--runs N]
    tallGrowth.py --package DIR [--against DIR] --memory [--shapes 1000000x1,400000x4,40000x50]

For every N and M, uniform reals in [0, 1) and whole numbers 0-99 (the
matrices of bench/assignmentMatrices.py, fixed seeds), it times
trajeval.optimal_assignment on the Fortran-ordered matrix (read in place) of
each build and SciPy on the C-ordered one, in rounds whose order turns, and
prints the least time of the rounds, own / SciPy, and the time per row
against the smallest M (a flat column: linear in M).  The totals are
compared bit for bit with SciPy's pairs added in row order.

With --memory it prints instead, for each shape, the growth of the peak
resident size of a fresh child process over one call (the input already
resident), per row: what the call touches, the M x N assignment matrix it
returns included (a call that writes only the pairs into it leaves most of
its zero pages untouched, and they do not count until the caller reads
them); for SciPy its two index arrays.  Take shapes large enough that the
allocator's own steps (a few MiB) do not count; the older build is only
called where it finishes in seconds (one real column, or --old-everywhere).
"""
import argparse
import os
import resource
import sys
import time
from pathlib import Path

import numpy as np
from scipy.optimize import linear_sum_assignment

sys.path.insert(0, str(Path(__file__).resolve().parent))
import assignmentMatrices as matrices  # noqa: E402
from inprocessAssignment import load_build, scipy_total  # noqa: E402


def peak_growth(function, argument):
    """Bytes by which one call of function(argument) raises the peak
    resident size of a fresh child process (the argument already resident)."""
    read, write = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(read)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        function(argument)
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        os.write(write, str((after - before) * 1024).encode())
        os._exit(0)
    os.close(write)
    grown = int(os.read(read, 64).decode())
    os.close(read)
    os.waitpid(child, 0)
    return grown


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--package", required=True, help="folder from which `import trajeval` finds the build")
    parser.add_argument("--against", help="folder of another build, measured in the same rounds")
    parser.add_argument("--columns", default="4,50")
    parser.add_argument("--rows", default="2500,5000,10000,20000,40000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--memory", action="store_true", help="print the storage per row instead of times")
    parser.add_argument("--shapes", default="1000000x1,400000x4,40000x50,5000x500")
    parser.add_argument("--old-everywhere", action="store_true", help="with --memory, call the older build on every shape")
    options = parser.parse_args()

    builds = {"new": load_build(options.package, "new")[0]}
    if options.against:
        builds["old"] = load_build(options.against, "old")[0]
    labels = list(builds)
    if options.memory:
        memory(builds, options)
        return
    print(f"Least of {options.runs} rounds, calls interleaved, order turned each round; times in ms.")
    head = f"{'kind':9s} {'M x N':>9s} {'SciPy':>8s}"
    for label in labels:
        head += f" {label:>8s} {label + '/Sci':>8s} {label + ' /row':>9s}"
    head += "  totals"
    print(head)
    print("-" * len(head))
    for columns in [int(c) for c in options.columns.split(",")]:
        for kind, make in (("uniform", matrices.uniform), ("integers", matrices.integers)):
            first_per_row = {}
            for rows in [int(r) for r in options.rows.split(",")]:
                cost = make(np.random.default_rng(rows * 7 + columns), rows, columns)
                fortran = np.asfortranarray(cost)
                c_order = np.ascontiguousarray(cost)
                calls = {label: (module.optimal_assignment, fortran) for label, module in builds.items()}
                calls["SciPy"] = (linear_sum_assignment, c_order)
                results = {key: function(argument) for key, (function, argument) in calls.items()}
                times = {key: [] for key in calls}
                order = list(calls)
                for round_number in range(options.runs):
                    turned = order[round_number % len(order):] + order[:round_number % len(order)]
                    for key in turned:
                        function, argument = calls[key]
                        started = time.perf_counter()
                        function(argument)
                        times[key].append(time.perf_counter() - started)
                scipy_rows, scipy_columns = results["SciPy"]
                expected = scipy_total(cost, scipy_rows, scipy_columns)
                same = all(results[label][1] == expected for label in labels)
                least = {key: min(values) for key, values in times.items()}
                line = f"{kind:9s} {f'{rows}x{columns}':>9s} {least['SciPy'] * 1e3:8.3f}"
                for label in labels:
                    per_row = least[label] / rows
                    first_per_row.setdefault(label, per_row)
                    line += (f" {least[label] * 1e3:8.2f} {least[label] / least['SciPy']:8.2f}"
                             f" {per_row / first_per_row[label]:9.2f}")
                line += f"  {'same bits' if same else 'DIFFER'}"
                print(line, flush=True)


def memory(builds, options):
    print("Peak resident growth over one call, bytes per row, the returned arrays included;"
          " input and assignment matrix are N x 8 bytes per row each.")
    print(f"{'kind':9s} {'M x N':>11s} {'N x 8':>6s} " + " ".join(f"{label:>8s}" for label in builds) +
          f" {'SciPy':>8s}")
    for shape in options.shapes.split(","):
        rows, columns = (int(side) for side in shape.split("x"))
        for kind, make in (("uniform", matrices.uniform), ("integers", matrices.integers)):
            cost = make(np.random.default_rng(5), rows, columns)
            fortran = np.asfortranarray(cost)
            c_order = np.ascontiguousarray(cost)
            line = f"{kind:9s} {shape:>11s} {columns * 8:6d}"
            for label, module in builds.items():
                if label == "new" or columns == 1 or options.old_everywhere:
                    line += f" {peak_growth(module.optimal_assignment, fortran) / rows:8.1f}"
                else:
                    line += f" {'-':>8s}"
            print(line + f" {peak_growth(linear_sum_assignment, c_order) / rows:8.1f}", flush=True)


if __name__ == "__main__":
    main()
