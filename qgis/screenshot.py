"""The picture of the plugin in docs/: QGIS's main window with the layers of RangeExport loaded
by the exportlayers algorithm and the Temporal Controller on one year.

Run inside QGIS, under Xvfb, from the project's root, with the tools built in build/:

    RANGELIB_MODEL=../shared/data/example.mp RANGELIB_YEAR=2060 \
      xvfb-run -a -s "-screen 0 1600x1000x24" qgis --nologo --noversioncheck \
      --profiles-path "$(mktemp -d)" --code qgis/screenshot.py

RANGELIB_MODEL (default examples/southward.mp), RANGELIB_START_YEAR (2000), RANGELIB_YEAR (the
year shown; default the middle one), RANGELIB_PICTURE (docs/qgis.png). QGIS quits once the
picture is written.
"""

import os
import sys

from qgis.core import QgsApplication, QgsProject, QgsRectangle
from qgis.PyQt.QtCore import QTimer, Qt
from qgis.PyQt.QtWidgets import QDockWidget
from qgis.utils import iface

ROOT = os.path.abspath(os.getcwd())
sys.path.insert(0, os.path.join(ROOT, "qgis"))

import processing  # noqa: E402
from processing.core.ProcessingConfig import ProcessingConfig  # noqa: E402

from rangelib_qgis.algorithms import TOOLS_FOLDER  # noqa: E402
from rangelib_qgis.provider import RangelibProvider  # noqa: E402

MODEL = os.environ.get("RANGELIB_MODEL", os.path.join(ROOT, "examples", "southward.mp"))
START_YEAR = int(os.environ.get("RANGELIB_START_YEAR", "2000"))
PICTURE = os.environ.get("RANGELIB_PICTURE", os.path.join(ROOT, "docs", "qgis.png"))
OUTPUT = os.path.join(os.environ.get("TMPDIR", "/tmp"), "rangelib-screenshot", "range.gpkg")

window = iface.mainWindow()
window.resize(1600, 1000)
window.showMaximized()
# Only the Layers panel and the Temporal Controller beside the map.
for dock in window.findChildren(QDockWidget):
    dock.setVisible(dock.objectName() in ("Layers",))

provider = RangelibProvider()
QgsApplication.processingRegistry().addProvider(provider)
ProcessingConfig.setSettingValue(TOOLS_FOLDER, os.path.join(ROOT, "build"))
os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
processing.runAndLoadResults(
    "rangelib:exportlayers", {"INPUT": MODEL, "START_YEAR": START_YEAR, "OUTPUT": OUTPUT}
)

canvas = iface.mapCanvas()
extent = QgsRectangle()
for layer in QgsProject.instance().mapLayers().values():
    if layer.name() == "patches":
        extent = layer.extent()

# The Temporal Controller, animated in steps of a year, on the year shown.
temporal = window.findChild(QDockWidget, "TemporalControllerDock")
if temporal is None:
    temporal = [d for d in window.findChildren(QDockWidget) if "emporal" in d.windowTitle()][0]
temporal.setVisible(True)
window.addDockWidget(Qt.BottomDockWidgetArea, temporal)
window.resizeDocks([temporal], [90], Qt.Vertical)
# The range and the step are the project's, which the algorithm set: only the animated mode is
# chosen here, as a user presses its button.
navigation = canvas.temporalController()
years = QgsProject.instance().timeSettings().temporalRange()
navigation.setNavigationMode(navigation.Animated)
count = years.begin().date().daysTo(years.end().date()) // 365
year = int(os.environ.get("RANGELIB_YEAR", str(years.begin().date().year() + count // 2)))
navigation.setCurrentFrameNumber(year - years.begin().date().year())


def save():
    canvas.waitWhileRendering()
    # QGIS 3.22 notes once that the file's own frame (without a raster) has no transform to
    # WGS 84; the picture shows the map without that notice, as after closing it.
    iface.messageBar().clearWidgets()
    window.grab().save(PICTURE)
    print("wrote", PICTURE, "showing", year)
    sys.stdout.flush()
    os._exit(0)  # at once: QGIS 3.22 may crash tearing down its style panel


def refresh():
    # The patches with a margin, once the window has its size.
    canvas.setExtent(extent)
    canvas.zoomByFactor(1.1)
    canvas.refreshAllLayers()
    QTimer.singleShot(2500, save)


QTimer.singleShot(2500, refresh)
