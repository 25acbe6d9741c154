#pragma once

#include <rangelib/TRangeRequest.h>

#include <functional>
#include <string>

namespace rangelib::report {

// A report's run from the file to the page on disk, the same for RangeReport and the Python and
// R packages: the model is read with the request's start year (the mean abundances only), its
// report computed by the request (TRangeRequest::Report) and its page, whose header lists the
// request's options (TRangeRequest::ShownOptions), written through the tools' one output writer
// (apps/common/TOutputFile), so that a run that fails at any point leaves an existing page as it
// was. The front ends only fill the request: every default, rule and message is the library's.
class TReportWriter {
  public:
    TReportWriter() = delete;

    // What the page shows beside the request's figures and options, and where it goes.
    struct TPage {
        std::string Title;      // the page's heading; empty: the file's name
        std::string Generator;  // the program that writes it (TReportPage::DefaultGenerator)
        std::string Output;     // the page's file; empty: TReportPage::DefaultOutput(file)
    };

    // Reads `file` as `request` (checked, its start year set and its georeference read) asks,
    // computes the report and writes its page; `warn` receives each of the report's warnings
    // before the page is written. Returns the page's file. Throws what the reader, the report
    // and the output writer throw.
    static std::string Write(const TRangeRequest& request, const std::string& file,
                             const TPage& page,
                             const std::function<void(const std::string&)>& warn);

    // The comparison page of the files `request` compares (TRangeRequest::ComparedFiles: the
    // baseline, then the scenarios), each read once: its figures for the comparison table and
    // its report for the spread, the risks and the polygons. `warn` receives every warning of
    // the files, each once, before the page is written. Returns the page's file (empty Output:
    // TComparisonPage::DefaultOutput of the baseline). Throws what the reader, the figures and
    // the output writer throw, naming the file that failed, and when a scenario covers other
    // years than the baseline. The files are read `jobs` at a time (0:
    // TRangeRequest::DefaultJobs()); the page and the failure reported are the same on any number.
    static std::string WriteComparison(const TRangeRequest& request, const TPage& page,
                                       const std::function<void(const std::string&)>& warn,
                                       unsigned jobs = 0);
};

}  // namespace rangelib::report
