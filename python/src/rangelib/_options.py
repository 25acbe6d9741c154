"""Checks the options of the range tables by the library's rules, those RangeMetrics checks its
command line by: Python converts and names, the library decides and gives the reason."""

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


def whole(name, value, low, high):
    """A whole number of the Python layer's own (numpy integers too; not bool), within [low,
    high]: the start year, the number of workers."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise ValueError(f"{name}: {value!r} is not a whole number")
    value = int(value)
    if not low <= value <= high:
        raise ValueError(f"{name}: {value} lies outside {low} to {high}")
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


def _shown(value, number):
    """The value as messages show it: a number plainly, anything else as its repr."""
    return str(value) if number else repr(value)


def text_option(name, value):
    """An option named by text (axis, smooth), read by the library's rules: the name as the
    library lists it. A value that is no text is refused as an unknown name."""
    return _core.read_option(name, value if isinstance(value, str) else repr(value))


def number_option(name, value, whole=False):
    """A numeric option (proportion, clean, window, alpha, scale), checked by the library's
    rules. A value of another type (bool included, and a float where a whole number belongs) is
    passed as NaN, which the library refuses as no number."""
    kind = numbers.Integral if whole else numbers.Real
    number = not isinstance(value, bool) and isinstance(value, kind)
    if not number:
        figure = math.nan
    elif whole:
        figure = float(max(-(2**63), min(int(value), 2**63)))  # far beyond any range, finite
    else:
        figure = float(value)
    return _core.take_option(name, figure, _shown(value, number))


def columns_of(columns):
    if columns is None:
        return list(COLUMNS)
    if isinstance(columns, str):
        columns = columns.split(",")
    try:
        names = list(columns)
    except TypeError:
        raise ValueError(f"columns: {columns!r} is not a list of column names") from None
    return _core.read_columns([name if isinstance(name, str) else repr(name) for name in names])


def scale_of(scale):
    """(factor, take the file's resolution): a number above 0, or "resolution" in any case. A
    number written as text is no number here."""
    if isinstance(scale, str):
        try:
            if _core.read_option("scale", scale) == "resolution":
                return 1.0, True
        except ValueError:
            pass
    return number_option("scale", scale), False


def georef_of(georef, cell_length, scale):
    """(raster path as bytes or None, cell length or None): the georeference options, checked as
    RangeMetrics checks --georef and --cell-length; the library reads the raster."""
    if georef is None:
        if cell_length is not None:
            raise ValueError("cell_length: applies only with georef")
        return None, None
    if isinstance(scale, str) or isinstance(scale, bool) or scale != 1:
        raise ValueError("scale and georef exclude each other: the raster gives the map units")
    if cell_length is None:
        raise ValueError("cell_length: required with georef (the cell length the patches were "
                         "identified with)")
    if not isinstance(georef, (str, bytes, os.PathLike)):
        raise TypeError(f"georef: expected a path (str, bytes or os.PathLike), not "
                        f"{type(georef).__name__}")
    text = os.fsdecode(georef)
    if "\0" in text:
        raise ValueError(f"georef: {text!r} holds a null byte")
    if isinstance(cell_length, bool) or not isinstance(cell_length, numbers.Real):
        raise ValueError(f"cell_length: {cell_length!r} is not a number")
    length = float(cell_length)
    if not math.isfinite(length) or length <= 0:
        raise ValueError(f"cell_length: {cell_length!r} is not a positive number")
    return os.fsencode(text), length


def missing_of(missing):
    if missing not in ("nan", "na"):
        raise ValueError(f"missing: {missing!r} is neither 'nan' nor 'na'")
    return missing


def range_settings(axis="Y", proportion=0.1, clean=None, smooth=None, window=None, alpha=None,
                   scale=1.0, georef=None, cell_length=None, columns=None, missing="nan"):
    """The checked options of a range table, as keyword arguments of _core.range_table (and
    `missing`, which the Python layer applies). `window` and `alpha` may be given only with the
    smoothings that use them."""
    smooth = text_option("smooth", "none" if smooth is None else smooth)
    settings = {
        "axis": text_option("axis", axis),
        "proportion": number_option("proportion", proportion),
        "clean": 0 if clean is None else number_option("clean", clean, whole=True),
        "smooth": smooth,
        "window": 3 if window is None else number_option("window", window, whole=True),
        "alpha": 0.5 if alpha is None else number_option("alpha", alpha),
    }
    for name, given in (("window", window), ("alpha", alpha)):
        if given is not None:
            _core.check_applies(name, smooth)
    factor, by_resolution = scale_of(scale)
    raster, length = georef_of(georef, cell_length, scale)
    settings.update({"scale": factor, "scale_by_resolution": by_resolution, "georef": raster,
                     "cell_length": length, "columns": columns_of(columns),
                     "missing": missing_of(missing)})
    return settings
