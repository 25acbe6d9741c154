#include <rangelib/TMapFrame.h>

#include <cmath>
#include <limits>

namespace rangelib {

TMapFrame TMapFrame::Scaled(double factor) {
    TMapFrame frame;
    frame.FactorX = frame.FactorY = factor;
    frame.AreaFactor = factor * factor;
    return frame;
}

TMapFrame TMapFrame::Georeferenced(const TGeoreference& georef) {
    TMapFrame frame;
    const double factor = georef.Factor();
    frame.OffsetX = georef.Left - georef.CellSize / 2;
    frame.FactorX = factor;
    frame.OffsetY = georef.Top + georef.CellSize / 2;
    frame.FactorY = -factor;
    frame.AreaFactor = factor * factor;
    switch (georef.Kind) {
        case TGeoreference::TKind::Geographic:
            frame.Refused = true;
            frame.Length = "degree";
            break;
        case TGeoreference::TKind::Projected:
            if (georef.MetresPerUnit > 0) {
                // Square units to square metres, then to km².
                frame.AreaFactor *= georef.MetresPerUnit * georef.MetresPerUnit / 1e6;
                frame.Length = georef.MetresPerUnit == 1.0 ? "m" : georef.UnitName;
                frame.AreaText = "km\u00b2";
            } else {
                frame.Length = georef.UnitName;
            }
            break;
        case TGeoreference::TKind::None:
            break;
    }
    return frame;
}

double TMapFrame::Area(double area) const {
    return Refused ? std::numeric_limits<double>::quiet_NaN() : area * AreaFactor;
}

}  // namespace rangelib
