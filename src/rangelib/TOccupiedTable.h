#pragma once

#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TTableWriter.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// The occupied patches of a model as a tidy table: one row per year and patch with an abundance
// above 0, years ascending, patches in collection order within a year (the order of
// SiftOccupied's listing). Columns year, patch, x, y, abundance; x and y multiplied by a scale.
class TOccupiedTable {
  public:
    // Refuses what TRangeTable::CheckComplete refuses, naming `source`. The collection is only
    // read. With scaleByResolution the scale is the file's resolution (1, with a warning, when
    // the file gives none).
    TOccupiedTable(TPatches* patches, double scale = 1.0, std::string source = "",
                   bool scaleByResolution = false);
    // The coordinates in the frame the settings ask for (TRangeTable::FrameFor: the scale or the
    // georeference); the series options of the settings play no part.
    TOccupiedTable(TPatches* patches, const TRangeSettings& settings, std::string source = "");
    TOccupiedTable(const TOccupiedTable&) = delete;
    TOccupiedTable& operator=(const TOccupiedTable&) = delete;
    TOccupiedTable(TOccupiedTable&&) = default;
    TOccupiedTable& operator=(TOccupiedTable&&) = default;

    static const std::vector<std::string_view>& ColumnNames();  // year, patch, x, y, abundance

    std::size_t RowCount() const { return Years.size(); }
    // Row r: Years[r], PatchNames[PatchIndex[r]], X[r], Y[r], Abundance[r].
    std::vector<int32_t> Years;
    std::vector<int32_t> PatchIndex;
    std::vector<double> X;
    std::vector<double> Y;
    std::vector<double> Abundance;
    // Every patch of the collection, in collection order.
    std::vector<std::string> PatchNames;
    double Scale = 1.0;  // the frame's length factor
    TMapFrame Frame;
    std::vector<std::string> Warnings;

    void AddHeader(TTableWriter& writer) const;
    void AddRow(TTableWriter& writer, std::size_t row) const;
};

}  // namespace rangelib
