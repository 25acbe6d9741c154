/*
 * Gathers the key figures of one result file into a scenario and sets scenarios against a baseline
 * in two tables, one with a row per scenario and one with a row per scenario and year. Yearly
 * values come from a range table and risks from the risk summary, with NaN standing for a missing
 * figure until it is written as a missing cell. The constructor copies and checks the baseline,
 * defines the columns and writes the baseline's own rows. Later scenarios are accepted only when
 * their years equal the baseline's, because the rows are paired by index.
 */
#include <rangelib/TPoint.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/TScenarioComparison.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace rangelib {

namespace {

using TColumnId = TRangeTable::TColumnId;
using TKind = TFigureTable::TKind;
using TSection = TResultSections::TSection;
using TScenario = TScenarioComparison::TScenario;

constexpr double kNone = TScenario::kNone;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A number of the library's tables as a figure of the scenario: NaN where it is missing.
double FigureOf(const TRangeTable::TColumn& column, std::size_t row) {
    // Numbers is consulted only for a cell that is present, so whatever it holds at a missing one
    // does not reach the scenario.
    return column.IsMissing(row) ? kNone : column.Numbers[row];
}

double FigureOf(const TFigureTable& table, const char* name) {
    // Looking the column up by name keeps this independent of the summary's column order. An
    // unknown name gives the same result as a missing value, so a misspelt one raises no error.
    // Only row 0 is read, which suits a one-row table.
    for (const TFigureTable::TColumn& column : table.Columns())
        if (column.Name == name) return column.IsMissing(0) ? kNone : column.Numbers[0];
    return kNone;
}

// The figures of the tables: none for NaN (a figure without a value), a relative change only
// against a base that is there and not 0, a difference only of two figures that are there.
std::optional<double> Value(double x) {
    if (std::isnan(x)) return std::nullopt;
    return x;
}

std::optional<double> Change(double x, double base) {
    // The change is a fraction, not a percentage: 80 against 100 gives -0.2.
    if (std::isnan(x) || std::isnan(base) || base == 0) return std::nullopt;
    return Value((x - base) / base);
}

std::optional<double> Difference(double x, double base) {
    if (std::isnan(x) || std::isnan(base)) return std::nullopt;
    return Value(x - base);
}

std::optional<double> Distance(double x, double y, double baseX, double baseY) {
    if (std::isnan(x) || std::isnan(y) || std::isnan(baseX) || std::isnan(baseY))
        return std::nullopt;
    const TPoint point(x, y), base(baseX, baseY);
    return Value(point.Distance(&base));
}

// The length of the centroid's shift from the first year to the last, per ten years; none for
// a file of one year.
std::optional<double> ShiftPerDecade(const TScenario& s) {
    // Years must not be empty, or size() - 1 wraps round. The constructor refuses an empty
    // baseline and CheckYears lets only equal years through, so both scenarios passed in from
    // AddRows meet this.
    const std::size_t last = s.Years.size() - 1;
    if (last == 0) return std::nullopt;
    const std::optional<double> length =
        Distance(s.WeightedX[last], s.WeightedY[last], s.WeightedX[0], s.WeightedY[0]);
    if (!length) return std::nullopt;
    // The divisor is the span between the first and last year, not the number of years listed: a
    // shift of 20 from 2000 to 2050 gives 20 * 10 / 50 = 4. Casting before subtracting keeps
    // integer overflow out.
    return Value(*length * 10 /
                 (static_cast<double>(s.Years.back()) - static_cast<double>(s.Years.front())));
}

void AddFigure(TFigureTable& table, std::size_t column, const std::optional<double>& value) {
    if (value) {
        table.AddNumber(column, *value);
    } else {
        table.AddMissing(column);
    }
}

// A scenario filled by hand (a package's figures brought back from another process) must hold
// one figure of each list per year; anything else would be read out of bounds.
void CheckShape(const TScenario& s) {
    const std::size_t n = s.Years.size();
    // A scenario with no years and empty lists passes; it is stopped by the constructor's own test
    // or by the comparison of the years.
    if (s.Total.size() != n || s.Occupied.size() != n || s.McpArea.size() != n ||
        s.WeightedX.size() != n || s.WeightedY.size() != n)
        throw std::invalid_argument(Quoted(s.File) +
                                    ": the scenario's figures do not have one value per year");
}

std::string Range(const TScenario& s) {
    // Needs at least one year, since front() and back() of an empty vector are undefined;
    // CheckYears tests a scenario for that before calling.
    return std::to_string(s.Years.front()) + " to " + std::to_string(s.Years.back());
}

}  // namespace

TScenario* TScenarioComparison::Figures(TPatches* patches, const TRangeSettings& settings,
                                        const std::string& file, const TResultSections* sections) {
    // The centroid figures are the file's own: a smoothing would move the first and last years.
    TRangeSettings unsmoothed = settings;
    // Changed on a copy, so the caller's settings keep their smoothing.
    unsmoothed.Smoothing = TSmoothing::None;
    // The order of the columns requested here fixes the indexes 1 to 5 used below.
    const TRangeTable table(patches, unsmoothed,
                            {TColumnId::Year, TColumnId::Total, TColumnId::Occupied,
                             TColumnId::McpArea, TColumnId::WeightedX, TColumnId::WeightedY},
                            file);
    auto scenario = std::make_unique<TScenario>();
    TScenario& s = *scenario;
    s.File = file;
    s.Years = table.Years();
    s.Warnings = table.Warnings();
    const std::vector<TRangeTable::TColumn>& columns = table.Columns();
    s.Total = columns[1].Numbers;
    s.Occupied = columns[2].Integers;
    // These three columns go cell by cell through FigureOf, so that a missing cell becomes kNone
    // while the lists keep one entry per year, as CheckShape demands.
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        s.McpArea.push_back(FigureOf(columns[3], row));
        s.WeightedX.push_back(FigureOf(columns[4], row));
        s.WeightedY.push_back(FigureOf(columns[5], row));
    }

    // Sections passed by the caller take precedence over those held by the patches. With neither,
    // the scenario is still returned, with its yearly figures and a warning.
    const TResultSections* results = sections != nullptr ? sections : patches->GetResults();
    if (results == nullptr) {
        s.Warnings.push_back(Quoted(file) +
                             ": the result sections were not read: the risks are missing");
        return scenario.release();
    }
    // Summary throws when the file has no results or when a section it reads is malformed,
    // including the thresholds, which are not used here. The exception then leaves this function
    // and the unique_ptr frees the scenario.
    const std::unique_ptr<TFigureTable> summary(TRiskFigures::Summary(results));
    s.Ema = FigureOf(*summary, "ema");
    s.ExtinctionRisk = FigureOf(*summary, "extinction_risk");
    s.QuasiExtinctionRisk = FigureOf(*summary, "quasi_extinction_risk");
    // The summary warns of every section it lacks; the comparison names those its own figures
    // need.
    for (const TSection section : {TSection::Distributions, TSection::Crossings})
        if (!results->Has(section)) s.Warnings.push_back(results->MissingWarning(section));
    return scenario.release();
}

std::vector<std::string> TScenarioComparison::ScenarioFiles(const std::string& baseline,
                                                            const std::vector<std::string>& files) {
    std::vector<std::string> scenarios;
    for (const std::string& file : files) {
        std::error_code error;
        // Comparing the names first settles the plain case without touching the disk; equivalent
        // then catches another path to the same file. With the error_code overload a path that
        // cannot be examined gives false instead of throwing, so that file stays in the list. The
        // order is kept, and so are duplicates among the scenarios.
        if (file == baseline || std::filesystem::equivalent(file, baseline, error)) continue;
        scenarios.push_back(file);
    }
    return scenarios;
}

const std::vector<const char*>& TScenarioComparison::ComparisonColumns() {
    // AddRows writes its cells in exactly this order, so a name added or moved here needs the same
    // change there.
    static const std::vector<const char*> names = {"file",
                                                   "ema",
                                                   "ema_change",
                                                   "extinction_risk",
                                                   "extinction_risk_difference",
                                                   "quasi_extinction_risk",
                                                   "quasi_extinction_risk_difference",
                                                   "last_total",
                                                   "last_total_change",
                                                   "last_occupied",
                                                   "last_occupied_change",
                                                   "last_mcp_area",
                                                   "last_mcp_area_change",
                                                   "centroid_distance",
                                                   "shift_x",
                                                   "shift_y",
                                                   "shift_per_decade",
                                                   "shift_per_decade_difference"};
    return names;
}

const std::vector<const char*>& TScenarioComparison::DifferenceColumns() {
    static const std::vector<const char*> names = {"file",
                                                   "year",
                                                   "total",
                                                   "total_change",
                                                   "occupied",
                                                   "occupied_change",
                                                   "mcp_area",
                                                   "mcp_area_change",
                                                   "centroid_distance"};
    return names;
}

TScenarioComparison::TScenarioComparison(const TScenario* baseline) : Baseline(*baseline) {
    CheckShape(Baseline);
    // CheckShape accepts an empty scenario, since all its sizes are 0. This test gives AddRows a
    // last year to read and Range a first one to print.
    if (Baseline.Years.empty())
        throw std::invalid_argument(Quoted(Baseline.File) + ": the baseline has no years");
    // The kinds must agree with the calls in AddRows: AddText for the file, AddInteger for
    // last_occupied and AddFigure for the rest. The string_view makes the comparison one of
    // characters, not of pointers.
    for (const char* name : ComparisonColumns())
        ComparisonTable.AddColumn(name, std::string_view(name) == "file" ? TKind::Text
                                        : std::string_view(name) == "last_occupied"
                                            ? TKind::Integer
                                            : TKind::Number);
    for (const char* name : DifferenceColumns()) {
        const std::string_view n(name);
        DifferenceTable.AddColumn(name, n == "file"                      ? TKind::Text
                                        : n == "year" || n == "occupied" ? TKind::Integer
                                                                         : TKind::Number);
    }
    // The columns must exist by now. The baseline is compared with itself, so its differences are
    // 0, and so are its changes wherever the figure is there and not 0.
    AddRows(Baseline);
}

void TScenarioComparison::CheckYears(const TScenario* scenario) const {
    CheckShape(*scenario);
    // Equality covers length, order and values, so index i means the same year in both scenarios.
    // A file for 2000 to 2040 is refused against a baseline for 2000 to 2050.
    if (scenario->Years == Baseline.Years) return;
    const std::string range =
        scenario->Years.empty() ? "no years" : "the years " + Range(*scenario);
    throw std::runtime_error(Quoted(scenario->File) + ": " + range +
                             " are not the baseline's years, " + Range(Baseline) + " (" +
                             Quoted(Baseline.File) + "): a scenario must cover the same years");
}

void TScenarioComparison::Add(const TScenario* scenario) {
    // Checked before anything is written, so a refused scenario leaves both tables as they were.
    CheckYears(scenario);
    AddRows(*scenario);
}

void TScenarioComparison::AddRows(const TScenario& s) {
    const TScenario& b = Baseline;
    const std::size_t last = s.Years.size() - 1;

    TFigureTable& c = ComparisonTable;
    // k walks through the columns from left to right and must advance once per cell, whether the
    // figure is there or missing.
    std::size_t k = 0;
    c.AddText(k++, s.File);
    AddFigure(c, k++, Value(s.Ema));
    AddFigure(c, k++, Change(s.Ema, b.Ema));
    AddFigure(c, k++, Value(s.ExtinctionRisk));
    AddFigure(c, k++, Difference(s.ExtinctionRisk, b.ExtinctionRisk));
    AddFigure(c, k++, Value(s.QuasiExtinctionRisk));
    AddFigure(c, k++, Difference(s.QuasiExtinctionRisk, b.QuasiExtinctionRisk));
    AddFigure(c, k++, Value(s.Total[last]));
    AddFigure(c, k++, Change(s.Total[last], b.Total[last]));
    c.AddInteger(k++, s.Occupied[last]);
    // The casts avoid integer division: 30 occupied against 40 gives -0.25, where whole numbers
    // would give 0.
    AddFigure(c, k++,
              Change(static_cast<double>(s.Occupied[last]), static_cast<double>(b.Occupied[last])));
    AddFigure(c, k++, Value(s.McpArea[last]));
    AddFigure(c, k++, Change(s.McpArea[last], b.McpArea[last]));
    // This distance is between the scenario's and the baseline's centroids in the last year, while
    // the two shifts that follow are the scenario's own movement from its first year to its last.
    AddFigure(c, k++,
              Distance(s.WeightedX[last], s.WeightedY[last], b.WeightedX[last], b.WeightedY[last]));
    AddFigure(c, k++, Difference(s.WeightedX[last], s.WeightedX[0]));
    AddFigure(c, k++, Difference(s.WeightedY[last], s.WeightedY[0]));
    const std::optional<double> perDecade = ShiftPerDecade(s);
    AddFigure(c, k++, perDecade);
    const std::optional<double> basePerDecade = ShiftPerDecade(b);
    // Compares lengths only, so the direction of movement plays no part: 4 per decade against the
    // baseline's 2.5 gives 1.5, even when the two moved opposite ways.
    AddFigure(c, k++,
              perDecade && basePerDecade ? Value(*perDecade - *basePerDecade) : std::nullopt);

    TFigureTable& d = DifferenceTable;
    // last is an index, hence the <=; a file of one year still gets one row.
    for (std::size_t row = 0; row <= last; ++row) {
        k = 0;
        d.AddText(k++, s.File);
        d.AddInteger(k++, s.Years[row]);
        AddFigure(d, k++, Value(s.Total[row]));
        // The same row index serves both scenarios, which is valid only because their years were
        // found equal beforehand.
        AddFigure(d, k++, Change(s.Total[row], b.Total[row]));
        d.AddInteger(k++, s.Occupied[row]);
        AddFigure(
            d, k++,
            Change(static_cast<double>(s.Occupied[row]), static_cast<double>(b.Occupied[row])));
        AddFigure(d, k++, Value(s.McpArea[row]));
        AddFigure(d, k++, Change(s.McpArea[row], b.McpArea[row]));
        AddFigure(d, k++,
                  Distance(s.WeightedX[row], s.WeightedY[row], b.WeightedX[row], b.WeightedY[row]));
    }
}

}  // namespace rangelib
