/*
 * Flattens one walk over the years into parallel per-year lists, ready to draw. The grid fixes the
 * cells, the walk gives each year's count and occupied cells, and the constructor turns these into
 * areas, origins and corners, index y meaning the same year throughout.
 */
#include <rangelib/TAooCells.h>
#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/detail/TYearWalk.h>

#include <memory>

namespace rangelib {

using detail::TYearWalk;

TAooCells::TAooCells(TPatches* patches, const TMapFrame& frame, double cellSide, bool turnY) {
    // Declared before the walk, which gets only a bare pointer to it, so that it is destroyed
    // after it.
    const std::unique_ptr<TAreaOfOccupancy> grid(
        TAreaOfOccupancy::OfPatches(patches, frame, cellSide));
    TYearWalk::TWanted wanted;
    wanted.Aoo = grid.get();
    wanted.AooCells = true;
    const TYearWalk walk(patches, wanted);
    YearList = walk.Years();
    const std::size_t years = YearList.size();
    AooList.reserve(years);
    OriginList.reserve(years);
    BoundList.resize(years);
    for (std::size_t y = 0; y < years; ++y) {
        const TAreaOfOccupancy::TCount& count = walk.AooCounts()[y];
        AooList.push_back(TAreaOfOccupancy::Area(count));
        OriginList.push_back(count.Origin);
        OriginXList.push_back(grid->OriginX(count.Origin));
        OriginYList.push_back(grid->OriginY(count.Origin));
        std::vector<double>& bounds = BoundList[y];
        bounds.reserve(4 * walk.AooCells()[y].size());
        for (const TAreaOfOccupancy::TCell& cell : walk.AooCells()[y]) {
            double x0, y0, x1, y1;
            // Indices mean a place only with their year's origin: for side 2 and origin 5, ox is
            // 0.5, so I = 3 spans 6.5 to 8.5.
            grid->CellBounds(count.Origin, cell, x0, y0, x1, y1);
            if (turnY) {
                // Negating swaps low and high: y from 2 to 4 becomes -4 to -2.
                bounds.insert(bounds.end(), {x0, -y1, x1, -y0});
            } else {
                bounds.insert(bounds.end(), {x0, y0, x1, y1});
            }
        }
    }
}

}  // namespace rangelib
