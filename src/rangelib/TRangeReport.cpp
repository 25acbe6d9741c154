#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/TYearBlock.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace rangelib {

namespace {

// The position of each patch of `subset` in `all`; both list names in collection order, and
// every name of `subset` is in `all` (a cleaned collection keeps a part of the patches).
std::vector<int32_t> PositionsIn(const std::vector<std::string>& all,
                                 const std::vector<std::string>& subset) {
    std::vector<int32_t> positions;
    positions.reserve(subset.size());
    std::size_t at = 0;
    for (const std::string& name : subset) {
        while (at < all.size() && all[at] != name) ++at;
        if (at == all.size()) throw std::logic_error("a cleaned patch is not in the collection");
        positions.push_back(static_cast<int32_t>(at));
    }
    return positions;
}

// AbundanceClass for an abundance whose logarithm is given, between extremes whose logarithms
// are `low` and low + span: the report classes millions of abundances between the same
// extremes, and takes their logarithms once.
int ClassOfLogarithm(double logarithm, double low, double span) {
    const double t = (logarithm - low) / span;
    if (!(t > 0)) return 1;
    const double below = std::floor(t * TRangeReport::kAbundanceClasses);
    if (below >= TRangeReport::kAbundanceClasses - 1) return TRangeReport::kAbundanceClasses;
    return 1 + static_cast<int>(below);
}

}  // namespace

int TRangeReport::AbundanceClass(double abundance, double smallest, double largest) {
    if (abundance == HUGE_VAL || !(largest > smallest)) return kAbundanceClasses;
    const double low = std::log(smallest);
    return ClassOfLogarithm(std::log(abundance), low, std::log(largest) - low);
}

TRangeReport::TRangeReport(TPatches* patches, const TSettings& settings,
                           const TResultSections* sections)
    : Given(settings) {
    Figures = std::make_unique<TRangeTable>(
        patches, settings.Figures, std::vector<TRangeTable::TColumnId>{}, settings.FileName);
    WarningTexts = Figures->Warnings();
    AddReplicationFigures(patches, sections);

    // Every patch of the file, drawn faint where it is empty.
    const TMapFrame& frame = Figures->MapFrame();
    const double scale = Figures->Scale();
    ByResolution = !settings.Figures.Georef && settings.Figures.ScaleByResolution &&
                   patches->HasResolution() && scale == patches->GetResolution();
    {
        const TPointTools::TOwnedPoints locations(patches->GetCoordinates());
        for (const TPoint* location : locations.Get()) {
            LocationX.push_back(frame.X(location->X()));
            LocationY.push_back(frame.Y(location->Y()));
        }
    }

    // The occupied patches (abundance above 0, as SiftOccupied and TOccupiedTable take them):
    // those of the cleaned collection when cleaning is asked for, as the figures count them.
    std::unique_ptr<TPatches> cleaned;
    TPatches* mapped = patches;
    if (settings.Figures.CleanWindow > 0) {
        cleaned.reset(TCentroidTools::CleanPatches(patches, settings.Figures.CleanWindow));
        mapped = cleaned.get();
    }
    Kept = static_cast<std::size_t>(mapped->GetNumPatches());

    const std::vector<int32_t>& years = Figures->Years();
    const std::size_t yearCount = years.size();
    const std::size_t maskBytes = (LocationX.size() + 7) / 8;
    OccupiedBytes.assign(yearCount, std::string(maskBytes, '\0'));
    Polygons.assign(yearCount, {});
    if (Kept == 0 || yearCount == 0) return;

    // The walk goes year by year through blocks of years (TYearBlock), holding one year's
    // occupied patches at a time: a table of every occupied patch and year would hold millions
    // of rows for a large model.
    std::vector<const TPatch*> ordered;
    ordered.reserve(Kept);
    mapped->ForEachPatch([&](const TPatch& patch) { ordered.push_back(&patch); });
    const std::vector<int32_t> positions =
        mapped == patches ? std::vector<int32_t>{}
                          : PositionsIn(patches->GetNames(), mapped->GetNames());
    TYearBlock block(ordered);

    // First the extremes of the occupied abundances, which the classes span: one pass along
    // each patch's series, in the order its values are stored.
    bool any = false;
    bool anyOccupied = false;
    const int32_t firstYear = years.front();
    const int32_t lastYear = years.back();
    for (const TPatch* patch : ordered)
        patch->Years.ForEach([&](int32_t year, double value) {
            if (!(value > 0) || year < firstYear || year > lastYear) return;
            anyOccupied = true;
            if (!std::isfinite(value)) return;
            Smallest = any ? std::min(Smallest, value) : value;
            Largest = any ? std::max(Largest, value) : value;
            any = true;
        });
    if (!anyOccupied) return;
    if (!any) Smallest = Largest = HUGE_VAL;
    const bool oneClass = !(Largest > Smallest);
    const double low = std::log(Smallest);
    const double span = std::log(Largest) - low;
    const auto classOf = [&](double abundance) {
        if (abundance == HUGE_VAL || oneClass) return kAbundanceClasses;
        return ClassOfLogarithm(std::log(abundance), low, span);
    };

    block.ForEachYear(
        years.front(), yearCount, [&](std::size_t index, const TYearBlock::TColumn& column) {
            std::string& bytes = OccupiedBytes[index];
            for (std::size_t i = 0; i < ordered.size(); ++i) {
                const double* value = column.Find(i);
                if (value == nullptr || !(*value > 0)) continue;
                const std::size_t patch =
                    positions.empty() ? i : static_cast<std::size_t>(positions[i]);
                bytes[patch / 8] = static_cast<char>(bytes[patch / 8] | (1 << (patch % 8)));
                bytes += static_cast<char>(classOf(*value));
            }
        });
    // Each year's polygon is the one whose area the table gives.
    Polygons = Figures->Corners();
}

TRangeReport::~TRangeReport() = default;

// The figures of the replications. A report always shows them, so that a malformed section does
// not refuse the page, as it makes RangeMetrics refuse its table: the figures that need it are
// left out, with a warning that holds the section's message.
void TRangeReport::AddReplicationFigures(TPatches* patches, const TResultSections* sections) {
    using TSection = TResultSections::TSection;
    using TColumnId = TRangeTable::TColumnId;
    const TResultSections* results = sections != nullptr ? sections : patches->GetResults();
    std::vector<std::string> warnings;
    const auto leftOut = [&](const std::exception& error, const char* what) {
        warnings.push_back(std::string(error.what()) + "; the report leaves out " + what);
    };

    // The yearly statistics, as RangeMetrics's --columns gives them. They are the file's figures,
    // which no option changes: the table is asked for them alone, without cleaning or scaling
    // (which would only repeat the main table's work and warnings).
    struct TPart {
        TSection Section;
        std::vector<TColumnId> Columns;
        const char* What;
    };
    const TPart parts[] = {
        {TSection::Total,
         {TColumnId::TotalSd, TColumnId::TotalMin, TColumnId::TotalMax},
         "the total's spread across the replications"},
        {TSection::Occupancy,
         {TColumnId::OccupiedMean, TColumnId::OccupiedSd, TColumnId::OccupiedMin,
          TColumnId::OccupiedMax},
         "the occupied patches across the replications"},
    };
    std::vector<TColumnId> columns{TColumnId::Year};
    for (const TPart& part : parts) {
        try {
            if (results != nullptr)
                part.Section == TSection::Total ? (void)results->Total()
                                                : (void)results->Occupancy();
        } catch (const std::runtime_error& error) {
            leftOut(error, part.What);
            continue;
        }
        columns.insert(columns.end(), part.Columns.begin(), part.Columns.end());
    }
    if (columns.size() > 1) {
        Spread = std::make_unique<TRangeTable>(patches, TRangeSettings{}, columns, Given.FileName,
                                               results);
        warnings.insert(warnings.end(), Spread->Warnings().begin(), Spread->Warnings().end());
    }

    // The file's summary, risk curves and crossings, as RangeMetrics's --table summary, risk and
    // crossings give them. Without a "Pop. ALL" block the file holds no results of the
    // replications at all: one warning says so (the figures of the range come from the
    // population blocks).
    if (results == nullptr || results->State(TSection::Total) == TResultSections::TState::Missing) {
        warnings.push_back(
            results != nullptr
                ? results->MissingWarning(TSection::Total)
                : (Given.FileName.empty() ? std::string("the model")
                                          : "\"" + Given.FileName + "\"") +
                      ": the results of the replications were not read: the figures that need "
                      "them are missing");
    } else {
        const auto compute = [&](std::unique_ptr<TFigureTable>& into, auto make, const char* what) {
            try {
                into.reset(make());
                warnings.insert(warnings.end(), into->Warnings().begin(), into->Warnings().end());
            } catch (const std::runtime_error& error) {
                leftOut(error, what);
            }
        };
        compute(
            Summary, [&] { return TRiskFigures::Summary(results); },
            "the summary figures of the replications");
        compute(
            Risk, [&] { return TRiskFigures::RiskCurves(results); }, "the risk curves");
        compute(
            Crossings, [&] { return TRiskFigures::Crossings(results); },
            "the probabilities of crossing the thresholds");
    }

    // Each warning once: the tables warn for the same missing section each.
    for (std::string& warning : warnings)
        if (std::find(WarningTexts.begin(), WarningTexts.end(), warning) == WarningTexts.end())
            WarningTexts.push_back(std::move(warning));
}

}  // namespace rangelib
