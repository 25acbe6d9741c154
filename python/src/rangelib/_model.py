"""A loaded MP file and the frames computed from it."""

import os
import warnings

import numpy as np
import pandas as pd

from . import _core, _options


class RangeWarning(UserWarning):
    """Something about a table a user should hear of (a smoothing window longer than the series,
    a resolution asked for that the file lacks); the table is still computed."""


class Model:
    """An MP file as loaded by the library: its years, patches and abundances.

    Made by read_mp. Only read after loading, so several threads may use one model at once; the
    figures are computed without holding the GIL.
    """

    __slots__ = ("_core", "_start_year", "_years", "_abundance", "_patches", "_spread")

    def __init__(self, core, start_year):
        self._core = core
        self._start_year = start_year
        self._years = None
        self._abundance = None
        self._patches = None
        self._spread = None

    @property
    def path(self):
        """The path the model was read from, as it was given."""
        return self._core.source

    @property
    def start_year(self):
        """The calendar year of the model's first time step."""
        return self._start_year

    @property
    def resolution(self):
        """The map resolution the file gives (1.0 when it gives none)."""
        return self._core.resolution

    @property
    def years(self):
        """The file's years, ascending, as a read-only numpy int32 array (empty for a file
        without simulation results)."""
        if self._years is None:
            self._years = _read_only(self._core.years())
        return self._years

    @property
    def patches(self):
        """The patches, in the order SiftOccupied lists them: a DataFrame of patch, x, y."""
        if self._patches is None:
            self._patches = self._core.patches()
        names, x, y = self._patches
        return pd.DataFrame({"patch": pd.Series(names, dtype=object), "x": x, "y": y})

    @property
    def abundance(self):
        """Abundance by year (rows, as in `years`) and patch (columns, as in `patches`): a
        read-only float64 array with NaN where a patch holds no value for a year."""
        if self._abundance is None:
            self._abundance = _read_only(self._core.abundance())
        return self._abundance

    def _spread_part(self, part):
        if self._spread is None:
            spread = self._core.spread()
            if spread is None:
                raise ValueError("the model was read without its spread: read it with "
                                 "read_mp(path, start_year, spread=True)")
            self._spread = tuple(_read_only(matrix) for matrix in spread)
        return self._spread[part]

    @property
    def abundance_sd(self):
        """The standard deviation of the abundance across the replications, laid out as
        `abundance` (NaN where the file's value line holds no such number); needs
        read_mp(..., spread=True)."""
        return self._spread_part(0)

    @property
    def abundance_min(self):
        """The smallest abundance of any replication, laid out as `abundance`; needs
        read_mp(..., spread=True)."""
        return self._spread_part(1)

    @property
    def abundance_max(self):
        """The largest abundance of any replication, laid out as `abundance`; needs
        read_mp(..., spread=True)."""
        return self._spread_part(2)

    def summary(self, **options):
        """summary(self): see rangelib.summary."""
        return summary(self, **options)

    def risk_curves(self, **options):
        """risk_curves(self, thresholds): see rangelib.risk_curves."""
        return risk_curves(self, **options)

    def crossings(self, **options):
        """crossings(self): see rangelib.crossings."""
        return crossings(self, **options)

    def range_table(self, **options):
        """range_table(self, **options): see rangelib.range_table."""
        return range_table(self, **options)

    def occupied(self, **options):
        """occupied(self, **options): see rangelib.occupied."""
        return occupied(self, **options)

    def layers(self, **options):
        """layers(self, **options): see rangelib.layers."""
        from ._layers import layers

        return layers(self, **options)

    def __reduce__(self):
        raise TypeError("a rangelib.Model cannot be pickled; send the file's path instead")

    def __repr__(self):
        years = self.years
        span = f"{years[0]}-{years[-1]}" if len(years) else "no years"
        return (f"<rangelib.Model {self.path!r}: {self._core.patch_count} patches, {span}, "
                f"resolution {self.resolution:g}>")


def _read_only(array):
    array.setflags(write=False)
    return array


def read_mp(path, start_year, *, spread=False):
    """Reads an MP file; `start_year` is the calendar year of its first time step. With
    spread=True the standard deviation, minimum and maximum of every value line are kept as
    well (`abundance_sd`, `abundance_min`, `abundance_max`).

    Every file the reader accepts loads: a patch without a value for a year shows NaN in
    `abundance`, a file without results gives a model without years. Raises FileNotFoundError,
    PermissionError or IsADirectoryError when the file cannot be opened or read, and MPFileError
    when it is malformed.
    """
    _, encoded = _options.path_of(path)
    if not isinstance(spread, (bool, np.bool_)):
        raise TypeError("spread: must be True or False")
    core = _core.load(encoded, _options.native(start_year), bool(spread))
    return Model(core, _options.start_year(start_year))


def model_of(source, start_year):
    """The model a table is computed from: `source` itself, or the file it names."""
    _options.check_source_year(isinstance(source, Model), start_year)
    if isinstance(source, Model):
        return source
    return read_mp(source, start_year)


def _warn(texts, stacklevel):
    for text in texts:
        warnings.warn(text, RangeWarning, stacklevel=stacklevel + 1)


def table_frame(model, options, missing):
    """(frame, warnings): the range table of a model, for the options as the library takes them
    (_options.request) and the Python layer's `missing`."""
    columns, texts, scale, crs = _core.range_table(model._core, options)
    data = {}
    for name, values, gaps in columns:
        if missing == "na" and values.dtype.kind == "f":
            mask = gaps if gaps is not None else np.zeros(len(values), dtype=bool)
            values = pd.arrays.FloatingArray(values, mask)
        data[name] = values
    frame = pd.DataFrame(data)
    frame.attrs.update({"source": model.path, "scale": scale, "crs": crs, "warnings": list(texts)})
    return frame, list(texts)


def range_table(source, start_year=None, *, missing="nan", **options):
    """The range table of RangeMetrics as a DataFrame: one row per year, the same columns in
    the same order, the same doubles.

    `source` is a path (then `start_year` is required) or a Model. The options are those of
    RangeMetrics, named without the dashes (cell_length for --cell-length), with its defaults
    and its rules: axis ("X" or "Y"), proportion (0 < P <= 1), clean (a window of at least 1),
    smooth ("none", "median", "mean" or "exponential"), window (years of a median or mean
    window; only with those), alpha (weight of the newest year of exponential smoothing; only
    with it), scale (a factor above 0 for every coordinate figure, its square for the areas, or
    "resolution" for the file's map resolution) and columns (names, or one comma-separated
    text). An option given as None takes the library's default.

    georef (the path of the habitat raster the patches were identified on: GeoTIFF, ASCII grid,
    any raster GDAL reads) and cell_length (the cell length the patches were identified with)
    put every coordinate figure in the raster's reference system, X east and Y north, as
    RangeMetrics --georef RASTER --cell-length L does; areas are then in km² for a system in
    metres, and NaN for a geographic one (with a warning). The raster's reference system is kept
    as WKT in `frame.attrs["crs"]` (None without a georeference). georef excludes scale. A
    raster the library refuses raises RasterError naming the file and the reason.

    A request the library refuses raises ValueError with RangeMetrics's reason, the option
    named as here ("window: applies only to smooth=\"median\" or \"mean\"").

    `year` and `occupied` are int64. A figure RangeMetrics leaves empty (the first year of the
    shifts, the years a smoothing window leaves out) is NaN, as is a figure it writes as NaN;
    with missing="na" the numeric columns are pandas' nullable Float64 and the empty figures
    are pd.NA, the NaN figures NaN. The table's warnings are issued as RangeWarning and kept in
    `frame.attrs["warnings"]`.
    """
    given = _options.request(options)
    _core.check("years", given)
    _options.missing_of(missing)
    frame, texts = table_frame(model_of(source, start_year), given, missing)
    _warn(texts, 2)
    return frame


def occupied(source, start_year=None, **options):
    """The occupied patches as a tidy DataFrame (year, patch, x, y, abundance): one row per
    year and patch with an abundance above 0, years ascending, patches in the order of
    SiftOccupied's listing; x and y multiplied by `scale` (a number, or "resolution"), or in the
    habitat raster's coordinates with georef and cell_length (as in range_table); the options of
    RangeMetrics --table patches."""
    given = _options.request(options)
    _core.check("patches", given)
    model = model_of(source, start_year)
    years, positions, x, y, abundance, names, texts, applied, crs = _core.occupied(
        model._core, given)
    patch = np.array(names, dtype=object)[positions]
    frame = pd.DataFrame({"year": years.astype(np.int64), "patch": patch, "x": x, "y": y,
                          "abundance": abundance})
    frame.attrs.update({"source": model.path, "scale": applied, "crs": crs,
                        "warnings": list(texts)})
    _warn(texts, 2)
    return frame


def _source_of(source, start_year):
    """(encoded path, start year) of a Model or a path with its start year."""
    _options.check_source_year(isinstance(source, Model), start_year)
    if isinstance(source, Model):
        _, encoded = _options.path_of(source.path)
        return encoded, source.start_year
    _, encoded = _options.path_of(source)
    return encoded, start_year


def _figure_frame(source, start_year, kind, options):
    given = _options.request(options)
    _core.check(kind, given)
    path, year = _source_of(source, start_year)
    columns, texts = _core.figure_table(path, _options.native(year), kind, given)
    data = {}
    for name, column_kind, values, missing in columns:
        if column_kind == "integer":
            values = pd.array(values, dtype="Int64")
            values[missing] = pd.NA
        elif column_kind == "text":
            values = pd.Series([None if gap else text for text, gap in zip(values, missing)],
                               dtype=object)
        data[name] = values
    frame = pd.DataFrame(data)
    frame.attrs.update({"source": path, "warnings": list(texts)})
    _warn(texts, 3)
    return frame


def summary(source, start_year=None, **options):
    """The figures of the file's replications, one row (RangeMetrics --table summary):
    replications, time_steps, first_year, last_year, simulated, ema, ema_sd, extinction_risk,
    quasi_extinction_threshold, quasi_extinction_risk, explosion_threshold, explosion_risk,
    final_total, final_total_sd, total_change.

    Whole numbers are pandas' nullable Int64, `simulated` text (None when missing), the others
    float64 with NaN where the file lacks what they need (with a RangeWarning naming the
    section). A malformed section raises MPFileError naming the file, the section and the line.
    """
    return _figure_frame(source, start_year, "summary", options)


def risk_curves(source, start_year=None, **options):
    """Risk curves (RangeMetrics --table risk): threshold, p_min_at_most, p_final_at_most,
    p_max_at_least, one row per threshold: `thresholds` in the order given, or every distinct
    value of the replications' minima, maxima and final totals, ascending."""
    return _figure_frame(source, start_year, "risk", options)


def crossings(source, start_year=None, **options):
    """The time to cross the thresholds (RangeMetrics --table crossings): interval, last_year,
    quasi_extinction, quasi_extinction_cumulative, explosion, explosion_cumulative, one row per
    interval of the file's "Time to cross" section, each interval counted once."""
    return _figure_frame(source, start_year, "crossings", options)


def red_list(source, start_year=None, generation_length=None, **options):
    """The figures of the Red List criteria (RangeMetrics --table redlist): criterion, figure,
    value, unit, first_year, last_year, category, note, one row per criterion's figure and a
    last row `overall`.

    generation_length is the generation length in years (required, above 0); assessment_year
    the year the assessment stands at (default: the file's first year; a year the file lacks
    raises MPFileError naming the file and its years). The figures need coordinates in km:
    scale (a factor or "resolution"), or georef with cell_length on a raster in metres; clean
    and the map options are range_table's. `value` is float64 (NaN where the row is empty),
    first_year and last_year pandas' nullable Int64, the texts None where empty.
    """
    if generation_length is not None:
        options["generation_length"] = generation_length
    return _figure_frame(source, start_year, "redlist", options)


def report(source, start_year=None, *, output=None, title=None, **options):
    """Writes RangeReport's page of an MP file: one HTML file that opens offline in any browser
    (a map of the patches year by year, charts of the yearly figures, the yearly table and the
    figures of the replications), byte for byte the page RangeReport writes for the same
    request.

    `source` is a path (then `start_year` is required) or a Model (its file is read again). The
    page goes to `output`, else beside the model with .html in place of its extension; it is
    written to a temporary file and renamed over the target when complete, so that a failure
    leaves an existing page as it was. `title` is the page's heading (default: the file's
    name). The options are RangeReport's, named as in range_table (axis, proportion, clean,
    smooth, window, alpha, scale, georef, cell_length), with its defaults and its rules; a
    request the library refuses raises ValueError with RangeReport's reason. The report's
    warnings are issued as RangeWarning. With `baseline` (an MP file) the page is RangeReport
    --baseline's comparison page of the file against the baseline (default output: the
    baseline's name with -comparison.html). Returns the page's path.
    """
    given = _options.request(options)
    _core.check("report", given)
    path, year = _source_of(source, start_year)
    if output is not None:
        _, output = _options.path_of(output)
    if title is not None and not isinstance(title, str):
        raise TypeError(f"title: expected a str, not {type(title).__name__}")
    written, texts = _core.report(path, _options.native(year), output, title, given)
    _warn(texts, 2)
    return os.fsdecode(written)
