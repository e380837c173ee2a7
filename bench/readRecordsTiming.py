#!/usr/bin/python3
"""trajeval.read_records against numpy.loadtxt on the same record files of
10**6 records: the trajectories ready for evaluate (split by identifier,
sorted by frame, checked) against loadtxt's one matrix of numbers.

    readRecordsTiming.py [PACKAGE_DIR] [--records N]

PACKAGE_DIR holds the built package (default: build/python/package).  The
files are written to a scratch folder, as a tracker writes them: one line
per record, frame by frame, 2000 trajectories of 500 frames, boxes with two
decimals and world positions with three; then the same records with commas
and a header line, and with every number written in full (repr, up to 17
digits), which the reader takes one at a time.  Both readers run in this
one process, interleaved with their order rotated, 5 times each; the
figures are the minimum of each.  The records read are checked to be the
same bits as loadtxt's, sorted alike.
"""
import argparse
import os
import pathlib
import sys
import tempfile
import time
import warnings

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent
RUNS = 5


def processor():
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown processor"


def records(count):
    """Frame-major records of trajectories of 500 frames each."""
    generator = np.random.default_rng(19)
    tracks = max(count // 500, 1)
    first = generator.integers(1, 5000, tracks)
    frame = (first[:, None] + np.arange(500)[None, :]).ravel()[:count]
    identifier = np.repeat(np.arange(1, tracks + 1), 500)[:count]
    order = np.lexsort((identifier, frame))
    data = np.column_stack([frame[order], identifier[order], generator.uniform(0, 1900, (count, 4)),
                            generator.uniform(-50, 50, (count, 2))])
    data[:, 2:6] = data[:, 2:6].round(2)
    data[:, 6:8] = data[:, 6:8].round(3)
    return data


def write_files(folder, data):
    lines = [f"{int(r[0])} {int(r[1])} {r[2]:.2f} {r[3]:.2f} {r[4]:.2f} {r[5]:.2f} {r[6]:.3f} {r[7]:.3f}\n"
             for r in data]
    files = []
    plain = folder / "plain.txt"
    plain.write_text("% frame id left top width height worldX worldY\n" + "".join(lines))
    files.append(("spaces, a comment line", plain, dict(comments="%")))
    commas = folder / "commas.csv"
    commas.write_text("frame,id,left,top,width,height,worldX,worldY\n" + "".join(l.replace(" ", ",") for l in lines))
    files.append(("commas, a header line", commas, dict(delimiter=",", skiprows=1)))
    full = folder / "full.txt"
    jitter = np.random.default_rng(5).random(data.shape) * 1e-3
    jitter[:, :2] = 0
    values = data + jitter
    full.write_text("".join(f"{int(r[0])} {int(r[1])} " + " ".join(repr(float(v)) for v in r[2:]) + "\n"
                            for r in values))
    files.append(("every number in full (17 digits)", full, {}))
    return files


def sorted_like_read_records(matrix):
    order = np.lexsort((matrix[:, 0], matrix[:, 1]))
    return matrix[order]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("package", nargs="?", default=str(ROOT / "build" / "python" / "package"))
    parser.add_argument("--records", type=int, default=10**6)
    arguments = parser.parse_args()
    sys.path.insert(0, arguments.package)
    import trajeval

    print(f"trajeval.read_records against numpy.loadtxt, {arguments.records} records, {processor()}")
    print(f"numpy {np.__version__}, trajeval {trajeval.__version__} from {os.path.dirname(trajeval.__file__)}")
    print(f"one process, the two readers interleaved with their order rotated, min of {RUNS}")
    print(f"{'file':36s} {'MB':>6s} {'read_records s':>15s} {'loadtxt s':>10s} {'ratio':>6s}  records")
    with tempfile.TemporaryDirectory() as scratch:
        for label, path, options in write_files(pathlib.Path(scratch), records(arguments.records)):
            times = {"read_records": [], "loadtxt": []}
            results = {}
            calls = [("read_records", lambda: trajeval.read_records(path, warn=False)),
                     ("loadtxt", lambda: np.loadtxt(path, **options))]
            for run in range(RUNS):
                for name, call in calls[run % 2:] + calls[:run % 2]:
                    start = time.perf_counter()
                    results[name] = call()
                    times[name].append(time.perf_counter() - start)
            read = np.concatenate(results["read_records"].trajectories)
            same = np.array_equal(read.view(np.uint64), sorted_like_read_records(results["loadtxt"]).view(np.uint64))
            best = {name: min(values) for name, values in times.items()}
            print(f"{label:36s} {path.stat().st_size / 1e6:6.1f} {best['read_records']:15.3f} "
                  f"{best['loadtxt']:10.3f} {best['read_records'] / best['loadtxt']:6.2f}  "
                  f"{'the same bits' if same else 'DIFFERENT'}")
            if not same:
                sys.exit(1)


if __name__ == "__main__":
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        main()
