#pragma once

#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rangelib {

// The area of occupancy (AOO) of a model's patches on the Red List's square grid. The grid's
// cells are c on a side in the coordinates' unit (c = 2 for coordinates in km, 2000 for metres);
// with origin (ox, oy) the patch at (X, Y) lies in cell (i, j), i = floor((X - ox) / c) and
// j = floor((Y - oy) / c), computed in doubles exactly so. The grid is laid at 16 origins,
// (a c / 4, b c / 4) for a, b in 0 .. 3, and a set of patches occupies, at each, the cells that
// hold one of them; its AOO is 4 km² times the least count over the origins, and the origin that
// gives it is the first such one in the order a, then b (origin index 4 a + b).
//
// The patches are fixed while the set of occupied ones changes year by year, so the cells of
// every patch at every origin are found once, when the object is made, and numbered densely per
// origin; a count then only sets the bits of the occupied patches' numbers (TCounter), without any
// arithmetic on coordinates or any allocation.
//
// A patch whose coordinates are not finite (or whose cell index is not) lies in no cell: a set
// that holds one has no AOO (Count says so with Located false).
class TAreaOfOccupancy {
  public:
    // Origins of the grid, and the area of one cell (2 km by 2 km: the reference scale of AOO,
    // IUCN Guidelines for Using the Red List Categories and Criteria, version 16, 2024, section
    // 4.10).
    static constexpr int kOrigins = 16;
    static constexpr double kCellSideKm = 2.0;
    static constexpr double kCellAreaKm2 = kCellSideKm * kCellSideKm;

    // A cell of the grid at one origin: its indices, whole numbers held as doubles so that no
    // coordinate can make them overflow.
    struct TCell {
        double I = 0;
        double J = 0;
    };
    struct TCount {
        int64_t Cells = 0;    // the least count over the origins
        int Origin = 0;       // the first origin that gives it, 4 a + b
        bool Located = true;  // false: an occupied patch lies in no cell (no AOO)
    };

    // What one count writes while it marks cells: one per thread, made from the object it
    // counts for and reused for every count.
    class TCounter {
      public:
        explicit TCounter(const TAreaOfOccupancy& area);

      private:
        friend class TAreaOfOccupancy;
        std::vector<uint64_t> Bits;  // one per dense cell number of every origin, 0 between counts
        std::vector<uint64_t> AloneBits;  // one per patch that is Alone, 0 between counts
    };

    // The patches at (xs[k], ys[k]), k = 0 .. count - 1, in the coordinates the cells are laid
    // in; cellSide c > 0 and finite (else std::invalid_argument).
    TAreaOfOccupancy(const double* xs, const double* ys, std::size_t count, double cellSide);
    // The grid of a collection's patches in collection order (ForEachPatch), at their locations
    // mapped into the frame (the coordinates the tables give). The caller owns the result.
    static TAreaOfOccupancy* OfPatches(TPatches* patches, const TMapFrame& frame, double cellSide);
    TAreaOfOccupancy(const TAreaOfOccupancy&) = delete;
    TAreaOfOccupancy& operator=(const TAreaOfOccupancy&) = delete;

    std::size_t PointCount() const { return Points; }
    double CellSide() const { return Side; }
    // The origin of index k = 4 a + b: (a c / 4, b c / 4).
    double OriginX(int k) const { return (k / 4) * Side / 4; }
    double OriginY(int k) const { return (k % 4) * Side / 4; }

    // The least count of cells that hold the patches listed in `points` (positions in the list
    // the object was made from; a position listed twice counts once), and its origin. An empty
    // list gives 0 cells at origin 0.
    TCount Count(const std::size_t* points, std::size_t count, TCounter& counter) const;
    // The AOO in km² of a count: 4 km² per cell, NaN when the count is not Located.
    static double Area(const TCount& count);

    // The cells at `origin` that hold the listed patches, each once, ordered by i, then j; the
    // patches that lie in no cell are left out.
    std::vector<TCell> Cells(int origin, const std::size_t* points, std::size_t count) const;
    // The corners of a cell at an origin, (x0, y0) the low ones and (x1, y1) the high ones:
    // x0 = ox + i c, x1 = ox + (i + 1) c, likewise in y.
    void CellBounds(int origin, const TCell& cell, double& x0, double& y0, double& x1,
                    double& y1) const;

  private:
    static constexpr uint32_t kNoCell = UINT32_MAX;

    std::size_t Points = 0;
    double Side = 0;
    // Per patch, the dense number of its cell at each origin: CellOf[16 p + k], offset by the
    // origin's first number (Offsets[k]), so that one array of bits serves every origin;
    // kNoCell for a patch that lies in no cell.
    std::vector<uint32_t> CellOf;
    std::vector<uint32_t> Offsets;  // kOrigins + 1 entries
    // The cell of each dense number, over every origin.
    std::vector<TCell> CellList;
    // Per patch, 1 when no other patch lies in any of its cells at any origin: it adds one cell
    // to every origin's count, without marking them (a map whose patches lie farther apart than
    // the cells then costs a bit per occupied patch).
    std::vector<unsigned char> Alone;
};

}  // namespace rangelib
