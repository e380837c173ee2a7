"""Calls that need more storage than the process may have are refused with
MemoryError before anything is obtained, and the storage counted includes
the float64 copies of inputs that cannot be read in place (and only those:
a float64 input in Fortran or C order is read where it lies, and a cost in
C order, read by rows, needs no copy into rows either).

Each case runs in a fresh Python whose address space is capped (RLIMIT_AS,
as `ulimit -v` sets it) a little above what it has mapped, so the figures
do not depend on the machine's memory."""
import json
import os
import re
import subprocess
import sys
import textwrap

import pytest

PROGRAM = textwrap.dedent(
    """
    import json, resource, sys
    import numpy as np
    import trajeval

    def mapped_bytes():
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) * 1024

    # A 3000-by-2000 cost: its copy into rows, the searches' storage and the
    # assignment take about 54 MB, more than the 50 MB of room left below.
    fortran = np.zeros((3000, 2000), order="F")
    in_c_order = np.zeros((3000, 2000))
    whole = np.zeros((3000, 2000), dtype=np.int32, order="F")
    whole_c = np.zeros((3000, 2000), dtype=np.int32)
    # 2000 by 2000 trajectories: three blocks of 32 MB each.
    rows, columns = 10, 9
    trajectories_f = [np.zeros((rows, columns), order="F") for _ in range(2000)]
    trajectories_c = [np.zeros((rows, columns)) for _ in range(2000)]

    calls = {
        "fortran": lambda: trajeval.optimal_assignment(fortran),
        "c order": lambda: trajeval.optimal_assignment(in_c_order),
        "int32": lambda: trajeval.optimal_assignment(whole),
        "int32 c order": lambda: trajeval.optimal_assignment(whole_c),
        "pairs": lambda: trajeval.assignment_pairs(fortran),
        "block fortran": lambda: trajeval.track_pair_errors(trajectories_f, trajectories_f, 0.5, True),
        "block c order": lambda: trajeval.track_pair_errors(trajectories_c, trajectories_f, 0.5, True),
        "small": lambda: trajeval.optimal_assignment(np.zeros((3, 3))),
    }
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (mapped_bytes() + 50 * 2**20, hard))
    results = {}
    for name, call in calls.items():
        try:
            call()
            results[name] = ["accepted", ""]
        except MemoryError as refusal:
            results[name] = [getattr(refusal, "identifier", ""), str(refusal)]
    print(json.dumps(results))
    """
)


@pytest.fixture(scope="module")
def refusals():
    environment = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    result = subprocess.run([sys.executable, "-c", PROGRAM], capture_output=True, text=True, env=environment,
                            timeout=300)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def needed_bytes(message):
    found = re.search(r"need(?:s)? (\d+) bytes", message)
    assert found, message
    return int(found.group(1))


def test_calls_beyond_the_limit_are_refused(refusals):
    for name in ("fortran", "c order", "int32", "int32 c order", "pairs"):
        identifier, message = refusals[name]
        assert identifier == "optimalAssignment:notEnoughMemory", (name, message)
        assert message.startswith("optimalAssignment:notEnoughMemory: Solving the 3000 by 2000 cost matrix "
                                  "needs "), message
        assert "address-space limit (RLIMIT_AS, set by ulimit -v)" in message
    for name in ("block fortran", "block c order"):
        identifier, message = refusals[name]
        assert identifier == "trackPairErrors:notEnoughMemory", (name, message)
        assert "2000 by 2000 trajectory pairs need " in message
    # Below 4 MiB the limits are not even read.
    assert refusals["small"] == ["accepted", ""]


def test_only_copies_count_beyond_the_commands_own_storage(refusals):
    fortran = needed_bytes(refusals["fortran"][1])
    cost_copy = 3000 * 2000 * 8
    # A C-ordered float64 cost is the rows the searches read: no copy into
    # rows.  Other element types are copied in their own order: by columns
    # (then copied into rows) or by rows (then read as they are).
    assert needed_bytes(refusals["c order"][1]) - fortran == -cost_copy
    assert needed_bytes(refusals["int32"][1]) - fortran == cost_copy
    assert needed_bytes(refusals["int32 c order"][1]) == fortran
    # assignment_pairs: in place of the assignment matrix, a block of the same
    # size for the copy into rows, and two lists of 2000 pairs (32-bit).
    assert needed_bytes(refusals["pairs"][1]) - fortran == 2 * 2000 * 4
    trajectory_copies = 2000 * 10 * 9 * 8
    assert needed_bytes(refusals["block c order"][1]) - needed_bytes(refusals["block fortran"][1]) == trajectory_copies
