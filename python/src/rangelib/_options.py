"""The options of a request, as the library reads them: Python converts its values (texts,
numbers, lists, paths) and names them as the caller did; the library (TRangeRequest) decides the
defaults, which options go together and every reason a request is refused."""

import numbers
import os

import numpy as np

from . import _core

#: The columns of the default range table, in its order.
COLUMNS = tuple(_core.column_names())
#: Every column a range table can have: those of the default table, then the statistics across
#: the replications (total_sd ... occupied_max), which a table has only when they are asked for.
EVERY_COLUMN = tuple(_core.column_names(every=True))


def whole(name, value, low, high):
    """A whole number of the Python layer's own (numpy integers too; not bool), within [low,
    high]: the number of workers."""
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise ValueError(f"{name}: {value!r} is not a whole number")
    value = int(value)
    if not low <= value <= high:
        raise ValueError(f"{name}: {value} lies outside {low} to {high}")
    return value


def _is_number(value):
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _is_text(value):
    return isinstance(value, (str, bytes, os.PathLike))


def native(value):
    """(form, payload, shown): a value as the library takes it, and as messages show it. Texts
    and paths travel as bytes (os.fsencode), numbers as floats, lists of either as lists."""
    if _is_text(value):
        text = os.fsdecode(value)
        return ("text", os.fsencode(text), repr(text))
    if _is_number(value):
        if isinstance(value, numbers.Integral):
            # far beyond any range, and finite
            return ("number", float(max(-(2**63), min(int(value), 2**63))), str(value))
        return ("number", float(value), str(value))
    if isinstance(value, (list, tuple, np.ndarray)):
        items = list(value)
        if all(_is_text(item) for item in items):
            return ("texts", [os.fsencode(os.fsdecode(item)) for item in items], repr(value))
        if all(_is_number(item) for item in items):
            return ("numbers", [float(item) for item in items], repr(value))
    return ("other", None, repr(value))


def request(options):
    """The options given (None: not given, the library's default) as the library takes them."""
    return [(name, *native(value)) for name, value in options.items() if value is not None]


def start_year(value):
    return _core.start_year(native(value))


def path_of(path):
    """The path as text (for messages and the `file` column) and as bytes (for the reader)."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"expected a path (str, bytes or os.PathLike), not {type(path).__name__}")
    text = os.fsdecode(path)
    return text, os.fsencode(text)


def missing_of(missing):
    if missing not in ("nan", "na"):
        raise ValueError(f"missing: {missing!r} is neither 'nan' nor 'na'")
    return missing


def errors_of(errors):
    """Checks the `errors` argument of the functions over many files."""
    if errors not in ("raise", "keep"):
        raise ValueError(f"errors: {errors!r} is neither 'raise' nor 'keep'")
    return errors


def check_source_year(is_model, start_year):
    """A Model has its years already; a path needs its start year."""
    if is_model and start_year is not None:
        raise ValueError("start_year: a Model has its years already; give start_year only "
                         "with a path")
    if not is_model and start_year is None:
        raise ValueError("start_year: required when the source is a path")
