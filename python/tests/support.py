"""What the tests share: the project's programs, and RangeMetrics's output read cell by cell."""

import csv
import io
import math
import os
import struct
import subprocess
from pathlib import Path

import pandas as pd
import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("RANGELIB_BUILD", ROOT / "build"))
EXAMPLE = ROOT / "examples" / "southward.mp"
FOUR_PATCHES = ROOT / "tests" / "fixtures" / "four_patches.mp"
# The real model, beside the checkout (RANGELIB_SHARED_DATA names another folder).
SHARED_EXAMPLE = Path(os.environ.get("RANGELIB_SHARED_DATA",
                                    ROOT.parent / "shared" / "data")) / "example.mp"
FUZZ = ROOT / "fuzz"

INTEGER_COLUMNS = ("year", "occupied", "last_occupied")


class Missing:
    """An empty field of RangeMetrics's CSV."""

    def __repr__(self):
        return "<empty>"


MISSING = Missing()


def program(name):
    path = BUILD / name
    if not path.is_file():
        pytest.fail(f"{path} is missing: build the project first (bash scripts/build.sh), or set "
                    "RANGELIB_BUILD to the build folder")
    return str(path)


def run(name, *args):
    """(status, stdout, stderr) of one of the project's programs; texts decoded as Python
    decodes file names, so that any byte compares."""
    done = subprocess.run([program(name), *map(str, args)], capture_output=True, timeout=300)
    decode = lambda data: data.decode("utf-8", "surrogateescape")  # noqa: E731
    return done.returncode, decode(done.stdout), decode(done.stderr)


def range_metrics(*args):
    """RangeMetrics's CSV as (header, rows); fails the test when RangeMetrics fails."""
    status, out, err = run("RangeMetrics", *args)
    assert status == 0, err
    return read_csv(out)


TEXT_COLUMNS = ("file", "patch")


def read_csv(text):
    """Every cell as Python reads it: int for the whole-number columns, text for file and patch,
    float (NaN, Inf) for the others, MISSING for an empty field."""
    records = list(csv.reader(io.StringIO(text, newline="")))
    header, rows = records[0], records[1:]
    cells = []
    for record in rows:
        assert len(record) == len(header), record
        cells.append([text if name in TEXT_COLUMNS else MISSING if text == "" else
                      int(text) if name in INTEGER_COLUMNS else float(text)
                      for name, text in zip(header, record)])
    return header, cells


def same_double(a, b):
    """Bit for bit, NaN equal to NaN: -0.0 differs from 0.0."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return struct.pack("<d", a) == struct.pack("<d", b)


def assert_matches_csv(frame, header, rows, *, missing="nan"):
    """The frame holds RangeMetrics's table cell for cell: the same columns in the same order,
    whole numbers as integers, the same doubles; an empty field is a missing value (NaN, or
    pd.NA with missing="na") and a NaN field a NaN."""
    assert list(frame.columns) == header
    assert len(frame) == len(rows)
    for position, name in enumerate(header):
        column = frame[name]
        if name in TEXT_COLUMNS:
            assert column.dtype == object and column.tolist() == [r[position] for r in rows]
            continue
        if name in INTEGER_COLUMNS:
            assert column.dtype.kind == "i", (name, column.dtype)
        else:
            assert str(column.dtype) == ("Float64" if missing == "na" else "float64")
        values = column.tolist()
        for row, expected in enumerate(r[position] for r in rows):
            got = values[row]
            where = f"{name}, row {row}: {got!r} against {expected!r}"
            if isinstance(expected, Missing):
                if missing == "na":
                    assert got is pd.NA, where
                else:
                    assert isinstance(got, float) and math.isnan(got), where
            elif name in INTEGER_COLUMNS:
                assert type(got) is int and got == expected, where
            else:
                assert got is not pd.NA and same_double(got, expected), where


def options_as_arguments(options):
    """The command line of RangeMetrics for range_table's keyword options."""
    arguments = []
    for key, value in options.items():
        if key == "columns":
            value = ",".join(value)
        arguments += [f"--{key}", str(value)]
    return arguments
