#pragma once

#include <rangelib/TGeoreference.h>

#include <string>

namespace rangelib {

// The map from a model's patch coordinates to the coordinates its figures are given in: each
// axis an offset plus a factor. A scale multiplies both axes; a georeference (TGeoreference)
// moves them onto the habitat raster, where y turns round (the raster's Y grows northward, the
// file's y downward). Areas follow with the product of the factors, turned into km² where the
// reference system's unit is a length in metres, or are refused for a geographic system.
class TMapFrame {
  public:
    // The identity: the figures in the file's coordinate units.
    TMapFrame() = default;
    static TMapFrame Scaled(double factor);
    static TMapFrame Georeferenced(const TGeoreference& georef);

    double X(double x) const { return OffsetX + FactorX * x; }
    double Y(double y) const { return OffsetY + FactorY * y; }
    // A difference of coordinates (a shift).
    double DX(double dx) const { return FactorX * dx; }
    double DY(double dy) const { return FactorY * dy; }
    // An area of the file's square units in the frame's area unit; NaN where areas are refused.
    double Area(double area) const;

    bool AreasRefused() const { return Refused; }
    // Whether Y grows northward on the map (a georeference) rather than downward (the file).
    bool NorthUp() const { return FactorY < 0; }
    // The factor of lengths, c / L for a georeference.
    double LengthFactor() const { return FactorX; }
    // The units as texts show them: "m" and "km²" for a metre system, "degree" and "" for a
    // geographic one; empty when the frame has no named unit (a scale, or no reference system).
    const std::string& LengthUnit() const { return Length; }
    const std::string& AreaUnit() const { return AreaText; }

  private:
    double OffsetX = 0.0, FactorX = 1.0;
    double OffsetY = 0.0, FactorY = 1.0;
    double AreaFactor = 1.0;
    bool Refused = false;
    std::string Length;
    std::string AreaText;
};

}  // namespace rangelib
