"""The layers of RangeExport's GeoPackage as they are added to a project: a style that reads at
once, the yearly layers' temporal properties on, and the layers in one group in drawing order.

The styles follow the report page (apps/report/page.js): abundance on viridis, light for few
individuals and dark for many, on a logarithmic scale from the smallest to the largest abundance
of the file; the minimum convex polygon dashed and dark with a faint fill; the weighted centroid a
white dot; the low edge an orange triangle pointing down, the high edge a sky-blue one pointing
up (Okabe and Ito's colours); the AOO's cells faint green squares under the patches.
"""

import math
import os

from qgis.PyQt.QtCore import QDateTime, QTime, Qt
from qgis.PyQt.QtGui import QColor
from qgis.core import (
    QgsArrowSymbolLayer,
    QgsCategorizedSymbolRenderer,
    QgsDateTimeRange,
    QgsExpression,
    QgsFillSymbol,
    QgsGraduatedSymbolRenderer,
    QgsInterval,
    QgsLayerTreeLayer,
    QgsLineSymbol,
    QgsMarkerSymbol,
    QgsProcessingContext,
    QgsProcessingLayerPostProcessorInterface,
    QgsProcessingUtils,
    QgsProject,
    QgsRendererCategory,
    QgsRectangle,
    QgsRendererRange,
    QgsSingleSymbolRenderer,
    QgsSpatialIndex,
    QgsTemporalNavigationObject,
    QgsUnitTypes,
    QgsVectorLayer,
    QgsVectorLayerTemporalProperties,
)

# RangeExport's layers, top of the layer tree first.
LAYER_ORDER = ["edges", "centroid", "track", "occupied", "range", "aoo_cells", "patches"]
# The layers of one year each, which the time controller shows year by year.
YEARLY_LAYERS = {"occupied", "range", "centroid", "edges", "aoo_cells"}
DATE_FIELD = "date"

# The report's abundance scale: viridis (its eleven stops), from dark (many individuals) to the
# palest shade used (few), which stops short of viridis' yellow so that it shows on white.
VIRIDIS = [
    (68, 1, 84), (72, 36, 117), (65, 68, 135), (53, 95, 141), (42, 120, 142), (33, 145, 140),
    (34, 168, 132), (68, 191, 112), (122, 209, 81), (189, 223, 38), (253, 231, 37),
]  # fmt: skip
PALEST = 0.88
ABUNDANCE_CLASSES = 7

COLOURS = {
    "weighted": "#000000",
    "low": "#d55e00",
    "high": "#56b4e9",
    "empty": "#dedede",
    "hull": "#222222",
}
# The AOO's cells in the report's colour of the AOO (Okabe and Ito's bluish green), as r,g,b.
AOO_RGB = "0,158,115"


def viridis_at(t):
    scaled = min(max(t, 0.0), 1.0) * (len(VIRIDIS) - 1)
    i = min(int(math.floor(scaled)), len(VIRIDIS) - 2)
    f = scaled - i
    mix = [round(VIRIDIS[i][k] + (VIRIDIS[i + 1][k] - VIRIDIS[i][k]) * f) for k in range(3)]
    return QColor(*mix)


def abundance_colour(c, count):
    """The colour of class c of `count` (0 the fewest individuals: the palest)."""
    t = c / (count - 1) if count > 1 else 1.0
    return viridis_at(PALEST * (1 - t))


def _marker(shape, colour, size, stroke="#ffffff", stroke_width=0.2):
    symbol = QgsMarkerSymbol.createSimple(
        {
            "name": shape,
            "color": colour,
            "outline_color": stroke,
            "outline_width": str(stroke_width),
            "size": str(size),
        }
    )
    return symbol


def abundance_breaks(smallest, largest, count=ABUNDANCE_CLASSES):
    """Class bounds evenly spaced in the logarithm of the abundance, as the report's map classes
    are; one class when the extremes are equal."""
    if not (largest > smallest > 0) or math.isinf(largest):
        return [smallest, largest]
    low, high = math.log(smallest), math.log(largest)
    bounds = [math.exp(low + (high - low) * k / count) for k in range(count + 1)]
    bounds[0], bounds[-1] = smallest, largest
    return bounds


def _abundance_label(low, high):
    def text(value):
        return "{:,.0f}".format(value) if value >= 10 else "{:.3g}".format(value)

    return "{} – {}".format(text(low), text(high)) if high != low else text(low)


def patch_spacing(patches):
    """The typical distance between neighbouring patches, as the report sizes its patches: the
    median, over a sample of up to 400 patches, of the distance to the nearest other patch.
    None for fewer than two patches or coincident ones."""
    points = {f.id(): f.geometry().asPoint() for f in patches.getFeatures() if f.hasGeometry()}
    if len(points) < 2:
        return None
    index = QgsSpatialIndex()
    for fid, point in points.items():
        index.addFeature(fid, QgsRectangle(point, point))
    ids = sorted(points)
    distances = []
    for fid in ids[:: max(1, len(ids) // 400)]:
        point = points[fid]
        nearest = [n for n in index.nearestNeighbor(point, 2) if n != fid]
        if nearest:
            distances.append(point.distance(points[nearest[0]]))
    distances.sort()
    if not distances:
        return None
    middle = distances[len(distances) // 2]
    return middle if middle > 0 and math.isfinite(middle) else None


def _square(colour, spacing):
    """A patch's square: 0.82 of the patches' spacing in map units, as on the report's map, or
    a fixed size on the screen when the spacing is unknown."""
    symbol = _marker("square", colour, 2.4, stroke="#ffffff", stroke_width=0)
    marker = symbol.symbolLayer(0)
    marker.setStrokeStyle(Qt.NoPen)
    if spacing:
        marker.setSize(0.82 * spacing)
        marker.setSizeUnit(QgsUnitTypes.RenderMapUnits)
    return symbol


def style_occupied(layer, spacing=None):
    field = layer.fields().indexOf("abundance")
    smallest = layer.minimumValue(field) if field >= 0 else None
    largest = layer.maximumValue(field) if field >= 0 else None
    if not isinstance(smallest, (int, float)) or not isinstance(largest, (int, float)):
        layer.setRenderer(QgsSingleSymbolRenderer(_square(abundance_colour(1, 1), spacing)))
        return
    bounds = abundance_breaks(float(smallest), float(largest))
    count = len(bounds) - 1
    ranges = []
    for c in range(count):
        symbol = _square(abundance_colour(c, count), spacing)
        label = _abundance_label(bounds[c], bounds[c + 1])
        ranges.append(QgsRendererRange(bounds[c], bounds[c + 1], symbol, label))
    renderer = QgsGraduatedSymbolRenderer("abundance", ranges)
    layer.setRenderer(renderer)


def style_range(layer):
    symbol = QgsFillSymbol.createSimple(
        {"color": "0,0,0,12", "outline_color": COLOURS["hull"], "outline_width": "0.5"}
    )
    outline = symbol.symbolLayer(0)
    outline.setStrokeStyle(Qt.DashLine)
    layer.setRenderer(QgsSingleSymbolRenderer(symbol))


def style_aoo_cells(layer):
    """The AOO's 2 km cells: a faint fill under the patches, outlined, so that the cells that
    count show without hiding the occupied patches."""
    symbol = QgsFillSymbol.createSimple(
        {"color": AOO_RGB + ",40", "outline_color": AOO_RGB + ",200", "outline_width": "0.3"}
    )
    layer.setRenderer(QgsSingleSymbolRenderer(symbol))


def style_track(layer):
    arrow = QgsArrowSymbolLayer()
    arrow.setIsCurved(False)
    arrow.setIsRepeated(False)
    arrow.setArrowWidth(0.6)
    arrow.setArrowStartWidth(0.6)
    arrow.setHeadLength(3.6)
    arrow.setHeadThickness(2.2)
    arrow.setArrowType(QgsArrowSymbolLayer.ArrowPlain)
    arrow.setHeadType(QgsArrowSymbolLayer.HeadSingle)
    fill = QgsFillSymbol.createSimple(
        {"color": COLOURS["weighted"], "outline_color": "255,255,255,230", "outline_width": "0.3"}
    )
    arrow.setSubSymbol(fill)
    symbol = QgsLineSymbol()
    symbol.changeSymbolLayer(0, arrow)
    layer.setRenderer(QgsSingleSymbolRenderer(symbol))


def style_centroid(layer):
    symbol = _marker("circle", "#ffffff", 3.4, stroke=COLOURS["weighted"], stroke_width=0.6)
    layer.setRenderer(QgsSingleSymbolRenderer(symbol))


def style_edges(layer):
    def triangle(colour):
        return _marker("triangle", colour, 4.2, stroke="#000000", stroke_width=0.2)

    categories = [
        QgsRendererCategory("low", triangle(COLOURS["low"]), "low edge"),
        QgsRendererCategory("high", triangle(COLOURS["high"]), "high edge"),
    ]
    categories[0].symbol().setAngle(180)  # pointing down, as on the report's map
    layer.setRenderer(QgsCategorizedSymbolRenderer("edge", categories))


def style_patches(layer, spacing=None):
    layer.setRenderer(QgsSingleSymbolRenderer(_square(COLOURS["empty"], spacing)))


STYLES = {
    "patches": style_patches,
    "occupied": style_occupied,
    "range": style_range,
    "centroid": style_centroid,
    "edges": style_edges,
    "track": style_track,
    "aoo_cells": style_aoo_cells,
}


def dates_compare_as_dates():
    """Whether this QGIS compares a date with a date-time as dates. QGIS 3.22 does not: the first
    of January 2006 comes out earlier than that day's midnight, so a filter "date < 2006-01-01
    00:00" takes 2006 in, and the time controller's frame of 2005 shows the next year too."""
    value = QgsExpression("make_date(2006,1,1) < make_datetime(2006,1,1,0,0,0)").evaluate()
    return not value


def set_yearly(layer):
    """Turns the layer's temporal properties on, so that the time controller shows one year at a
    time: each feature is an instant taken from the `date` field, lasting one year.

    Where QGIS compares dates with date-times wrongly (dates_compare_as_dates), the same is given
    by expressions that turn the date into a date-time: from the first of January of the year
    to the first of January of the next."""
    properties = layer.temporalProperties()
    if dates_compare_as_dates():
        properties.setMode(QgsVectorLayerTemporalProperties.ModeFeatureDateTimeInstantFromField)
        properties.setStartField(DATE_FIELD)
        properties.setFixedDuration(1)
        properties.setDurationUnits(QgsUnitTypes.TemporalYears)
    else:
        properties.setMode(
            QgsVectorLayerTemporalProperties.ModeFeatureDateTimeStartAndEndFromExpressions
        )
        properties.setStartExpression('to_datetime("{}")'.format(DATE_FIELD))
        properties.setEndExpression(
            'to_datetime(make_date(year("{0}") + 1, 1, 1))'.format(DATE_FIELD)
        )
    properties.setAccumulateFeatures(False)
    properties.setIsActive(True)


def date_range(layer):
    """The years the layer's `date` field covers, as a range from the first of January of the
    first to that of the year after the last; None when it holds no date."""
    field = layer.fields().indexOf(DATE_FIELD)
    if field < 0:
        return None
    first, last = layer.minimumValue(field), layer.maximumValue(field)
    if not hasattr(first, "isValid") or not first.isValid() or not last.isValid():
        return None
    return QgsDateTimeRange(QDateTime(first, QTime(0, 0)), QDateTime(last.addYears(1), QTime(0, 0)))


def set_project_years(project, years):
    """Gives a project without a time range the years of the layers, one year a step, so that
    the time controller's animation steps through the years; a project that has one is widened
    to take them in."""
    settings = project.timeSettings()
    current = settings.temporalRange()
    if current.begin().isValid() and current.end().isValid():
        begin = min(current.begin(), years.begin())
        end = max(current.end(), years.end())
        settings.setTemporalRange(QgsDateTimeRange(begin, end))
        return
    settings.setTemporalRange(years)
    settings.setTimeStep(1)
    settings.setTimeStepUnit(QgsUnitTypes.TemporalYears)


def set_time_controller(project):
    """In QGIS's main window, gives the Temporal Controller the project's years in frames of
    one year (it takes neither from the project by itself), so that pressing its animation
    button steps through the years."""
    try:
        from qgis.utils import iface
    except ImportError:
        return
    if iface is None or project is not QgsProject.instance():
        return
    navigation = iface.mapCanvas().temporalController()
    if not isinstance(navigation, QgsTemporalNavigationObject):
        return
    navigation.setTemporalExtents(project.timeSettings().temporalRange())
    navigation.setFrameDuration(QgsInterval(1, QgsUnitTypes.TemporalYears))


def prepare(layer, name, spacing=None):
    """Styles one layer of RangeExport's GeoPackage and turns its temporal properties on;
    `spacing` (patch_spacing) sizes the patches."""
    if name in ("occupied", "patches"):
        STYLES[name](layer, spacing)
    elif name in STYLES:
        STYLES[name](layer)
    if name in YEARLY_LAYERS and layer.fields().indexOf(DATE_FIELD) >= 0:
        set_yearly(layer)
    layer.triggerRepaint()


def _rank(name):
    return LAYER_ORDER.index(name) if name in LAYER_ORDER else len(LAYER_ORDER)


class GeoPackageLoad:
    """One GeoPackage's layers as Processing adds them to a project: each styled, all in one
    group named after the file in LAYER_ORDER, and the project given the layers' years."""

    def __init__(self, gpkg):
        self.gpkg = gpkg
        self.group_name = os.path.splitext(os.path.basename(gpkg))[0]
        self.group = None
        self.spacing = False  # not measured yet
        # Processing's context owns the post-processors; references are kept here as well, so
        # that the Python side of each lives as long as the load.
        self.post_processors = []

    def layer_loaded(self, layer, name, project):
        if name in ("occupied", "patches") and self.spacing is False:
            patches = QgsVectorLayer("{}|layername=patches".format(self.gpkg), "patches", "ogr")
            self.spacing = patch_spacing(patches) if patches.isValid() else None
        prepare(layer, name, self.spacing or None)
        layer.setName(name)
        if project is None:
            return
        self.arrange(project, layer, name)
        if name in YEARLY_LAYERS:
            years = date_range(layer)
            if years is not None:
                set_project_years(project, years)
                set_time_controller(project)

    def arrange(self, project, layer, name):
        """Moves the layer into the group of this GeoPackage (made where the first layer
        arrives), in the place LAYER_ORDER gives it."""
        node = project.layerTreeRoot().findLayer(layer.id())
        if node is None:
            return
        parent = node.parent()
        if self.group is None:
            self.group = parent.insertGroup(0, self.group_name)
        # QGIS adds a layer beside the one selected, which may be in this group already.
        others = [
            child
            for child in self.group.children()
            if isinstance(child, QgsLayerTreeLayer)
            and child.layer() is not None
            and child.layer().id() != layer.id()
        ]
        above = [child for child in others if _rank(child.layer().name()) < _rank(name)]
        children = self.group.children()
        position = children.index(above[-1]) + 1 if above else 0
        # The copy goes in before the layer's node is taken out: a layer left without a node
        # for a moment is removed from the project by QGIS's layer tree.
        self.group.insertChildNode(position, node.clone())
        parent.removeChildNode(node)


class LayerPostProcessor(QgsProcessingLayerPostProcessorInterface):
    """What Processing calls once it has added one layer of the GeoPackage to the project."""

    def __init__(self, load, name):
        super().__init__()
        self.load = load
        self.name = name

    def postProcessLayer(self, layer, context, feedback):
        self.load.layer_loaded(layer, self.name, context.project())


def take_reference_system(project, gpkg):
    """Gives an empty project the reference system of the GeoPackage's layers before they are
    added, as QGIS gives it the first layer's. QGIS 3.22 does not do so for the file's own
    frame (an undefined Cartesian system): the project would stay geographic, and adding the
    layers would report that no transform reaches it."""
    if project is None or project.mapLayers():
        return
    layer = QgsVectorLayer("{}|layername=patches".format(gpkg), "patches", "ogr")
    if layer.isValid() and layer.crs().isValid():
        project.setCrs(layer.crs())


def load_on_completion(context, gpkg, names, output_name):
    """Asks Processing to add every layer of `gpkg` to the project when the algorithm ends."""
    if context.project() is None:
        return
    load = GeoPackageLoad(gpkg)
    for name in names:
        details = QgsProcessingContext.LayerDetails(
            name, context.project(), output_name, QgsProcessingUtils.LayerHint.Vector
        )
        post_processor = LayerPostProcessor(load, name)
        load.post_processors.append(post_processor)
        details.setPostProcessor(post_processor)  # the context takes it over
        context.addLayerToLoadOnCompletion("{}|layername={}".format(gpkg, name), details)
