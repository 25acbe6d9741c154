"""The georeference and the layers: layers() equals RangeExport's GeoPackage read back with
geopandas (and its field types with GDAL), the georeferenced tables equal RangeMetrics
--georef, and a raster the library refuses raises RasterError with RangeMetrics's message."""

import datetime
import math
import warnings

import numpy as np
import pytest

import rangelib
import support

geopandas = pytest.importorskip("geopandas")
gdal = pytest.importorskip("osgeo.gdal")
ogr = pytest.importorskip("osgeo.ogr")
osr = pytest.importorskip("osgeo.osr")

needs_gdal = pytest.mark.skipif(not rangelib._core.gdal_available(),
                                reason="the package was built without GDAL")

# A UTM raster: west edge, north edge, cell size in metres; the cell length of the patches.
LEFT, TOP, CELL, LENGTH = 500000.0, 5100000.0, 100.0, 9.975

# The field types of a GeoPackage as the columns of layers() hold them.
DTYPES = {ogr.OFTInteger: "int32", ogr.OFTReal: "float64", ogr.OFTString: "object",
          ogr.OFTDate: "object"}


def write_raster(path, transform, epsg=32633, driver="GTiff"):
    dataset = gdal.GetDriverByName(driver).Create(str(path), 4, 4, 1, gdal.GDT_Byte)
    if transform is not None:
        dataset.SetGeoTransform(transform)
    if epsg is not None:
        reference = osr.SpatialReference()
        reference.ImportFromEPSG(epsg)
        dataset.SetProjection(reference.ExportToWkt())
    dataset = None
    return path


@pytest.fixture(scope="module")
def rasters(tmp_path_factory):
    """Rasters by name: good ones (UTM, geographic) and every kind the library refuses."""
    folder = tmp_path_factory.mktemp("rasters")
    garbage = folder / "garbage.tif"
    garbage.write_text("not a raster\n")
    return {
        "utm": write_raster(folder / "utm.tif", (LEFT, CELL, 0, TOP, 0, -CELL)),
        "geographic": write_raster(folder / "geographic.tif", (10, 0.01, 0, 50, 0, -0.01), 4326),
        "garbage": garbage,
        "rotated": write_raster(folder / "rotated.tif", (LEFT, CELL, 5, TOP, 0, -CELL)),
        "oblong": write_raster(folder / "oblong.tif", (LEFT, CELL, 0, TOP, 0, -2 * CELL)),
        "no-transform": write_raster(folder / "plain.tif", None, None),
        "missing": folder / "absent.tif",
    }


def export(tmp_path, model, start, arguments):
    output = tmp_path / "range.gpkg"
    status, out, err = support.run("RangeExport", model, start, *arguments, "--output", output)
    assert status == 0, err
    return output


def gpkg_field_types(path, layer):
    dataset = ogr.Open(str(path))
    definition = dataset.GetLayerByName(layer).GetLayerDefn()
    return {definition.GetFieldDefn(i).GetName(): definition.GetFieldDefn(i).GetType()
            for i in range(definition.GetFieldCount())}


def coordinates(geometry):
    """Every coordinate of a geometry, None for a missing one."""
    if geometry is None or geometry.is_empty:
        return None
    if geometry.geom_type == "Polygon":
        return list(geometry.exterior.coords)
    return list(geometry.coords)


def same(a, b):
    if isinstance(a, float) and isinstance(b, float):
        return support.same_double(a, b)
    return a == b


def assert_layer_equals_gpkg(frame, path, layer, georeferenced):
    """The frame holds the GeoPackage layer: the same fields in the same order, of its field
    types, the same values and the same geometries, coordinate for coordinate."""
    read = geopandas.read_file(path, layer=layer)
    types = gpkg_field_types(path, layer)
    assert list(frame.columns) == [*types, "geometry"], layer
    assert len(frame) == len(read), layer
    for name, kind in types.items():
        assert str(frame[name].dtype) == DTYPES[kind], (layer, name, frame[name].dtype)
        got, expected = frame[name].tolist(), read[name].tolist()
        if kind == ogr.OFTDate:
            # geopandas gives the GeoPackage's dates as texts, NaN or None where empty
            assert all(value is None or isinstance(value, datetime.date) for value in got)
            got = [None if value is None else value.isoformat() for value in got]
            expected = [value if isinstance(value, str) else None for value in expected]
        elif kind == ogr.OFTReal:
            expected = [math.nan if value is None else value for value in expected]
        assert all(same(g, e) for g, e in zip(got, expected)), (layer, name)
    assert ([coordinates(g) for g in frame.geometry] ==
            [coordinates(g) for g in read.geometry]), layer
    if georeferenced:
        assert frame.crs is not None and frame.crs == read.crs
        assert frame.crs.to_epsg() == 32633
    else:
        # RangeExport's undefined Cartesian system (srs_id -1); the frame has no system
        assert frame.crs is None
        assert read.crs is not None and not read.crs.is_geographic
        assert "Undefined Cartesian" in read.crs.name


CASES = [
    ({}, []),
    ({"axis": "X", "proportion": 0.25, "clean": 3}, ["--axis", "X", "--proportion", "0.25",
                                                      "--clean", "3"]),
    ({"smooth": "median", "window": 5}, ["--smooth", "median", "--window", "5"]),
    ({"scale": 2.5}, ["--scale", "2.5"]),
]


@pytest.mark.parametrize("options, arguments", CASES, ids=["plain", "axis-clean", "smoothed",
                                                           "scaled"])
def test_layers_equal_the_geopackage_of_rangeexport(tmp_path, generated, options, arguments):
    model, start = generated[1]
    output = export(tmp_path, model, start, arguments)
    frames = rangelib.layers(model, start, **options)
    assert tuple(frames) == rangelib.LAYERS
    for layer in rangelib.LAYERS:
        assert_layer_equals_gpkg(frames[layer], output, layer, georeferenced=False)


@needs_gdal
def test_georeferenced_layers_equal_the_geopackage_of_rangeexport(tmp_path, rasters):
    output = export(tmp_path, support.EXAMPLE, 2000,
                    ["--georef", rasters["utm"], "--cell-length", LENGTH])
    frames = rangelib.layers(support.EXAMPLE, 2000, georef=rasters["utm"], cell_length=LENGTH)
    for layer in rangelib.LAYERS:
        assert_layer_equals_gpkg(frames[layer], output, layer, georeferenced=True)


def test_years_without_a_date(tmp_path, generated):
    """Years below 1 leave the date empty, with one warning, as in RangeExport's GeoPackage."""
    model, _ = generated[0]
    output = export(tmp_path, model, -3, [])
    with pytest.warns(rangelib.RangeWarning, match="years outside 1 to 9999 have no date"):
        frames = rangelib.layers(model, -3)
    occupied = frames["occupied"]
    assert occupied["date"][occupied["year"] < 1].isna().all()
    assert occupied["date"][occupied["year"] == 1].tolist()[0] == datetime.date(1, 1, 1)
    for layer in rangelib.LAYERS:
        assert_layer_equals_gpkg(frames[layer], output, layer, georeferenced=False)


def test_layers_are_drawn_north_up_without_georef(tmp_path):
    """Without georef the layers are the habitat map north up: X = x, Y = -y of the tables, every
    figure computed in that frame (those of the model written with every y turned), so the low
    edge is the southern one and the example's species, moving down its map, moves south."""
    lines = []
    for line in support.EXAMPLE.read_text().splitlines():
        if line.startswith("Pop "):
            fields = line.split(",")
            fields[2] = "-" + fields[2]
            line = ",".join(fields)
        lines.append(line + "\n")
    turned = tmp_path / "turned.mp"
    turned.write_text("".join(lines))
    frames = rangelib.layers(support.EXAMPLE, 2000)
    table = rangelib.range_table(turned, 2000)
    occupied = rangelib.occupied(support.EXAMPLE, 2000)

    def xy(frame):
        return np.array([[g.x, g.y] if g is not None else [np.nan, np.nan]
                         for g in frame.geometry])

    np.testing.assert_array_equal(xy(frames["occupied"]), occupied[["x", "y"]].to_numpy() * [1, -1])
    np.testing.assert_array_equal(xy(frames["centroid"]),
                                  table[["weighted_x", "weighted_y"]].to_numpy())
    np.testing.assert_array_equal(frames["range"]["area"], table["mcp_area"])
    edges = xy(frames["edges"])
    assert frames["edges"]["edge"].tolist()[:2] == ["low", "high"]
    np.testing.assert_array_equal(edges[0::2], table[["low_edge_x", "low_edge_y"]].to_numpy())
    np.testing.assert_array_equal(edges[1::2], table[["high_edge_x", "high_edge_y"]].to_numpy())
    assert (edges[0::2, 1] < edges[1::2, 1]).all(), "the low edge is the southern one"
    track = np.array(frames["track"].geometry[0].coords)
    assert track[-1, 1] < track[0, 1], "the species moves south"


@needs_gdal
def test_layers_equal_the_tables(rasters):
    """The layers' figures are the range table's and the occupied table's for the options."""
    options = {"georef": rasters["utm"], "cell_length": LENGTH, "axis": "X", "clean": 2}
    frames = rangelib.layers(support.EXAMPLE, 2000, **options)
    table = rangelib.range_table(support.EXAMPLE, 2000, **options)
    occupied = rangelib.occupied(support.EXAMPLE, 2000, georef=rasters["utm"],
                                 cell_length=LENGTH)

    def xy(frame):
        return np.array([[g.x, g.y] if g is not None else [np.nan, np.nan]
                         for g in frame.geometry])

    centroid = frames["centroid"]
    assert (centroid["year"].to_numpy() == table["year"].to_numpy()).all()
    np.testing.assert_array_equal(xy(centroid), table[["weighted_x", "weighted_y"]].to_numpy())
    np.testing.assert_array_equal(centroid[["total", "plain_x", "plain_y"]].to_numpy(),
                                  table[["total", "centroid_x", "centroid_y"]].to_numpy())
    np.testing.assert_array_equal(frames["range"]["area"], table["mcp_area"])
    edges = xy(frames["edges"])
    np.testing.assert_array_equal(edges[0::2], table[["low_edge_x", "low_edge_y"]].to_numpy())
    np.testing.assert_array_equal(edges[1::2], table[["high_edge_x", "high_edge_y"]].to_numpy())
    track = np.array(frames["track"].geometry[0].coords)
    finite = table[["weighted_x", "weighted_y"]].dropna().to_numpy()
    np.testing.assert_array_equal(track, finite)
    # --clean keeps fewer patches: the occupied layer is the cleaned collection's
    assert len(frames["occupied"]) <= len(occupied)
    plain = rangelib.layers(support.EXAMPLE, 2000, georef=rasters["utm"], cell_length=LENGTH)
    points = plain["occupied"]
    np.testing.assert_array_equal(xy(points), occupied[["x", "y"]].to_numpy())
    assert points["patch"].tolist() == occupied["patch"].tolist()
    np.testing.assert_array_equal(points["abundance"], occupied["abundance"])


@needs_gdal
@pytest.mark.parametrize("columns", [None, ["year", "centroid_x", "low_edge_y", "mcp_area",
                                            "shift_y"]])
def test_georeferenced_tables_equal_rangemetrics(generated, rasters, columns):
    model, start = generated[1]
    raster = rasters["utm"]
    arguments = ["--georef", raster, "--cell-length", LENGTH]
    if columns:
        arguments += ["--columns", ",".join(columns)]
    header, rows = support.range_metrics(model, start, *arguments)
    frame = rangelib.range_table(model, start, georef=raster, cell_length=LENGTH,
                                 columns=columns)
    support.assert_matches_csv(frame, header, rows)
    assert frame.attrs["crs"] is not None and "UTM zone 33N" in frame.attrs["crs"]
    many = rangelib.range_tables([model], start, georef=raster, cell_length=LENGTH,
                                 columns=columns)
    support.assert_matches_csv(many.drop(columns="file"), header, rows)
    header, rows = support.range_metrics(model, start, "--table", "patches", *arguments[:4])
    support.assert_matches_csv(rangelib.occupied(model, start, georef=raster,
                                                 cell_length=LENGTH), header, rows)


@needs_gdal
def test_the_real_model_on_its_raster(shared_example, tmp_path):
    """Every patch of the real model lies where the raster's grid puts it, computed here from
    the formula; the layers equal RangeExport's GeoPackage."""
    raster = write_raster(tmp_path / "habitat.tif", (LEFT, CELL, 0, TOP, 0, -CELL))
    frames = rangelib.layers(shared_example, 1, georef=raster, cell_length=LENGTH)
    patches = rangelib.read_mp(shared_example, 1).patches
    expected_x = LEFT - CELL / 2 + (CELL / LENGTH) * patches["x"].to_numpy()
    expected_y = TOP + CELL / 2 - (CELL / LENGTH) * patches["y"].to_numpy()
    got = np.array([[g.x, g.y] for g in frames["patches"].geometry])
    np.testing.assert_allclose(got[:, 0], expected_x, rtol=0, atol=1e-6)
    np.testing.assert_allclose(got[:, 1], expected_y, rtol=0, atol=1e-6)
    output = export(tmp_path, shared_example, 1, ["--georef", raster, "--cell-length", LENGTH])
    for layer in rangelib.LAYERS:
        assert_layer_equals_gpkg(frames[layer], output, layer, georeferenced=True)


@needs_gdal
def test_a_geographic_raster_gives_coordinates_but_no_areas(rasters):
    with pytest.warns(rangelib.RangeWarning):
        table = rangelib.range_table(support.EXAMPLE, 2000, georef=rasters["geographic"],
                                     cell_length=LENGTH)
    assert table["mcp_area"].isna().all()
    assert table["centroid_x"].between(10, 11).all()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", rangelib.RangeWarning)
        frames = rangelib.layers(support.EXAMPLE, 2000, georef=rasters["geographic"],
                                 cell_length=LENGTH)
    assert frames["range"].crs.is_geographic and frames["range"]["area"].isna().all()


@needs_gdal
@pytest.mark.parametrize("raster", ["garbage", "rotated", "oblong", "no-transform"])
def test_rasters_the_library_refuses(rasters, raster):
    """RasterError with RangeMetrics's message, from every function that takes georef."""
    path = rasters[raster]
    status, out, err = support.run("RangeMetrics", support.EXAMPLE, 2000, "--georef", path,
                                   "--cell-length", LENGTH)
    assert status == 2 and out == ""
    calls = (rangelib.range_table, rangelib.occupied, rangelib.layers)
    for call in calls:
        with pytest.raises(rangelib.RasterError) as raised:
            call(support.EXAMPLE, 2000, georef=path, cell_length=LENGTH)
        assert str(raised.value) == err.rstrip("\n")
        assert isinstance(raised.value, ValueError)
    with pytest.raises(rangelib.RasterError):
        rangelib.range_tables([support.EXAMPLE], 2000, georef=path, cell_length=LENGTH)


@needs_gdal
def test_a_missing_raster_is_a_missing_file(rasters):
    with pytest.raises(FileNotFoundError) as raised:
        rangelib.range_table(support.EXAMPLE, 2000, georef=rasters["missing"], cell_length=1)
    assert raised.value.filename == str(rasters["missing"])


@pytest.mark.parametrize("options, message", [
    ({"georef": "r.tif"}, "georef requires cell_length"),
    ({"cell_length": 10}, "cell_length requires georef"),
    ({"georef": "r.tif", "cell_length": 0}, "cell_length: 0 lies outside (0, inf)"),
    ({"georef": "r.tif", "cell_length": math.inf}, "cell_length: inf is not a decimal number"),
    ({"georef": "r.tif", "cell_length": "9"}, "cell_length: '9' is not a decimal number"),
    ({"georef": "r.tif", "cell_length": 10, "scale": 2}, "scale excludes georef"),
    ({"georef": "r.tif", "cell_length": 10, "scale": "resolution"}, "scale excludes georef"),
    ({"georef": "r\0.tif", "cell_length": 10}, "georef: the path holds a null byte"),
])
def test_georeference_options_the_package_refuses(options, message):
    for call in (rangelib.range_table, rangelib.occupied, rangelib.layers):
        with pytest.raises(ValueError) as raised:
            call(support.EXAMPLE, 2000, **options)
        assert str(raised.value) == message

