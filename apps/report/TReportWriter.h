#pragma once

#include <rangelib/TRangeReport.h>
#include <rangelib/TRangeTable.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TReportPage.h"

namespace rangelib::report {

// A report's run from the file to the page on disk, the same for RangeReport and the Python and
// R packages: the model is read (the mean abundances only, and the result sections after the
// population blocks), its report computed and its page written through the tools' one output
// writer (apps/common/TOutputFile), so that a run that fails at any point leaves an existing page
// as it was.
class TReportWriter {
  public:
    TReportWriter() = delete;

    // The figure options of `texts` (all but the georeference, which the caller reads with its
    // own errors), read as the tools read their command line. Throws std::invalid_argument
    // "<option>: <reason>" (the packages' names of the options) for a value the library refuses.
    static TRangeSettings ReadSettings(const TReportPage::TOptionTexts& texts);

    // The options' texts of a package's checked values: numbers in their shortest text that
    // reads back the same (as the tools' tables write figures), a clean window of 0 as none,
    // "resolution" for the file's map resolution, an empty `georef` for none.
    static TReportPage::TOptionTexts OptionTexts(int32_t startYear, const std::string& axis,
                                                 double proportion, int64_t clean,
                                                 const std::string& smooth, int64_t window,
                                                 double alpha, double scale, bool scaleByResolution,
                                                 const std::string& georef, double cellLength);

    // Reads `settings.FileName` with `startYear`, computes the report and writes its page to
    // `output`; `warn` receives each of the report's warnings before the page is written.
    // Throws what the reader, the report and the output writer throw.
    static void Write(const TRangeReport::TSettings& settings, int32_t startYear,
                      const TReportPage::TSettings& page, const std::string& output,
                      const std::function<void(const std::string&)>& warn);
};

}  // namespace rangelib::report
