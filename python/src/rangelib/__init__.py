"""Range statistics of metapopulation model (MP) files as numpy arrays and pandas DataFrames.

    read_mp(path, start_year) -> Model        years, patches, abundance, resolution
    range_table(source, start_year=None, ...) the table of RangeMetrics, one row per year
    occupied(source, start_year=None, ...)    the occupied patches, one row per year and patch
    range_tables(paths, start_year, ...)      many files at once, on threads or a Dask cluster
    compare(files, start_year, baseline=...)  scenarios against a baseline, one row per file
    differences(files, start_year, baseline=...)  the same year by year (RangeMetrics --table
                                              comparison, differences)
    summary, risk_curves, crossings           the figures of the replications (RangeMetrics
                                              --table summary, risk, crossings)
    red_list(source, start_year, generation_length=G, ...)
                                              the Red List criteria's figures (--table redlist)
    layers(source, start_year=None, ...)      the range as geopandas GeoDataFrames (RangeExport)
    report(source, start_year=None, ...)      RangeReport's HTML page, written to a file

The table functions and layers take georef (the habitat raster) and cell_length: every
coordinate figure is then in the raster's reference system, as with the tools' --georef.

The figures come from the project's C++ library, computed without holding the GIL. A file the
library refuses raises MPFileError (a ValueError) with the message the command-line tools print;
a habitat raster it refuses raises RasterError (a ValueError).
"""

from importlib import metadata as _metadata

from ._batch import range_tables
from ._compare import compare, differences
from ._core import MPFileError, RasterError
from ._layers import LAYERS, layers
from ._model import (Model, RangeWarning, crossings, occupied, range_table, read_mp, red_list,
                     report, risk_curves, summary)
from ._options import COLUMNS, EVERY_COLUMN

__version__ = _metadata.version("rangelib")

__all__ = [
    "COLUMNS",
    "EVERY_COLUMN",
    "LAYERS",
    "MPFileError",
    "Model",
    "RangeWarning",
    "RasterError",
    "compare",
    "crossings",
    "differences",
    "layers",
    "occupied",
    "range_table",
    "range_tables",
    "read_mp",
    "red_list",
    "report",
    "risk_curves",
    "summary",
]
