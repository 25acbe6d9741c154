#include <rangelib/TCentroidTools.h>
#include <rangelib/TCentroids.h>
#include <rangelib/TPoint.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/detail/TYearWalk.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace rangelib {

namespace {

using TColumnId = TRangeTable::TColumnId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TColumnInfo {
    TColumnId Id;
    std::string_view Name;
    bool Default = true;  // in the default table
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
    {TColumnId::TotalSd, "total_sd", false},
    {TColumnId::TotalMin, "total_min", false},
    {TColumnId::TotalMax, "total_max", false},
    {TColumnId::OccupiedMean, "occupied_mean", false},
    {TColumnId::OccupiedSd, "occupied_sd", false},
    {TColumnId::OccupiedMin, "occupied_min", false},
    {TColumnId::OccupiedMax, "occupied_max", false},
};

// The section of the file a column of the replications comes from.
std::optional<TResultSections::TSection> SectionOf(TColumnId id) {
    switch (id) {
        case TColumnId::TotalSd:
        case TColumnId::TotalMin:
        case TColumnId::TotalMax:
            return TResultSections::TSection::Total;
        case TColumnId::OccupiedMean:
        case TColumnId::OccupiedSd:
        case TColumnId::OccupiedMin:
        case TColumnId::OccupiedMax:
            return TResultSections::TSection::Occupancy;
        default:
            return std::nullopt;
    }
}

// The statistic of the section's lines a column of the replications holds.
const std::vector<double>& StatisticOf(TColumnId id, const TResultSections::TStatistics& values) {
    switch (id) {
        case TColumnId::TotalSd:
        case TColumnId::OccupiedSd:
            return values.Sd;
        case TColumnId::TotalMin:
        case TColumnId::OccupiedMin:
            return values.Min;
        case TColumnId::TotalMax:
        case TColumnId::OccupiedMax:
            return values.Max;
        default:
            return values.Mean;
    }
}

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

// Which series the chosen columns draw on.
struct TWantedSeries {
    bool Centroid = false;
    bool Weighted = false;
    bool LowEdge = false;
    bool HighEdge = false;
    bool Shift = false;

    explicit TWantedSeries(const std::vector<TColumnId>& columns) {
        for (TColumnId id : columns) {
            switch (SeriesOf(id)) {
                case TSeries::Centroid:
                    Centroid = true;
                    break;
                case TSeries::Weighted:
                    Weighted = true;
                    break;
                case TSeries::LowEdge:
                    LowEdge = true;
                    break;
                case TSeries::HighEdge:
                    HighEdge = true;
                    break;
                case TSeries::Shift:
                    Shift = true;
                    break;
                case TSeries::None:
                    break;
            }
        }
    }
};

// The series that the chosen columns draw on, from the walk over the (possibly cleaned)
// collection.
class TSeriesSet {
  public:
    TSeriesSet(const TYearWalk& walk, const std::vector<int32_t>& years,
               const TRangeSettings& settings, const TWantedSeries& wanted)
        : Years(years), Settings(settings) {
        if (wanted.Centroid) Centroid = Prepared(SeriesOf(walk.Means(), walk.Years()));
        if (wanted.Weighted || wanted.Shift)
            Weighted = Prepared(SeriesOf(walk.Weighted(), walk.Years()));
        if (wanted.LowEdge) LowEdge = Prepared(SeriesOf(walk.LowEdge(), walk.Years()));
        if (wanted.HighEdge) HighEdge = Prepared(SeriesOf(walk.HighEdge(), walk.Years()));
        // Shifts between smoothed points when smoothing is asked for; the smoothed series cover
        // consecutive years, as the yearly shifts require.
        if (wanted.Shift) Shift = Owned(TCentroidTools::GetYearlyRangeCoordShifts(Weighted.get()));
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
    static std::unique_ptr<TCentroids> SeriesOf(const std::vector<TPoint>& points,
                                                const std::vector<int32_t>& years) {
        auto series = std::make_unique<TCentroids>("");
        for (std::size_t i = 0; i < points.size(); ++i)
            series->SetCoords(years[i], new TPoint(points[i]));
        return series;
    }
    std::unique_ptr<TCentroids> Prepared(std::unique_ptr<TCentroids> series) const {
        return Smoothed(OverEveryYear(std::move(series), Years), Settings);
    }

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
        for (const TColumnInfo& column : kColumns)
            if (column.Default) ids.push_back(column.Id);
        return ids;
    }();
    return all;
}

const std::vector<TRangeTable::TColumnId>& TRangeTable::EveryColumn() {
    static const std::vector<TColumnId> every = [] {
        std::vector<TColumnId> ids;
        for (const TColumnInfo& column : kColumns) ids.push_back(column.Id);
        return ids;
    }();
    return every;
}

std::string TRangeTable::ColumnNames() {
    std::string names;
    for (const TColumnInfo& column : kColumns) {
        if (!names.empty()) names += ',';
        names += column.Name;
    }
    return names;
}

bool TRangeTable::NeedsSections(const std::vector<TColumnId>& columns) {
    return std::any_of(columns.begin(), columns.end(), [](TColumnId id) {
        return SectionOf(id) == TResultSections::TSection::Occupancy;
    });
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
                         std::vector<TColumnId> columns, std::string source,
                         const TResultSections* sections) {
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

    // Every yearly figure from one walk over the collection; smoothing and shifts then run on
    // the finished series.
    const TWantedSeries wantedSeries(columns);
    TYearWalk::TWanted wanted;
    wanted.Totals = needs(TColumnId::Total);
    wanted.Occupied = needs(TColumnId::Occupied);
    wanted.Means = wantedSeries.Centroid;
    wanted.Weighted = wantedSeries.Weighted || wantedSeries.Shift;
    wanted.Hulls = needs(TColumnId::McpArea);
    wanted.LowEdge = wantedSeries.LowEdge;
    wanted.HighEdge = wantedSeries.HighEdge;
    wanted.Proportion = settings.Proportion;
    wanted.Axis = settings.Axis;
    const TYearWalk walk(used, wanted);
    const std::vector<int32_t>& usedYears = walk.Years();

    std::vector<int64_t> occupied;
    if (wanted.Occupied) occupied = Aligned(walk.Occupied(), usedYears, YearList, int64_t{0});
    std::vector<double> totals;
    if (wanted.Totals) totals = Aligned(walk.Totals(), usedYears, YearList, 0.0);
    std::vector<double> areas;
    if (wanted.Hulls) {
        areas = Aligned(walk.Areas(), usedYears, YearList, 0.0);
        CornerList = Aligned(walk.Corners(), usedYears, YearList, std::vector<double>{});
        for (std::vector<double>& corners : CornerList)
            for (std::size_t i = 0; i + 1 < corners.size(); i += 2) {
                corners[i] = Frame.X(corners[i]);
                corners[i + 1] = Frame.Y(corners[i + 1]);
            }
    }
    const TSeriesSet series(walk, YearList, settings, wantedSeries);

    // The sections of the replications' columns, each fetched once: a malformed one throws here,
    // a missing one warns once.
    const TResultSections* results = sections != nullptr ? sections : patches->GetResults();
    std::optional<const TResultSections::TStatistics*> fetched[2];
    const auto statisticsOf =
        [&](TResultSections::TSection section) -> const TResultSections::TStatistics* {
        const std::size_t k = section == TResultSections::TSection::Total ? 0 : 1;
        if (fetched[k]) return *fetched[k];
        const TResultSections::TStatistics* values = nullptr;
        if (results != nullptr) values = k == 0 ? results->Total() : results->Occupancy();
        if (values == nullptr)
            WarningTexts.push_back(
                results != nullptr ? results->MissingWarning(section)
                                   : Quoted(source) + ": the section \"" +
                                         std::string(TResultSections::SectionName(section)) +
                                         "\" was not read: the figures that need it are missing");
        fetched[k] = values;
        return values;
    };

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
            case TColumnId::TotalSd:
            case TColumnId::TotalMin:
            case TColumnId::TotalMax:
            case TColumnId::OccupiedMean:
            case TColumnId::OccupiedSd:
            case TColumnId::OccupiedMin:
            case TColumnId::OccupiedMax: {
                // Time step k of the section is the year first year + k; a statistic the value
                // line lacks is NaN there, and missing here.
                const TResultSections::TStatistics* values = statisticsOf(*SectionOf(id));
                column.Numbers.assign(YearList.size(), kNaN);
                column.Missing.assign(YearList.size(), 1);
                if (values == nullptr) break;
                const std::vector<double>& statistic = StatisticOf(id, *values);
                for (std::size_t row = 0; row < YearList.size(); ++row) {
                    const int64_t step = int64_t{YearList[row]} - results->FirstYear();
                    if (step < 0 || step >= static_cast<int64_t>(statistic.size())) continue;
                    const double figure = statistic[static_cast<std::size_t>(step)];
                    if (std::isnan(figure)) continue;
                    column.Numbers[row] = figure;
                    column.Missing[row] = 0;
                }
                break;
            }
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
