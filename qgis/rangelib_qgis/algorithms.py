"""The Processing algorithms: each runs one rangelib tool on an MP file.

The parameters only translate into the tool's arguments. They carry no ranges, defaults or rules
of their own: an option left unset is not passed, so the tool's default holds; a value is passed
as given, and the tool accepts or refuses it with the message every front end gives.
"""

import os

from qgis.PyQt.QtCore import QCoreApplication, QUrl
from qgis.PyQt.QtGui import QIcon
from qgis.core import (
    QgsProcessingAlgorithm,
    QgsProcessingContext,
    QgsProcessingParameterEnum,
    QgsProcessingParameterFile,
    QgsProcessingParameterFileDestination,
    QgsProcessingParameterNumber,
    QgsProcessingParameterRasterLayer,
    QgsProcessingParameterString,
    QgsProcessingUtils,
)

from . import layers, tools

PLUGIN_DIR = os.path.dirname(__file__)
HELP_DIR = os.path.join(PLUGIN_DIR, "help")

# RangeMetrics' tables (--table), in the order of its manual page.
TABLES = [
    "years", "patches", "summary", "risk", "crossings", "redlist", "comparison", "differences",
]
AXES = ["X", "Y"]
SMOOTHINGS = ["none", "median", "mean", "exponential"]

# The layers RangeExport writes, in the order it writes them.
EXPORT_LAYERS = ["patches", "occupied", "range", "centroid", "edges", "track", "aoo_cells"]

# The setting of the provider that names the folder of the tools.
TOOLS_FOLDER = "RANGELIB_TOOLS_FOLDER"


def configured_tools_folder():
    try:
        from processing.core.ProcessingConfig import ProcessingConfig
    except ImportError:
        return ""
    return ProcessingConfig.getSetting(TOOLS_FOLDER) or ""


def _is_set(parameters, name):
    value = parameters.get(name)
    return value is not None and value != ""


def _number_text(value):
    """A number as the tool reads it: integers without a decimal point, other values in the
    shortest text that reads back to the same double."""
    if isinstance(value, float) and value.is_integer() and abs(value) < 2**53:
        return str(int(value))
    return repr(value) if isinstance(value, float) else str(value)


class RangeAlgorithm(QgsProcessingAlgorithm):
    """What the three algorithms share: the MP file and its start year, the figure options, the
    georeference, the OUTPUT file, and running the tool. Each algorithm states only what differs:
    the attributes below and the hooks of its own parameters."""

    TOOL = ""
    NAME = ""
    DISPLAY_NAME = ""
    OUTPUT_LABEL = ""
    OUTPUT_FILTER = ""
    # Options that go just before --output, after the algorithm's own arguments.
    OUTPUT_OPTIONS = ()

    def tr(self, text):
        return QCoreApplication.translate("rangelib", text)

    def createInstance(self):
        return type(self)()

    def name(self):
        return self.NAME

    def group(self):
        return ""

    def groupId(self):
        return ""

    def icon(self):
        return QIcon(os.path.join(PLUGIN_DIR, "icon.png"))

    def shortHelpString(self):
        try:
            with open(os.path.join(HELP_DIR, self.NAME + ".html"), encoding="utf-8") as help_file:
                return help_file.read()
        except OSError:
            return ""

    def helpUrl(self):
        return QUrl.fromLocalFile(os.path.join(HELP_DIR, self.NAME + ".html")).toString()

    # -- parameters --------------------------------------------------------------------------

    def add_input_parameters(self):
        self.addParameter(
            QgsProcessingParameterFile(
                "INPUT",
                self.tr("MP file"),
                behavior=QgsProcessingParameterFile.File,
                fileFilter=self.tr("MP files (*.mp *.MP);;All files (*)"),
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                "START_YEAR",
                self.tr("Calendar year of the first time step"),
                type=QgsProcessingParameterNumber.Integer,
            )
        )

    def add_figure_parameters(self):
        """The figure options every tool shares; unset, the tool's defaults hold."""
        axis = QgsProcessingParameterEnum(
            "AXIS", self.tr("Axis of the range edges (--axis)"), options=AXES, optional=True
        )
        axis.setUsesStaticStrings(True)
        self.addParameter(axis)
        self.addParameter(
            QgsProcessingParameterNumber(
                "PROPORTION",
                self.tr("Share of the total in each edge (--proportion)"),
                type=QgsProcessingParameterNumber.Double,
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                "CLEAN",
                self.tr("Drop patches never occupied in this many consecutive years (--clean)"),
                type=QgsProcessingParameterNumber.Integer,
                optional=True,
            )
        )
        smooth = QgsProcessingParameterEnum(
            "SMOOTH", self.tr("Smoothing (--smooth)"), options=SMOOTHINGS, optional=True
        )
        smooth.setUsesStaticStrings(True)
        self.addParameter(smooth)
        self.addParameter(
            QgsProcessingParameterNumber(
                "WINDOW",
                self.tr("Years in a smoothing window (--window)"),
                type=QgsProcessingParameterNumber.Integer,
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                "ALPHA",
                self.tr("Weight of the newest year in exponential smoothing (--alpha)"),
                type=QgsProcessingParameterNumber.Double,
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterString(
                "SCALE",
                self.tr("Scale of the coordinates: a factor or 'resolution' (--scale)"),
                optional=True,
            )
        )

    def add_georef_parameters(self):
        self.addParameter(
            QgsProcessingParameterRasterLayer(
                "GEOREF",
                self.tr("Habitat raster the patches were identified on (--georef)"),
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                "CELL_LENGTH",
                self.tr("Cell length with which the patches were identified (--cell-length)"),
                type=QgsProcessingParameterNumber.Double,
                optional=True,
            )
        )

    # -- arguments ---------------------------------------------------------------------------

    def number(self, parameters, name, context):
        # Read as a double, which holds every integer a year or a count can be, so that no
        # value is cut to a C int before the tool sees it.
        return _number_text(self.parameterAsDouble(parameters, name, context))

    def input_arguments(self, parameters, context):
        path = self.parameterAsFile(parameters, "INPUT", context)
        return [path, self.number(parameters, "START_YEAR", context)]

    def figure_arguments(self, parameters, context):
        arguments = []
        for name, option in (("AXIS", "--axis"), ("SMOOTH", "--smooth")):
            if _is_set(parameters, name):
                arguments += [option, self.parameterAsEnumString(parameters, name, context)]
        arguments += self.number_arguments(
            parameters,
            context,
            (
                ("PROPORTION", "--proportion"),
                ("CLEAN", "--clean"),
                ("WINDOW", "--window"),
                ("ALPHA", "--alpha"),
            ),
        )
        if _is_set(parameters, "SCALE"):
            arguments += ["--scale", self.parameterAsString(parameters, "SCALE", context)]
        return arguments

    def georef_arguments(self, parameters, context):
        arguments = []
        if _is_set(parameters, "GEOREF"):
            # A raster layer's source is the name GDAL opens it by; a name QGIS could not open
            # goes to the tool as given, which says why it cannot read it.
            raster = self.parameterAsRasterLayer(parameters, "GEOREF", context)
            source = raster.source() if raster is not None else str(parameters["GEOREF"])
            arguments += ["--georef", source]
        if _is_set(parameters, "CELL_LENGTH"):
            arguments += ["--cell-length", self.number(parameters, "CELL_LENGTH", context)]
        return arguments

    def number_arguments(self, parameters, context, options):
        """The options among (parameter, option) pairs that are set, each with its number."""
        arguments = []
        for name, option in options:
            if _is_set(parameters, name):
                arguments += [option, self.number(parameters, name, context)]
        return arguments

    # -- what each algorithm states ----------------------------------------------------------
    # Each algorithm names its tool, its output (label and file filter) and the parameters of
    # its own: those shown before the shared figure options (leading) and those after the
    # georeference (own), with the arguments they translate into, in the same places.

    def displayName(self):
        return self.tr(self.DISPLAY_NAME)

    def add_leading_parameters(self):
        pass

    def add_own_parameters(self):
        pass

    def leading_arguments(self, parameters, context):
        return []

    def own_arguments(self, parameters, context):
        return []

    def finish(self, output, context):
        """After the tool ran: the outputs to load into the project, if any."""

    def initAlgorithm(self, config=None):
        self.add_input_parameters()
        self.add_leading_parameters()
        self.add_figure_parameters()
        self.add_georef_parameters()
        self.add_own_parameters()
        self.addParameter(
            QgsProcessingParameterFileDestination(
                "OUTPUT", self.tr(self.OUTPUT_LABEL), fileFilter=self.tr(self.OUTPUT_FILTER)
            )
        )

    def processAlgorithm(self, parameters, context, feedback):
        output = self.parameterAsFileOutput(parameters, "OUTPUT", context)
        arguments = self.input_arguments(parameters, context)
        arguments += self.leading_arguments(parameters, context)
        arguments += self.figure_arguments(parameters, context)
        arguments += self.georef_arguments(parameters, context)
        arguments += self.own_arguments(parameters, context)
        arguments += [*self.OUTPUT_OPTIONS, "--output", output]
        self.run_tool(arguments, feedback, output)
        self.finish(output, context)
        return {"OUTPUT": output}

    def run_tool(self, arguments, feedback, output):
        path = tools.find_tool(self.TOOL, configured_tools_folder(), feedback)
        tools.run_tool(self.TOOL, path, arguments, feedback, outputs=[output])


class RangeTableAlgorithm(RangeAlgorithm):
    TOOL = "RangeMetrics"
    NAME = "rangetable"
    DISPLAY_NAME = "Range table (RangeMetrics)"
    OUTPUT_LABEL = "Table"
    OUTPUT_FILTER = "CSV files (*.csv)"
    # The progress line counts files done: one here, so it moves at the end.
    OUTPUT_OPTIONS = ("--progress",)

    def add_leading_parameters(self):
        table = QgsProcessingParameterEnum(
            "TABLE", self.tr("Table (--table)"), options=TABLES, defaultValue="years"
        )
        table.setUsesStaticStrings(True)
        self.addParameter(table)

    def add_own_parameters(self):
        self.addParameter(
            QgsProcessingParameterNumber(
                "GENERATION_LENGTH",
                self.tr("Generation length in years, for the redlist table (--generation-length)"),
                type=QgsProcessingParameterNumber.Double,
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterNumber(
                "ASSESSMENT_YEAR",
                self.tr("Year of the assessment, for the redlist table (--assessment-year)"),
                type=QgsProcessingParameterNumber.Integer,
                optional=True,
            )
        )
        self.addParameter(
            QgsProcessingParameterFile(
                "BASELINE",
                self.tr("Baseline MP file, for the comparison and differences tables (--baseline)"),
                behavior=QgsProcessingParameterFile.File,
                optional=True,
            )
        )

    def leading_arguments(self, parameters, context):
        return ["--table", self.parameterAsEnumString(parameters, "TABLE", context)]

    def own_arguments(self, parameters, context):
        arguments = self.number_arguments(
            parameters,
            context,
            (
                ("GENERATION_LENGTH", "--generation-length"),
                ("ASSESSMENT_YEAR", "--assessment-year"),
            ),
        )
        if _is_set(parameters, "BASELINE"):
            arguments += ["--baseline", self.parameterAsFile(parameters, "BASELINE", context)]
        return arguments

    def finish(self, output, context):
        if context.project() is not None:
            # A table layer, with the columns' types read from the values.
            name = os.path.splitext(os.path.basename(output))[0]
            details = QgsProcessingContext.LayerDetails(
                name, context.project(), "OUTPUT", QgsProcessingUtils.LayerHint.Vector
            )
            context.addLayerToLoadOnCompletion(output + "|option:AUTODETECT_TYPE=YES", details)


class ExportLayersAlgorithm(RangeAlgorithm):
    TOOL = "RangeExport"
    NAME = "exportlayers"
    DISPLAY_NAME = "Range layers (RangeExport)"
    OUTPUT_LABEL = "GeoPackage"
    OUTPUT_FILTER = "GeoPackage (*.gpkg)"

    def __init__(self):
        super().__init__()
        self.output = None

    def finish(self, output, context):
        layers.load_on_completion(context, output, EXPORT_LAYERS, "OUTPUT")
        self.output = output

    def postProcessAlgorithm(self, context, feedback):
        # In the main thread, before Processing adds the layers to the project.
        if self.output:
            layers.take_reference_system(context.project(), self.output)
        return {"OUTPUT": self.output}


class ReportAlgorithm(RangeAlgorithm):
    TOOL = "RangeReport"
    NAME = "report"
    DISPLAY_NAME = "Range report (RangeReport)"
    OUTPUT_LABEL = "Report"
    OUTPUT_FILTER = "HTML files (*.html)"


ALGORITHMS = [RangeTableAlgorithm, ExportLayersAlgorithm, ReportAlgorithm]
