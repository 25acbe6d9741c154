"""The range of a model as geopandas GeoDataFrames: the layers RangeExport writes."""

import datetime

import numpy as np
import pandas as pd

from . import _core, _model, _options

#: The layers, in the order RangeExport writes them.
LAYERS = ("patches", "occupied", "range", "centroid", "edges", "track", "aoo_cells")


def _geopandas():
    try:
        import geopandas
        import shapely.geometry
    except ImportError as error:
        raise ImportError("rangelib.layers needs geopandas and shapely (Debian: "
                          "python3-geopandas)") from error
    return geopandas, shapely.geometry


def _dates(years):
    """The first of January of each year as a datetime.date, None outside 1 to 9999 (a
    GeoPackage date has a year of four digits); and whether a year was left without one."""
    firsts = {int(year): datetime.date(int(year), 1, 1) if 1 <= year <= 9999 else None
              for year in np.unique(years)}
    dates = pd.Series([firsts[int(year)] for year in years], dtype=object)
    return dates, any(value is None for value in firsts.values())


def _points(geopandas, x, y, crs):
    """Points at (x, y); a missing geometry (None) where a coordinate is not finite."""
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    points = geopandas.points_from_xy(x, y)
    finite = np.isfinite(x) & np.isfinite(y)
    if not finite.all():
        points = np.array(points, dtype=object)
        points[~finite] = None
    return geopandas.GeoSeries(points, crs=crs)


def layers(source, start_year=None, **options):
    """The range of a model as a dict of geopandas GeoDataFrames, one per layer of RangeExport's
    GeoPackage, with the same fields, field types and geometries for the same options:

        patches   one point per patch: patch
        occupied  one point per occupied patch and year: year, date, patch, abundance
        range     each year's minimum convex polygon: year, date, area (mcp_area), aoo, eoo
                  (the Red List's, in km²; NaN unless the coordinates are in km: scale, or
                  georef on a raster in metres)
        centroid  each year's weighted centroid: year, date, total, plain_x, plain_y
        edges     each year's low and high edge centroid: year, date, edge ("low", "high")
        track     one line through the weighted centroids in year order: first_year, last_year
        aoo_cells the 2 km cells of each year's AOO at its origin of the least count, squares:
                  year, date (empty unless the coordinates are in km)

    `year`, `first_year` and `last_year` are int32, the figures float64 (NaN where the
    GeoPackage holds no value), `date` the first of January of the year as a datetime.date
    (None for years outside 1 to 9999, with a warning). A year without a polygon (fewer than
    three distinct occupied points) or without a centroid has a missing geometry (None).

    The options are those of range_table (without columns and missing); the figures are the
    range table's and the occupied table's for them, drawn as the habitat map, north up. With
    georef and cell_length every coordinate is in the habitat raster's reference system and each
    frame's `crs` is the raster's; without a georeference `crs` is None (RangeExport's undefined
    Cartesian system) and the layers are in the file's frame with y turned, X = x and Y = -y of
    the tables (which keep the file's coordinates), every figure computed in that frame: the
    "low" edge along Y is the southern one.
    Warnings are issued as RangeWarning and kept in each frame's `attrs["warnings"]`.
    """
    given = _options.request(options)
    _core.check("layers", given)
    geopandas, geometry = _geopandas()
    model = _model.model_of(source, start_year)
    data = _core.layers(model._core, given)
    crs = data["crs"]
    texts = list(data["warnings"])
    undated = False

    def frame(columns, geometries):
        nonlocal undated
        if "year" in columns:
            columns = dict(columns)
            dates, lacking = _dates(columns["year"])
            undated = undated or lacking
            columns = {"year": columns.pop("year"), "date": dates, **columns}
        return geopandas.GeoDataFrame(pd.DataFrame(columns), geometry=geopandas.GeoSeries(
            geometries, crs=crs) if not isinstance(geometries, geopandas.GeoSeries)
            else geometries, crs=crs)

    names, x, y = data["patches"]
    patches = frame({"patch": pd.Series(names, dtype=object)}, _points(geopandas, x, y, crs))

    years, positions, ox, oy, abundance, patch_names = data["occupied"]
    occupied = frame({"year": years.astype(np.int32),
                      "patch": pd.Series(np.array(patch_names, dtype=object)[positions],
                                         dtype=object),
                      "abundance": abundance.astype(np.float64)},
                     _points(geopandas, ox, oy, crs))

    table = data["table"]
    table_years = table["year"].astype(np.int32)
    polygons = [geometry.Polygon(corners.reshape(-1, 2)) if len(corners) >= 6 else None
                for corners in data["hulls"]]
    lacking = np.full(len(table_years), np.nan)
    ranges = frame({"year": table_years, "area": table["mcp_area"],
                    "aoo": table.get("aoo", lacking), "eoo": table.get("eoo", lacking)},
                   geopandas.GeoSeries(polygons, crs=crs, dtype="geometry"))

    centroid = frame({"year": table_years, "total": table["total"],
                      "plain_x": table["centroid_x"], "plain_y": table["centroid_y"]},
                     _points(geopandas, table["weighted_x"], table["weighted_y"], crs))

    edge_years = np.repeat(table_years, 2)
    edge_x = np.column_stack([table["low_edge_x"], table["high_edge_x"]]).ravel()
    edge_y = np.column_stack([table["low_edge_y"], table["high_edge_y"]]).ravel()
    edges = frame({"year": edge_years,
                   "edge": pd.Series(np.tile(np.array(["low", "high"], dtype=object),
                                             len(table_years)), dtype=object)},
                  _points(geopandas, edge_x, edge_y, crs))

    line, first, last = data["track"]
    if len(line) >= 4:
        track = frame({"first_year": np.array([first], dtype=np.int32),
                       "last_year": np.array([last], dtype=np.int32)},
                      [geometry.LineString(line.reshape(-1, 2))])
    else:
        track = frame({"first_year": np.array([], dtype=np.int32),
                       "last_year": np.array([], dtype=np.int32)},
                      geopandas.GeoSeries([], crs=crs, dtype="geometry"))

    cell_years, squares = [], []
    for year, bounds in data["aoo_cells"]:
        for x0, y0, x1, y1 in bounds.reshape(-1, 4):
            cell_years.append(year)
            squares.append(geometry.Polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)]))
    aoo_cells = frame({"year": np.array(cell_years, dtype=np.int32)},
                      geopandas.GeoSeries(squares, crs=crs, dtype="geometry"))

    if undated:
        texts.append(f'"{model.path}": years outside 1 to 9999 have no date (a GeoPackage date '
                     "has a year of four digits); their field 'date' is empty")
    result = {"patches": patches, "occupied": occupied, "range": ranges, "centroid": centroid,
              "edges": edges, "track": track, "aoo_cells": aoo_cells}
    for layer in result.values():
        layer.attrs.update({"source": model.path, "crs": crs, "warnings": list(texts)})
    _model._warn(texts, 2)
    return result
