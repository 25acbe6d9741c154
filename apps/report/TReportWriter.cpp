#include "TReportWriter.h"

#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeOptions.h>
#include <rangelib/TResultSections.h>

#include <charconv>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "TOutputFile.h"

namespace rangelib::report {

TRangeSettings TReportWriter::ReadSettings(const TReportPage::TOptionTexts& texts) {
    TRangeSettings settings;
    const auto read = [&](std::string_view option, const std::string& text) {
        const std::string reason = TRangeOptions::Read(option, text, settings);
        if (!reason.empty()) throw std::invalid_argument(std::string(option) + ": " + reason);
    };
    read(TRangeOptions::kAxis, texts.Axis);
    read(TRangeOptions::kProportion, texts.Proportion);
    if (!texts.Clean.empty()) read(TRangeOptions::kClean, texts.Clean);
    read(TRangeOptions::kSmooth, texts.Smooth);
    read(TRangeOptions::kWindow, texts.Window);
    read(TRangeOptions::kAlpha, texts.Alpha);
    if (texts.Georef.empty()) read(TRangeOptions::kScale, texts.Scale);
    return settings;
}

namespace {

std::string NumberText(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

TReportPage::TOptionTexts TReportWriter::OptionTexts(int32_t startYear, const std::string& axis,
                                                     double proportion, int64_t clean,
                                                     const std::string& smooth, int64_t window,
                                                     double alpha, double scale,
                                                     bool scaleByResolution,
                                                     const std::string& georef, double cellLength) {
    TReportPage::TOptionTexts texts;
    texts.StartYear = std::to_string(startYear);
    texts.Axis = axis;
    texts.Proportion = NumberText(proportion);
    if (clean != 0) texts.Clean = std::to_string(clean);
    texts.Smooth = smooth;
    texts.Window = std::to_string(window);
    texts.Alpha = NumberText(alpha);
    texts.Scale = scaleByResolution ? "resolution" : NumberText(scale);
    if (!georef.empty()) {
        texts.Georef = georef;
        texts.CellLength = NumberText(cellLength);
    }
    return texts;
}

void TReportWriter::Write(const TRangeReport::TSettings& settings, int32_t startYear,
                          const TReportPage::TSettings& page, const std::string& output,
                          const std::function<void(const std::string&)>& warn) {
    // The mean abundances only (the spread of each patch is not shown); the sections after the
    // population blocks, which the reader stops at, are read apart, as RangeMetrics reads them
    // for its summary, risk and crossings tables.
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(settings.FileName, startYear));
    const std::unique_ptr<TResultSections> sections(
        TResultSections::Read(settings.FileName, startYear));
    const TRangeReport report(patches.get(), settings, sections.get());
    for (const std::string& warning : report.Warnings()) warn(warning);
    apps::TOutputFile file(output);
    file.Write(TReportPage(&report, page).Text());
    file.Commit();
}

}  // namespace rangelib::report
