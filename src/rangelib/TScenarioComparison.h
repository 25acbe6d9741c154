#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace rangelib {

// Scenarios of one model compared with a baseline: the table modellers publish (how much lower
// the expected minimum abundance is, how much higher the risks, how far and how fast the range
// moves) and its long form, year by year.
//
// Each file's figures come from the library's own tables: the years table (TRangeTable: total,
// occupied, mcp_area and the weighted centroid, never smoothed, so that the shifts are the
// file's) and the summary (TRiskFigures::Summary: ema and the risks). They are kept as a
// TScenario, a few numbers per year, so that many files can be read apart (on threads, on other
// machines) and compared afterwards.
//
// The comparison: one row per file, the baseline first (compared with itself), then the
// scenarios in the order added. Columns, X_b being the baseline's figure:
//   file; ema, ema_change ((X - X_b) / X_b); extinction_risk, extinction_risk_difference
//   (X - X_b); quasi_extinction_risk, quasi_extinction_risk_difference; last_total,
//   last_total_change (the years table's total in the last year); last_occupied,
//   last_occupied_change; last_mcp_area, last_mcp_area_change; centroid_distance (between this
//   file's and the baseline's weighted centroids in the last year); shift_x, shift_y (the
//   weighted centroid of the last year minus that of the first); shift_per_decade (the length of
//   the shift x 10 / (last year - first year)), shift_per_decade_difference.
// The differences: file, year, total, total_change, occupied, occupied_change, mcp_area,
// mcp_area_change, centroid_distance; one row per file and year, the baseline's included, each
// change against the baseline in the same year.
//
// A figure without a value (a year without individuals, a one-year file's shift per decade, a
// risk of a file without its sections) is missing, and so is a relative change whose base is 0
// or missing, and a difference of which either side is missing.
class TScenarioComparison {
  public:
    // The figures of one file that a comparison draws on. NaN stands for a figure without a
    // value. Every per-year list has one entry per year of Years.
    struct TScenario {
        static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

        std::string File;  // as the user named it
        std::vector<int32_t> Years;
        std::vector<double> Total;
        std::vector<int64_t> Occupied;
        std::vector<double> McpArea;
        std::vector<double> WeightedX, WeightedY;  // unsmoothed
        double Ema = kNone;
        double ExtinctionRisk = kNone;
        double QuasiExtinctionRisk = kNone;
        // What the user should hear about (a section the file lacks, a resolution asked for
        // that it does not give), each a whole sentence naming the file.
        std::vector<std::string> Warnings;
    };

    // The figures of the file `file`, read as `patches` (with the settings of every figure;
    // a smoothing asked for is left out). The risks come from `sections` (the file's result
    // sections, TResultSections::Read), else from those the collection keeps (GetResults);
    // those missing leave their figures NaN with the summary's warning. Throws what the range
    // table and the summary throw (a file without results, a malformed section). The caller
    // owns the result.
    static TScenario* Figures(TPatches* patches, const TRangeSettings& settings,
                              const std::string& file, const TResultSections* sections = nullptr);

    // The files that get a row after the baseline's: `files` in order, without those that
    // name the baseline (as given, or the same file on disk); a file named twice stays twice.
    static std::vector<std::string> ScenarioFiles(const std::string& baseline,
                                                  const std::vector<std::string>& files);

    static const std::vector<const char*>& ComparisonColumns();
    static const std::vector<const char*>& DifferenceColumns();

    // A comparison holding the baseline's rows, compared with itself. The figures are copied.
    explicit TScenarioComparison(const TScenario* baseline);
    TScenarioComparison(const TScenarioComparison&) = delete;
    TScenarioComparison& operator=(const TScenarioComparison&) = delete;

    // Throws std::runtime_error when the scenario does not cover the baseline's years, naming
    // both files and both year ranges.
    void CheckYears(const TScenario* scenario) const;
    // Adds the scenario's rows to both tables; throws as CheckYears does, adding nothing.
    void Add(const TScenario* scenario);

    const TFigureTable& Comparison() const { return ComparisonTable; }
    const TFigureTable& Differences() const { return DifferenceTable; }

  private:
    void AddRows(const TScenario& scenario);

    TScenario Baseline;
    TFigureTable ComparisonTable;
    TFigureTable DifferenceTable;
};

}  // namespace rangelib
