#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TCentroids.h>
#include <rangelib/TPoint.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TRedList.h>
#include <rangelib/detail/TYearWalk.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace rangelib {

using detail::TYearWalk;

namespace {

using TColumnId = TRangeTable::TColumnId;
using TColumn = TRangeTable::TColumn;
using TUnit = TRangeTable::TUnit;
using TSection = TResultSections::TSection;
using TStatistics = TResultSections::TStatistics;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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
std::vector<T> Aligned(std::vector<T> values, const std::vector<int32_t>& usedYears,
                       const std::vector<int32_t>& years, T absent) {
    if (usedYears == years) return values;
    std::vector<T> aligned(years.size(), absent);
    if (usedYears.empty()) return aligned;
    const int64_t offset = int64_t{usedYears.front()} - years.front();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int64_t row = offset + static_cast<int64_t>(i);
        if (row >= 0 && row < static_cast<int64_t>(aligned.size()))
            aligned[static_cast<std::size_t>(row)] = std::move(values[i]);
    }
    return aligned;
}

// The position of each patch of `subset` in `all`; both list names in collection order, and
// every name of `subset` is in `all` (a cleaned collection keeps a part of the patches).
std::vector<std::size_t> PositionsIn(const std::vector<std::string>& all,
                                     const std::vector<std::string>& subset) {
    std::vector<std::size_t> positions;
    positions.reserve(subset.size());
    std::size_t at = 0;
    for (const std::string& name : subset) {
        while (at < all.size() && all[at] != name) ++at;
        if (at == all.size()) throw std::logic_error("a cleaned patch is not in the collection");
        positions.push_back(at);
    }
    return positions;
}

// The factor that turns the file's coordinates into its map units, and why it could not.
double ResolutionScale(const TPatches& patches, std::string_view source,
                       std::vector<std::string>& warnings) {
    if (!patches.HasResolution()) {
        warnings.push_back(Quoted(source) +
                           ": the file gives no map resolution (no \"km\" line): the figures stay "
                           "in its coordinate units");
        return 1.0;
    }
    const double resolution = patches.GetResolution();
    if (!std::isfinite(resolution) || resolution <= 0) {
        warnings.push_back(Quoted(source) + ": the file gives no usable map resolution (" +
                           std::to_string(resolution) +
                           "): the figures stay in its coordinate units");
        return 1.0;
    }
    return resolution;
}

bool Smooths(const TRangeSettings& settings) {
    return settings.Smoothing == TSmoothing::Median || settings.Smoothing == TSmoothing::Mean;
}

// What a table's columns need computed: figures of the walk, series made of its points, sections
// of the file. A column names its needs, and the table computes their union once.
enum TNeed : unsigned {
    kTotals = 1u << 0,
    kOccupied = 1u << 1,
    kHulls = 1u << 2,  // the minimum convex polygons: areas and corners
    kMeans = 1u << 3,
    kWeighted = 1u << 4,
    kLowEdge = 1u << 5,
    kHighEdge = 1u << 6,
    kShifts = 1u << 7,  // of the weighted centroids
    kTotalSection = 1u << 8,
    kOccupancySection = 1u << 9,
    kAoo = 1u << 10,  // the AOO counts, on coordinates in km
};
constexpr unsigned kPointSeries = kMeans | kWeighted | kLowEdge | kHighEdge | kShifts;

// The series of points a column reads one coordinate of.
enum class TSeries { Centroid, Weighted, LowEdge, HighEdge, Shift };

constexpr unsigned NeedOf(TSeries series) {
    switch (series) {
        case TSeries::Centroid:
            return kMeans;
        case TSeries::Weighted:
            return kWeighted;
        case TSeries::LowEdge:
            return kLowEdge;
        case TSeries::HighEdge:
            return kHighEdge;
        case TSeries::Shift:
            return kShifts;
    }
    return 0;
}

constexpr unsigned NeedOf(TSection section) {
    return section == TSection::Total ? kTotalSection : kOccupancySection;
}

// The series that the chosen columns draw on, from the walk over the (possibly cleaned)
// collection, smoothed as the settings ask.
class TSeriesSet {
  public:
    TSeriesSet(const TYearWalk& walk, const std::vector<int32_t>& years,
               const TRangeSettings& settings, unsigned needs)
        : Years(years), Settings(settings) {
        if (needs & kMeans) Centroid = Prepared(SeriesOf(walk.Means(), walk.Years()));
        if (needs & (kWeighted | kShifts))
            Weighted = Prepared(SeriesOf(walk.Weighted(), walk.Years()));
        if (needs & kLowEdge) LowEdge = Prepared(SeriesOf(walk.LowEdge(), walk.Years()));
        if (needs & kHighEdge) HighEdge = Prepared(SeriesOf(walk.HighEdge(), walk.Years()));
        // Shifts between smoothed points when smoothing is asked for; the smoothed series cover
        // consecutive years, as the yearly shifts require.
        if (needs & kShifts)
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
            case TSeries::Shift:
                break;
        }
        return *Shift;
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

// Everything the columns are filled from, per year of the file: the walk's figures, the series,
// and the file's sections, each section fetched once (a malformed one throws its message, a
// missing one warns once).
struct TFigures {
    const std::vector<int32_t>& Years;
    const std::vector<int64_t>& Occupied;
    const std::vector<double>& Totals;
    const std::vector<double>& Areas;  // in the square of the placed coordinates' unit
    const std::vector<double>& Aoo;    // km² (NaN where an occupied patch lies in no cell)
    const TMapFrame& Frame;
    const TSeriesSet& Series;
    const TResultSections* Results;  // nullptr when none were given or kept
    std::string_view Source;
    std::vector<std::string>& Warnings;
    std::optional<const TStatistics*> Fetched[2] = {};

    const TStatistics* StatisticsOf(TSection section) {
        const std::size_t k = section == TSection::Total ? 0 : 1;
        if (Fetched[k]) return *Fetched[k];
        const TStatistics* values = nullptr;
        if (Results != nullptr) values = k == 0 ? Results->Total() : Results->Occupancy();
        if (values == nullptr)
            Warnings.push_back(Results != nullptr
                                   ? Results->MissingWarning(section)
                                   : Quoted(Source) + ": the section \"" +
                                         std::string(TResultSections::SectionName(section)) +
                                         "\" was not read: the figures that need it are missing");
        Fetched[k] = values;
        return values;
    }
};

// How a column is filled: what it needs computed, and the function that writes its figures from
// them (in the placed coordinates, before the frame's scaling).
using TFill = void (*)(TFigures& figures, TColumn& column);
struct TFigure {
    unsigned Needs;
    TFill Fill;
};

void FillYear(TFigures& figures, TColumn& column) {
    column.Integers.assign(figures.Years.begin(), figures.Years.end());
}

void FillOccupied(TFigures& figures, TColumn& column) {
    column.Integers = figures.Occupied;
}

void FillTotal(TFigures& figures, TColumn& column) {
    column.Numbers = figures.Totals;
}

void FillMcpArea(TFigures& figures, TColumn& column) {
    column.Numbers = figures.Areas;
}

void FillAoo(TFigures& figures, TColumn& column) {
    column.Numbers = figures.Aoo;
}

// The extent of occurrence: the minimum convex polygon's area in km² (the frame's areas, which
// are km² for the units the Red List columns need), raised to the year's AOO where it is smaller,
// as the Guidelines set it (section 4.9); that also covers the years with fewer than three
// occupied patches, whose polygon has no area. An AOO that is not known leaves it unknown.
void FillEoo(TFigures& figures, TColumn& column) {
    column.Numbers.reserve(figures.Years.size());
    for (std::size_t row = 0; row < figures.Years.size(); ++row) {
        const double mcp = figures.Frame.Area(figures.Areas[row]);
        const double aoo = figures.Aoo[row];
        column.Numbers.push_back(std::isnan(aoo) ? aoo : std::max(mcp, aoo));
    }
}

// One coordinate of a series of points; a year the series lacks is missing.
template <TSeries Series, bool X>
void FillPoint(TFigures& figures, TColumn& column) {
    const TCentroids& points = figures.Series.Of(Series);
    const std::vector<int32_t>& years = figures.Years;
    column.Missing.assign(years.size(), 0);
    column.Numbers.reserve(years.size());
    for (std::size_t row = 0; row < years.size(); ++row) {
        if (!points.YearExists(years[row])) {
            column.Numbers.push_back(kNaN);
            column.Missing[row] = 1;
            continue;
        }
        const std::unique_ptr<TPoint> point(points.GetCoords(years[row]));
        column.Numbers.push_back(X ? point->X() : point->Y());
    }
}

// A statistic of a section's value lines: time step k is the year first year + k; a statistic
// the value line lacks is NaN there, and missing here, as is every year of a section the file
// lacks. Cleaning and smoothing do not apply: they are the file's figures.
template <TSection Section, std::vector<double> TStatistics::*Statistic>
void FillStatistic(TFigures& figures, TColumn& column) {
    const std::vector<int32_t>& years = figures.Years;
    column.Numbers.assign(years.size(), kNaN);
    column.Missing.assign(years.size(), 1);
    const TStatistics* values = figures.StatisticsOf(Section);
    if (values == nullptr) return;
    const std::vector<double>& statistic = values->*Statistic;
    for (std::size_t row = 0; row < years.size(); ++row) {
        const int64_t step = int64_t{years[row]} - figures.Results->FirstYear();
        if (step < 0 || step >= static_cast<int64_t>(statistic.size())) continue;
        const double figure = statistic[static_cast<std::size_t>(step)];
        if (std::isnan(figure)) continue;
        column.Numbers[row] = figure;
        column.Missing[row] = 0;
    }
}

constexpr TFigure kYear{0, &FillYear};
constexpr TFigure kTotal{kTotals, &FillTotal};
constexpr TFigure kOccupiedCount{kOccupied, &FillOccupied};
constexpr TFigure kMcpArea{kHulls, &FillMcpArea};
constexpr TFigure kAooArea{kAoo, &FillAoo};
constexpr TFigure kEooArea{kHulls | kAoo, &FillEoo};
template <TSeries Series, bool X>
constexpr TFigure kPoint{NeedOf(Series), &FillPoint<Series, X>};
template <TSection Section, std::vector<double> TStatistics::*Statistic>
constexpr TFigure kStatistic{NeedOf(Section), &FillStatistic<Section, Statistic>};

constexpr bool kX = true, kY = false;
constexpr bool kWhole = true, kReal = false;     // TColumnDescription::Integer
constexpr bool kDefault = true, kExtra = false;  // TColumnDescription::Default

struct TColumnEntry {
    TRangeTable::TColumnDescription Description;
    TFigure Figure;
};

// Every column, once: the default table's in its order, then those a table has only when they
// are asked for. Adding a column is adding its entry (and its identifier).
constexpr TColumnEntry kColumns[] = {
    {{TColumnId::Year, "year", TUnit::None, kWhole, kDefault}, kYear},
    {{TColumnId::Total, "total", TUnit::None, kReal, kDefault}, kTotal},
    {{TColumnId::Occupied, "occupied", TUnit::None, kWhole, kDefault}, kOccupiedCount},
    {{TColumnId::CentroidX, "centroid_x", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::Centroid, kX>},
    {{TColumnId::CentroidY, "centroid_y", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::Centroid, kY>},
    {{TColumnId::WeightedX, "weighted_x", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::Weighted, kX>},
    {{TColumnId::WeightedY, "weighted_y", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::Weighted, kY>},
    {{TColumnId::McpArea, "mcp_area", TUnit::Area, kReal, kDefault}, kMcpArea},
    {{TColumnId::LowEdgeX, "low_edge_x", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::LowEdge, kX>},
    {{TColumnId::LowEdgeY, "low_edge_y", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::LowEdge, kY>},
    {{TColumnId::HighEdgeX, "high_edge_x", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::HighEdge, kX>},
    {{TColumnId::HighEdgeY, "high_edge_y", TUnit::Coordinate, kReal, kDefault},
     kPoint<TSeries::HighEdge, kY>},
    {{TColumnId::ShiftX, "shift_x", TUnit::Shift, kReal, kDefault}, kPoint<TSeries::Shift, kX>},
    {{TColumnId::ShiftY, "shift_y", TUnit::Shift, kReal, kDefault}, kPoint<TSeries::Shift, kY>},
    // From "Pop. ALL": the standard deviation, minimum and maximum of the total across the
    // replications.
    {{TColumnId::TotalSd, "total_sd", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Total, &TStatistics::Sd>},
    {{TColumnId::TotalMin, "total_min", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Total, &TStatistics::Min>},
    {{TColumnId::TotalMax, "total_max", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Total, &TStatistics::Max>},
    // From "Occupancy": the number of occupied patches across the replications.
    {{TColumnId::OccupiedMean, "occupied_mean", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Occupancy, &TStatistics::Mean>},
    {{TColumnId::OccupiedSd, "occupied_sd", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Occupancy, &TStatistics::Sd>},
    {{TColumnId::OccupiedMin, "occupied_min", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Occupancy, &TStatistics::Min>},
    {{TColumnId::OccupiedMax, "occupied_max", TUnit::None, kReal, kExtra},
     kStatistic<TSection::Occupancy, &TStatistics::Max>},
    // The Red List's area of occupancy and extent of occurrence (TRedList).
    {{TColumnId::Aoo, "aoo", TUnit::SquareKm, kReal, kExtra}, kAooArea},
    {{TColumnId::Eoo, "eoo", TUnit::SquareKm, kReal, kExtra}, kEooArea},
};

const TColumnEntry& EntryOf(TColumnId id) {
    for (const TColumnEntry& entry : kColumns)
        if (entry.Description.Id == id) return entry;
    throw std::invalid_argument("no such column of the range table");
}

unsigned NeedsOf(const std::vector<TColumnId>& columns) {
    unsigned needs = 0;
    for (TColumnId id : columns) needs |= EntryOf(id).Figure.Needs;
    return needs;
}

// The frame's units for a column's figures, computed on the placed coordinates.
void InFrameUnits(const TMapFrame& frame, TColumn& column) {
    switch (column.Unit) {
        case TUnit::None:
            break;
        case TUnit::Coordinate:
            for (double& figure : column.Numbers) figure = frame.Coordinate(figure);
            break;
        case TUnit::Shift:
            for (double& figure : column.Numbers) figure = frame.Shift(figure);
            break;
        case TUnit::Area:
            for (double& figure : column.Numbers) figure = frame.Area(figure);
            if (frame.AreasRefused()) column.Missing.assign(column.Numbers.size(), 1);
            break;
        case TUnit::SquareKm:
            break;
    }
}

}  // namespace

const TRangeTable::TColumnDescription& TRangeTable::Describe(TColumnId id) {
    return EntryOf(id).Description;
}

std::string_view TRangeTable::ColumnName(TColumnId id) {
    for (const TColumnEntry& entry : kColumns)
        if (entry.Description.Id == id) return entry.Description.Name;
    return "";
}

std::optional<TRangeTable::TColumnId> TRangeTable::FindColumn(std::string_view name) {
    for (const TColumnEntry& entry : kColumns)
        if (entry.Description.Name == name) return entry.Description.Id;
    return std::nullopt;
}

const std::vector<TRangeTable::TColumnId>& TRangeTable::DefaultColumns() {
    static const std::vector<TColumnId> defaults = [] {
        std::vector<TColumnId> ids;
        for (const TColumnEntry& entry : kColumns)
            if (entry.Description.Default) ids.push_back(entry.Description.Id);
        return ids;
    }();
    return defaults;
}

const std::vector<TRangeTable::TColumnId>& TRangeTable::EveryColumn() {
    static const std::vector<TColumnId> every = [] {
        std::vector<TColumnId> ids;
        for (const TColumnEntry& entry : kColumns) ids.push_back(entry.Description.Id);
        return ids;
    }();
    return every;
}

std::string TRangeTable::ColumnNames() {
    std::string names;
    for (const TColumnEntry& entry : kColumns) {
        if (!names.empty()) names += ',';
        names += entry.Description.Name;
    }
    return names;
}

bool TRangeTable::NeedsSections(const std::vector<TColumnId>& columns) {
    return (NeedsOf(columns) & kOccupancySection) != 0;
}

bool TRangeTable::NeedsKilometres(const std::vector<TColumnId>& columns) {
    return (NeedsOf(columns) & kAoo) != 0;
}

std::string TRangeTable::CheckUnits(const std::vector<TColumnId>& columns,
                                    const TRangeSettings& settings, std::string_view prefix,
                                    char separator) {
    if (!NeedsKilometres(columns)) return "";
    const TGeoreference* georef = settings.Georef ? &*settings.Georef : nullptr;
    return TRedList::Units(georef, settings.ScaleGiven || settings.ScaleByResolution, prefix,
                           separator)
        .Refusal;
}

namespace {

bool UsableResolution(const TPatches& patches) {
    return patches.HasResolution() && std::isfinite(patches.GetResolution()) &&
           patches.GetResolution() > 0;
}

}  // namespace

bool TRangeTable::InKilometres(const TPatches& patches, const TRangeSettings& settings) {
    if (!CheckUnits({TColumnId::Aoo}, settings, "").empty()) return false;
    return settings.Georef || !settings.ScaleByResolution || UsableResolution(patches);
}

double TRangeTable::AooCellSide(const TRangeSettings& settings) {
    const TGeoreference* georef = settings.Georef ? &*settings.Georef : nullptr;
    return TRedList::Units(georef, settings.ScaleGiven || settings.ScaleByResolution, "").CellSide;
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
    if (!settings.Georef) {
        const double scale = ScaleFor(patches, settings, source, warnings);
        return settings.NorthUp ? TMapFrame::Turned(scale) : TMapFrame::Scaled(scale);
    }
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
                         const TResultSections* sections, int mapClasses) {
    CheckComplete(patches, source);
    if (columns.empty()) columns = DefaultColumns();
    const unsigned needs = NeedsOf(columns);
    YearList = TCentroidTools::MakeYearList(patches);
    Frame = FrameFor(*patches, settings, source, WarningTexts, (needs & kHulls) != 0);

    // Cleaning drops whole patches; the years stay those of the file.
    std::unique_ptr<TPatches> cleaned;
    TPatches* used = patches;
    if (settings.CleanWindow > 0) {
        cleaned.reset(TCentroidTools::CleanPatches(patches, settings.CleanWindow));
        used = cleaned.get();
    }
    Kept = static_cast<std::size_t>(used->GetNumPatches());
    if ((needs & kPointSeries) != 0 && Smooths(settings) &&
        settings.Window > static_cast<long>(YearList.size()))
        WarningTexts.push_back(Quoted(source) + ": the smoothing window of " +
                               std::to_string(settings.Window) + " years is longer than its " +
                               std::to_string(YearList.size()) +
                               " years, so the smoothed columns are empty");

    // The AOO grid, in the frame's coordinates (km, or the raster's metres), of the patches the
    // walk counts.
    std::unique_ptr<TAreaOfOccupancy> grid;
    if ((needs & kAoo) != 0) {
        const std::string refusal = CheckUnits({TColumnId::Aoo}, settings, "");
        if (!refusal.empty()) throw std::invalid_argument(refusal);
        if (!InKilometres(*patches, settings))
            throw std::runtime_error(
                Quoted(source) +
                ": the file gives no usable map resolution (a \"km\" line): aoo and "
                "eoo need its coordinates in km");
        grid.reset(TAreaOfOccupancy::OfPatches(used, Frame, AooCellSide(settings)));
    }

    // Every yearly figure from one walk over the collection, on the patches placed in the
    // frame; smoothing and shifts then run on the finished series.
    TYearWalk::TWanted wanted;
    wanted.Totals = (needs & kTotals) != 0;
    wanted.Occupied = (needs & kOccupied) != 0;
    wanted.Means = (needs & kMeans) != 0;
    wanted.Weighted = (needs & (kWeighted | kShifts)) != 0;
    wanted.Hulls = (needs & kHulls) != 0;
    wanted.LowEdge = (needs & kLowEdge) != 0;
    wanted.HighEdge = (needs & kHighEdge) != 0;
    wanted.Proportion = settings.Proportion;
    wanted.Axis = settings.Axis;
    wanted.Frame = Frame.Places() ? &Frame : nullptr;
    // The map of the occupied patches is drawn on every patch of the file, the cleaned ones
    // among them.
    const std::size_t patchCount = static_cast<std::size_t>(patches->GetNumPatches());
    const std::vector<std::size_t> positions =
        mapClasses > 0 && used != patches ? PositionsIn(patches->GetNames(), used->GetNames())
                                          : std::vector<std::size_t>{};
    wanted.MapClasses = mapClasses;
    wanted.MapPositions = used != patches ? &positions : nullptr;
    wanted.MapPatches = patchCount;
    wanted.Aoo = grid.get();
    TYearWalk walk(used, wanted);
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
            for (double& corner : corners) corner = Frame.Coordinate(corner);
    }
    std::vector<double> aoo;
    if (grid) {
        std::vector<double> counted;
        counted.reserve(walk.AooCounts().size());
        for (const TAreaOfOccupancy::TCount& count : walk.AooCounts())
            counted.push_back(TAreaOfOccupancy::Area(count));
        aoo = Aligned(counted, usedYears, YearList, 0.0);
    }
    if (mapClasses > 0) {
        MapList =
            Aligned(walk.TakeMaps(), usedYears, YearList, std::string((patchCount + 7) / 8, '\0'));
        Smallest = walk.SmallestAbundance();
        Largest = walk.LargestAbundance();
    }
    const TSeriesSet series(walk, YearList, settings, needs);

    const TResultSections* results = sections != nullptr ? sections : patches->GetResults();
    TFigures figures{YearList, occupied, totals,  areas,  aoo,
                     Frame,    series,   results, source, WarningTexts};
    for (TColumnId id : columns) {
        const TColumnEntry& entry = EntryOf(id);
        TColumn column{};
        column.Id = id;
        column.Name = entry.Description.Name;
        column.Unit = entry.Description.Unit;
        column.Integer = entry.Description.Integer;
        entry.Figure.Fill(figures, column);
        InFrameUnits(Frame, column);
        Table.push_back(std::move(column));
    }
}

void TRangeTable::AddHeader(TTableWriter& writer) const {
    for (const TColumn& column : Table) writer.AddText(column.Name);
}

void TRangeTable::AddRow(TTableWriter& writer, std::size_t row) const {
    for (const TColumn& column : Table) {
        if (column.Integer)
            writer.AddInteger(column.Integers[row]);
        else if (column.IsMissing(row))
            writer.AddEmpty();
        else
            writer.AddNumber(column.Numbers[row]);
    }
}

}  // namespace rangelib
