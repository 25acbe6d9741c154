#include "TReportWriter.h"

#include <rangelib/TPatches.h>
#include <rangelib/TRangeReport.h>

#include <algorithm>
#include <memory>

#include "TOutputFile.h"
#include "TReportPage.h"

namespace rangelib::report {

std::string TReportWriter::Write(const TRangeRequest& request, const std::string& file,
                                 const TPage& page,
                                 const std::function<void(const std::string&)>& warn) {
    const std::string output = page.Output.empty() ? TReportPage::DefaultOutput(file) : page.Output;
    // The mean abundances only: the spread of each patch is not shown.
    const std::unique_ptr<TPatches> patches(request.Load(file));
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
    written.Write(TReportPage(report.get(), std::move(settings)).Text());
    written.Commit();
    return output;
}

}  // namespace rangelib::report
