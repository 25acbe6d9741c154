"""The Processing provider `rangelib` and its setting: the folder of the rangelib tools."""

import os

from qgis.PyQt.QtCore import QCoreApplication
from qgis.PyQt.QtGui import QIcon
from qgis.core import QgsProcessingProvider

from .algorithms import ALGORITHMS, TOOLS_FOLDER

PLUGIN_DIR = os.path.dirname(__file__)


def _metadata_version():
    try:
        with open(os.path.join(PLUGIN_DIR, "metadata.txt"), encoding="utf-8") as metadata:
            for line in metadata:
                if line.startswith("version="):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


class RangelibProvider(QgsProcessingProvider):
    def id(self):
        return "rangelib"

    def name(self):
        return "rangelib"

    def longName(self):
        return "rangelib {}".format(_metadata_version()).strip()

    def icon(self):
        return QIcon(os.path.join(PLUGIN_DIR, "icon.png"))

    def versionInfo(self):
        return _metadata_version()

    def load(self):
        # The folder setting, in Settings > Options > Processing > Providers > rangelib. Without
        # Processing's Python framework (a bare QgsApplication) the provider still works, with
        # the tools inside the plugin or on PATH.
        try:
            from processing.core.ProcessingConfig import ProcessingConfig, Setting
        except ImportError:
            self.refreshAlgorithms()
            return True
        ProcessingConfig.settingIcons[self.name()] = self.icon()
        ProcessingConfig.addSetting(
            Setting(
                self.name(),
                TOOLS_FOLDER,
                QCoreApplication.translate(
                    "rangelib",
                    "Folder of the rangelib tools (empty: those inside the plugin, then PATH)",
                ),
                "",
                valuetype=Setting.FOLDER,
            )
        )
        ProcessingConfig.readSettings()
        self.refreshAlgorithms()
        return True

    def unload(self):
        try:
            from processing.core.ProcessingConfig import ProcessingConfig
        except ImportError:
            return
        ProcessingConfig.removeSetting(TOOLS_FOLDER)

    def loadAlgorithms(self):
        for algorithm in ALGORITHMS:
            self.addAlgorithm(algorithm())
