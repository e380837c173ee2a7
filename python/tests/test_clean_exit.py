"""Every function returns with the upper halves of the vector registers in
their initial state, whatever form the call takes: a call that leaves them in
use makes every later SSE instruction of the interpreter, of NumPy and of
SciPy slow.

The processor reports which of its state components are in use through
XGETBV with ECX = 1 (when CPUID leaf 0Dh, sub-leaf 1, sets bit 2 of EAX);
components 2 (YMM_Hi128) and 6 (ZMM_Hi256) are the upper halves.  The few
instructions that read them run from a page of machine code of the test's
own, called through ctypes."""
import ctypes
import mmap
import platform

import numpy as np
import pytest

import trajeval
from support import noisy_lists

UPPER_HALVES = {2: "YMM_Hi128", 6: "ZMM_Hi256"}


class MachineCode:
    """x86-64 functions in an executable page (System V calling convention)."""

    CODE = {
        # cpuid(leaf, subleaf): eax | ecx << 32
        "cpuid": ("53 89f8 89f1 0fa2 48c1e120 89c0 4809c8 5b c3", ctypes.c_uint64, (ctypes.c_uint32, ctypes.c_uint32)),
        # xgetbv(register): edx:eax
        "xgetbv": ("89f9 0f01d0 48c1e220 89c0 4809d0 c3", ctypes.c_uint64, (ctypes.c_uint32,)),
        # vpcmpeqd ymm0, ymm0, ymm0: all of ymm0 written, its upper half in use
        "dirty": ("c5fd76c0 c3", None, ()),
        "vzeroupper": ("c5f877 c3", None, ()),
    }

    def __init__(self):
        self.page = mmap.mmap(-1, mmap.PAGESIZE, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
        base = ctypes.addressof(ctypes.c_char.from_buffer(self.page))
        offset = 0
        for name, (text, result, arguments) in self.CODE.items():
            code = bytes.fromhex(text.replace(" ", ""))
            self.page[offset:offset + len(code)] = code
            setattr(self, name, ctypes.CFUNCTYPE(result, *arguments)(base + offset))
            offset += (len(code) + 15) // 16 * 16


def reader():
    """The machine code, or the reason the state cannot be read here."""
    if platform.machine() not in ("x86_64", "AMD64"):
        return None, f"not an x86-64 processor ({platform.machine()}): no XGETBV"
    try:
        code = MachineCode()
    except (OSError, ValueError) as refused:
        return None, f"the system refuses an executable page for the reading ({refused})"
    if code.cpuid(0, 0) & 0xFFFFFFFF < 0x0D:
        return None, "the processor has no CPUID leaf 0Dh (state components)"
    if not code.cpuid(1, 0) >> 32 & (1 << 27):
        return None, "the system has not enabled XSAVE (CPUID.1:ECX.OSXSAVE is clear)"
    if not code.cpuid(0x0D, 1) & (1 << 2):
        return None, "the processor does not report the state components in use (CPUID.(EAX=0Dh,ECX=1):EAX bit 2)"
    return code, ""


CODE, WHY_NOT = reader()
pytestmark = pytest.mark.skipif(CODE is None, reason=f"cannot read the state in use: {WHY_NOT}")


def upper_halves_in_use():
    in_use = CODE.xgetbv(1)
    return [name for bit, name in UPPER_HALVES.items() if in_use >> bit & 1]


def avx_runs():
    return bool(CODE.cpuid(1, 0) >> 32 & (1 << 28)) and CODE.xgetbv(0) & 6 == 6


def test_the_reading_sees_upper_halves_in_use():
    if not avx_runs():
        pytest.skip("no AVX here: the upper halves cannot be put in use")
    CODE.dirty()
    dirty = upper_halves_in_use()
    CODE.vzeroupper()
    assert "YMM_Hi128" in dirty
    assert upper_halves_in_use() == []


def cost_matrices():
    generator = np.random.default_rng(8)
    whole = lambda shape, below: generator.integers(0, below, size=shape).astype(np.float64)  # noqa: E731
    with_nan = generator.random((100, 100))
    with_nan[0, 0] = np.nan
    references, estimates = 120, 100
    pair = generator.integers(100, 600, size=(references, estimates)).astype(np.float64)
    leave_a = np.full((references, references), 1e7)
    np.fill_diagonal(leave_a, 80)
    leave_b = np.full((estimates, estimates), 1e7)
    np.fill_diagonal(leave_b, 70)
    evaluation = np.block([[pair, leave_a], [leave_b, np.zeros((estimates, references))]])
    return {
        "1 x 1": np.array([[5.0]]),
        "square, 7 reals": generator.random((7, 7)),
        "square, 300 reals": generator.random((300, 300)),
        "square, 300 whole numbers 0..99": whole((300, 300), 100),
        "square, 200 whole numbers 0..9": whole((200, 200), 10),
        "square, NaN at (1,1)": with_nan,
        "square, all +Inf": np.full((40, 40), np.inf),
        "wide, 4 x 2000": generator.random((4, 2000)),
        "wide, 50 x 300 whole numbers": whole((50, 300), 100),
        "tall, 2000 x 4": generator.random((2000, 4)),
        "tall, 300 x 50 whole numbers": whole((300, 50), 100),
        "tall, 1000 x 1 (one real column)": generator.random((1000, 1)),
        "evaluation-shaped": evaluation,
    }


COSTS = cost_matrices()


@pytest.mark.parametrize("function", ["optimal_assignment", "assignment_pairs"])
@pytest.mark.parametrize("order", ["F", "C"])
@pytest.mark.parametrize("name", list(COSTS))
def test_assignment_leaves_the_upper_halves_clear(name, order, function):
    cost = np.asarray(COSTS[name], order=order)
    solve = getattr(trajeval, function)
    CODE.vzeroupper()
    solve(cost)
    assert upper_halves_in_use() == []


@pytest.mark.parametrize("world", [True, False])
def test_track_pair_errors_leaves_the_upper_halves_clear(world):
    list_a, list_b = noisy_lists(3, count_a=9, count_b=8)
    CODE.vzeroupper()
    trajeval.track_pair_errors(list_a, list_b, 0.5 if not world else 1.0, world)
    assert upper_halves_in_use() == []
