"""rangelib for QGIS: a Processing provider that runs the rangelib tools on MP files."""


def classFactory(iface):
    from .plugin import RangelibPlugin

    return RangelibPlugin(iface)
