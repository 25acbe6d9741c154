#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rangelib::apps {

// A GeoPackage layer's spatial index (its SQLite R*Tree, rtree_<table>_<column>) written in one
// pass once every feature is in, instead of one R*Tree insertion per feature (some 11 µs each,
// more than the rest of the feature's writing). The boxes are collected as the features are
// written; Write packs them bottom up into full nodes (sort-tile-recursive: slices by x, each
// slice by y) and writes the R*Tree's own tables (_node, _parent, _rowid) in the format SQLite
// reads: a node is a blob of the size of the empty root SQLite made, a 16-bit depth (root only)
// and cell count, then per cell a 64-bit id and the box as 32-bit floats, big-endian, each
// float rounded outward so that the box holds the feature.
class TSpatialIndex {
  public:
    TSpatialIndex(std::string table, std::string column);

    // A feature's id and bounding box (finite coordinates).
    void Add(int64_t id, double minX, double maxX, double minY, double maxY);
    std::size_t Size() const { return Cells.size(); }
    // The R*Tree's name: rtree_<table>_<column>.
    const std::string& Name() const { return Tree; }

    // Fills the empty R*Tree of `db` (its tables exist, with SQLite's empty root node). Throws
    // std::runtime_error with SQLite's message.
    void Write(sqlite3* db);

  private:
    struct TCell {
        int64_t Id;
        float Box[4];  // min x, max x, min y, max y
    };
    std::string Tree;
    std::vector<TCell> Cells;
};

}  // namespace rangelib::apps
