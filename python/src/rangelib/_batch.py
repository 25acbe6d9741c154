"""The range tables of many files: on a thread pool here, or over a Dask cluster."""

import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

from . import _core, _model, _options


def one_file(path, start_year, options, missing):
    """("ok", frame, warnings) or ("failed", exception) for one file. Runs on this machine's
    threads or on a Dask worker; failures come back as values, so that every file's outcome
    reaches the caller in the order of the paths."""
    try:
        frame, texts = _model.table_frame(_model.read_mp(path, start_year), options, missing)
    except Exception as error:  # noqa: BLE001 - every failure is reported for its file
        return ("failed", error)
    return ("ok", frame, texts)


def _naming_file(path, error):
    """The error, with the file named in its message as RangeMetrics names it (the library's
    rule), unless the message names it already; an OSError carries the file as its filename."""
    if isinstance(error, OSError):
        return error
    message = _core.naming_file(path, str(error))
    if message == str(error):
        return error
    try:
        named = type(error)(message)
    except Exception:  # noqa: BLE001 - an exception type that takes other arguments
        return error
    named.__cause__ = error
    return named


def _empty_table(columns, missing):
    data = {"file": pd.Series([], dtype=object)}
    for name in columns:
        if name in ("year", "occupied"):
            data[name] = pd.Series([], dtype=np.int64)
        else:
            data[name] = pd.Series([], dtype="Float64" if missing == "na" else np.float64)
    return pd.DataFrame(data)


def range_tables(paths, start_year, *, client=None, errors="raise", workers=None, missing="nan",
                 **options):
    """The range tables of many files as one DataFrame: a first column `file` (each path as
    given), then the columns of range_table, the files' rows in the order of `paths`.

    Without `client` the files are read on a pool of `workers` threads (default: one per core).
    With a dask.distributed Client each file is one task on the cluster's workers, which must
    be able to import rangelib and read the paths; the result is the same. The options are
    those of range_table.

    A file that fails raises its error, with the file named in the message (for the first
    failing file in the order of `paths`); with errors="keep" it is left out and listed in
    `frame.attrs["failed"]` as {"file", "error", "message"}. Warnings are issued as
    RangeWarning and kept in `frame.attrs["warnings"]`.
    """
    _options.errors_of(errors)
    given = _options.request(options)
    columns = _core.check("years", given)
    _options.missing_of(missing)
    year = _options.start_year(start_year)
    names = [_options.path_of(path)[0] for path in paths]
    if workers is not None:
        workers = _options.whole("workers", workers, 1, 1024)

    if not names:
        outcomes = []
    elif client is None:
        count = workers or min(len(names), os.cpu_count() or 1)
        with ThreadPoolExecutor(max_workers=count) as pool:
            outcomes = list(pool.map(lambda name: one_file(name, year, given, missing), names))
    else:
        futures = client.map(one_file, names, start_year=year, options=given, missing=missing,
                             pure=False)
        try:
            outcomes = client.gather(futures)
        finally:
            client.cancel(futures)

    frames, failed, texts = [], [], []
    for name, outcome in zip(names, outcomes):
        if outcome[0] == "failed":
            error = outcome[1]
            if errors == "raise":
                raise _naming_file(name, error)
            failed.append({"file": name, "error": type(error).__name__, "message": str(error)})
            continue
        frame = outcome[1]
        frame.insert(0, "file", name)
        frames.append(frame)
        texts.extend(outcome[2])

    if frames:
        table = pd.concat(frames, ignore_index=True)
    else:
        table = _empty_table(columns, missing)
    table.attrs = {"failed": failed, "warnings": texts}
    _model._warn(texts, 2)
    return table
