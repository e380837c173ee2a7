#!/usr/bin/env bash
# Every function of the solver's AVX-512 and AVX2 copies is compiled for the
# copy's instruction set: in the copies' objects of the archive given, no
# function but the standard library's and the table of entry points
# (solverCopy) holds an instruction in the legacy SSE encoding, which GCC
# emits for a function compiled apart for the build's own target, e.g. a
# lambda of a loop that was not inlined.  Exit status 77 (skipped) without
# objdump.
set -euo pipefail
archive="$1"
command -v objdump >/dev/null || { echo "objdump not found: nothing checked"; exit 77; }

status=0
objdump -d --no-show-raw-insn "$archive" | awk '
  /^[^ \t].*: +file format/ { member = $1; sub(/:$/, "", member); next }
  /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/^<|>:$/, "", fn); next }
  member ~ /^copyAvx(512|2)\.cpp\.o$/ {
    seen[member] = 1
    # a vector instruction without the VEX/EVEX prefix: its mnemonic does not start with v
    if ($0 ~ /\t[a-uw-z][a-z0-9]* .*%xmm/ && fn !~ /^_ZN?K?S[tabsiod]/ && fn !~ /10solverCopyEv$/)
      bad[member " " fn]++
  }
  END {
    if (!seen["copyAvx512.cpp.o"] || !seen["copyAvx2.cpp.o"]) { print "the copies were not found in the archive"; exit 1 }
    n = 0
    for (k in bad) { print bad[k], k; n++ }
    exit n > 0
  }' | c++filt || status=$?
if [ "$status" -ne 0 ]; then
  echo "these functions of a copy are not compiled for its instruction set (count of legacy SSE instructions, object, function)"
  exit 1
fi
echo "every function of the AVX-512 and AVX2 copies is compiled for its instruction set"
