#include <rangelib/TCentroidTools.h>
#include <rangelib/TCentroids.h>
#include <rangelib/TPoint.h>
#include <rangelib/TRangeTable.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace rangelib {

namespace {

using TColumnId = TRangeTable::TColumnId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TColumnInfo {
    TColumnId Id;
    std::string_view Name;
};

constexpr TColumnInfo kColumns[] = {
    {TColumnId::Year, "year"},
    {TColumnId::Total, "total"},
    {TColumnId::Occupied, "occupied"},
    {TColumnId::CentroidX, "centroid_x"},
    {TColumnId::CentroidY, "centroid_y"},
    {TColumnId::WeightedX, "weighted_x"},
    {TColumnId::WeightedY, "weighted_y"},
    {TColumnId::McpArea, "mcp_area"},
    {TColumnId::LowEdgeX, "low_edge_x"},
    {TColumnId::LowEdgeY, "low_edge_y"},
    {TColumnId::HighEdgeX, "high_edge_x"},
    {TColumnId::HighEdgeY, "high_edge_y"},
    {TColumnId::ShiftX, "shift_x"},
    {TColumnId::ShiftY, "shift_y"},
};

// The series of points a column reads one coordinate of.
enum class TSeries { None, Centroid, Weighted, LowEdge, HighEdge, Shift };

TSeries SeriesOf(TColumnId id) {
    switch (id) {
        case TColumnId::CentroidX:
        case TColumnId::CentroidY:
            return TSeries::Centroid;
        case TColumnId::WeightedX:
        case TColumnId::WeightedY:
            return TSeries::Weighted;
        case TColumnId::LowEdgeX:
        case TColumnId::LowEdgeY:
            return TSeries::LowEdge;
        case TColumnId::HighEdgeX:
        case TColumnId::HighEdgeY:
            return TSeries::HighEdge;
        case TColumnId::ShiftX:
        case TColumnId::ShiftY:
            return TSeries::Shift;
        default:
            return TSeries::None;
    }
}

bool IsXColumn(TColumnId id) {
    return id == TColumnId::CentroidX || id == TColumnId::WeightedX || id == TColumnId::LowEdgeX ||
           id == TColumnId::HighEdgeX || id == TColumnId::ShiftX;
}

// How messages name the model: its file name in double quotes.
std::string Quoted(std::string_view source) {
    if (source.empty()) return "the model";
    std::string quoted(1, '"');
    quoted.append(source).push_back('"');
    return quoted;
}

std::unique_ptr<TCentroids> Owned(TCentroids* series) {
    return std::unique_ptr<TCentroids>(series);
}

// The series over every year of the file: years the toolkit's series lacks (those of a
// collection that cleaning emptied) get the NaN point of a year without individuals, so that
// smoothing and shifts run over the same years as for the uncleaned model.
std::unique_ptr<TCentroids> OverEveryYear(std::unique_ptr<TCentroids> series,
                                          const std::vector<int32_t>& years) {
    for (int32_t year : years)
        if (!series->YearExists(year)) series->SetCoords(year, new TPoint(kNaN, kNaN));
    return series;
}

std::unique_ptr<TCentroids> Smoothed(std::unique_ptr<TCentroids> series,
                                     const TRangeSettings& settings) {
    TCentroids* raw = series.get();
    switch (settings.Smoothing) {
        case TSmoothing::Median:
            return Owned(TCentroidTools::MedianSmoothing(raw, settings.Window));
        case TSmoothing::Mean:
            return Owned(TCentroidTools::MovingAverage(raw, settings.Window));
        case TSmoothing::Exponential:
            // The smoothing takes the first entry as its start: an empty series has none.
            if (raw->GetYearList().empty()) return series;
            return Owned(TCentroidTools::ExponentialSmoothing(raw, settings.Alpha));
        case TSmoothing::None:
            break;
    }
    return series;
}

// A per-year list of the toolkit (over the year list of `used`) laid over the file's years;
// years outside it take `absent`.
template <typename T>
std::vector<T> Aligned(const std::vector<T>& values, const std::vector<int32_t>& usedYears,
                       const std::vector<int32_t>& years, T absent) {
    if (usedYears == years) return values;
    std::vector<T> aligned(years.size(), absent);
    if (usedYears.empty()) return aligned;
    const int64_t offset = int64_t{usedYears.front()} - years.front();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int64_t row = offset + static_cast<int64_t>(i);
        if (row >= 0 && row < static_cast<int64_t>(aligned.size()))
            aligned[static_cast<std::size_t>(row)] = values[i];
    }
    return aligned;
}

// The series that the chosen columns draw on, computed over the (possibly cleaned) collection.
class TSeriesSet {
  public:
    TSeriesSet(TPatches* used, const std::vector<int32_t>& years, const TRangeSettings& settings,
               const std::vector<TColumnId>& columns)
        : Used(used), Years(years), Settings(settings) {
        const auto needs = [&](TSeries series) {
            return std::any_of(columns.begin(), columns.end(),
                               [&](TColumnId id) { return SeriesOf(id) == series; });
        };
        if (needs(TSeries::Centroid)) Centroid = Prepared(Owned(TCentroidTools::Means(Used)));
        if (needs(TSeries::Weighted) || needs(TSeries::Shift))
            Weighted = Prepared(Owned(TCentroidTools::WeightedMeans(Used)));
        if (needs(TSeries::LowEdge)) LowEdge = Prepared(Edge(true));
        if (needs(TSeries::HighEdge)) HighEdge = Prepared(Edge(false));
        // Shifts between smoothed points when smoothing is asked for; the smoothed series cover
        // consecutive years, as the yearly shifts require.
        if (needs(TSeries::Shift))
            Shift = Owned(TCentroidTools::GetYearlyRangeCoordShifts(Weighted.get()));
    }

    const TCentroids& Of(TSeries series) const {
        switch (series) {
            case TSeries::Centroid:
                return *Centroid;
            case TSeries::Weighted:
                return *Weighted;
            case TSeries::LowEdge:
                return *LowEdge;
            case TSeries::HighEdge:
                return *HighEdge;
            default:
                return *Shift;
        }
    }

  private:
    std::unique_ptr<TCentroids> Edge(bool fromStart) const {
        return Owned(TCentroidTools::GetSubpopulationWeightedMeans(Used, Settings.Proportion,
                                                                   Settings.Axis, fromStart));
    }
    std::unique_ptr<TCentroids> Prepared(std::unique_ptr<TCentroids> series) const {
        return Smoothed(OverEveryYear(std::move(series), Years), Settings);
    }

    TPatches* Used;
    const std::vector<int32_t>& Years;
    const TRangeSettings& Settings;
    std::unique_ptr<TCentroids> Centroid, Weighted, LowEdge, HighEdge, Shift;
};

// The factor that turns the file's coordinates into its map units, and why it could not.
double ResolutionScale(const TPatches& patches, std::string_view source,
                       std::vector<std::string>& warnings) {
    if (!patches.HasResolution()) {
        warnings.push_back(Quoted(source) +
                           " gives no map resolution (no \"km\" line): the figures stay in its "
                           "coordinate units");
        return 1.0;
    }
    const double resolution = patches.GetResolution();
    if (!std::isfinite(resolution) || resolution <= 0) {
        warnings.push_back(Quoted(source) + " gives no usable map resolution (" +
                           std::to_string(resolution) +
                           "): the figures stay in its coordinate units");
        return 1.0;
    }
    return resolution;
}

bool Smooths(const TRangeSettings& settings) {
    return settings.Smoothing == TSmoothing::Median || settings.Smoothing == TSmoothing::Mean;
}

}  // namespace

std::string_view TRangeTable::ColumnName(TColumnId id) {
    for (const TColumnInfo& column : kColumns)
        if (column.Id == id) return column.Name;
    return "";
}

std::optional<TRangeTable::TColumnId> TRangeTable::FindColumn(std::string_view name) {
    for (const TColumnInfo& column : kColumns)
        if (column.Name == name) return column.Id;
    return std::nullopt;
}

const std::vector<TRangeTable::TColumnId>& TRangeTable::AllColumns() {
    static const std::vector<TColumnId> all = [] {
        std::vector<TColumnId> ids;
        for (const TColumnInfo& column : kColumns) ids.push_back(column.Id);
        return ids;
    }();
    return all;
}

std::string TRangeTable::ColumnNames() {
    std::string names;
    for (const TColumnInfo& column : kColumns) {
        if (!names.empty()) names += ',';
        names += column.Name;
    }
    return names;
}

void TRangeTable::CheckComplete(TPatches* patches, std::string_view source) {
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    if (years.empty())
        throw std::runtime_error(Quoted(source) + ": the file holds no simulation results");
    patches->ForEachPatch([&](const TPatch& patch) {
        // Years are distinct and within the list, so as many years as the list means all of them.
        if (patch.Years.size() == years.size()) return;
        for (int32_t year : years)
            if (!patch.HasYear(year))
                throw std::runtime_error(Quoted(source) + ": patch \"" + patch.Name +
                                         "\" has no abundance for " + std::to_string(year) +
                                         " (its results block is missing or repeated)");
    });
}

double TRangeTable::ScaleFor(const TPatches& patches, const TRangeSettings& settings,
                             std::string_view source, std::vector<std::string>& warnings) {
    return settings.ScaleByResolution ? ResolutionScale(patches, source, warnings) : settings.Scale;
}

TMapFrame TRangeTable::FrameFor(const TPatches& patches, const TRangeSettings& settings,
                                std::string_view source, std::vector<std::string>& warnings,
                                bool areas) {
    if (!settings.Georef) return TMapFrame::Scaled(ScaleFor(patches, settings, source, warnings));
    const TMapFrame frame = TMapFrame::Georeferenced(*settings.Georef);
    if (areas && frame.AreasRefused())
        warnings.push_back(Quoted(source) + ": no areas in the geographic reference system of \"" +
                           settings.Georef->Raster +
                           "\" (degrees); project the habitat map to an equal-area system to "
                           "get areas in km\u00b2");
    return frame;
}

TRangeTable::TRangeTable(TPatches* patches, const TRangeSettings& settings,
                         std::vector<TColumnId> columns, std::string source) {
    CheckComplete(patches, source);
    if (columns.empty()) columns = AllColumns();
    YearList = TCentroidTools::MakeYearList(patches);
    Frame =
        FrameFor(*patches, settings, source, WarningTexts,
                 std::find(columns.begin(), columns.end(), TColumnId::McpArea) != columns.end());

    // Cleaning drops whole patches; the years stay those of the file.
    std::unique_ptr<TPatches> cleaned;
    TPatches* used = patches;
    if (settings.CleanWindow > 0) {
        cleaned.reset(TCentroidTools::CleanPatches(patches, settings.CleanWindow));
        used = cleaned.get();
    }
    const std::vector<int32_t> usedYears = TCentroidTools::MakeYearList(used);
    const auto needs = [&](TColumnId id) {
        return std::find(columns.begin(), columns.end(), id) != columns.end();
    };
    const bool anySeries = std::any_of(columns.begin(), columns.end(),
                                       [](TColumnId id) { return SeriesOf(id) != TSeries::None; });
    if (anySeries && Smooths(settings) && settings.Window > static_cast<long>(YearList.size()))
        WarningTexts.push_back(Quoted(source) + ": the smoothing window of " +
                               std::to_string(settings.Window) + " years is longer than its " +
                               std::to_string(YearList.size()) +
                               " years, so the smoothed columns are empty");

    std::vector<int64_t> occupied;
    if (needs(TColumnId::Occupied))
        occupied =
            Aligned(TCentroidTools::GetOccupiedCounts(used), usedYears, YearList, int64_t{0});
    std::vector<double> totals;
    if (needs(TColumnId::Total))
        totals = Aligned(TCentroidTools::SumPopulations(used), usedYears, YearList, 0.0);
    std::vector<double> areas;
    if (needs(TColumnId::McpArea))
        areas = Aligned(TCentroidTools::GetMCPAreas(used), usedYears, YearList, 0.0);
    const TSeriesSet series(used, YearList, settings, columns);

    for (TColumnId id : columns) {
        TColumn column{id, ColumnName(id), {}, {}, {}};
        switch (id) {
            case TColumnId::Year:
                column.Integers.assign(YearList.begin(), YearList.end());
                break;
            case TColumnId::Occupied:
                column.Integers = occupied;
                break;
            case TColumnId::Total:
                column.Numbers = totals;
                break;
            case TColumnId::McpArea:
                for (double area : areas) column.Numbers.push_back(Frame.Area(area));
                if (Frame.AreasRefused()) column.Missing.assign(YearList.size(), 1);
                break;
            default: {
                const TCentroids& points = series.Of(SeriesOf(id));
                const bool x = IsXColumn(id);
                const bool shift = SeriesOf(id) == TSeries::Shift;
                column.Missing.assign(YearList.size(), 0);
                for (std::size_t row = 0; row < YearList.size(); ++row) {
                    if (!points.YearExists(YearList[row])) {
                        column.Numbers.push_back(kNaN);
                        column.Missing[row] = 1;
                        continue;
                    }
                    const std::unique_ptr<TPoint> point(points.GetCoords(YearList[row]));
                    const double figure = shift ? (x ? Frame.DX(point->X()) : Frame.DY(point->Y()))
                                                : (x ? Frame.X(point->X()) : Frame.Y(point->Y()));
                    column.Numbers.push_back(figure);
                }
                break;
            }
        }
        Table.push_back(std::move(column));
    }
}

void TRangeTable::AddHeader(TTableWriter& writer) const {
    for (const TColumn& column : Table) writer.AddText(column.Name);
}

void TRangeTable::AddRow(TTableWriter& writer, std::size_t row) const {
    for (const TColumn& column : Table) {
        if (column.IsInteger())
            writer.AddInteger(column.Integers[row]);
        else if (column.IsMissing(row))
            writer.AddEmpty();
        else
            writer.AddNumber(column.Numbers[row]);
    }
}

}  // namespace rangelib
