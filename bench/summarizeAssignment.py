#!/usr/bin/python3
"""Prints the table of run_assignment_benchmarks.sh from the files its steps wrote.

    summarizeAssignment.py DATA_DIR WORK_DIR [MARKDOWN_FILE]

DATA_DIR/cases.json lists the cases (assignmentMatrices.py); WORK_DIR holds
octave.json (octaveAssignment.m), scipy.json (scipyAssignment.py), and per
wide case memory-<name>.json (Octave's resident size) and storage-<name>.json
(assignment_probe storage), per evaluation case whose greedy start pairs every
row setup-<name>.json (assignment_probe setup).

With MARKDOWN_FILE it also writes the first table there, for the README, as
two tables: the cases SciPy solves, and the NaN and infinite matrices.

"call" is the whole call as the script times it, set against SciPy's time
from the same run; the host floor (a module that only reads the input and
creates the outputs) is shown beside it and never taken off: measured on its
own, it can come out above the call itself.  Targets: call/SciPy at most the
figure given per case; NaN and infinite matrices (which SciPy refuses) at
most 3 x the uniform call at the same n; wide calls at most
2 x the input plus O(columns) of extra memory; the set-up of a call whose
greedy start pairs every row within 2 x one plain read of the matrix.
"""
import json
import re
import struct
import sys
from pathlib import Path


def load(path):
    return json.loads(Path(path).read_text()) if Path(path).exists() else None


def figure(ms):
    """A time in ms with three significant digits, no exponent."""
    return f"{ms:.0f}" if ms >= 100 else f"{ms:.1f}" if ms >= 10 else f"{ms:#.3g}"


def met(value, limit):
    return "yes" if value <= limit else "NO"


def main():
    data, work = Path(sys.argv[1]), Path(sys.argv[2])
    cases = load(data / "cases.json")
    octave = {r["name"]: r for r in load(work / "octave.json")}
    scipy = load(work / "scipy.json")
    uniform_call = {c["rows"]: octave[c["name"]]["callMs"] for c in cases
                    if c["kind"] == "uniform" and c["name"] in octave}

    print("optimalAssignment in Octave against SciPy's linear_sum_assignment, same matrices, one run.")
    print("call: the whole call in Octave, set against SciPy; floor: a module that only reads the input and")
    print("creates the same two outputs, shown beside it and not taken off; medians of 5 to 25 runs each.")
    print("NaN and infinite matrices are set against the uniform call at the same n.")
    print()
    header = (f"{'matrix':30s} {'size':>11s} {'SciPy ms':>9s} {'call ms':>9s} {'floor ms':>9s} "
              f"{'ratio':>7s}  {'target':24s} {'met':4s} {'totals'}")
    print(header)
    print("-" * len(header))
    markdown = ["| matrix | size | SciPy ms | call ms | host floor ms (not taken off) | call / SciPy | target |",
                "|---|---:|---:|---:|---:|---:|---|"]
    # SciPy refuses NaN and infinite matrices: their ratio is to the uniform
    # call, so they get a table of their own.
    special_markdown = ["| matrix | size | call ms | host floor ms (not taken off) | call / uniform call at that n | target |",
                        "|---|---:|---:|---:|---:|---|"]
    for c in cases:
        mine = octave.get(c["name"])
        if mine is None:
            continue
        theirs = scipy.get(c["name"], {})
        size = f"{c['rows']}x{c['columns']}"
        scipy_ms = theirs.get("median_ms")
        call = mine["callMs"]
        if c["kind"] == "special":
            reference = uniform_call.get(c["rows"])
            ratio = call / reference if reference else float("nan")
            target, ok = "call <= 3 x uniform call", met(ratio, 3.0)
            agree = "SciPy refuses"
        else:
            ratio = call / scipy_ms
            limit = float(re.search(r"<= ([0-9.]+)", c["target"]).group(1)) if c["target"] else None
            target = c["target"] or "-"
            ok = met(ratio, limit) if limit is not None else "-"
            ours_total = struct_double(mine["total"])
            theirs_total = float.fromhex(theirs["total"])
            if ours_total == theirs_total:
                agree = "agree, same bits" if ours_total.hex() == theirs_total.hex() else "agree"
            else:
                agree = f"DIFFER ({ours_total!r} vs {theirs_total!r})"
        scipy_text = f"{scipy_ms:9.2f}" if scipy_ms is not None else f"{'-':>9s}"
        print(f"{c['name']:30s} {size:>11s} {scipy_text} {call:9.3f} {mine['floorMs']:9.3f} "
              f"{ratio:7.3f}  {target:24s} {ok:4s} {agree}")
        target_md = "" if target == "-" else target.replace("<=", "≤") + (": missed" if ok == "NO" else "")
        name_md = c["name"] + ("" if agree.startswith("agree") or agree == "SciPy refuses" else " (totals differ)")
        if c["kind"] == "special":
            special_markdown.append(f"| {name_md} | {c['rows']} × {c['columns']} | {figure(call)} | "
                                    f"{figure(mine['floorMs'])} | {ratio:.2f} | {target_md} |")
            continue
        markdown.append(f"| {name_md} | {c['rows']} × {c['columns']} | "
                        f"{'-' if scipy_ms is None else figure(scipy_ms)} | {figure(call)} | {figure(mine['floorMs'])} | "
                        f"{ratio:.2f} | {target_md} |")
    print()
    if len(sys.argv) > 3:
        Path(sys.argv[3]).write_text("\n".join(markdown) + "\n\n" + "\n".join(special_markdown) + "\n")

    print("Peak extra memory of the wide calls: what the step holds at once (counting operator new, exact),")
    print("plus the M x N assignment matrix the host creates; and Octave's peak resident size growth.")
    print()
    header = (f"{'matrix':30s} {'input KiB':>10s} {'step KiB':>9s} {'+output KiB':>12s} {'x input':>8s} "
              f"{'limit KiB':>10s} {'met':4s} {'Octave KiB':>11s}")
    print(header)
    print("-" * len(header))
    for c in cases:
        storage = load(work / f"storage-{c['name']}.json")
        if storage is None:
            continue
        memory = load(work / f"memory-{c['name']}.json") or {}
        input_kib = storage["inputBytes"] / 1024
        extra_kib = (storage["peakBytes"] + storage["inputBytes"]) / 1024
        # 2 x the input, plus the arrays of n = columns entries: three of
        # doubles and four of 32-bit integers, and the counts per eight.
        limit_kib = (2 * storage["inputBytes"] + c["columns"] * (3 * 8 + 4 * 4 + 1)) / 1024
        print(f"{c['name']:30s} {input_kib:10.0f} {storage['peakBytes'] / 1024:9.0f} {extra_kib:12.0f} "
              f"{extra_kib / input_kib:8.2f} {limit_kib:10.0f} {met(extra_kib, limit_kib):4s} "
              f"{memory.get('addedKiB', float('nan')):11.0f}")
    print()

    print("Set-up of calls whose greedy start pairs every row (no search runs), against one plain read of")
    print("the matrix; both from memory, least of 7 (assignment_probe setup).")
    print()
    header = f"{'matrix':30s} {'call ms':>8s} {'read ms':>8s} {'call/read':>10s}  {'target':10s} {'met'}"
    print(header)
    print("-" * len(header))
    for c in cases:
        setup = load(work / f"setup-{c['name']}.json")
        if setup is None:
            continue
        ratio = setup["callMs"] / setup["readMs"]
        print(f"{c['name']:30s} {setup['callMs']:8.2f} {setup['readMs']:8.2f} {ratio:10.2f}  {'<= 2':10s} "
              f"{met(ratio, 2.0)}")
    print()


def struct_double(hex_text):
    """The double Octave's num2hex wrote (16 hexadecimal digits of its bits)."""
    return struct.unpack(">d", bytes.fromhex(hex_text))[0]


if __name__ == "__main__":
    main()
