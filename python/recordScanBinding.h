// What trajeval.read_records (pure Python) hands to the compiled record
// scanner (records/scanRecords.h).  Private to the package.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // `read` comes from a Python list

#include <cstdint>
#include <vector>

// _scan_records(data, offset, field_count, read, only_read_fields):
// (values, lines, refused_line, refused_offset) for the bytes of `data` from
// `offset` on: values a C-order float64 matrix of one row per record and one
// column per entry of `read`, lines the line (from 0, counted from `offset`)
// of each record, and refused_line the first line that is not a record and
// refused_offset the byte of `data` where it starts, or -1 and -1.  The GIL
// is released while scanning; Ctrl-C stops it.
pybind11::tuple scanRecordsCall(const pybind11::bytes& data, pybind11::ssize_t offset, int64_t fieldCount,
                                const std::vector<int64_t>& read, bool onlyReadFields);
