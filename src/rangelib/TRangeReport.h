#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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
// The library computes the figures only: the page itself (its data as JSON, its template, style,
// script and chart library) is written beside the page's script, in apps/report/
// (rangelib::report::TReportPage), which RangeReport and the Python and R packages link.
class TRangeReport {
  public:
    struct TSettings {
        TRangeSettings Figures;
        // The model's file name as the page shows it, and as messages name it.
        std::string FileName;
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

    // The settings the report was computed with.
    const TSettings& Settings() const { return Given; }

    // The map's figures. Every patch's location, scaled as the figures are, in collection order.
    const std::vector<double>& PatchX() const { return LocationX; }
    const std::vector<double>& PatchY() const { return LocationY; }
    // The patches left after cleaning (all of them without it).
    std::size_t KeptPatches() const { return Figures->KeptPatches(); }
    // Whether the coordinates are in km: scaled by the file's resolution.
    bool ResolutionApplied() const { return ByResolution; }
    // Per year of the table: a bit mask of the occupied patches (bit i % 8 of byte i / 8 for the
    // patch i in collection order), then the abundance class (AbundanceClass) of each occupied
    // patch, one byte each, in collection order.
    const std::vector<std::string>& Occupied() const { return Figures->OccupiedMaps(); }
    // Per year of the table: the minimum convex polygon whose area the table gives, as x0, y0,
    // x1, y1, ... counterclockwise.
    const std::vector<std::vector<double>>& Hulls() const { return Figures->Corners(); }
    // The extremes of the occupied abundances over every patch and year, which the classes span:
    // 0 when nothing is occupied, HUGE_VAL when only infinite abundances are.
    double SmallestAbundance() const { return Figures->SmallestAbundance(); }
    double LargestAbundance() const { return Figures->LargestAbundance(); }

  private:
    void AddReplicationFigures(TPatches* patches, const TResultSections* sections);

    TSettings Given;
    std::unique_ptr<TRangeTable> Figures;
    std::vector<std::string> WarningTexts;
    std::vector<double> LocationX;
    std::vector<double> LocationY;
    bool ByResolution = false;
    std::unique_ptr<TRangeTable> Spread;
    std::unique_ptr<TFigureTable> Summary;
    std::unique_ptr<TFigureTable> Risk;
    std::unique_ptr<TFigureTable> Crossings;
};

}  // namespace rangelib
