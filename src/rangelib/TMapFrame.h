#pragma once

#include <rangelib/TGeoreference.h>

#include <string>

namespace rangelib {

// The frame a model's figures are given in, reached from its patch coordinates in two steps.
//
// First the patches are placed: each axis an offset plus a factor, applied to the patch
// coordinates before any figure is computed, so that every figure (the centroids, the order of
// the patches along the edge axis, the polygons, the shifts) is the one of a model whose
// coordinates had been written in the frame. A georeference (TGeoreference) places the patches
// on the habitat raster, where y turns round (the raster's Y grows northward, the file's y
// downward): the low edge along Y is then the southern one. A frame without placing leaves the
// coordinates as they are.
//
// Then the figures are scaled: the lengths (coordinates and shifts) by a factor, the areas by its
// square, or, for a georeference, the areas turned into km² where the reference system's unit is
// a length in metres and refused for a geographic system.
class TMapFrame {
  public:
    // The identity: the figures in the file's coordinate units.
    TMapFrame() = default;
    // The file's coordinates, every figure multiplied by `factor` (areas by its square).
    static TMapFrame Scaled(double factor);
    // The patches placed at X = offsetX + factorX x, Y = offsetY + factorY y; the figures in the
    // placed coordinates' units (a negative factorY turns y round: X = x, Y = -y is (0, 1, 0, -1)).
    static TMapFrame Placed(double offsetX, double factorX, double offsetY, double factorY);
    // The file's coordinates with y turned, X = x and Y = -y (the habitat map north up, as the map
    // layers draw it without a georeference), every figure multiplied by `factor`.
    static TMapFrame Turned(double factor);
    // The patches placed on the raster (TGeoreference::X and Y); areas in km² for a metre system.
    static TMapFrame Georeferenced(const TGeoreference& georef);

    // Whether the patches are placed before the figures are computed (else they are computed on
    // the file's coordinates).
    bool Places() const { return Placing; }
    // Where a patch at the file's (x, y) lies in the frame, before scaling.
    double PlaceX(double x) const { return Placing ? OffsetX + FactorX * x : x; }
    double PlaceY(double y) const { return Placing ? OffsetY + FactorY * y : y; }

    // A figure computed on the placed coordinates, in the frame's units: a coordinate, a
    // difference of coordinates (a shift), an area (NaN where areas are refused). A coordinate
    // of -0 comes out 0, as an offset of 0 added to it would give.
    double Coordinate(double placed) const { return 0.0 + Scale * placed; }
    double Shift(double placed) const { return Scale * placed; }
    double Area(double placed) const;

    // The file's coordinates straight into the frame's: Coordinate(PlaceX(x)).
    double X(double x) const { return Coordinate(PlaceX(x)); }
    double Y(double y) const { return Coordinate(PlaceY(y)); }

    bool AreasRefused() const { return Refused; }
    // Whether Y grows the other way from the file's y: northward on the map (a georeference)
    // rather than downward.
    bool NorthUp() const { return Placing && FactorY < 0; }
    // The factor of lengths from the file's units to the frame's, c / L for a georeference.
    double LengthFactor() const { return FactorX * Scale; }
    // The units as texts show them: "m" and "km²" for a metre system, "degree" and "" for a
    // geographic one; empty when the frame has no named unit (a scale, or no reference system).
    const std::string& LengthUnit() const { return Length; }
    const std::string& AreaUnit() const { return AreaText; }

  private:
    bool Placing = false;
    double OffsetX = 0.0, FactorX = 1.0;
    double OffsetY = 0.0, FactorY = 1.0;
    double Scale = 1.0;
    double AreaFactor = 1.0;
    bool Refused = false;
    std::string Length;
    std::string AreaText;
};

}  // namespace rangelib
