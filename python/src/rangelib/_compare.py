"""Scenarios against a baseline: RangeMetrics --table comparison and differences as DataFrames,
each file's figures computed on threads here or over a Dask cluster, compared by the library."""

import os
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pandas as pd

from . import _batch, _core, _model, _options


def one_scenario(source, start_year, kind, options):
    """("ok", figures) or ("failed", exception): the figures of one file (a path, or a Model)
    that the comparison draws on, as a dict that pickles. Runs on this machine's threads or on a
    Dask worker; failures come back as values, so that every file's outcome reaches the caller
    in order."""
    try:
        model = source if isinstance(source, _model.Model) else _model.read_mp(source, start_year)
        return ("ok", _core.scenario(model._core, kind, options))
    except Exception as error:  # noqa: BLE001 - every failure is reported for its file
        return ("failed", error)


def _name(source):
    """The file's name as the table's `file` column gives it: the path as given."""
    if isinstance(source, _model.Model):
        return source.path
    return _options.path_of(source)[0]


def _outcomes(sources, start_year, kind, given, client, workers):
    """Each source's outcome (one_scenario), in order: Models here (they stay in this process),
    paths on the client's workers when a client is given, else on `workers` threads here."""
    run = lambda source: one_scenario(source, start_year, kind, given)  # noqa: E731
    if client is None:
        count = workers or min(len(sources), os.cpu_count() or 1)
        with ThreadPoolExecutor(max_workers=count) as pool:
            return list(pool.map(run, sources))
    outcomes = [None] * len(sources)
    remote = [k for k, source in enumerate(sources) if not isinstance(source, _model.Model)]
    for k, source in enumerate(sources):
        if isinstance(source, _model.Model):
            outcomes[k] = run(source)
    futures = client.map(one_scenario, [sources[k] for k in remote], start_year=start_year,
                         kind=kind, options=given, pure=False)
    try:
        for k, outcome in zip(remote, client.gather(futures)):
            outcomes[k] = outcome
    finally:
        client.cancel(futures)
    return outcomes


def _frame(columns):
    """The library's table as a DataFrame: texts as objects, whole numbers as int64, the other
    figures as float64 with NaN where the table leaves a field empty."""
    data = {}
    for name, kind, values, missing in columns:
        if kind == "text":
            values = pd.Series(list(values), dtype=object)
        elif kind == "integer":
            values = np.asarray(values, dtype=np.int64)
        else:
            values = np.array(values, dtype=np.float64)
            values[np.asarray(missing, dtype=bool)] = np.nan
        data[name] = values
    return pd.DataFrame(data)


def _compared(kind, files, start_year, baseline, client, errors, workers, options):
    _options.errors_of(errors)
    base = None if baseline is None else _name(baseline)
    given = _options.request({**options, "baseline": base})
    _core.check(kind, given)
    if workers is not None:
        workers = _options.whole("workers", workers, 1, 1024)
    files = list(files)
    names = [_name(source) for source in files]
    paths = any(not isinstance(source, _model.Model) for source in [baseline, *files])
    if start_year is None and paths:
        raise ValueError("start_year: required when a source is a path")
    year = None if start_year is None else _options.start_year(start_year)
    # The baseline first, then the files that do not name it (the library's rule).
    kept = _core.scenario_positions(os.fsencode(base), [os.fsencode(name) for name in names])
    sources = [baseline, *(files[k] for k in kept)]
    source_names = [base, *(names[k] for k in kept)]
    outcomes = _outcomes(sources, year, kind, given, client, workers)

    # A file that cannot be read, or that covers other years than the baseline, fails; without
    # the baseline there is nothing to compare with.
    failures, read, texts = [], [], []
    for position, outcome in enumerate(outcomes):
        if outcome[0] == "failed":
            if position == 0:
                raise _batch._naming_file(source_names[0], outcome[1])
            failures.append((position, outcome[1]))
            continue
        read.append(position)
        texts.extend(outcome[1]["warnings"])
    columns, refused = _core.compare(kind, [outcomes[position][1] for position in read])
    for k, message in refused:
        failures.append((read[k], _core.MPFileError(message)))
    failures.sort(key=lambda failure: failure[0])
    if failures and errors == "raise":
        position, error = failures[0]
        raise _batch._naming_file(source_names[position], error)

    table = _frame(columns)
    table.attrs = {
        "baseline": base,
        "failed": [{"file": source_names[position], "error": type(error).__name__,
                    "message": str(error)} for position, error in failures],
        "warnings": texts,
    }
    _model._warn(texts, 3)
    return table


def compare(files, start_year=None, *, baseline=None, client=None, errors="raise", workers=None,
            **options):
    """Scenarios against a baseline, one row per file (RangeMetrics --table comparison
    --baseline): the baseline first (compared with itself), then `files` in order; a file that
    names the baseline is not repeated, a file given twice is two rows. Columns: file, ema,
    ema_change, extinction_risk, extinction_risk_difference, quasi_extinction_risk,
    quasi_extinction_risk_difference, last_total, last_total_change, last_occupied,
    last_occupied_change, last_mcp_area, last_mcp_area_change, centroid_distance, shift_x,
    shift_y, shift_per_decade, shift_per_decade_difference.

    `baseline` and each of `files` is a path or a Model (read_mp); `start_year` is the first
    year of those given as paths. The options are range_table's (axis, proportion, clean,
    smooth, window, alpha, scale, georef, cell_length), applied to every file alike, with the
    library's rules; the centroid figures are never smoothed.

    Without `client` the files are read on `workers` threads (default: one per core); with a
    dask.distributed Client each path is one task on the cluster's workers (which must be able
    to import rangelib and read the paths), and the table is the same. A file that cannot be
    read, or that covers other years than the baseline, raises its error naming the file (the
    first in order); with errors="keep" it is left out and listed in `frame.attrs["failed"]` as
    {"file", "error", "message"}. A baseline that cannot be read always raises.

    `last_occupied` is int64, the other figures float64, NaN where RangeMetrics leaves the field
    empty (a relative change against 0 or a missing figure, a risk of a file without its
    sections, a year without individuals). Warnings are issued as RangeWarning and kept in
    `frame.attrs["warnings"]`.
    """
    return _compared("comparison", files, start_year, baseline, client, errors, workers, options)


def differences(files, start_year=None, *, baseline=None, client=None, errors="raise",
                workers=None, **options):
    """The comparison year by year, in long form (RangeMetrics --table differences --baseline):
    file, year, total, total_change, occupied, occupied_change, mcp_area, mcp_area_change,
    centroid_distance; one row per file and year, the baseline's rows first, each change
    against the baseline in the same year. `year` and `occupied` are int64. The arguments and
    failures are those of compare."""
    return _compared("differences", files, start_year, baseline, client, errors, workers, options)
