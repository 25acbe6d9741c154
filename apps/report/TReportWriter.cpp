#include "TReportWriter.h"

#include <rangelib/TErrorText.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TScenarioComparison.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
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

namespace {

// What the comparison page keeps of one file once it is read: its scenario's figures, what the
// page draws of it and its warnings (the figures', then the report's); of the baseline also its
// map. The collection and the report are dropped as soon as these are taken.
struct TReadFile {
    std::unique_ptr<TRangeRequest::TResult> Figures;
    TComparisonPage::TFile Drawn;
    std::vector<std::string> Warnings;
    std::vector<double> PatchX, PatchY;
    TPageText::TUnits Units;
    bool NorthUp = false;
    std::exception_ptr Failure;  // the file's failure, naming it (std::bad_alloc as it came)
};

// The failure of a file as the comparison page reports it: named after the file, but for a lack
// of memory.
std::exception_ptr NamedFailure(const std::string& file, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return std::current_exception();
    } catch (...) {
        return std::make_exception_ptr(
            std::runtime_error(TErrorText::NamingFile(file, TErrorText::Describe(failure))));
    }
}

}  // namespace

std::string TReportWriter::WriteComparison(const TRangeRequest& request, const TPage& page,
                                           const std::function<void(const std::string&)>& warn,
                                           unsigned jobs) {
    const std::string output =
        page.Output.empty() ? TComparisonPage::DefaultOutput(request.Baseline()) : page.Output;
    // Each file's figures as the comparison table takes them: the request's own, asked for
    // that table.
    TRangeRequest compared(request);
    compared.SetTable(TRangeRequest::TTable::Comparison);
    const std::vector<std::string> files = request.ComparedFiles();

    // The files are read on up to `jobs` threads (this one among them), each taking the next
    // file not yet taken, so that at most that many collections are in memory; the cores are
    // shared out among the files read at once. A failure stops the taking of files after it:
    // the page reports the first file, in order, that fails, as one reading after another would.
    if (jobs == 0) jobs = TRangeRequest::DefaultJobs();
    const std::size_t workers = std::min<std::size_t>(jobs, files.size());
    TMPParser::TReading reading;
    reading.ReadSections = true;
    if (workers > 1)
        reading.Threads =
            std::max(1u, TRangeRequest::DefaultJobs() / static_cast<unsigned>(workers));
    std::vector<TReadFile> read(files.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailed{files.size()};
    const auto readFiles = [&] {
        for (std::size_t k; (k = next++) < files.size() && k < firstFailed;) {
            TReadFile& into = read[k];
            try {
                const std::unique_ptr<TPatches> patches(request.Load(files[k], reading));
                into.Figures.reset(compared.Compute(patches.get(), files[k]));
                const std::unique_ptr<TRangeReport> report(request.Report(patches.get(), files[k]));
                into.Warnings = into.Figures->Warnings();
                into.Warnings.insert(into.Warnings.end(), report->Warnings().begin(),
                                     report->Warnings().end());
                if (k == 0) {
                    into.PatchX = report->PatchX();
                    into.PatchY = report->PatchY();
                    into.Units = TPageText::Units(*report);
                    into.NorthUp = report->Table().MapFrame().NorthUp();
                }
                into.Drawn = TComparisonPage::FileFigures(*into.Figures->Scenario, *report);
            } catch (...) {
                into.Failure = NamedFailure(files[k], std::current_exception());
                for (std::size_t seen = firstFailed; k < seen;)
                    if (firstFailed.compare_exchange_weak(seen, k)) break;
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(readFiles);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: those running take every file
        }
    }
    readFiles();
    for (std::thread& thread : threads) thread.join();

    // The page's data, file after file in order.
    TComparisonPage::TData data;
    data.Title = page.Title;
    data.Generator = page.Generator;
    data.Options = request.ShownOptions();
    data.Axis = request.Settings().Axis;
    std::unique_ptr<TScenarioComparison> comparison;
    for (std::size_t k = 0; k < files.size(); ++k) {
        TReadFile& file = read[k];
        if (file.Failure) std::rethrow_exception(file.Failure);
        for (const std::string& warning : file.Warnings)
            if (std::find(data.Warnings.begin(), data.Warnings.end(), warning) ==
                data.Warnings.end())
                data.Warnings.push_back(warning);
        if (k == 0) {
            comparison = std::make_unique<TScenarioComparison>(file.Figures->Scenario.get());
            data.PatchX = std::move(file.PatchX);
            data.PatchY = std::move(file.PatchY);
            data.LengthUnit = file.Units.Length;
            data.AreaUnit = file.Units.Area;
            data.NorthUp = file.NorthUp;
        } else {
            try {
                comparison->Add(file.Figures->Scenario.get());
            } catch (...) {
                std::rethrow_exception(NamedFailure(files[k], std::current_exception()));
            }
        }
        data.Files.push_back(std::move(file.Drawn));
        file.Figures.reset();
    }
    for (const std::string& warning : data.Warnings) warn(warning);
    const TComparisonPage comparisonPage(comparison.get(), std::move(data));
    apps::TOutputFile written(output);
    comparisonPage.Write([&](std::string_view text) { written.Write(text); });
    written.Commit();
    return output;
}

}  // namespace rangelib::report
