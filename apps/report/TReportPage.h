#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TRedList.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rangelib::report {

// The report's page: one HTML file, complete in itself, that shows the figures of a
// TRangeReport. It is written here, beside the page's template, style sheet and script
// (page.html, page.css, page.js), which are built into this target together with the chart
// library the script draws with, so that the page's data and its only reader change together.
// RangeReport and the Python and R packages write their pages with it, the same bytes for the
// same report.
class TReportPage {
  public:
    // What the page shows beside the report's figures.
    struct TSettings {
        // The heading of the page; empty: the file's name.
        std::string Title;
        // The options as the header lists them: name and value, in order.
        std::vector<std::pair<std::string, std::string>> Options;
        // The program and version that wrote the page, e.g. "RangeReport 1.0.0".
        std::string Generator;
        // The Red List section: its table (TRedList; nullptr: no section), which must outlive
        // the page, and the yearly figures it read (eoo, aoo and the total over the years).
        const TFigureTable* RedList = nullptr;
        TRedList::TYearly RedListYearly;
    };

    // The page's parts: an HTML template whose markers {{TITLE}}, {{GENERATOR}}, {{STYLE}},
    // {{DATA}}, {{CHART_LIBRARY}} and {{SCRIPT}} the page fills in, its style sheet, its script,
    // the chart library the script draws with and the helpers the script shares with the
    // comparison page (written before it, in its element).
    struct TPageParts {
        std::string_view Template;
        std::string_view Style;
        std::string_view Script;
        std::string_view ChartLibrary;
        std::string_view SharedScript;
    };

    // The page's file when none is asked for: the model's name with its extension replaced by
    // .html; never the model itself, should its name end in .html.
    static std::string DefaultOutput(const std::string& fileName);

    // The program and version that the packages' pages name as their writer: RangeReport's, as
    // the same request gives the same page.
    static std::string DefaultGenerator();

    // The parts built into this target: page.html, page.css, page.js, Chart.js and shared.js.
    static TPageParts BuiltInParts();

    // A page of `report`, which must outlive it and is only read.
    TReportPage(const TRangeReport* report, TSettings settings);

    // Receives the page's text piece after piece, in order.
    using TSink = std::function<void(std::string_view text)>;

    // The whole page, from the built-in parts or from `parts`, handed to `write` piece after
    // piece (a page of a large model holds many megabytes: it goes to its file as it is made)
    // or returned. Throws std::invalid_argument, before anything is written, when the template
    // lacks a marker or has an unknown one, or when a part would end its element early.
    // `threads`: those that format the occupied patches of the years (0: one per core); the text
    // is the same on any number.
    void Write(const TSink& write) const;
    void Write(const TPageParts& parts, const TSink& write, unsigned threads = 0) const;
    std::string Text() const;
    std::string Text(const TPageParts& parts, unsigned threads = 0) const;

    // The JSON text of the page's data, as {{DATA}} receives it ("<", ">" and "&" escaped, so
    // that no text in it can end the script element that holds it).
    std::string DataJson() const;

  private:
    void WriteData(const TSink& write, unsigned threads) const;
    // The characters of the occupied patches' part of the data.
    std::size_t OccupiedLength() const;

    const TRangeReport* Report;
    TSettings Settings;
};

}  // namespace rangelib::report
