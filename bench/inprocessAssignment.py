#!/usr/bin/python3
"""optimalAssignment measured where Python users call it: trajeval against
SciPy's linear_sum_assignment in one process, calls interleaved.

    inprocessAssignment.py [--package DIR] [--against DIR] [--cases REGEX]
                           [--budget SECONDS] [--runs N] [--markdown FILE] [--list]

For every case (fixed seeds, so runs are comparable) it times, in rounds
whose order is rotated from one round to the next:
  - trajeval.optimal_assignment on the matrix in Fortran order and in C
    order (both read in place: the solver reads a C-ordered cost by rows),
    and
    trajeval.assignment_pairs in Fortran order;
  - scipy.optimize.linear_sum_assignment on the C-ordered matrix (its own
    layout), once right after a call of its own and once right after one of
    ours: a call that leaves the upper halves of the vector registers in use
    slows every SSE instruction after it, SciPy's included (the dirty-exit
    check); where the processor reports it, the state of the upper halves is
    also read after every call of ours;
  - with --against DIR, the same trajeval calls of the build found in DIR
    (an older one, say), in the same rounds.
Each figure is the least and the median of the rounds (at least 5; 3 for
cases whose round takes more than a few seconds, as the output says).
own / SciPy is the least time against SciPy's least time after its own call.
The totals are compared bit for bit: ours against SciPy's pairs added in row
order from 0.0, as optimalAssignment adds its own; the C-order call and
assignment_pairs must give the same assignment as the Fortran-order call.

A case's first call of each build runs in a child process first; one that
takes longer than the budget is not timed ("skipped: over N s").

DIR is a folder from which `import trajeval` finds a build (the driver
run_inprocess_benchmark.sh builds them); without --package the trajeval on
the path is taken.  Each build is copied into a folder of its own and
imported from there, so that two builds load side by side.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from scipy.optimize import linear_sum_assignment

sys.path.insert(0, str(Path(__file__).resolve().parent))
import assignmentMatrices as matrices  # noqa: E402
from vectorState import upper_halves_reader  # noqa: E402

UPPER_HALVES_IN_USE, CLEAR_UPPER_HALVES, UPPER_HALVES_WHY_NOT = upper_halves_reader()

# Targets of own / SciPy in Fortran order, per case (none where not given).
TARGETS = {
    "uniform-500": 0.25, "uniform-1000": 0.25, "uniform-2000": 0.25, "uniform-2828": 0.25, "uniform-4000": 0.25,
    "integers-2000": 0.8, "integers-4000": 1.0, "digits-2000": 1.0,
    "wide-4x20000": 1.0, "wide-500x5000": 1.0, "wide-50x20000": 0.5,
    "evaluation-clear-2000": 0.3, "evaluation-clear-4000": 0.3,
}
DIRTY_EXIT_LIMIT = 1.05  # SciPy after our call, against SciPy after its own
C_ORDER_LIMIT = 1.1      # our C-order call against the Fortran-order one
LONG_ROUND_S = 3.0       # rounds longer than this get fewer runs


def cases():
    """(name, make(rng) -> matrix, seed) for every case; tall ones last."""
    found = []
    for n in (500, 1000, 2000, 2828, 4000):
        found.append((f"uniform-{n}", lambda rng, n=n: matrices.uniform(rng, n, n)))
    for n in (2000, 4000):
        found.append((f"integers-{n}", lambda rng, n=n: matrices.integers(rng, n, n)))
    found.append(("digits-2000", lambda rng: rng.integers(0, 10, size=(2000, 2000)).astype(np.float64)))
    for rows, columns in ((4, 20000), (500, 5000), (50, 20000)):
        found.append((f"wide-{rows}x{columns}", lambda rng, r=rows, c=columns: matrices.uniform(rng, r, c)))
    for n in (2000, 4000):
        found.append((f"evaluation-clear-{n}", lambda rng, n=n: matrices.evaluation_clear(rng, n)))
    for rows, columns in ((2000, 50), (3000, 100), (2000, 200), (5000, 500), (20000, 4), (40000, 4),
                          (100000, 1), (1000000, 1)):
        found.append((f"tall-{rows}x{columns}", lambda rng, r=rows, c=columns: matrices.uniform(rng, r, c)))
        found.append((f"tall-integers-{rows}x{columns}", lambda rng, r=rows, c=columns: matrices.integers(rng, r, c)))
    return [(name, make, 2000 + k) for k, (name, make) in enumerate(found)]


# ---------------------------------------------------------------------------
# The machine and the builds

def processor():
    """The model name and the vector flags of the first processor."""
    model, flags = "unknown processor", set()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "model name" and model == "unknown processor":
                model = value.strip()
            if key.strip() == "flags":
                flags = set(value.split())
                break
    except OSError:
        pass
    return model, flags


def solver_copy(flags):
    """The instruction-set copy the solver takes, by its dispatch rule
    (instruction_sets/instructionSets.cpp): AVX-512 with F, VL, BW and DQ,
    else AVX2, else plain."""
    if {"avx512f", "avx512vl", "avx512bw", "avx512dq"} <= flags:
        return "avx512 (eight lanes)"
    if "avx2" in flags:
        return "avx2 (four lanes)"
    return "plain"


def load_build(folder, label):
    """trajeval as found in `folder`, from a copy of its own: the module
    object, kept apart from any other build loaded before."""
    copy = Path(tempfile.mkdtemp(prefix=f"trajeval-{label}-"))
    for entry in Path(folder).iterdir():
        if entry.name.startswith("trajeval"):
            (shutil.copytree if entry.is_dir() else shutil.copy2)(entry, copy / entry.name)
    for name in [m for m in sys.modules if m == "trajeval" or m.startswith("trajeval.")]:
        del sys.modules[name]
    sys.path.insert(0, str(copy))
    try:
        import trajeval
    finally:
        sys.path.remove(str(copy))
    for name in [m for m in sys.modules if m == "trajeval" or m.startswith("trajeval.")]:
        del sys.modules[name]
    where = Path(trajeval.__file__).resolve()
    if copy.resolve() not in where.parents:
        raise SystemExit(f"{label}: trajeval was imported from {where}, not from the copy of {folder}")
    return trajeval, copy


def folder_of_installed():
    """The folder from which `import trajeval` takes it as things stand."""
    import importlib.util
    found = importlib.util.find_spec("trajeval")
    if found is None or found.origin is None:
        raise SystemExit("no trajeval to import: give --package DIR")
    origin = Path(found.origin).resolve()
    return origin.parent.parent if origin.name == "__init__.py" else origin.parent


def mapped_files():
    return {line.split()[-1] for line in Path("/proc/self/maps").read_text().splitlines() if "/" in line}


def check_builds(builds):
    """Each build's functions belong to a module of its own, loaded from its
    own copy, and every copy's compiled extension is mapped into the
    process."""
    modules = [module for module, _ in builds.values()]
    assert len({id(m) for m in modules}) == len(modules), "two builds share one module"
    assert len({id(m.optimal_assignment) for m in modules}) == len(modules), "two builds share one function"
    mapped = mapped_files()
    for label, (module, copy) in builds.items():
        native = [str(p) for p in copy.rglob("*.so")]
        if not any(p in mapped for p in native):
            raise SystemExit(f"{label}: none of {native} is mapped into the process")
        print(f"  {label}: {Path(module.__file__).resolve()} (from {copy})")


# ---------------------------------------------------------------------------
# Timing

def first_call_within(function, argument, budget):
    """Runs function(argument) once in a child process; its time in seconds,
    or None when it took longer than the budget (the child is then killed)."""
    sys.stdout.flush()
    started = time.perf_counter()
    child = os.fork()
    if child == 0:
        try:
            function(argument)
            os._exit(0)
        except BaseException:  # noqa: B902 - any failure ends the child with a code
            os._exit(1)
    while True:
        done, status = os.waitpid(child, os.WNOHANG)
        elapsed = time.perf_counter() - started
        if done:
            if os.waitstatus_to_exitcode(status) != 0:
                raise SystemExit(f"the first call failed in the child process (status {status})")
            return elapsed
        if elapsed > budget:
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
            return None
        time.sleep(min(0.02, budget / 100))


def timed(function, argument):
    started = time.perf_counter()
    result = function(argument)
    return time.perf_counter() - started, result


def scipy_total(cost, rows, columns):
    total = 0.0
    for i, j in zip(rows.tolist(), columns.tolist()):
        total += float(cost[i, j])
    return total


def pairs_of(assignment):
    rows, columns = np.nonzero(assignment)
    order = np.argsort(rows, kind="stable")
    return rows[order], columns[order]


def measure(name, cost, builds, runs_wanted, budget):
    """Times one case; returns its figures, or the reason it was skipped."""
    fortran = np.asfortranarray(cost)
    c_order = np.ascontiguousarray(cost)
    figures = {"name": name, "rows": cost.shape[0], "columns": cost.shape[1]}

    # The first call of each build, in a child process, within the budget.
    usable = {}
    for label, (module, _) in builds.items():
        first = first_call_within(module.optimal_assignment, fortran, budget)
        if first is None:
            figures.setdefault("skipped", {})[label] = budget
        else:
            usable[label] = module
    if not usable:
        return figures
    first_scipy = first_call_within(linear_sum_assignment, c_order, budget)
    if first_scipy is None:
        figures["skipped"] = {"SciPy": budget}
        return figures

    # The calls of one round: each build in both orders and its pairs, and
    # SciPy after its own call and after one of each build's.
    calls = {}
    for label, module in usable.items():
        calls[f"{label} F"] = (module.optimal_assignment, fortran)
        calls[f"{label} C"] = (module.optimal_assignment, c_order)
        calls[f"{label} pairs"] = (module.assignment_pairs, fortran)
    results = {}
    for key, (function, argument) in calls.items():  # warm-up, and the results
        results[key] = function(argument)
    scipy_rows, scipy_columns = linear_sum_assignment(c_order)

    times = {key: [] for key in calls}
    dirty = set()  # builds whose calls left the upper halves in use
    after = {"SciPy": []}
    after.update({label: [] for label in usable})
    cleared = {label: [] for label in usable}
    started = time.perf_counter()
    runs = runs_wanted
    round_number = 0
    while round_number < runs:
        # Each build's calls with SciPy after its last one, then SciPy after
        # SciPy; the order of the builds and of their calls turns round.
        labels = list(usable)
        labels = labels[round_number % len(labels):] + labels[:round_number % len(labels)]
        for label in labels:
            keys = [f"{label} F", f"{label} C", f"{label} pairs"]
            shift = round_number % len(keys)
            for key in keys[shift:] + keys[:shift]:
                function, argument = calls[key]
                times[key].append(timed(function, argument)[0])
                if UPPER_HALVES_IN_USE is not None and UPPER_HALVES_IN_USE():
                    dirty.add(label)
            after[label].append(timed(linear_sum_assignment, c_order)[0])
            if CLEAR_UPPER_HALVES is not None:
                # The same after the build's last call once more, with the
                # upper halves cleared in between: the caches as above.
                function, argument = calls[keys[(shift + 2) % len(keys)]]
                function(argument)
                CLEAR_UPPER_HALVES()
                cleared[label].append(timed(linear_sum_assignment, c_order)[0])
        linear_sum_assignment(c_order)
        after["SciPy"].append(timed(linear_sum_assignment, c_order)[0])
        round_number += 1
        if round_number == 1 and time.perf_counter() - started > LONG_ROUND_S:
            runs = min(runs, 3)
    figures["runs"] = runs
    figures["dirty"] = {label: label in dirty for label in usable}

    figures["times"] = {key: (min(v), statistics.median(v)) for key, v in times.items()}
    figures["scipy"] = (min(after["SciPy"]), statistics.median(after["SciPy"]))
    figures["scipy_after"] = {label: (min(after[label]), statistics.median(after[label])) for label in usable}
    figures["scipy_after_cleared"] = {label: min(cleared[label]) if cleared[label] else None for label in usable}

    # Agreement: totals bit for bit, the same assignment in both orders and
    # from assignment_pairs, across builds too.
    theirs = scipy_total(c_order, scipy_rows, scipy_columns)
    agreement = {}
    reference = None
    for label in usable:
        assignment, total = results[f"{label} F"]
        assignment_c, total_c = results[f"{label} C"]
        rows, columns = results[f"{label} pairs"]
        same = (np.array_equal(assignment, assignment_c) and total.hex() == total_c.hex()
                and all(np.array_equal(x, y) for x, y in zip(pairs_of(assignment), (rows, columns))))
        if reference is None:
            reference = (assignment, total)
        same_as_first = np.array_equal(assignment, reference[0]) and total.hex() == reference[1].hex()
        agreement[label] = {"total": total, "same_bits_as_scipy": total.hex() == theirs.hex(),
                            "orders_and_pairs_agree": bool(same), "same_as_first_build": bool(same_as_first)}
    figures["scipy_total"] = theirs
    figures["agreement"] = agreement
    return figures


# ---------------------------------------------------------------------------
# Report

def ms(seconds):
    value = seconds * 1e3
    return f"{value:.3g}" if value < 10 else f"{value:.0f}" if value >= 100 else f"{value:.1f}"


def ratio_text(value):
    return f"{value:.2f}" if value < 10 else f"{value:.0f}"


def cleared_text(figures, label):
    """SciPy right after our call against the same with the upper halves
    cleared in between (no caches told apart: only the vector state)."""
    cleared = figures["scipy_after_cleared"][label]
    return "-" if cleared is None else f"{figures['scipy_after'][label][0] / cleared:.3f}"


def report_lines(figures, labels):
    """One line per build for a case, as plain text columns."""
    lines = []
    size = f"{figures['rows']}x{figures['columns']}"
    skipped = figures.get("skipped", {})
    if "SciPy" in skipped:
        return [f"{figures['name']:24s} {size:>11s}  SciPy skipped: over {skipped['SciPy']:g} s"]
    scipy_min, scipy_median = figures.get("scipy", (float("nan"), float("nan")))
    for label in labels:
        if label in skipped:
            lines.append(f"{figures['name']:24s} {size:>11s} {label:>8s}  skipped: over {skipped[label]:g} s")
            continue
        f_min, f_median = figures["times"][f"{label} F"]
        c_min, c_median = figures["times"][f"{label} C"]
        p_min, _ = figures["times"][f"{label} pairs"]
        after_min, _ = figures["scipy_after"][label]
        agree = figures["agreement"][label]
        checks = "same bits" if agree["same_bits_as_scipy"] else "TOTAL DIFFERS"
        if not agree["orders_and_pairs_agree"]:
            checks += ", ORDERS OR PAIRS DIFFER"
        if figures["dirty"][label]:
            checks += ", UPPER HALVES LEFT IN USE"
        if len(labels) > 1 and not agree["same_as_first_build"]:
            checks += ", DIFFERS FROM THE OTHER BUILD"
        target = TARGETS.get(figures["name"])
        met = "" if target is None else (" ok" if f_min / scipy_min <= target else " MISSED") + f" (<= {target:g})"
        lines.append(
            f"{figures['name']:24s} {size:>11s} {label:>8s} {figures['runs']:2d} "
            f"{ms(scipy_min):>8s} {ms(scipy_median):>8s} {ms(f_min):>8s} {ms(f_median):>8s} "
            f"{ratio_text(f_min / scipy_min):>6s} {ms(c_min):>8s} {ratio_text(c_min / scipy_min):>6s} "
            f"{c_min / f_min:5.2f} {ms(p_min):>8s} {ratio_text(p_min / scipy_min):>6s} "
            f"{after_min / scipy_min:6.3f} {cleared_text(figures, label):>6s}  {checks}{met}")
    return lines


HEADER = (f"{'case':24s} {'size':>11s} {'build':>8s} {'n':>2s} {'SciPy':>8s} {'(med)':>8s} {'own F':>8s} "
          f"{'(med)':>8s} {'F/Sci':>6s} {'own C':>8s} {'C/Sci':>6s} {'C/F':>5s} {'pairs F':>8s} {'p/Sci':>6s} "
          f"{'after':>6s} {'clear':>6s}  totals, target")


def markdown_table(all_figures, labels, model, copy):
    """The README's table: per case own / SciPy in both orders, least times."""
    out = [f"Processor: {model}; solver copy {copy}.  Least of the rounds (n), milliseconds.", "",
           "| matrix | size | n | SciPy ms | own ms (F) | own / SciPy (F) | own / SciPy (C) | C / F | "
           "pairs / SciPy | SciPy after ours / after its own | / after ours, cleared | target (F) |",
           "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"]
    label = labels[0]
    for figures in all_figures:
        size = f"{figures['rows']} × {figures['columns']}"
        skipped = figures.get("skipped", {})
        if label in skipped or "SciPy" in skipped:
            out.append(f"| {figures['name']} | {size} | | | skipped: over {max(skipped.values()):g} s | | | | | | | |")
            continue
        scipy_min = figures["scipy"][0]
        f_min = figures["times"][f"{label} F"][0]
        c_min = figures["times"][f"{label} C"][0]
        p_min = figures["times"][f"{label} pairs"][0]
        after = figures["scipy_after"][label][0] / scipy_min
        target = TARGETS.get(figures["name"])
        target_text = "" if target is None else f"≤ {target:g}" + ("" if f_min / scipy_min <= target else ": missed")
        bits = "" if figures["agreement"][label]["same_bits_as_scipy"] else " (total differs)"
        out.append(f"| {figures['name']}{bits} | {size} | {figures['runs']} | {ms(scipy_min)} | {ms(f_min)} | "
                   f"{ratio_text(f_min / scipy_min)} | {ratio_text(c_min / scipy_min)} | {c_min / f_min:.2f} | "
                   f"{ratio_text(p_min / scipy_min)} | {after:.3f} | {cleared_text(figures, label)} | {target_text} |")
    return "\n".join(out) + "\n"


def against_table(all_figures):
    """With --against: the new build against the old one, per case, from the same rounds."""
    out = ["| matrix | size | SciPy ms | new ms | new / SciPy | old ms | new / old (F) | new / old (C) | "
           "new / old (pairs) |",
           "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for figures in all_figures:
        if figures.get("skipped"):
            continue
        least = {key: values[0] for key, values in figures["times"].items()}
        scipy_min = figures["scipy"][0]
        out.append(f"| {figures['name']} | {figures['rows']} × {figures['columns']} | {ms(scipy_min)} | "
                   f"{ms(least['new F'])} | {ratio_text(least['new F'] / scipy_min)} | {ms(least['old F'])} | "
                   f"{least['new F'] / least['old F']:.3f} | {least['new C'] / least['old C']:.3f} | "
                   f"{least['new pairs'] / least['old pairs']:.3f} |")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--package", help="folder from which `import trajeval` finds the build to measure")
    parser.add_argument("--against", help="folder of another build, measured in the same rounds")
    parser.add_argument("--cases", default=".", help="regular expression: only cases whose name it finds")
    parser.add_argument("--budget", type=float, default=30.0, help="seconds a first call may take (default 30)")
    parser.add_argument("--runs", type=int, default=5, help="rounds per case, at least 5 (default 5)")
    parser.add_argument("--markdown", help="also write the table for the README to this file")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    options = parser.parse_args()

    selected = [c for c in cases() if re.search(options.cases, c[0])]
    if options.list:
        print("\n".join(name for name, _, _ in selected))
        return
    runs = max(5, options.runs)

    model, flags = processor()
    vector_flags = " ".join(sorted(f for f in flags if f == "avx2" or f.startswith("avx512"))) or "none"
    copy = solver_copy(flags)
    print(f"Processor: {model}")
    print(f"  vector flags: {vector_flags}")
    print(f"  solver copy taken: {copy}")
    import scipy
    print("  upper halves of the vector registers after each of our calls: " +
          ("read (XINUSE)" if UPPER_HALVES_IN_USE is not None else f"not read: {UPPER_HALVES_WHY_NOT}"))
    print(f"SciPy {scipy.__version__}, NumPy {np.__version__}, Python {sys.version.split()[0]}")

    builds = {"new": load_build(options.package or folder_of_installed(), "new")}
    if options.against:
        builds["old"] = load_build(options.against, "old")
    print("Builds:")
    check_builds(builds)
    labels = list(builds)
    print()
    print(f"Times in ms: least and median of n rounds ({runs}; 3 where a round takes over {LONG_ROUND_S:g} s), "
          f"calls interleaved, order turned each round.")
    print("F: Fortran order, read in place; C: C order, read by rows in place; pairs: assignment_pairs, Fortran")
    print("order.  SciPy on the C-ordered matrix, timed right after its own call; 'after': SciPy right after our")
    print("call against")
    print(f"that (dirty-exit check, at most {DIRTY_EXIT_LIMIT}); 'clear': SciPy right after our call against the same")
    print("with the upper halves cleared (vzeroupper) in between, which tells the vector state from the caches.")
    print(f"Ratios from least times.  A first call over {options.budget:g} s is skipped.")
    print()
    print(HEADER)
    print("-" * len(HEADER))
    all_figures = []
    for name, make, seed in selected:
        cost = make(np.random.default_rng(seed))
        figures = measure(name, cost, builds, runs, options.budget)
        all_figures.append(figures)
        for line in report_lines(figures, labels):
            print(line, flush=True)
        if len(labels) > 1 and not figures.get("skipped"):
            new_f = figures["times"]["new F"][0] / figures["times"]["old F"][0]
            new_c = figures["times"]["new C"][0] / figures["times"]["old C"][0]
            new_p = figures["times"]["new pairs"][0] / figures["times"]["old pairs"][0]
            print(f"{'':24s} {'':>11s} {'new/old':>8s}    F {new_f:.3f}  C {new_c:.3f}  pairs {new_p:.3f}")

    # What missed its target, in one place.
    print()
    label = labels[0]
    missed = []
    for figures in all_figures:
        if figures.get("skipped"):
            continue
        scipy_min = figures["scipy"][0]
        f_min = figures["times"][f"{label} F"][0]
        c_min = figures["times"][f"{label} C"][0]
        after = figures["scipy_after"][label][0] / scipy_min
        target = TARGETS.get(figures["name"])
        if target is not None and f_min / scipy_min > target:
            missed.append(f"{figures['name']}: own / SciPy {f_min / scipy_min:.2f} > {target:g}")
        if figures["dirty"][label]:
            missed.append(f"{figures['name']}: a call left the upper halves of the vector registers in use")
        if after > DIRTY_EXIT_LIMIT:
            cleared = figures["scipy_after_cleared"][label]
            why = ""
            if cleared is not None and figures["scipy_after"][label][0] / cleared <= DIRTY_EXIT_LIMIT:
                why = (f" (as much with the upper halves cleared, {figures['scipy_after'][label][0] / cleared:.3f}:"
                       " the caches our call used, not the vector state)")
            missed.append(f"{figures['name']}: SciPy after our call {after:.3f} x after its own{why}")
        if figures["name"].startswith("uniform-") and figures["rows"] in (2000, 2828) and c_min / f_min > C_ORDER_LIMIT:
            missed.append(f"{figures['name']}: C order {c_min / f_min:.2f} x Fortran order")
    print(f"Targets missed by {label}: " + ("none" if not missed else ""))
    for line in missed:
        print(f"  {line}")
    if options.markdown:
        text = markdown_table(all_figures, labels, model, copy)
        if len(labels) > 1:
            text += "\nThis build (new) against the one given with --against (old), same rounds:\n\n"
            text += against_table(all_figures)
        Path(options.markdown).write_text(text)
        print(f"Table for the README: {options.markdown}")


if __name__ == "__main__":
    main()
