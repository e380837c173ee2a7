#!/usr/bin/env python3
"""Matches estimated trajectories to reference ones with trajeval, and
reports the frames without an acceptable partner.

    python3 evaluate_trajectories.py
    python3 evaluate_trajectories.py reference_file estimate_file

The Python counterpart of evaluateTrajectories.m beside it: it reads the
same files, prints the same report, number for number, and warns about the
same frames.

A frame record is a line of eight numbers, frame, id, left, top, width,
height, worldX, worldY, separated by spaces, tabs or commas.  Blank lines
and lines that start with % or # are skipped, and so are header lines
(lines in which no field is a number) before the first record; any other
line that is not a record stops the evaluation with an error naming the
file and the line.  A file without records (a tracker that found nothing,
say) is a list with no trajectories, and every frame of the other list is
then without a partner.  By default the files are reference.txt and
estimate.txt beside this script.

Each file is split into trajectories by identifier, rows in ascending frame
order, and checked with trajeval.check_trajectories: a warning
(SuspectFramesWarning) names the lines whose frames track_pair_errors may
leave unpaired (repeated, NaN, fractional or infinite frame numbers).  Then,
once in box mode (overlap ratio at least 0.5) and once in
world mode (distance at most 0.5 m):

  1. track_pair_errors gives, for every reference trajectory a and
     estimated trajectory b, the frames of either without an acceptable
     partner in the other (pair_cost), and the counts for each side;
  2. optimal_assignment matches the lists one to one so that the total
     count of frames without an acceptable partner is least, where a
     trajectory may also stay unmatched at the cost of all its frames;
  3. a report gives the matched pairs with their counts, the unmatched
     trajectories, and frame-level precision, recall and F1: a frame counts
     as found when its trajectory is matched and it has an acceptable
     partner in the matched trajectory.  Precision (recall) is NaN, shown as
     n/a, when the estimate (reference) has no frames.
"""
import math
import os
import re
import sys
import warnings

import numpy as np

import trajeval

RECORD_FIELDS = 8
# Cost of the cells of the matching that must never be chosen (see match).
FORBIDDEN = 1e7


class EvaluationError(Exception):
    """A file that cannot be evaluated, or a matching that does not add up."""


# ------------------------------------------------------------ number formats
# The report is printed as Octave's printf prints it, so that both print
# the same text.

def whole(value):
    """A number as Octave's %d prints it: a whole number within the range of
    a 64-bit integer as that integer (saturated at its ends), anything else
    as %g does."""
    value = float(value)
    if math.isfinite(value) and value == math.floor(value) and abs(value) <= 2.0**63:
        return str(max(min(int(value), 2**63 - 1), -(2**63)))
    return general(value)


def general(value):
    """A number as Octave's %g prints it."""
    value = float(value)
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "Inf" if value > 0 else "-Inf"
    return "%g" % value


def ratio(value):
    return "n/a" if math.isnan(value) else "%.3f" % value


# ------------------------------------------------------------------ reading

# A number as Octave's str2double reads one: decimal, with an optional sign
# and exponent, or Inf or NaN in any case.
NUMBER = re.compile(r"[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|[iI][nN][fF]|[nN][aA][nN])")
SEPARATOR = re.compile(r"\s*,\s*|\s+", re.ASCII)


def read_frame_records(path):
    """The frame records of a file, one row of eight numbers each, and the
    line of the file each came from."""
    if not os.path.isfile(path):
        raise EvaluationError(f"Cannot find the frame record file {path}.")
    with open(path, newline="") as file:
        lines = [line.strip(" \t\n\v\f\r\0") for line in re.split(r"\r?\n", file.read())]
    data = [k for k, line in enumerate(lines) if line and line[0] not in "%#"]
    records, record_lines = [], []
    seen_number = False
    for k in data:
        fields = SEPARATOR.split(lines[k])
        is_number = [NUMBER.fullmatch(field) is not None for field in fields]
        if not seen_number and not any(is_number):
            continue  # a header
        seen_number = True
        if len(fields) != RECORD_FIELDS or not all(is_number):
            raise EvaluationError(f"{path}, line {k + 1}: {what_is_wrong(fields, is_number)}")
        records.append([float(field) for field in fields])
        record_lines.append(k + 1)
    records = np.array(records, dtype=float).reshape(-1, RECORD_FIELDS)
    for row, line in zip(records, record_lines):
        if not math.isfinite(row[1]):
            raise EvaluationError(f"{path}, line {line}: the identifier (field 2) is {general(row[1])}, not a "
                                  "finite number.")
    return records, record_lines


def what_is_wrong(fields, is_number):
    if all(is_number):
        return (f"holds {len(fields)} fields, but a frame record holds {RECORD_FIELDS} numbers (frame, id, left, "
                "top, width, height, worldX, worldY).")
    bad = is_number.index(False)
    if not fields[bad]:
        return f"field {bad + 1} is empty."
    return f'field {bad + 1}, "{fields[bad]}", is not a number.'


def split_by_identifier(records, record_lines):
    """One trajectory per identifier (column 2), identifiers ascending, each
    trajectory's rows in ascending frame order (rows with equal frame numbers
    in file order, NaN frames last), with the file line of each row."""
    ids, group = np.unique(records[:, 1], return_inverse=True)
    if not len(ids):
        return [], ids, []
    order = np.lexsort((np.arange(len(records)), records[:, 0], group))
    bounds = np.cumsum(np.bincount(group, minlength=len(ids)))[:-1]
    trajectories = [np.asfortranarray(part) for part in np.split(records[order], bounds)]
    lines = [part.tolist() for part in np.split(np.asarray(record_lines)[order], bounds)]
    return trajectories, ids, lines


class SuspectFramesWarning(UserWarning):
    """Frame numbers that track_pair_errors may leave unpaired."""


def warn_about_frames(path, trajectories, ids, lines):
    """A warning naming the lines whose frame numbers track_pair_errors may
    leave unpaired (rows are sorted by frame already, so none is out of
    order)."""
    findings = trajeval.check_trajectories(trajectories, True)
    if not findings:
        return
    details = []
    for finding in findings[:10]:
        if finding.row is not None:
            details.append(f"\n  line {lines[finding.trajectory][finding.row]} (identifier "
                           f"{general(ids[finding.trajectory])}, frame "
                           f"{general(trajectories[finding.trajectory][finding.row, 0])}): {finding.problem}")
        else:
            details.append(f"\n  identifier {general(ids[finding.trajectory])}: {finding.problem}")
    if len(findings) > 10:
        details.append(f"\n  and {len(findings) - 10} more")
    warnings.warn(f"{path}: check_trajectories found {len(findings)} problems; track_pair_errors may leave frames "
                  f"unpaired there:{''.join(details)}", SuspectFramesWarning, stacklevel=2)


# ----------------------------------------------------------------- matching

def match(reference, estimate, threshold, world_coordinates):
    """The matching with the fewest frames without an acceptable partner.

    With m reference and n estimated trajectories, the square cost matrix of
    size m + n is

                    n estimates         m "unmatched" columns
      m references  [ pair_cost         leave_reference ]
      n "unmatched" [ leave_estimate    zeros(n, m)     ]

    leave_reference holds on its diagonal the frame count of each reference
    trajectory (the cost of leaving it unmatched) and leave_estimate the same
    for the estimates; every assignment of this matrix costs exactly the
    count of frames without an acceptable partner.  The cells off those
    diagonals get the large finite cost 1e7 rather than Inf, which can keep
    the solver from an optimal result, and rather than 1e8, which
    optimal_assignment treats as padding; 1e7 exceeds the cost of leaving
    everything unmatched as long as the lists hold fewer than 1e7 frames.
    """
    frames_reference = np.array([len(t) for t in reference], dtype=float)
    frames_estimate = np.array([len(t) for t in estimate], dtype=float)
    m, n = len(reference), len(estimate)
    all_frames = frames_reference.sum() + frames_estimate.sum()
    if all_frames >= FORBIDDEN:
        raise EvaluationError(f"The lists hold {whole(all_frames)} frames; fewer than {whole(FORBIDDEN)} are "
                              "supported.")

    pair_cost, misses_estimate, misses_reference = trajeval.track_pair_errors(reference, estimate, threshold,
                                                                              world_coordinates)
    cost = np.zeros((m + n, m + n), order="F")
    cost[:m, :n] = pair_cost
    cost[:m, n:] = FORBIDDEN
    cost[m:, :n] = FORBIDDEN
    cost[np.arange(m), n + np.arange(m)] = frames_reference
    cost[m + np.arange(n), np.arange(n)] = frames_estimate
    assignment, total_cost = trajeval.optimal_assignment(cost)
    if np.any(cost[assignment == 1] >= FORBIDDEN):
        raise EvaluationError("The assignment used a forbidden cell.")

    # A matched pair that shares no acceptable frame costs the same as
    # leaving both unmatched; it is reported as unmatched.
    a, b = np.nonzero(assignment[:m, :n])
    useful = pair_cost[a, b] < frames_reference[a] + frames_estimate[b]
    a, b = a[useful], b[useful]  # in row order, as sorted by reference

    counts = np.column_stack([misses_reference[a, b], frames_reference[a], misses_estimate[a, b],
                              frames_estimate[b]]).reshape(-1, 4)
    found_reference = float(np.sum(counts[:, 1] - counts[:, 0]))
    found_estimate = float(np.sum(counts[:, 3] - counts[:, 2]))
    total_reference = float(frames_reference.sum())
    total_estimate = float(frames_estimate.sum())
    without_partner = total_reference - found_reference + total_estimate - found_estimate
    if without_partner != total_cost:
        raise EvaluationError(f"The matching costs {general(total_cost)}, but its frames add up to "
                              f"{general(without_partner)}.")
    # With no frames on one side its ratio is undefined (NaN); F1 is then 0,
    # as nothing of the other side was found, or NaN when both are empty.
    precision = found_estimate / total_estimate if total_estimate else math.nan
    recall = found_reference / total_reference if total_reference else math.nan
    if total_reference + total_estimate == 0:
        f1 = math.nan
    elif math.isnan(precision) or math.isnan(recall) or precision + recall == 0:
        f1 = 0.0
    else:
        f1 = 2 * precision * recall / (precision + recall)
    return {
        "pairs": list(zip(a.tolist(), b.tolist())),
        "pair_counts": counts,
        "unmatched_reference": sorted(set(range(m)) - set(a.tolist())),
        "unmatched_estimate": sorted(set(range(n)) - set(b.tolist())),
        "frames_per_reference": frames_reference,
        "frames_per_estimate": frames_estimate,
        "frames_reference": total_reference,
        "frames_estimate": total_estimate,
        "frames_without_partner": without_partner,
        "precision": precision,
        "recall": recall,
        "f1": f1,
    }


# ------------------------------------------------------------------- report

def describe_list(label, trajectories, path, out):
    if not trajectories:
        print(f"{label}0 trajectories, 0 frames ({path}): the file holds no frame records", file=out)
    else:
        frames = sum(len(t) for t in trajectories)
        print(f"{label}{len(trajectories)} trajectories, {frames} frames ({path})", file=out)


def describe_unmatched(indices, ids, frames):
    if not indices:
        return "none"
    return ", ".join(f"{whole(ids[k])} ({whole(frames[k])} frames)" for k in indices)


def print_report(heading, result, reference_ids, estimate_ids, out):
    print(f"\n{heading}", file=out)
    if result["frames_estimate"] == 0 and result["frames_reference"] > 0:
        print("  The estimate holds no trajectories: every reference frame is without a partner.", file=out)
    elif result["frames_reference"] == 0 and result["frames_estimate"] > 0:
        print("  The reference holds no trajectories: every estimated frame is without a partner.", file=out)
    if not result["pairs"]:
        print("  Matched pairs: none", file=out)
    else:
        print("  Matched pairs (frames without an acceptable partner, of all frames):", file=out)
    for (a, b), counts in zip(result["pairs"], result["pair_counts"]):
        print(f"    reference {whole(reference_ids[a])} <-> estimate {whole(estimate_ids[b])}: reference "
              f"{whole(counts[0])} of {whole(counts[1])}, estimate {whole(counts[2])} of {whole(counts[3])}",
              file=out)
    print("  Unmatched reference trajectories: "
          + describe_unmatched(result["unmatched_reference"], reference_ids, result["frames_per_reference"]),
          file=out)
    print("  Unmatched estimated trajectories: "
          + describe_unmatched(result["unmatched_estimate"], estimate_ids, result["frames_per_estimate"]), file=out)
    print(f"  Frames without an acceptable partner: {whole(result['frames_without_partner'])} of "
          f"{whole(result['frames_reference'] + result['frames_estimate'])}", file=out)
    print(f"  Frame-level precision {ratio(result['precision'])}, recall {ratio(result['recall'])}, F1 "
          f"{ratio(result['f1'])}", file=out)


RUNS = (("Box mode, overlap ratio at least 0.5", 0.5, False), ("World mode, distance at most 0.5 m", 0.5, True))


def evaluate(reference_file, estimate_file, out=sys.stdout):
    """Prints the report to `out` and returns the results of both runs."""
    reference, reference_ids, reference_lines = split_by_identifier(*read_frame_records(reference_file))
    estimate, estimate_ids, estimate_lines = split_by_identifier(*read_frame_records(estimate_file))
    describe_list("Reference: ", reference, reference_file, out)
    describe_list("Estimate:  ", estimate, estimate_file, out)
    warn_about_frames(reference_file, reference, reference_ids, reference_lines)
    warn_about_frames(estimate_file, estimate, estimate_ids, estimate_lines)
    results = []
    for heading, threshold, world_coordinates in RUNS:
        result = match(reference, estimate, threshold, world_coordinates)
        print_report(heading, result, reference_ids, estimate_ids, out)
        results.append(result)
    return results


def main(arguments):
    # Warnings as Octave prints them: "warning: <message>".
    warnings.formatwarning = lambda message, *details: f"warning: {message}\n"
    here = os.path.dirname(os.path.abspath(__file__))
    if len(arguments) not in (0, 2):
        print("usage: evaluate_trajectories.py [reference_file estimate_file]", file=sys.stderr)
        return 2
    files = arguments or [os.path.join(here, "reference.txt"), os.path.join(here, "estimate.txt")]
    try:
        evaluate(*files)
    except EvaluationError as problem:
        print(f"evaluate_trajectories: {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
