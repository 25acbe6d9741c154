"""The three algorithms as users meet them: through processing.run in headless QGIS, compared
with the tools started directly with the same arguments (tables and pages byte for byte, the
GeoPackage feature by feature, refusals message for message), the layers as they are added to
the project, and a cancelled run."""

import os
import subprocess
import threading
from collections import Counter

import processing
import pytest
from conftest import tool
from osgeo import ogr
from processing.core.ProcessingConfig import ProcessingConfig
from processing.gui.Postprocessing import handleAlgorithmResults
from qgis.core import (
    QgsApplication,
    QgsCoordinateReferenceSystem,
    QgsDateTimeRange,
    QgsExpression,
    QgsFeatureRequest,
    QgsProcessingException,
    QgsProcessingFeedback,
    QgsProcessingParameterNumber,
    QgsProject,
    QgsVectorLayerTemporalContext,
)
from qgis.PyQt.QtCore import QDate, QDateTime, QTime
from rangelib_qgis import layers
from rangelib_qgis.algorithms import EXPORT_LAYERS, TOOLS_FOLDER

START_YEAR = 2000
HINT = "Run with --help for more information."


class Log(QgsProcessingFeedback):
    """A feedback that keeps what the algorithm logs."""

    def __init__(self):
        super().__init__()
        self.lines = []

    def pushInfo(self, text):
        self.lines.append(text)

    def pushCommandInfo(self, text):
        self.lines.append(text)

    def pushWarning(self, text):
        self.lines.append("warning: " + text)

    def reportError(self, text, fatalError=False):
        self.lines.append("error: " + text)

    def text(self):
        return "\n".join(self.lines)


def run(algorithm, parameters, feedback=None, load=False):
    """processing.run of rangelib:<algorithm>; with `load`, the results are loaded into the
    project as the Processing dialog loads them."""
    feedback = feedback or Log()
    return processing.run(
        "rangelib:" + algorithm,
        parameters,
        feedback=feedback,
        onFinish=handleAlgorithmResults if load else None,
    )


def run_tool(name, arguments):
    return subprocess.run([tool(name)] + arguments, capture_output=True, text=True)


def tool_message(result):
    """The tool's message as the plugin gives it: standard error without CLI11's hint."""
    return "\n".join(
        line for line in result.stderr.splitlines() if line.strip() and line != HINT
    )


def assert_same_outcome(algorithm, tool_name, model, parameters, arguments, suffix, tmp_path):
    """Runs the algorithm and the tool with the same options on `model`: both write the same
    bytes, or both refuse with the same message (and the plugin leaves no file)."""
    ours = str(tmp_path / ("plugin" + suffix))
    theirs = str(tmp_path / ("tool" + suffix))
    direct = run_tool(tool_name, [model, str(START_YEAR)] + arguments + ["--output", theirs])
    feedback = Log()
    parameters = dict(parameters, INPUT=model, START_YEAR=START_YEAR, OUTPUT=ours)
    if direct.returncode == 0:
        run(algorithm, parameters, feedback)
        with open(ours, "rb") as mine, open(theirs, "rb") as reference:
            assert mine.read() == reference.read()
        assert "ended with status 0" in feedback.text()
    else:
        with pytest.raises(QgsProcessingException) as raised:
            run(algorithm, parameters, feedback)
        assert str(raised.value) == tool_message(direct)
        assert "ended with status {}: {}".format(direct.returncode, tool_message(direct)) in (
            feedback.text()
        )
        assert os.listdir(str(tmp_path)) == []
    return direct


# (label, parameters of the algorithm, the tool's arguments); "RASTER" stands for the raster.
TABLE_CASES = [
    ("years", {}, []),
    (
        "edges and smoothing",
        {"AXIS": "X", "PROPORTION": 0.25, "SMOOTH": "mean", "WINDOW": 5},
        ["--axis", "X", "--proportion", "0.25", "--smooth", "mean", "--window", "5"],
    ),
    (
        "exponential, clean, scale",
        {"SMOOTH": "exponential", "ALPHA": 0.3, "CLEAN": 2, "SCALE": "2.5"},
        ["--smooth", "exponential", "--alpha", "0.3", "--clean", "2", "--scale", "2.5"],
    ),
    ("scale from the file", {"SCALE": "resolution"}, ["--scale", "resolution"]),
    ("patches", {"TABLE": "patches"}, ["--table", "patches"]),
    ("summary", {"TABLE": "summary"}, ["--table", "summary"]),
    ("risk", {"TABLE": "risk"}, ["--table", "risk"]),
    ("crossings", {"TABLE": "crossings"}, ["--table", "crossings"]),
    (
        "redlist",
        {"TABLE": "redlist", "GENERATION_LENGTH": 3.5, "ASSESSMENT_YEAR": 2010, "SCALE": "0.1"},
        ["--table", "redlist", "--generation-length", "3.5", "--assessment-year", "2010",
         "--scale", "0.1"],
    ),
    (
        "georeferenced redlist",
        {"TABLE": "redlist", "GENERATION_LENGTH": 12, "GEOREF": "RASTER", "CELL_LENGTH": 9.975},
        ["--table", "redlist", "--generation-length", "12", "--georef", "RASTER",
         "--cell-length", "9.975"],
    ),
    (
        "comparison with the file itself as the baseline",
        {"TABLE": "comparison", "BASELINE": "MODEL"},
        ["--table", "comparison", "--baseline", "MODEL"],
    ),
    (
        "differences",
        {"TABLE": "differences", "BASELINE": "MODEL"},
        ["--table", "differences", "--baseline", "MODEL"],
    ),
    (
        "georeferenced",
        {"GEOREF": "RASTER", "CELL_LENGTH": 9.975},
        ["--georef", "RASTER", "--cell-length", "9.975"],
    ),
    (
        "georeferenced patches",
        {"TABLE": "patches", "GEOREF": "RASTER", "CELL_LENGTH": 9.975},
        ["--table", "patches", "--georef", "RASTER", "--cell-length", "9.975"],
    ),
]


def with_raster(values, raster, model=None):
    """The values with "RASTER" (and "MODEL") replaced by the raster's (the model's) path."""
    files = {"RASTER": raster, "MODEL": model}

    def path(value):
        return files[value] if isinstance(value, str) and files.get(value) else value

    if isinstance(values, dict):
        return {k: path(v) for k, v in values.items()}
    return [path(v) for v in values]


@pytest.mark.parametrize(
    "label,parameters,arguments", TABLE_CASES, ids=[c[0] for c in TABLE_CASES]
)
def test_table_is_rangemetrics_output(model, generated, label, parameters, arguments, tmp_path):
    raster = generated["raster"]
    direct = assert_same_outcome(
        "rangetable",
        "RangeMetrics",
        model["model"],
        with_raster(parameters, raster, model["model"]),
        with_raster(arguments, raster, model["model"]),
        ".csv",
        tmp_path,
    )
    assert direct.returncode == 0, direct.stderr


def test_table_is_loaded_as_a_table_layer(example, tmp_path):
    output = str(tmp_path / "years.csv")
    run("rangetable", {"INPUT": example, "START_YEAR": START_YEAR, "OUTPUT": output}, load=True)
    loaded = [
        layer
        for layer in QgsProject.instance().mapLayers().values()
        if layer.source().startswith(output)
    ]
    assert len(loaded) == 1
    table = loaded[0]
    assert not table.isSpatial()
    with open(output) as text:
        assert table.featureCount() == len(text.readlines()) - 1
    assert table.fields().field("year").isNumeric()
    QgsProject.instance().removeMapLayer(table)


@pytest.mark.parametrize("georeferenced", [False, True], ids=["file frame", "raster"])
def test_report_is_rangereport_output(model, generated, georeferenced, tmp_path):
    parameters = {"SMOOTH": "median", "WINDOW": 4}
    arguments = ["--smooth", "median", "--window", "4"]
    if georeferenced:
        parameters.update(GEOREF=generated["raster"], CELL_LENGTH=9.975)
        arguments += ["--georef", generated["raster"], "--cell-length", "9.975"]
    direct = assert_same_outcome(
        "report", "RangeReport", model["model"], parameters, arguments, ".html", tmp_path
    )
    assert direct.returncode == 0, direct.stderr


def features(gpkg):
    """Every layer of a GeoPackage: its features' fields and geometries, in order."""
    dataset = ogr.Open(gpkg)
    content = {}
    for k in range(dataset.GetLayerCount()):
        layer = dataset.GetLayer(k)
        rows = []
        for feature in layer:
            geometry = feature.GetGeometryRef()
            rows.append(
                (feature.GetFID(), feature.items(), geometry.ExportToIsoWkt() if geometry else None)
            )
        reference = layer.GetSpatialRef()
        content[layer.GetName()] = (reference.ExportToWkt() if reference else None, rows)
    return content


def project_layers(gpkg):
    return {
        layer.name(): layer
        for layer in QgsProject.instance().mapLayers().values()
        if layer.source().startswith(gpkg + "|")
    }


def year_frame(year):
    """The time controller's frame of one year: from its first of January, the next excluded."""
    return QgsDateTimeRange(
        QDateTime(QDate(year, 1, 1), QTime(0, 0)),
        QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)),
        True,
        False,
    )


@pytest.mark.parametrize("georeferenced", [False, True], ids=["file frame", "raster"])
def test_layers_are_rangeexport_output_loaded_and_ready(model, generated, georeferenced, tmp_path):
    parameters, arguments = {"PROPORTION": 0.2}, ["--proportion", "0.2"]
    if georeferenced:
        parameters.update(GEOREF=generated["raster"], CELL_LENGTH=9.975)
        arguments += ["--georef", generated["raster"], "--cell-length", "9.975"]
    theirs = str(tmp_path / "tool.gpkg")
    ours = str(tmp_path / "range.gpkg")
    direct = run_tool(
        "RangeExport", [model["model"], str(START_YEAR)] + arguments + ["--output", theirs]
    )
    assert direct.returncode == 0, direct.stderr
    # A new project, as QGIS starts one: in WGS 84, without layers or a time range.
    QgsProject.instance().clear()
    QgsProject.instance().setCrs(QgsCoordinateReferenceSystem("EPSG:4326"))
    run("exportlayers", dict(parameters, INPUT=model["model"], START_YEAR=START_YEAR, OUTPUT=ours),
        load=True)
    assert features(ours) == features(theirs)

    loaded = project_layers(ours)
    assert sorted(loaded) == sorted(EXPORT_LAYERS)
    try:
        # One group named after the file, the layers in drawing order.
        group = QgsProject.instance().layerTreeRoot().findGroup("range")
        assert [child.name() for child in group.children()] == layers.LAYER_ORDER

        occupied = loaded["occupied"]
        # The empty project took the layers' reference system (the file's frame or the
        # raster's), so that nothing needs a transform.
        assert QgsProject.instance().crs() == occupied.crs()
        years = sorted({f["year"] for f in occupied.getFeatures()})
        for name in EXPORT_LAYERS:
            properties = loaded[name].temporalProperties()
            assert properties.isActive() == (name in layers.YEARLY_LAYERS), name
            if not properties.isActive():
                continue
            assert '"date"' in properties.startExpression() or properties.startField() == "date"
            # A frame of the time controller shows that year's features, and only those.
            for year in (years[0], years[len(years) // 2], years[-1]):
                expression = properties.createFilterString(
                    QgsVectorLayerTemporalContext(), year_frame(year)
                )
                shown = Counter(
                    f["year"]
                    for f in loaded[name].getFeatures(QgsFeatureRequest(QgsExpression(expression)))
                )
                every = Counter(f["year"] for f in loaded[name].getFeatures())
                assert shown == Counter({year: every[year]} if every[year] else {}), (name, year)

        time = QgsProject.instance().timeSettings().temporalRange()
        assert time.begin() <= year_frame(years[0]).begin()
        assert time.end() >= year_frame(years[-1]).end()

        # The styles: occupied graduated by abundance on the report's scale (palest for the
        # fewest individuals, viridis' darkest for the most); range outlined; track an arrow.
        renderer = occupied.renderer()
        assert renderer.type() == "graduatedSymbol"
        assert renderer.classAttribute() == "abundance"
        abundance = occupied.fields().indexOf("abundance")
        ranges = renderer.ranges()
        assert ranges[0].lowerValue() == occupied.minimumValue(abundance)
        assert ranges[-1].upperValue() == occupied.maximumValue(abundance)
        assert ranges[0].symbol().color() == layers.viridis_at(layers.PALEST)
        assert ranges[-1].symbol().color().getRgb()[:3] == layers.VIRIDIS[0]
        assert all(
            any(r.lowerValue() <= f["abundance"] <= r.upperValue() for r in ranges)
            for f in occupied.getFeatures()
        )
        outline = loaded["range"].renderer().symbol().symbolLayer(0)
        assert outline.strokeWidth() > 0 and outline.color().alpha() < 40
        assert loaded["track"].renderer().symbol().symbolLayer(0).layerType() == "ArrowLine"
    finally:
        for layer in loaded.values():
            QgsProject.instance().removeMapLayer(layer)
        group = QgsProject.instance().layerTreeRoot().findGroup("range")
        if group is not None:
            group.parent().removeChildNode(group)


BAD_MP = "these lines are no metapopulation model\n1 2 3\n"

# (label, parameters, the tool's arguments): refusals the tools make.
REFUSALS = [
    ("bad MP file", {"INPUT": "BAD"}, []),
    ("proportion outside its range", {"PROPORTION": 0}, ["--proportion", "0"]),
    ("scale that is no number", {"SCALE": "ten"}, ["--scale", "ten"]),
    ("negative window", {"SMOOTH": "mean", "WINDOW": -2}, ["--smooth", "mean", "--window", "-2"]),
    ("cell length without raster", {"CELL_LENGTH": 2.5}, ["--cell-length", "2.5"]),
    ("start year beyond 32 bits", {"START_YEAR": 3000000000}, []),
]


# Refusals of the tables alone: the Red List figures need km, and the comparison a baseline.
TABLE_REFUSALS = [
    ("redlist without km", {"TABLE": "redlist", "GENERATION_LENGTH": 3},
     ["--table", "redlist", "--generation-length", "3"]),
    ("redlist without generation length", {"TABLE": "redlist", "SCALE": "0.1"},
     ["--table", "redlist", "--scale", "0.1"]),
    ("comparison without baseline", {"TABLE": "comparison"}, ["--table", "comparison"]),
]


def assert_refused_as_by_tool(generated, algorithm, tool_name, suffix, parameters, arguments,
                              tmp_path):
    """Runs the algorithm and the tool with the same request: both refuse it, the algorithm with
    the tool's message and status in its log, and the algorithm leaves no file."""
    model = generated["model"]
    if parameters.get("INPUT") == "BAD":
        model = str(tmp_path.parent / (tmp_path.name + "-bad.mp"))
        with open(model, "w") as bad:
            bad.write(BAD_MP)
        parameters = {}
    year = parameters.get("START_YEAR", START_YEAR)
    parameters = {k: v for k, v in parameters.items() if k != "START_YEAR"}
    theirs = str(tmp_path.parent / (tmp_path.name + "-tool" + suffix))
    direct = run_tool(tool_name, [model, str(year)] + arguments + ["--output", theirs])
    assert direct.returncode != 0 and tool_message(direct)
    feedback = Log()
    with pytest.raises(QgsProcessingException) as raised:
        run(algorithm, dict(parameters, INPUT=model, START_YEAR=year,
                            OUTPUT=str(tmp_path / ("out" + suffix))), feedback)
    assert str(raised.value) == tool_message(direct)
    assert "{} ended with status {}: {}".format(
        tool_name, direct.returncode, tool_message(direct)) in feedback.text()
    assert os.listdir(str(tmp_path)) == []


@pytest.mark.parametrize(
    "algorithm,tool_name,suffix",
    [("rangetable", "RangeMetrics", ".csv"), ("exportlayers", "RangeExport", ".gpkg"),
     ("report", "RangeReport", ".html")],
)
@pytest.mark.parametrize("label,parameters,arguments", REFUSALS, ids=[c[0] for c in REFUSALS])
def test_refusals_carry_the_tools_message(
    generated, algorithm, tool_name, suffix, label, parameters, arguments, tmp_path
):
    assert_refused_as_by_tool(generated, algorithm, tool_name, suffix, parameters, arguments,
                              tmp_path)


@pytest.mark.parametrize("label,parameters,arguments", TABLE_REFUSALS,
                         ids=[c[0] for c in TABLE_REFUSALS])
def test_table_refusals_carry_the_tools_message(generated, label, parameters, arguments,
                                                tmp_path):
    assert_refused_as_by_tool(generated, "rangetable", "RangeMetrics", ".csv", parameters,
                              arguments, tmp_path)


def test_numbers_carry_no_range_of_their_own():
    registry = QgsApplication.processingRegistry()
    lowest = QgsProcessingParameterNumber("n").minimum()
    highest = QgsProcessingParameterNumber("n").maximum()
    for name in ("rangetable", "exportlayers", "report"):
        algorithm = registry.algorithmById("rangelib:" + name)
        assert algorithm is not None and algorithm.shortHelpString()
        for parameter in algorithm.parameterDefinitions():
            if isinstance(parameter, QgsProcessingParameterNumber):
                assert (parameter.minimum(), parameter.maximum()) == (lowest, highest), (
                    name, parameter.name())


def test_cancelling_ends_the_tool_and_leaves_nothing(tmp_path_factory):
    """RangeExport on a model large enough to take seconds, cancelled once its temporary
    GeoPackage is on disk: the run ends, and the folder is as empty as before."""
    folder = tmp_path_factory.mktemp("long")
    model = str(folder / "long.mp")
    subprocess.run([tool("GenerateMP"), model, "100", "100", "100", "3"], check=True,
                   stdout=subprocess.DEVNULL)
    out = tmp_path_factory.mktemp("cancel")
    feedback = Log()
    seen = []

    def cancel_once_writing():
        while not feedback.isCanceled():
            names = os.listdir(str(out))
            if any(".tmp-" in name for name in names):
                seen.extend(names)
                feedback.cancel()
            threading.Event().wait(0.02)

    watcher = threading.Thread(target=cancel_once_writing, daemon=True)
    watcher.start()
    with pytest.raises(QgsProcessingException, match="RangeExport was cancelled"):
        run("exportlayers", {"INPUT": model, "START_YEAR": START_YEAR,
                             "OUTPUT": str(out / "long.gpkg")}, feedback)
    watcher.join(timeout=5)
    assert seen, "the run ended before RangeExport wrote anything"
    assert os.listdir(str(out)) == []


def test_tools_are_found_in_order_and_a_missing_one_says_where_to_get_it(tmp_path, monkeypatch):
    """The folder set in the provider's settings first, then the tools inside the plugin, then
    PATH; a tool in none of them is a clear error."""
    from rangelib_qgis import tools

    places = {}
    for place in ("setting", "plugin", "path"):
        folder = tmp_path / place
        folder.mkdir()
        places[place] = folder
    for place, folder in places.items():
        program = folder / "RangeReport"
        # A stand-in that writes where it was found as the page.
        program.write_text('#!/bin/sh\nfor a; do out="$a"; done\necho {} > "$out"\n'.format(place))
        program.chmod(0o755)
    monkeypatch.setattr(tools, "SHIPPED_TOOLS", str(places["plugin"]))
    monkeypatch.setenv("PATH", str(places["path"]))

    def found(setting):
        ProcessingConfig.setSettingValue(TOOLS_FOLDER, setting)
        page = tmp_path / "page.html"
        run("report", {"INPUT": __file__, "START_YEAR": START_YEAR, "OUTPUT": str(page)})
        return page.read_text().strip()

    assert found(str(places["setting"])) == "setting"
    assert found(str(tmp_path)) == "plugin"  # a folder without the tool: the next place
    os.remove(str(places["plugin"] / "RangeReport"))
    assert found("") == "path"
    os.remove(str(places["path"] / "RangeReport"))
    with pytest.raises(QgsProcessingException) as raised:
        found("")
    message = str(raised.value)
    assert message.startswith("RangeReport was not found (inside the plugin, on PATH).")
    assert "Settings > Options > Processing > Providers > rangelib" in message
    assert "Debian" in message and "Windows" in message
