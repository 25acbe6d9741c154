#include <rangelib/TCentroidTools.h>
#include <rangelib/TRangeLayers.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rangelib {

namespace {

using TColumnId = TRangeTable::TColumnId;

const std::vector<TColumnId>& LayerColumns() {
    static const std::vector<TColumnId> columns = {
        TColumnId::Year,      TColumnId::Total,     TColumnId::CentroidX, TColumnId::CentroidY,
        TColumnId::WeightedX, TColumnId::WeightedY, TColumnId::McpArea,   TColumnId::LowEdgeX,
        TColumnId::LowEdgeY,  TColumnId::HighEdgeX, TColumnId::HighEdgeY,
    };
    return columns;
}

void AddOnce(std::vector<std::string>& list, const std::vector<std::string>& more) {
    for (const std::string& text : more)
        if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// A ring that the frame turned round (Y north) runs clockwise: reversed to counterclockwise.
void Counterclockwise(std::vector<double>& ring) {
    const std::size_t n = ring.size() / 2;
    double twiceArea = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        twiceArea += ring[2 * i] * ring[2 * j + 1] - ring[2 * j] * ring[2 * i + 1];
    }
    if (twiceArea >= 0) return;
    for (std::size_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(ring[2 * i], ring[2 * j]);
        std::swap(ring[2 * i + 1], ring[2 * j + 1]);
    }
}

}  // namespace

TRangeLayers::TRangeLayers(TPatches* patches, const TRangeSettings& asked, std::string source) {
    // A map is drawn north up: without a georeference, in the file's frame with y turned.
    TRangeSettings settings = asked;
    settings.NorthUp = !settings.Georef;
    Figures = std::make_unique<TRangeTable>(patches, settings, LayerColumns(), source);
    // The Red List's figures where the coordinates are in km, counted as the tables count them
    // (in the file's frame: a patch on a cell line lies in the cell on its higher side there).
    const bool inKm = TRangeTable::InKilometres(*patches, asked);
    if (inKm)
        RedListFigures = std::make_unique<TRangeTable>(
            patches, asked, std::vector<TColumnId>{TColumnId::Aoo, TColumnId::Eoo}, source);
    AddOnce(Warnings, Figures->Warnings());
    const TMapFrame& frame = Figures->MapFrame();

    patches->ForEachPatch([&](const TPatch& patch) {
        PatchNames.push_back(patch.Name);
        PatchX.push_back(frame.X(patch.GetX()));
        PatchY.push_back(frame.Y(patch.GetY()));
    });

    // The occupied patches of the collection the figures count: the cleaned one with --clean.
    std::unique_ptr<TPatches> cleaned;
    TPatches* kept = patches;
    if (settings.CleanWindow > 0) {
        cleaned.reset(TCentroidTools::CleanPatches(patches, settings.CleanWindow));
        kept = cleaned.get();
    }
    const std::vector<int32_t>& years = Figures->Years();
    if (kept->GetNumPatches() == 0) {
        // Cleaning left nothing: no occupied patch in any year.
        OccupiedRows = std::make_unique<TOccupiedTable>(patches, settings, source);
        OccupiedRows->Years.clear();
        OccupiedRows->PatchIndex.clear();
        OccupiedRows->X.clear();
        OccupiedRows->Y.clear();
        OccupiedRows->Abundance.clear();
        OccupiedRows->PatchNames.clear();
    } else {
        OccupiedRows = std::make_unique<TOccupiedTable>(kept, settings, source);
    }
    AddOnce(Warnings, OccupiedRows->Warnings);
    if (inKm)
        AooGrid = std::make_unique<TAooCells>(kept, RedListFigures->MapFrame(),
                                              TRangeTable::AooCellSide(asked), settings.NorthUp);

    // Each year's polygon is the one whose area the table gives, its ring turned
    // counterclockwise on the map.
    Hulls = Figures->Corners();
    for (std::vector<double>& ring : Hulls) Counterclockwise(ring);

    const std::vector<double>& x = Column(TColumnId::WeightedX);
    const std::vector<double>& y = Column(TColumnId::WeightedY);
    bool first = true;
    for (std::size_t row = 0; row < years.size(); ++row) {
        if (!std::isfinite(x[row]) || !std::isfinite(y[row])) continue;
        Track.push_back(x[row]);
        Track.push_back(y[row]);
        if (first) TrackFirstYear = years[row];
        TrackLastYear = years[row];
        first = false;
    }
}

TRangeLayers::~TRangeLayers() = default;

const std::vector<double>& TRangeLayers::Column(TRangeTable::TColumnId id) const {
    for (const TRangeTable::TColumn& column : Figures->Columns())
        if (column.Id == id) return column.Numbers;
    if (RedListFigures)
        for (const TRangeTable::TColumn& column : RedListFigures->Columns())
            if (column.Id == id) return column.Numbers;
    throw std::invalid_argument("the layers' table has no column " +
                                std::string(TRangeTable::ColumnName(id)));
}

}  // namespace rangelib
