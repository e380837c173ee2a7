#!/usr/bin/env python3
"""Writes the example's two trajectory lists: reference.txt and estimate.txt.

Both files hold frame records, one row per frame of a trajectory, columns

    frame  id  left  top  width  height  worldX  worldY

with rows ordered by frame and then by identifier, as a tracker writes them.
The reference holds six people walking on a ground plane (world coordinates
in metres, x across, y the distance from the camera), seen through a simple
pinhole camera (boxes in pixels).  The estimate is what a tracker with the
usual faults would make of them:

  reference 1 -> estimate 101   boxes and positions jittered, every 13th
                                frame missing, three frames badly off
  reference 2 -> estimates 102 and 103
                                split in two: 102 covers frames 1-20, 103
                                frames 23-60 (frames 21-22 missing)
  references 3 and 4 -> estimates 104 and 105
                                the two walk past each other at frame 40;
                                the tracker swaps their identities there, so
                                104 follows 3 up to frame 40 and 4 after it,
                                105 the other way round, both from frame 20
  reference 5                   missed: no estimate at all
  reference 6 -> estimate 106   frames 50-55 missing
  estimate 107                  spurious: a trajectory where nobody walks

Deterministic: a fixed seed and Python's own generator, so running it again
writes the same files.  Python 3 standard library only.
"""
import os
import random

FRAMES = 80
BOX_JITTER = 1.5     # pixels, standard deviation of each box coordinate
WORLD_JITTER = 0.08  # metres, standard deviation of each world coordinate


def box_of(x, y):
    """Bounding box (left, top, width, height) of a person 1.7 m tall standing
    at (x, y), for a camera 1.5 m above the ground with a focal length of
    700 pixels and the image centre at (320, 240)."""
    height = 700 * 1.7 / y
    width = 0.4 * height
    centre = 320 + 700 * x / y
    bottom = 240 + 700 * 1.5 / y
    return centre - width / 2, bottom - height, width, height


def walk(first, last, start, end):
    """World positions from start to end at constant speed, per frame."""
    span = max(last - first, 1)
    return {f: (start[0] + (end[0] - start[0]) * (f - first) / span,
                start[1] + (end[1] - start[1]) * (f - first) / span)
            for f in range(first, last + 1)}


def reference_tracks():
    return {
        1: walk(1, 80, (-4.0, 8.0), (4.0, 8.0)),
        2: walk(1, 60, (3.0, 12.0), (-2.0, 12.0)),
        3: walk(10, 70, (-3.0, 6.0), (3.0, 10.0)),
        4: walk(10, 70, (3.0, 6.0), (-3.0, 10.0)),
        5: walk(20, 50, (1.0, 15.0), (1.0, 5.0)),
        6: walk(30, 80, (-1.0, 16.0), (1.0, 16.0)),
    }


def exact_record(frame, identifier, position):
    x, y = position
    return (frame, identifier) + box_of(x, y) + (x, y)


def noisy_record(rng, frame, identifier, position, box_jitter=BOX_JITTER):
    x, y = position
    left, top, width, height = box_of(x, y)
    return (frame, identifier,
            left + rng.gauss(0, box_jitter), top + rng.gauss(0, box_jitter),
            width + rng.gauss(0, box_jitter), height + rng.gauss(0, box_jitter),
            x + rng.gauss(0, WORLD_JITTER), y + rng.gauss(0, WORLD_JITTER))


def estimate_records(rng, tracks):
    records = []
    # 101: reference 1, every 13th frame missing, three frames badly off.
    for f, p in tracks[1].items():
        if f % 13 == 0:
            continue
        jitter = 25.0 if f in (17, 44, 61) else BOX_JITTER
        records.append(noisy_record(rng, f, 101, p, jitter))
    # 102 and 103: reference 2 split in two.
    for f, p in tracks[2].items():
        if f <= 20:
            records.append(noisy_record(rng, f, 102, p))
        elif f >= 23:
            records.append(noisy_record(rng, f, 103, p))
    # 104 and 105: references 3 and 4, identities swapped after frame 40.
    for f in range(20, 71):
        first, second = (3, 4) if f <= 40 else (4, 3)
        records.append(noisy_record(rng, f, 104, tracks[first][f]))
        records.append(noisy_record(rng, f, 105, tracks[second][f]))
    # Reference 5 is missed.  106: reference 6 with frames 50-55 missing.
    for f, p in tracks[6].items():
        if not 50 <= f <= 55:
            records.append(noisy_record(rng, f, 106, p))
    # 107: spurious, a person-sized box drifting where nobody walks.
    for f, p in walk(5, 25, (4.5, 18.0), (4.0, 18.0)).items():
        records.append(noisy_record(rng, f, 107, p))
    return records


def write(path, records, title):
    records = sorted(records, key=lambda r: (r[0], r[1]))
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("% " + title + "\n")
        out.write("% frame id left top width height worldX worldY\n")
        for r in records:
            out.write("%d %d %.2f %.2f %.2f %.2f %.3f %.3f\n" % r)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(20240611)
    tracks = reference_tracks()
    reference = [exact_record(f, identifier, p)
                 for identifier, track in tracks.items() for f, p in track.items()]
    write(os.path.join(here, "reference.txt"), reference,
          "Reference trajectories of the example evaluation (make_example_data.py)")
    write(os.path.join(here, "estimate.txt"), estimate_records(rng, tracks),
          "Estimated trajectories of the example evaluation (make_example_data.py)")


if __name__ == "__main__":
    main()
