#include "TReportWriter.h"

#include <rangelib/TErrorText.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TScenarioComparison.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "TComparisonPage.h"
#include "TOutputFile.h"
#include "TPageText.h"
#include "TReportPage.h"

namespace rangelib::report {

std::string TReportWriter::Write(const TRangeRequest& request, const std::string& file,
                                 const TPage& page,
                                 const std::function<void(const std::string&)>& warn) {
    const std::string output = page.Output.empty() ? TReportPage::DefaultOutput(file) : page.Output;
    // The mean abundances only (the spread of each patch is not shown), and the sections after
    // the population blocks from where the blocks end, in the one reading of the file.
    TMPParser::TReading reading;
    reading.ReadSections = true;
    const std::unique_ptr<TPatches> patches(request.Load(file, reading));
    const std::unique_ptr<TRangeReport> report(request.Report(patches.get(), file));
    for (const std::string& warning : report->Warnings()) warn(warning);
    TReportPage::TSettings settings;
    settings.Title = page.Title;
    settings.Generator = page.Generator;
    settings.Options = request.ShownOptions();
    // The Red List section, with a generation length: its table and the yearly figures it
    // read; a warning the report gave already (a section the file lacks) is not given twice.
    const std::unique_ptr<TFigureTable> redList(
        request.RedListOf(patches.get(), file, &settings.RedListYearly));
    if (redList) {
        settings.RedList = redList.get();
        for (const std::string& warning : redList->Warnings())
            if (std::find(report->Warnings().begin(), report->Warnings().end(), warning) ==
                report->Warnings().end())
                warn(warning);
    }
    apps::TOutputFile written(output);
    TReportPage(report.get(), std::move(settings)).Write([&](std::string_view text) {
        written.Write(text);
    });
    written.Commit();
    return output;
}

std::string TReportWriter::WriteComparison(const TRangeRequest& request, const TPage& page,
                                           const std::function<void(const std::string&)>& warn) {
    const std::string output =
        page.Output.empty() ? TComparisonPage::DefaultOutput(request.Baseline()) : page.Output;
    // Each file's figures as the comparison table takes them: the request's own, asked for
    // that table.
    TRangeRequest compared(request);
    compared.SetTable(TRangeRequest::TTable::Comparison);
    TComparisonPage::TData data;
    data.Title = page.Title;
    data.Generator = page.Generator;
    data.Options = request.ShownOptions();
    data.Axis = request.Settings().Axis;
    std::unique_ptr<TScenarioComparison> comparison;
    const auto note = [&](const std::vector<std::string>& warnings) {
        for (const std::string& warning : warnings)
            if (std::find(data.Warnings.begin(), data.Warnings.end(), warning) ==
                data.Warnings.end())
                data.Warnings.push_back(warning);
    };
    const std::vector<std::string> files = request.ComparedFiles();
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string& file = files[k];
        try {
            TMPParser::TReading reading;
            reading.ReadSections = true;
            const std::unique_ptr<TPatches> patches(request.Load(file, reading));
            const std::unique_ptr<TRangeRequest::TResult> figures(
                compared.Compute(patches.get(), file));
            const std::unique_ptr<TRangeReport> report(request.Report(patches.get(), file));
            note(figures->Warnings());
            note(report->Warnings());
            if (k == 0) {
                comparison = std::make_unique<TScenarioComparison>(figures->Scenario.get());
                data.PatchX = report->PatchX();
                data.PatchY = report->PatchY();
                const TPageText::TUnits units = TPageText::Units(*report);
                data.LengthUnit = units.Length;
                data.AreaUnit = units.Area;
                data.NorthUp = report->Table().MapFrame().NorthUp();
            } else {
                comparison->Add(figures->Scenario.get());
            }
            data.Files.push_back(TComparisonPage::FileFigures(*figures->Scenario, *report));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            throw std::runtime_error(
                TErrorText::NamingFile(file, TErrorText::Describe(std::current_exception())));
        }
    }
    for (const std::string& warning : data.Warnings) warn(warning);
    const TComparisonPage comparisonPage(comparison.get(), std::move(data));
    apps::TOutputFile written(output);
    comparisonPage.Write([&](std::string_view text) { written.Write(text); });
    written.Commit();
    return output;
}

}  // namespace rangelib::report
