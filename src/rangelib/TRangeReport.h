#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rangelib {

// A range report: one HTML page, complete in itself, that shows a model's range year by year (a
// map of the patches with each year's minimum convex polygon, the weighted centroid's track and
// the edge centroids), charts of the yearly figures, and the yearly table with a button that
// saves it as CSV. Beside them, what the file's results hold about the replications: the spread
// of the total and of the occupied patches year by year, the file's summary figures, the risk
// curves and the probabilities of crossing the thresholds. The report computes every figure
// here, with the library (TRangeTable, TRiskFigures, TYearBlock, TPointTools); the page's script
// only draws what it is given.
//
// The page is assembled from parts that the caller supplies (TPageParts): the command embeds
// them in its executable, so that the library itself carries no page and no chart library.
class TRangeReport {
  public:
    struct TSettings {
        TRangeSettings Figures;
        // The model's file name as the header shows it, and as messages name it.
        std::string FileName;
        // The heading of the page; empty: the file's name.
        std::string Title;
        // The options as the header lists them: name and value, in order.
        std::vector<std::pair<std::string, std::string>> Options;
        // The program and version that wrote the page, e.g. "RangeReport 1.0.0".
        std::string Generator;
    };

    // The page's parts: an HTML template whose markers {{TITLE}}, {{GENERATOR}}, {{STYLE}},
    // {{DATA}}, {{CHART_LIBRARY}} and {{SCRIPT}} the report fills in, its style sheet, its
    // script and the chart library the script draws with.
    struct TPageParts {
        std::string_view Template;
        std::string_view Style;
        std::string_view Script;
        std::string_view ChartLibrary;
    };

    // The number of abundance classes the map colours patches by.
    static constexpr int kAbundanceClasses = 255;
    // The class of an occupied patch's abundance: 1 to kAbundanceClasses, evenly spaced in the
    // logarithm of the abundance from `smallest` to `largest` (the extremes over every year);
    // kAbundanceClasses when they are equal, or for an infinite abundance.
    static int AbundanceClass(double abundance, double smallest, double largest);

    // Computes everything the page shows. Throws what TRangeTable throws for a collection it
    // refuses. The collection is only read.
    //
    // The figures of the replications come from `sections` (the whole file, as
    // TResultSections::Read gives it), else from the collection's results ("Pop. ALL" only).
    // They never keep a report from being written: a section the file lacks leaves out the
    // figures that need it, with the warning the tables give; a malformed one leaves them out
    // with a warning that holds its message (naming the file, the section and the line).
    TRangeReport(TPatches* patches, const TSettings& settings,
                 const TResultSections* sections = nullptr);
    TRangeReport(const TRangeReport&) = delete;
    TRangeReport& operator=(const TRangeReport&) = delete;
    ~TRangeReport();

    // The yearly figures, as RangeMetrics tables them with the same settings.
    const TRangeTable& Table() const { return *Figures; }
    // What a user should hear about (the range table's warnings, then those of the figures of
    // the replications, each once); the page lists them too.
    const std::vector<std::string>& Warnings() const { return WarningTexts; }

    // The figures of the replications, each nullptr when it is left out (a malformed section):
    // the yearly statistics across the replications (year, then the columns of "Pop. ALL" and
    // "Occupancy" that are not malformed), as RangeMetrics tables them with --columns; the
    // file's summary row, its risk curves at the distributions' values and its crossings, as
    // RangeMetrics's --table summary, risk and crossings give them.
    const TRangeTable* SpreadTable() const { return Spread.get(); }
    const TFigureTable* SummaryTable() const { return Summary.get(); }
    const TFigureTable* RiskTable() const { return Risk.get(); }
    const TFigureTable* CrossingTable() const { return Crossings.get(); }

    // The whole page. Throws std::invalid_argument when the template lacks a marker.
    std::string Page(const TPageParts& parts) const;

    // The JSON text of the page's data, as {{DATA}} receives it (the writer escapes "<", so
    // that no text in it can end the script element that holds it).
    std::string DataJson() const;

  private:
    void AddReplicationFigures(TPatches* patches, const TResultSections* sections);

    TSettings Settings;
    std::unique_ptr<TRangeTable> Figures;
    std::vector<std::string> WarningTexts;
    std::string TableText;       // the yearly table as CSV
    std::vector<double> PatchX;  // every patch's location, scaled, in collection order
    std::vector<double> PatchY;
    std::size_t KeptPatches = 0;     // the patches left after --clean
    bool ResolutionApplied = false;  // the coordinates are in km: scaled by the file's resolution
    std::vector<std::string> Occupied;       // per year: bit mask of occupied patches, then classes
    std::vector<std::vector<double>> Hulls;  // per year: x0, y0, x1, y1, ... counterclockwise
    double SmallestAbundance = 0;            // over every occupied patch and year; 0 when none
    double LargestAbundance = 0;
    std::unique_ptr<TRangeTable> Spread;
    std::unique_ptr<TFigureTable> Summary;
    std::unique_ptr<TFigureTable> Risk;
    std::unique_ptr<TFigureTable> Crossings;
};

}  // namespace rangelib
