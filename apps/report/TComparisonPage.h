#pragma once

#include <rangelib/TRangeReport.h>
#include <rangelib/TScenarioComparison.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rangelib::report {

// The comparison page: scenarios of one model against a baseline as one HTML file, complete in
// itself. It shows the comparison table (TScenarioComparison, as RangeMetrics --table
// comparison writes it), charts of each file's yearly figures, the risk curves of every file,
// and a map of the baseline's patches with every file's centroid track and last year's
// polygon. Its template, script and the report's style sheet and chart library are built into
// this target (compare.html, compare.js, page.css, Chart.js); the script only draws the figures
// it is given here.
class TComparisonPage {
  public:
    // Beyond this many files the page draws the baseline, the best and the worst scenario (by
    // ema_change) in colour and the others in grey: the palette tells no more apart.
    static constexpr std::size_t kColouredFiles = 8;

    // What the page draws of one file, from its figures for the comparison (the yearly series)
    // and its report (the spread of the total, the risk curves, the polygons).
    struct TFile {
        std::string Name;  // as the user named it
        std::vector<int32_t> Years;
        std::vector<double> Total;
        std::vector<double> TotalLow, TotalHigh;  // mean -/+ sd; empty when the file gives no sd
        std::vector<double> Occupied;
        std::vector<double> McpArea;
        std::vector<double> CentroidX, CentroidY;  // the weighted centroid, unsmoothed
        std::vector<double> Position;              // the weighted centroid along the chosen axis
        // The risk table's columns by name (TRiskFigures::RiskColumns); empty when it is left out.
        std::vector<std::pair<std::string, std::vector<double>>> Risk;
        std::vector<double> LastHull;  // x0, y0, x1, y1, ... of the last year's polygon
    };
    static TFile FileFigures(const TScenarioComparison::TScenario& scenario,
                             const TRangeReport& report);

    struct TData {
        std::string Title;      // empty: "Comparison with <the baseline's name>"
        std::string Generator;  // the program that writes the page
        std::vector<std::pair<std::string, std::string>> Options;
        std::vector<std::string> Warnings;
        // The baseline's map: every patch, its units and which way its y grows.
        std::vector<double> PatchX, PatchY;
        std::string LengthUnit, AreaUnit;
        bool NorthUp = false;
        char Axis = 'Y';
        std::vector<TFile> Files;  // the baseline first, in the order of the comparison's rows
    };

    // The page's file when none is asked for: the baseline's name with its extension replaced
    // by "-comparison.html".
    static std::string DefaultOutput(const std::string& baseline);

    // A page of `comparison`, which must outlive it and is only read, with `data`, one file for
    // each of its rows.
    TComparisonPage(const TScenarioComparison* comparison, TData data);

    using TSink = std::function<void(std::string_view text)>;
    // The whole page, handed to `write` piece after piece, or returned.
    void Write(const TSink& write) const;
    std::string Text() const;
    // The JSON text of the page's data.
    std::string DataJson() const;

  private:
    std::string Title() const;

    const TScenarioComparison* Comparison;
    TData Data;
};

}  // namespace rangelib::report
