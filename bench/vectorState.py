"""Whether the upper halves of the vector registers are in use, read from
Python: XGETBV with ECX = 1 (XINUSE) where CPUID leaf 0Dh, sub-leaf 1, sets
bit 2 of EAX; components 2 (YMM_Hi128) and 6 (ZMM_Hi256) are the upper
halves, which slow every SSE instruction while they are in use.  The few
instructions run from a page of machine code of our own, through ctypes."""
import ctypes
import mmap
import platform

UPPER_HALVES = (1 << 2) | (1 << 6)

_CODE = (
    # cpuid(leaf, subleaf): eax | ecx << 32
    ("cpuid", "53 89f8 89f1 0fa2 48c1e120 89c0 4809c8 5b c3", ctypes.c_uint64, (ctypes.c_uint32, ctypes.c_uint32)),
    # xgetbv(register): edx:eax
    ("xgetbv", "89f9 0f01d0 48c1e220 89c0 4809d0 c3", ctypes.c_uint64, (ctypes.c_uint32,)),
    ("vzeroupper", "c5f877 c3", None, ()),
)


def upper_halves_reader():
    """(function returning the upper-half components in use, function that
    clears them, "") where the processor reports them, else (None, None, why
    not).  The clearing is None where the processor has no AVX."""
    if platform.machine() not in ("x86_64", "AMD64"):
        return None, None, f"not an x86-64 processor ({platform.machine()})"
    try:
        page = mmap.mmap(-1, mmap.PAGESIZE, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
    except (OSError, ValueError) as refused:
        return None, None, f"no executable page for the reading ({refused})"
    base = ctypes.addressof(ctypes.c_char.from_buffer(page))
    functions = {}
    offset = 0
    for name, text, result, arguments in _CODE:
        code = bytes.fromhex(text.replace(" ", ""))
        page[offset:offset + len(code)] = code
        functions[name] = ctypes.CFUNCTYPE(result, *arguments)(base + offset)
        offset += 64
    cpuid, xgetbv = functions["cpuid"], functions["xgetbv"]
    if cpuid(0, 0) & 0xFFFFFFFF < 0x0D or not cpuid(1, 0) >> 32 & (1 << 27) or not cpuid(0x0D, 1) & (1 << 2):
        return None, None, "the processor does not report the state components in use"

    def in_use():
        return xgetbv(1) & UPPER_HALVES

    in_use.page = page  # keeps the code alive
    avx = bool(cpuid(1, 0) >> 32 & (1 << 28)) and xgetbv(0) & 6 == 6
    clear = functions["vzeroupper"] if avx else None
    return in_use, clear, ""
