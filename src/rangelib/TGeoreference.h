#pragma once

#include <string>

namespace rangelib {

// Where the patches of a model lie on their habitat raster. Patch coordinates come from the
// habitat map the patches were identified on: x grows to the east and y grows downward, row by
// row from the map's top edge, in units of the cell length L used then. With the raster's outer
// west edge `left`, its north edge `top` and its cell size c, a patch at (x, y) lies at
//
//     X = left - c/2 + (c/L) x        Y = top + c/2 - (c/L) y
//
// in the raster's coordinate reference system. The object holds that grid and the reference
// system as values; Read fills it from a raster file with GDAL, when the library has its GDAL
// parts (linked in, or the module rangelib-gdal.so that the tools open on first use: see
// detail/TGdalModule.h).
class TGeoreference {
  public:
    // What the reference system's coordinates measure.
    enum class TKind {
        None,        // the raster names no reference system: coordinates in its own units
        Projected,   // a projected (or local) system with a linear unit
        Geographic,  // degrees of longitude and latitude: no areas
    };

    // A grid given by its values (the reference system is empty). Throws std::invalid_argument
    // for a cell length or cell size that is not a positive finite number, or an edge that is not
    // finite.
    TGeoreference(double left, double top, double cellSize, double cellLength);

    // Reads the grid and the reference system of the raster at `path` (any format GDAL reads:
    // GeoTIFF, ASCII grid, ...). Throws std::invalid_argument for a cell length that is not a
    // positive number, and TFileError naming the file and the reason for a raster that cannot be
    // read, has no geotransform, is rotated, has cells that are not square, or rows that run
    // northward; without GDAL (a build without it, or the tools' GDAL module missing), TFileError
    // too, with the reason. The caller owns the result.
    static TGeoreference* Read(const std::string& path, double cellLength);
    // Whether Read can read rasters: the library has its GDAL parts (this opens the module where
    // the tools use one).
    static bool Available();

    double X(double x) const { return Left - CellSize / 2 + Factor() * x; }
    double Y(double y) const { return Top + CellSize / 2 - Factor() * y; }
    // The map units per unit of patch coordinates, c / L.
    double Factor() const { return CellSize / CellLength; }

    double Left;
    double Top;
    double CellSize;
    double CellLength;
    std::string Raster;  // the file it was read from; empty for a grid given by its values
    TKind Kind = TKind::None;
    std::string Wkt;             // the reference system as WKT (empty for None)
    std::string CrsName;         // e.g. "WGS 84 / UTM zone 33N"
    std::string CrsCode;         // "EPSG:32633" when the system has an authority code, else empty
    std::string UnitName;        // the linear unit's name ("metre"), "degree" for Geographic
    double MetresPerUnit = 0.0;  // of the linear unit; 0 for None and Geographic

    // The name of the reference system as a header shows it: "WGS 84 / UTM zone 33N
    // (EPSG:32633)", or "no reference system".
    std::string CrsLabel() const;
};

}  // namespace rangelib
