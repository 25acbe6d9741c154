/*
 * Builds the frames that turn patch coordinates into reported figures. Each factory starts from
 * the identity frame and changes only what differs; Turned and Georeferenced go through Placed
 * first, then set how the figures are scaled, labelled or refused.
 */
#include <rangelib/TMapFrame.h>

#include <cmath>
#include <limits>

namespace rangelib {

TMapFrame TMapFrame::Scaled(double factor) {
    TMapFrame frame;
    frame.Scale = factor;
    frame.AreaFactor = factor * factor;
    return frame;
}

TMapFrame TMapFrame::Placed(double offsetX, double factorX, double offsetY, double factorY) {
    TMapFrame frame;
    frame.Placing = true;
    frame.OffsetX = offsetX;
    frame.FactorX = factorX;
    frame.OffsetY = offsetY;
    frame.FactorY = factorY;
    return frame;
}

TMapFrame TMapFrame::Turned(double factor) {
    TMapFrame frame = Placed(0.0, 1.0, 0.0, -1.0);
    frame.Scale = factor;
    frame.AreaFactor = factor * factor;
    return frame;
}

TMapFrame TMapFrame::Georeferenced(const TGeoreference& georef) {
    const double factor = georef.Factor();
    // The file's origin lands half a cell outside Left and Top, and y takes a negative factor
    // because Y grows northward. With Left 100, CellSize 10 and factor 2, x = 5 lands at 95 + 10 =
    // 105.
    TMapFrame frame = Placed(georef.Left - georef.CellSize / 2, factor,
                             georef.Top + georef.CellSize / 2, -factor);
    // The areas are computed on the raster's coordinates, in its square units.
    switch (georef.Kind) {
        case TGeoreference::TKind::Geographic:
            frame.Refused = true;
            frame.Length = "degree";
            break;
        case TGeoreference::TKind::Projected:
            // Without a length in metres the area factor stays 1 and the area unit empty.
            if (georef.MetresPerUnit > 0) {
                // Square units to square metres, then to km².
                frame.AreaFactor = georef.MetresPerUnit * georef.MetresPerUnit / 1e6;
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

double TMapFrame::Area(double placed) const {
    return Refused ? std::numeric_limits<double>::quiet_NaN() : placed * AreaFactor;
}

}  // namespace rangelib
