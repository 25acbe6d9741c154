// report(): RangeReport's page, written from R. The page comes from the report's page target
// (the project's apps/report/, copied into report/ by scripts/prepare-r-package.sh), the one
// RangeReport links: the same request gives the same bytes. The R wrapper checks the arguments
// and passes them here as checked values; they are handed on as the texts the tools read, so that
// the options listed in the page's header are those RangeReport lists for the same values.
//
// As everywhere in the package, nothing thrown here crosses into R: a failure comes back as a
// character string of class "rangelib_failure", which the R wrapper raises once this frame has
// returned, and R objects are made inside Rcpp::unwindProtect.

#include <Rcpp.h>
#include <rangelib/TErrorText.h>
#include <rangelib/TGeoreference.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "TReportPage.h"
#include "TReportWriter.h"

using namespace rangelib;

namespace {

SEXP Strings(const std::vector<std::string>& texts) {
    SEXP result = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(texts.size())));
    for (std::size_t i = 0; i < texts.size(); ++i)
        SET_STRING_ELT(
            result, static_cast<R_xlen_t>(i),
            Rf_mkCharLenCE(texts[i].data(), static_cast<int>(texts[i].size()), CE_NATIVE));
    UNPROTECT(1);
    return result;
}

}  // namespace

// list(output = the page's file, warnings = the report's warnings), or a "rangelib_failure".
// [[Rcpp::export(name = ".report", rng = false)]]
SEXP WriteReport(std::string path, double startYearValue, std::string output, std::string title,
                 std::string axis, double proportion, int clean, std::string smooth, double window,
                 double alpha, double scale, bool scaleByResolution, std::string georef,
                 double cellLength) {
    std::string target;
    std::vector<std::string> warnings;
    std::string failure;
    try {
        // report() passes a whole start year within the 32-bit range, and whole windows
        const auto startYear = static_cast<int32_t>(startYearValue);
        const report::TReportPage::TOptionTexts texts = report::TReportWriter::OptionTexts(
            startYear, axis, proportion, clean, smooth, static_cast<int64_t>(window), alpha, scale,
            scaleByResolution, georef, cellLength);
        TRangeReport::TSettings settings;
        settings.FileName = path;
        settings.Figures = report::TReportWriter::ReadSettings(texts);
        if (!georef.empty()) {
            const std::unique_ptr<TGeoreference> read(TGeoreference::Read(georef, cellLength));
            settings.Figures.Georef = *read;
        }
        report::TReportPage::TSettings page;
        page.Title = title;
        page.Generator = report::TReportPage::DefaultGenerator();
        page.Options = report::TReportPage::ShownOptions(texts, settings.Figures.Smoothing);
        target = output.empty() ? report::TReportPage::DefaultOutput(path) : output;
        report::TReportWriter::Write(
            settings, startYear, page, target,
            [&](const std::string& warning) { warnings.push_back(warning); });
    } catch (...) {
        failure = TErrorText::Describe(std::current_exception());
    }
    return Rcpp::unwindProtect([&]() -> SEXP {
        if (!failure.empty() || target.empty()) {
            SEXP result = PROTECT(Strings({failure}));
            Rf_setAttrib(result, R_ClassSymbol, Rf_mkString("rangelib_failure"));
            UNPROTECT(1);
            return result;
        }
        SEXP result = PROTECT(Rf_allocVector(VECSXP, 2));
        SET_VECTOR_ELT(result, 0, Strings({target}));
        SET_VECTOR_ELT(result, 1, Strings(warnings));
        SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
        SET_STRING_ELT(names, 0, Rf_mkChar("output"));
        SET_STRING_ELT(names, 1, Rf_mkChar("warnings"));
        Rf_setAttrib(result, R_NamesSymbol, names);
        UNPROTECT(2);
        return result;
    });
}
