"""Checks the options of the range tables, as RangeMetrics checks its command line."""

import math
import numbers
import os

from . import _core

INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1

#: Every column of the range table, in the order of the default table.
COLUMNS = tuple(_core.column_names())
#: Every column a range table can have: those of the default table, then the statistics across
#: the replications (total_sd ... occupied_max), which a table has only when they are asked for.
EVERY_COLUMN = tuple(_core.column_names(every=True))

SMOOTHINGS = ("none", "median", "mean", "exponential")


def whole(name, value, low, high):
    """An integer option (numpy integers too; not bool), within [low, high]."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise ValueError(f"{name}: {value!r} is not a whole number")
    value = int(value)
    if not low <= value <= high:
        raise ValueError(f"{name}: {value} lies outside {low} to {high}")
    return value


def decimal(name, value, low, low_included, high):
    """A finite number within (low, high] or [low, high]."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name}: {value!r} is not a number")
    value = float(value)
    above_low = value >= low if low_included else value > low
    if not math.isfinite(value) or not above_low or value > high:
        bracket = "[" if low_included else "("
        raise ValueError(f"{name}: {value!r} lies outside {bracket}{low}, {high}]")
    return value


def start_year(value):
    return whole("start_year", value, INT32_MIN, INT32_MAX)


def path_of(path):
    """The path as text (for messages and the `file` column) and as bytes (for the reader)."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"expected a path (str, bytes or os.PathLike), not {type(path).__name__}")
    text = os.fsdecode(path)
    if "\0" in text:
        raise ValueError(f"path: {text!r} holds a null byte")
    return text, os.fsencode(text)


def columns_of(columns):
    if columns is None:
        return list(COLUMNS)
    if isinstance(columns, str):
        columns = columns.split(",")
    try:
        names = list(columns)
    except TypeError:
        raise ValueError(f"columns: {columns!r} is not a list of column names") from None
    if not names:
        raise ValueError("columns: no column given")
    seen = set()
    for name in names:
        if not isinstance(name, str) or name not in EVERY_COLUMN:
            raise ValueError(f"columns: {name!r} is no column; the columns are "
                             f"{','.join(EVERY_COLUMN)}")
        if name in seen:
            raise ValueError(f"columns: '{name}' is listed twice")
        seen.add(name)
    return names


def scale_of(scale):
    """(factor, take the file's resolution): a number above 0, or "resolution"."""
    if isinstance(scale, str):
        if scale.lower() != "resolution":
            raise ValueError(f"scale: {scale!r} is neither a number nor 'resolution'")
        return 1.0, True
    if isinstance(scale, bool) or not isinstance(scale, numbers.Real):
        raise ValueError(f"scale: {scale!r} is neither a number nor 'resolution'")
    value = float(scale)
    if not math.isfinite(value) or value <= 0:
        raise ValueError(f"scale: {scale!r} must be a finite number above 0")
    return value, False


def missing_of(missing):
    if missing not in ("nan", "na"):
        raise ValueError(f"missing: {missing!r} is neither 'nan' nor 'na'")
    return missing


def range_settings(axis="Y", proportion=0.1, clean=None, smooth=None, window=3, alpha=0.5,
                   scale=1.0, columns=None, missing="nan"):
    """The checked options of a range table, as keyword arguments of _core.range_table (and
    `missing`, which the Python layer applies)."""
    if not isinstance(axis, str) or axis.upper() not in ("X", "Y"):
        raise ValueError(f"axis: {axis!r} is neither 'X' nor 'Y'")
    if smooth is None:
        smooth = "none"
    if not isinstance(smooth, str) or smooth.lower() not in SMOOTHINGS:
        raise ValueError(f"smooth: {smooth!r} is none of {', '.join(SMOOTHINGS)}")
    factor, by_resolution = scale_of(scale)
    return {
        "axis": axis.upper(),
        "proportion": decimal("proportion", proportion, 0.0, False, 1.0),
        "clean": 0 if clean is None else whole("clean", clean, 1, INT32_MAX),
        "smooth": smooth.lower(),
        "window": whole("window", window, 1, INT32_MAX),
        "alpha": decimal("alpha", alpha, 0.0, True, 1.0),
        "scale": factor,
        "scale_by_resolution": by_resolution,
        "columns": columns_of(columns),
        "missing": missing_of(missing),
    }
