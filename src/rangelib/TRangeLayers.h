#pragma once

#include <rangelib/TAooCells.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rangelib {

// The range of a model as map layers, for a GIS (RangeExport's GeoPackage) and for the packages'
// spatial data frames, drawn as the habitat map, north up: with a georeference on the raster
// (X east, Y north), without one in the file's frame with y turned, X = x and Y = -y (times the
// scale), since the file's y grows downward and a GIS draws Y upward. Every figure is computed in
// that frame (TRangeSettings::NorthUp), so that the low edge along Y is the southern one; they
// come from the range table and the occupied-patches table with those settings, so that the
// layers and the tables agree (the tables without a georeference keep the file's coordinates:
// there the layers' Y is minus the tables' y, and the low and high edges along Y trade places).
//
//   patches   one point per patch of the file
//   occupied  one point per occupied patch and year (of the collection --clean keeps)
//   range     each year's minimum convex polygon, with the table's mcp_area
//   centroid  each year's weighted centroid, with the total and the plain centroid
//   edges     each year's low and high edge centroids (two rows per year)
//   track     one line through the weighted centroids in year order
//   aoo_cells the cells of each year's area of occupancy (TAooCells), with coordinates in km
// With coordinates in km (TRangeTable::InKilometres) the range layer also has the table's aoo
// and eoo; without, neither they nor the cells are there.
class TRangeLayers {
  public:
    // Throws what TRangeTable throws for a collection it refuses. The collection is only read.
    TRangeLayers(TPatches* patches, const TRangeSettings& settings, std::string source = "");
    TRangeLayers(const TRangeLayers&) = delete;
    TRangeLayers& operator=(const TRangeLayers&) = delete;
    ~TRangeLayers();

    // Every patch of the file, in collection order.
    std::vector<std::string> PatchNames;
    std::vector<double> PatchX;
    std::vector<double> PatchY;

    // The occupied patches, as TOccupiedTable gives them for the kept collection.
    const TOccupiedTable& Occupied() const { return *OccupiedRows; }

    // The yearly table: the figures of the range, centroid and edges layers (year, total,
    // centroid_x, centroid_y, weighted_x, weighted_y, mcp_area, low_edge_x, low_edge_y,
    // high_edge_x, high_edge_y). Missing and NaN figures have no point.
    const TRangeTable& Table() const { return *Figures; }
    // The column of the yearly table with this id.
    const std::vector<double>& Column(TRangeTable::TColumnId id) const;

    // Per year: the corners of the minimum convex polygon, x0, y0, x1, y1, ..., counterclockwise
    // on the map (Y north, with a georeference or without); fewer than
    // three corners when fewer than three distinct points are occupied.
    std::vector<std::vector<double>> Hulls;

    // The weighted centroids with finite coordinates in year order, x0, y0, x1, y1, ..., and the
    // years of the first and last of them (the track is empty below two points).
    std::vector<double> Track;
    int32_t TrackFirstYear = 0;
    int32_t TrackLastYear = 0;

    // With coordinates in km: each year's AOO cells, of the collection the figures count (the
    // cleaned one with --clean), drawn on the map; else nullptr. Column then gives aoo and eoo,
    // as the years table gives them (counted in the file's frame, whichever way the map turns).
    const TAooCells* AooCells() const { return AooGrid.get(); }

    // The range table's and the occupied table's warnings, each once.
    std::vector<std::string> Warnings;

  private:
    std::unique_ptr<TRangeTable> Figures;
    std::unique_ptr<TRangeTable> RedListFigures;  // aoo and eoo, in km only
    std::unique_ptr<TOccupiedTable> OccupiedRows;
    std::unique_ptr<TAooCells> AooGrid;
};

}  // namespace rangelib
