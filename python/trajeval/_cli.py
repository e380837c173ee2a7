"""The command ``trajeval`` (also ``python -m trajeval``).

    trajeval evaluate REFERENCE ESTIMATE [options]

Exit status: 0 on success, 2 on a usage error, 1 when a file cannot be
evaluated (with a one-line message that names the file and the line).
"""
from __future__ import annotations

import argparse
import csv
import decimal
import importlib
import io
import json
import math
import os
import sys
import warnings
from typing import Any, Dict, List, Optional, Sequence, TextIO, Tuple, Union

from ._records import RecordError, SuspectFramesWarning
from ._sequences import SequenceResults, evaluate_sequences
from ._version import version

_MAX_THRESHOLDS = 10000
_CSV_FIELDS = ("sequence", "mode", "threshold", "frames_reference", "frames_estimate", "found_reference",
               "found_estimate", "frames_without_partner", "precision", "recall", "f1")


class UsageError(Exception):
    """A command line that asks for something that cannot be done."""


def parse_thresholds(text: str) -> List[float]:
    """START:STOP:STEP as the thresholds START, START + STEP, ... up to STOP
    included, each the float nearest to the decimal value (so 0.3:0.7:0.1
    gives 0.3, 0.4, 0.5, 0.6 and 0.7 as those literals are)."""
    parts = text.split(":")
    if len(parts) != 3:
        raise argparse.ArgumentTypeError(f"'{text}' is not START:STOP:STEP")
    try:
        start, stop, step = (decimal.Decimal(part.strip()) for part in parts)
    except decimal.InvalidOperation:
        raise argparse.ArgumentTypeError(f"'{text}' is not START:STOP:STEP of decimal numbers") from None
    if not all(value.is_finite() for value in (start, stop, step)):
        raise argparse.ArgumentTypeError(f"'{text}': START, STOP and STEP must be finite")
    if step <= 0:
        raise argparse.ArgumentTypeError(f"'{text}': STEP must be greater than 0")
    if stop < start:
        raise argparse.ArgumentTypeError(f"'{text}': STOP must not be less than START")
    count = int((stop - start) / step) + 1
    if count > _MAX_THRESHOLDS:
        raise argparse.ArgumentTypeError(f"'{text}' gives {count} thresholds; at most {_MAX_THRESHOLDS} are allowed")
    return [float(start + k * step) for k in range(count)]


def parse_threshold(text: str) -> float:
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a number") from None
    if not math.isfinite(value):
        raise argparse.ArgumentTypeError(f"'{text}' is not a finite number")
    return value


def parse_jobs(text: str) -> int:
    if not text.isdigit() or int(text) < 1:
        raise argparse.ArgumentTypeError(f"'{text}' is not a positive whole number")
    return int(text)


def parse_columns(text: str) -> List[Union[int, str]]:
    """The fields of the trajectory columns: positions from 1, or header
    names, separated by commas."""
    entries: List[Union[int, str]] = []
    for entry in (part.strip() for part in text.split(",")):
        if not entry:
            raise argparse.ArgumentTypeError(f"'{text}' has an empty entry")
        if entry.isdigit():
            if int(entry) < 1:
                raise argparse.ArgumentTypeError(f"'{text}': field positions count from 1")
            entries.append(int(entry) - 1)
        else:
            entries.append(entry)
    if len(entries) not in (6, 8):
        raise argparse.ArgumentTypeError(f"'{text}' names {len(entries)} fields; give 8 (frame, id, left, top, "
                                         "width, height, world x, world y), or 6 without the world position")
    return entries


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="trajeval", description="Trajectory evaluation: an estimate against a reference, frame by frame.")
    parser.add_argument("--version", action="version", version=f"trajeval {version}")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)
    evaluate = commands.add_parser(
        "evaluate", help="evaluate estimated trajectories against reference ones",
        description="Matches the estimated trajectories to the reference ones so that the frames without an "
                    "acceptable partner are fewest, and reports the matching and frame-level precision, recall "
                    "and F1. REFERENCE and ESTIMATE are two frame-record files, or two folders of them, whose "
                    "files are evaluated as sequences matched by name, with totals over all of them.",
        epilog="Exit status: 0 on success, 1 when a file cannot be read or evaluated, 2 on a usage error.")
    evaluate.add_argument("reference", metavar="REFERENCE", help="reference record file, or folder of them")
    evaluate.add_argument("estimate", metavar="ESTIMATE", help="estimated record file, or folder of them")
    evaluate.add_argument("--mode", choices=("box", "world"), default="box",
                          help="box: overlap ratio of the boxes, at least the threshold (default); world: distance "
                               "of the world positions, at most the threshold")
    thresholds = evaluate.add_mutually_exclusive_group()
    thresholds.add_argument("--threshold", type=parse_threshold, metavar="T", help="the threshold (default 0.5)")
    thresholds.add_argument("--thresholds", type=parse_thresholds, metavar="START:STOP:STEP",
                            help="a sweep: each threshold from START to STOP (included) in steps of STEP")
    evaluate.add_argument("--columns", type=parse_columns, metavar="FIELDS",
                          help="where frame, id, left, top, width, height, world x and world y lie in a record: "
                               "field positions from 1 or header names, separated by commas (6 entries without "
                               "the world position); default: the eight fields in that order")
    output = evaluate.add_mutually_exclusive_group()
    output.add_argument("--json", action="store_true", help="write the results as JSON")
    output.add_argument("--csv", action="store_true", help="write the figures as CSV, a row per sequence and "
                                                           "threshold and one for each threshold's totals")
    evaluate.add_argument("--output", "-o", metavar="FILE", help="write to FILE instead of standard output")
    evaluate.add_argument("--plot", metavar="FILE.png",
                          help="draw the results into a PNG file (needs matplotlib): the scores against the "
                               "threshold for a sweep, F1 per sequence for several sequences")
    evaluate.add_argument("--jobs", "-j", type=parse_jobs, metavar="N", help="sequences evaluated at once (default: one "
                                                                      "per processor)")
    evaluate.add_argument("--scheduler", metavar="ADDRESS",
                          help="evaluate on a Dask cluster, at this scheduler address (needs distributed); its "
                               "workers must see the same files")
    evaluate.add_argument("--no-progress", action="store_true", help="no progress bar, even on a terminal")
    return parser


def _record_files(folder: str) -> List[str]:
    return sorted(name for name in os.listdir(folder)
                  if not name.startswith(".") and os.path.isfile(os.path.join(folder, name)))


def sequence_pairs(reference: str, estimate: str) -> List[Tuple[str, str, str]]:
    """(name, reference file, estimate file) of each sequence."""
    if os.path.isdir(reference) != os.path.isdir(estimate):
        raise UsageError(f"REFERENCE and ESTIMATE must both be files or both be folders, but {reference} is "
                         f"{'a folder' if os.path.isdir(reference) else 'not a folder'} and {estimate} is "
                         f"{'a folder' if os.path.isdir(estimate) else 'not a folder'}")
    if not os.path.isdir(reference):
        return [(os.path.basename(reference), reference, estimate)]
    references, estimates = _record_files(reference), _record_files(estimate)
    for name in references:
        if name not in estimates:
            raise RecordError("evaluateTrajectories:noSequence", os.path.join(estimate, name), None,
                              f"there is no such file for the reference sequence {os.path.join(reference, name)}.")
    for name in estimates:
        if name not in references:
            raise RecordError("evaluateTrajectories:noSequence", os.path.join(reference, name), None,
                              f"there is no such file for the estimated sequence {os.path.join(estimate, name)}.")
    if not references:
        raise UsageError(f"the folders {reference} and {estimate} hold no record files")
    return [(name, os.path.join(reference, name), os.path.join(estimate, name)) for name in references]


def results_dict(results: SequenceResults, files: List[Tuple[str, str, str]]) -> Dict[str, Any]:
    data: Dict[str, Any] = {"trajeval": version}
    data.update(results.to_dict())
    for sequence, (_, reference, estimate) in zip(data["sequences"], files):
        sequence["reference"] = reference
        sequence["estimate"] = estimate
        for run in sequence["runs"]:
            del run["reference_file"], run["estimate_file"]
    return data


def _csv_value(value: Any) -> Any:
    if value is None:
        return ""
    return repr(value) if isinstance(value, float) else value


def write_csv(results: SequenceResults, out: TextIO) -> None:
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(_CSV_FIELDS)
    rows = [(name, run.to_dict()) for k, name in enumerate(results.names) for run in results.runs(k)]
    rows += [("(all)", total.to_dict()) for total in results.totals]
    for name, figures in rows:
        writer.writerow([name] + [_csv_value(figures[key]) for key in _CSV_FIELDS[1:]])


def _executor(scheduler: Optional[str]) -> Tuple[Any, Any]:
    if scheduler is None:
        return None, None
    try:
        distributed: Any = importlib.import_module("distributed")
    except ImportError:
        raise UsageError("--scheduler needs the Python package distributed (Debian: python3-distributed)") from None
    client = distributed.Client(scheduler, timeout=30)
    return client, client.get_executor()


def _warning_line(message: Any, category: Any, filename: str, lineno: int, line: Optional[str] = None) -> str:
    return f"trajeval: warning: {message}\n"


def run(arguments: argparse.Namespace) -> int:
    files = sequence_pairs(arguments.reference, arguments.estimate)
    client, executor = _executor(arguments.scheduler)
    try:
        results = evaluate_sequences(
            {name: (reference, estimate) for name, reference, estimate in files}, arguments.mode,
            arguments.threshold, thresholds=arguments.thresholds, columns=arguments.columns, executor=executor,
            jobs=arguments.jobs, progress=False if arguments.no_progress or len(files) == 1 else None)
    finally:
        if client is not None:
            client.close()
    if arguments.json:
        text = json.dumps(results_dict(results, files), indent=2, allow_nan=False) + "\n"
    elif arguments.csv:
        buffer = io.StringIO()
        write_csv(results, buffer)
        text = buffer.getvalue()
    else:
        text = results.report() + "\n"
    if arguments.output:
        with open(arguments.output, "w", encoding="utf-8", newline="") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    if arguments.plot:
        try:
            results.plot(arguments.plot)
        except ImportError:
            raise UsageError("--plot needs the Python package matplotlib (Debian: python3-matplotlib)") from None
    return 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    """
    Run the command ``trajeval`` with the arguments `argv`.

    Parameters
    ----------
    argv : sequence of str, optional
        The arguments after the command's name; by default ``sys.argv[1:]``.

    Returns
    -------
    int
        The exit status: 0 on success, 1 when a file cannot be read or
        evaluated, 2 on a usage error.

    Examples
    --------
    >>> import trajeval._cli
    >>> trajeval._cli.main(["evaluate", "/nonexistent/ref.txt", "/nonexistent/est.txt"])
    1
    """
    parser = _parser()
    try:
        arguments = parser.parse_args(argv)
    except SystemExit as stop:
        return int(stop.code or 0)
    formatwarning = warnings.formatwarning
    warnings.formatwarning = _warning_line
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("always", SuspectFramesWarning)
            return run(arguments)
    except UsageError as problem:
        print(f"trajeval evaluate: error: {problem}", file=sys.stderr)
        return 2
    except RecordError as problem:
        print(f"trajeval: {problem}", file=sys.stderr)
        return 1
    except OSError as problem:
        where = problem.filename if problem.filename is not None else ""
        print(f"trajeval: {where}: {problem.strerror or problem}", file=sys.stderr)
        return 1
    except (ValueError, TypeError, MemoryError) as problem:
        # A refusal of the evaluation or of the commands (world mode on
        # files without world positions, say), which carries its
        # identifier: one line.  Anything else is a fault, with its trace.
        if not hasattr(problem, "identifier"):
            raise
        print(f"trajeval: {' '.join(str(problem).split())}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("trajeval: interrupted", file=sys.stderr)
        return 130
    finally:
        warnings.formatwarning = formatwarning
