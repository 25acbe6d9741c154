#pragma once

#include <rangelib/TRangeReport.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TTableWriter.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rangelib::report {

// The texts that the report's pages (TReportPage, TComparisonPage) are made of: JSON values for
// their data, HTML for their headings, the tables as RangeMetrics writes them, the units of the
// figures, and the filling of a page's template with its parts.
class TPageText {
  public:
    TPageText() = delete;

    // A JSON string. "<", ">" and "&" are written as escapes, so that the text cannot close the
    // script element that holds the data, whatever a title or a file name holds.
    static void AppendJsonString(std::string& out, std::string_view text);
    // A finite number in its shortest round-trip text, as the tables write their figures.
    static void AppendShortest(std::string& out, double value);
    static void AppendInteger(std::string& out, int64_t value);
    // A JSON number in its shortest round-trip text; null for a figure without digits.
    static void AppendJsonNumber(std::string& out, double value);
    static void AppendJsonNumbers(std::string& out, const std::vector<double>& values);
    // JSON arrays: of integers, of strings, and of pairs of strings (each an array of two).
    static void AppendJsonIntegers(std::string& out, const std::vector<int32_t>& values);
    static void AppendJsonStrings(std::string& out, const std::vector<std::string>& texts);
    static void AppendJsonPairs(std::string& out,
                                const std::vector<std::pair<std::string, std::string>>& pairs);

    // The figures of a column of a range table, NaN where the column has none; an empty list
    // when there is no table or it lacks the column.
    static std::vector<double> FiguresOf(const TRangeTable* table, TRangeTable::TColumnId id);

    // Text for an HTML element's content or a quoted attribute.
    static std::string HtmlEscaped(std::string_view text);
    // The file's name without its folders.
    static std::string BaseName(const std::string& fileName);

    // A table as CSV text, as RangeMetrics writes it: the header row, then every row.
    template <typename Table>
    static std::string CsvText(const Table& table) {
        TTableWriter writer(TTableWriter::TFormat::CommaSeparated);
        table.AddHeader(writer);
        writer.EndRow();
        for (std::size_t row = 0; row < table.RowCount(); ++row) {
            table.AddRow(writer, row);
            writer.EndRow();
        }
        return std::string(writer.Text());
    }

    // The units of a report's figures, as the pages name them: of a length and of an area.
    struct TUnits {
        std::string Length;
        std::string Area;
    };
    static TUnits Units(const TRangeReport& report);

    // The parts of a page: an HTML template whose markers {{TITLE}}, {{GENERATOR}}, {{STYLE}},
    // {{DATA}}, {{CHART_LIBRARY}} and {{SCRIPT}} are filled in, its style sheet, its script and
    // the chart library the script draws with. {{SCRIPT}} holds the pages' shared helpers, then
    // the page's own script, in one element.
    struct TParts {
        std::string_view Template;
        std::string_view Style;
        std::string_view Script;
        std::string_view ChartLibrary;
        std::string_view SharedScript;
    };
    using TSink = std::function<void(std::string_view text)>;
    // Hands the page to `write` piece after piece: the template with its markers filled (the
    // title and the generator HTML-escaped here, the data by `writeData`). Throws
    // std::invalid_argument, before anything is written, when the template lacks a marker or
    // has an unknown one, or when a part would end its element early.
    static void Fill(const TParts& parts, std::string_view title, std::string_view generator,
                     const std::function<void(const TSink&)>& writeData, const TSink& write);
};

}  // namespace rangelib::report
