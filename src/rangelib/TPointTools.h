#pragma once

#include <rangelib/TPoint.h>

#include <utility>
#include <vector>

namespace rangelib {

// Plane geometry on points and point lists. The operations read the points they are given and
// never change or keep them; every point they return is new and owned by the caller.
class TPointTools {
  public:
    TPointTools() = delete;

    // Owns the points of a list received as raw pointers and deletes them when it goes out of
    // scope, so that intermediate lists cannot leak.
    class TOwnedPoints {
      public:
        explicit TOwnedPoints(std::vector<TPoint*> points) : Points(std::move(points)) {}
        TOwnedPoints(const TOwnedPoints&) = delete;
        TOwnedPoints& operator=(const TOwnedPoints&) = delete;
        ~TOwnedPoints() {
            for (TPoint* point : Points) delete point;
        }
        const std::vector<TPoint*>& Get() const { return Points; }

      private:
        std::vector<TPoint*> Points;
    };

    // The mean of the points; (NaN, NaN) for an empty list.
    static TPoint* FindCentroid(std::vector<TPoint*> points);
    // A pseudo-angle in [0, 360) of the direction from b to a: it orders directions as their
    // polar angles do, without trigonometry. A zero direction gives 0.
    static double Theta(const TPoint* a, const TPoint* b);
    // The area of the triangle pqr from its side lengths (Heron's formula). Where rounding
    // makes the product under the root negative, as it can for a flat triangle, it counts as
    // 0, so finite points never give NaN.
    static double Heron(const TPoint* p, const TPoint* q, const TPoint* r);
    // The area of a convex polygon whose vertices are listed in order around it, in either
    // sense; 0 for an empty list.
    static double FindConvexPolygonArea(std::vector<TPoint*> vertices);
    // The corners of the convex hull of the points, counterclockwise (y pointing up) from the
    // lowest corner, the leftmost among equally low ones. Each corner appears once, and no
    // point that lies on an edge between two corners is a corner; both are decided exactly on
    // the coordinates. The result does not depend on the order of the input.
    static std::vector<TPoint*> FindConvexHull(std::vector<TPoint*> points);
};

}  // namespace rangelib
