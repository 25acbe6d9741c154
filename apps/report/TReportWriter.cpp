#include "TReportWriter.h"

#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeReport.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "TOutputFile.h"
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

}  // namespace rangelib::report
