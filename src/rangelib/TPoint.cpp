/*
 * Does the plane arithmetic on points; Diff and Clone allocate their result, while Distance
 * returns a plain number: offsets 3 and 4 give 5.
 */
#include <rangelib/TPoint.h>

#include <cmath>

namespace rangelib {

TPoint* TPoint::Diff(const TPoint* other) const {
    return new TPoint(XCoord - other->XCoord, YCoord - other->YCoord);
}

TPoint* TPoint::Clone() const {
    return new TPoint(XCoord, YCoord);
}

double TPoint::Distance(const TPoint* other) const {
    const double dx = XCoord - other->XCoord;
    const double dy = YCoord - other->YCoord;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace rangelib
