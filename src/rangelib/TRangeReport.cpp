#include <rangelib/TRangeReport.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/detail/TAbundanceClasses.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace rangelib {

int TRangeReport::AbundanceClass(double abundance, double smallest, double largest) {
    return detail::TAbundanceClasses(kAbundanceClasses, smallest, largest).Formula(abundance);
}

// The range table's own walk over the years also gives the map of the occupied patches and
// their abundance classes (those of the cleaned collection when cleaning is asked for, as the
// figures count them): the blocks are walked once for both.
TRangeReport::TRangeReport(TPatches* patches, const TSettings& settings,
                           const TResultSections* sections)
    : Given(settings) {
    Figures = std::make_unique<TRangeTable>(patches, settings.Figures,
                                            std::vector<TRangeTable::TColumnId>{},
                                            settings.FileName, nullptr, kAbundanceClasses);
    WarningTexts = Figures->Warnings();
    AddReplicationFigures(patches, sections);

    // Every patch of the file, drawn faint where it is empty.
    const TMapFrame& frame = Figures->MapFrame();
    const double scale = Figures->Scale();
    ByResolution = !settings.Figures.Georef && settings.Figures.ScaleByResolution &&
                   patches->HasResolution() && scale == patches->GetResolution();
    LocationX.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    LocationY.reserve(LocationX.capacity());
    patches->ForEachPatch([&](const TPatch& patch) {
        LocationX.push_back(frame.X(patch.GetX()));
        LocationY.push_back(frame.Y(patch.GetY()));
    });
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
