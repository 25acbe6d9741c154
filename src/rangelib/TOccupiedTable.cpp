/*
 * Collects the occupied patches of a collection into parallel vectors, one entry in each per row,
 * and hands them to a table writer on request. The constructor checks completeness first, because
 * the later steps rely on every patch holding every year, then settles the frame, then walks the
 * years in order and the patches within each. Names and figures are copied, so AddHeader and
 * AddRow work without the collection.
 */
#include <rangelib/TCentroidTools.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TYearBlock.h>

#include <cmath>
#include <utility>

namespace rangelib {

namespace {

TRangeSettings ScaleSettings(double scale, bool scaleByResolution) {
    TRangeSettings settings;
    settings.Scale = scale;
    settings.ScaleByResolution = scaleByResolution;
    return settings;
}

}  // namespace

TOccupiedTable::TOccupiedTable(TPatches* patches, double scale, std::string source,
                               bool scaleByResolution)
    : TOccupiedTable(patches, ScaleSettings(scale, scaleByResolution), std::move(source)) {}

TOccupiedTable::TOccupiedTable(TPatches* patches, const TRangeSettings& settings,
                               std::string source) {
    TRangeTable::CheckComplete(patches, source);
    Frame = TRangeTable::FrameFor(*patches, settings, source, Warnings);
    Scale = Frame.LengthFactor();

    std::vector<const TPatch*> ordered;
    ordered.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    patches->ForEachPatch([&](const TPatch& patch) {
        ordered.push_back(&patch);
        // Filled together with the ordered list, so one index serves both and can be stored as
        // PatchIndex.
        PatchNames.push_back(patch.Name);
    });
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    // Every patch holds every year (checked above), so each column holds each patch.
    TYearBlock block(ordered);
    // The offset counts years from years.front() and indexes the year list directly, which works
    // because that list has no gaps.
    block.ForEachYear(years.front(), years.size(),
                      [&](std::size_t offset, const TYearBlock::TColumn& column) {
                          for (std::size_t i = 0; i < ordered.size(); ++i) {
                              const double abundance = *column.Find(i);
                              // Written as a negation so that a NaN abundance is skipped along
                              // with zero and negative ones.
                              if (!(abundance > 0)) continue;
                              // The five vectors must grow together, as a row is the same index in
                              // each of them.
                              Years.push_back(years[offset]);
                              PatchIndex.push_back(static_cast<int32_t>(i));
                              X.push_back(Frame.X(ordered[i]->GetX()));
                              Y.push_back(Frame.Y(ordered[i]->GetY()));
                              Abundance.push_back(abundance);
                          }
                      });
}

const std::vector<std::string_view>& TOccupiedTable::ColumnNames() {
    static const std::vector<std::string_view> names = {"year", "patch", "x", "y", "abundance"};
    return names;
}

void TOccupiedTable::AddHeader(TTableWriter& writer) const {
    for (std::string_view name : ColumnNames()) writer.AddText(name);
}

// The fields follow the order of ColumnNames; a change to one needs the same change in the other.
// The row must be below RowCount(), as it is not checked.
void TOccupiedTable::AddRow(TTableWriter& writer, std::size_t row) const {
    writer.AddInteger(Years[row]);
    writer.AddText(PatchNames[static_cast<std::size_t>(PatchIndex[row])]);
    writer.AddNumber(X[row]);
    writer.AddNumber(Y[row]);
    writer.AddNumber(Abundance[row]);
}

}  // namespace rangelib
