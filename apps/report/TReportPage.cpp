#include "TReportPage.h"

#include <rangelib/TFigureTable.h>
#include <rangelib/TMapFrame.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TOrderedText.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ReportAssets.h"

#ifndef RANGELIB_VERSION
#define RANGELIB_VERSION "unknown"
#endif

namespace rangelib::report {

namespace {

constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------------------------
// Texts of the page.

// A JSON string. "<", ">" and "&" are written as escapes, so that the text cannot close the
// script element that holds the data, whatever a title or a file name holds.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || ch == '<' || ch == '>' || ch == '&') {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// A finite number in its shortest round-trip text, as the tables write their figures.
void AppendShortest(std::string& out, double value) {
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void AppendInteger(std::string& out, int64_t value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A JSON number in its shortest round-trip text; null for a figure without digits.
void AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    AppendShortest(out, value);
}

void AppendJsonNumbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonNumber(out, values[i]);
    }
    out += ']';
}

// The length of the Base64 text of `size` bytes.
constexpr std::size_t Base64Length(std::size_t size) {
    return (size + 2) / 3 * 4;
}

// Writes the Base64 text of `bytes` from `out` on (Base64Length(bytes.size()) characters) and
// returns its end.
char* WriteBase64(char* out, std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const uint32_t group = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = kDigits[group >> 18];
        out[1] = kDigits[(group >> 12) & 63];
        out[2] = kDigits[(group >> 6) & 63];
        out[3] = kDigits[group & 63];
        out += 4;
    }
    const std::size_t left = bytes.size() - whole;
    if (left == 0) return out;
    const uint32_t group =
        (uint32_t{in[whole]} << 16) | (left == 2 ? uint32_t{in[whole + 1]} << 8 : 0);
    out[0] = kDigits[group >> 18];
    out[1] = kDigits[(group >> 12) & 63];
    out[2] = left == 2 ? kDigits[(group >> 6) & 63] : '=';
    out[3] = '=';
    return out + 4;
}

// The occupied patches of each year are the bulk of a large model's page: runs of years of
// about this many characters are formatted on every core and written in order.
constexpr std::size_t kOccupiedPieceLength = std::size_t{256} << 10;

// Text for an HTML element's content or a quoted attribute.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
    auto lower = [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    const auto found = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                                   [&](char a, char b) { return lower(a) == b; });
    return found != text.end();
}

std::string BaseName(const std::string& fileName) {
    const std::string name = std::filesystem::path(fileName).filename().string();
    return name.empty() ? fileName : name;
}

// A table as CSV text, as RangeMetrics writes it: the header row, then every row.
template <typename Table>
std::string CsvText(const Table& table) {
    TTableWriter writer(TTableWriter::TFormat::CommaSeparated);
    table.AddHeader(writer);
    writer.EndRow();
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        table.AddRow(writer, row);
        writer.EndRow();
    }
    return std::string(writer.Text());
}

template <typename Table>
void AppendCsvOrNull(std::string& out, const Table* table) {
    if (table == nullptr) {
        out += "null";
        return;
    }
    AppendJsonString(out, CsvText(*table));
}

// The Red List section's data: null without one; else the table as the CSV text RangeMetrics
// --table redlist writes, the years with their eoo, aoo and total, and the B1 and B2
// thresholds (CR, EN, VU) that the chart draws as lines.
void AppendRedList(std::string& out, const TReportPage::TSettings& settings) {
    out += ",\n\"redList\":";
    if (settings.RedList == nullptr) {
        out += "null";
        return;
    }
    const TRedList::TYearly& yearly = settings.RedListYearly;
    out += "{\"csv\":";
    AppendCsvOrNull(out, settings.RedList);
    out += ",\n\"years\":[";
    for (std::size_t i = 0; i < yearly.Years.size(); ++i) {
        if (i != 0) out += ',';
        AppendInteger(out, yearly.Years[i]);
    }
    out += "],\n\"eoo\":";
    AppendJsonNumbers(out, yearly.Eoo);
    out += ",\n\"aoo\":";
    AppendJsonNumbers(out, yearly.Aoo);
    out += ",\n\"total\":";
    AppendJsonNumbers(out, yearly.Total);
    for (const auto& [name, levels] :
         {std::pair{"b1", TRedList::EooThresholds()}, std::pair{"b2", TRedList::AooThresholds()}}) {
        out += ",\n\"";
        out += name;
        out += "\":";
        AppendJsonNumbers(out, {levels.Critically, levels.Endangered, levels.Vulnerable});
    }
    out += "}";
}

// The figures of a column of a range table, NaN where the column has none; an empty list
// when the table lacks the column.
std::vector<double> FiguresOf(const TRangeTable* table, TRangeTable::TColumnId id) {
    std::vector<double> figures;
    if (table == nullptr) return figures;
    for (const TRangeTable::TColumn& column : table->Columns()) {
        if (column.Id != id) continue;
        figures.assign(table->RowCount(), kNoFigure);
        for (std::size_t row = 0; row < figures.size(); ++row)
            if (!column.IsMissing(row))
                figures[row] = column.IsInteger() ? static_cast<double>(column.Integers[row])
                                                  : column.Numbers[row];
    }
    return figures;
}

// The edges of a band about a series, [mean - sd, mean + sd] in each year: the lower edges,
// then the upper ones, as JSON arrays (null where either figure is missing); null when there
// are no figures.
void AppendBand(std::string& out, const std::vector<double>& mean, const std::vector<double>& sd) {
    if (mean.empty() || sd.size() != mean.size() ||
        std::none_of(sd.begin(), sd.end(), [](double v) { return std::isfinite(v); })) {
        out += "null";
        return;
    }
    std::vector<double> low(mean.size(), kNoFigure), high(mean.size(), kNoFigure);
    for (std::size_t i = 0; i < mean.size(); ++i) {
        if (!std::isfinite(mean[i]) || !std::isfinite(sd[i])) continue;
        low[i] = mean[i] - sd[i];
        high[i] = mean[i] + sd[i];
    }
    out += '[';
    AppendJsonNumbers(out, low);
    out += ',';
    AppendJsonNumbers(out, high);
    out += ']';
}

}  // namespace

std::size_t TReportPage::OccupiedLength() const {
    std::size_t length = 0;
    for (const std::string& bytes : Report->Occupied())
        length += Base64Length(bytes.size()) + 4;  // ,\n"..."
    return length;
}

void TReportPage::WriteData(const TSink& write, unsigned threads) const {
    const TRangeReport& report = *Report;
    const TRangeReport::TSettings& given = report.Settings();
    const TRangeTable& figures = report.Table();
    const std::string tableText = CsvText(figures);
    // Everything before the occupied patches, in one text.
    std::string out;
    out.reserve(tableText.size() + 24 * (report.PatchX().size() + 1) * 2 + (1 << 16));

    const std::string fileName = BaseName(given.FileName);
    std::string title = Settings.Title.empty() ? fileName : Settings.Title;
    std::string csvName = std::filesystem::path(fileName).stem().string();
    if (csvName.empty()) csvName = "figures";
    csvName += ".csv";

    out += "{\"title\":";
    AppendJsonString(out, title);
    out += ",\n\"file\":";
    AppendJsonString(out, fileName);
    out += ",\n\"csvName\":";
    AppendJsonString(out, csvName);
    out += ",\n\"generator\":";
    AppendJsonString(out, Settings.Generator);
    out += ",\n\"axis\":";
    AppendJsonString(out, std::string(1, given.Figures.Axis == 'X' ? 'X' : 'Y'));

    out += ",\n\"options\":[";
    for (std::size_t i = 0; i < Settings.Options.size(); ++i) {
        if (i != 0) out += ',';
        out += '[';
        AppendJsonString(out, Settings.Options[i].first);
        out += ',';
        AppendJsonString(out, Settings.Options[i].second);
        out += ']';
    }
    out += "]";

    // The unit of the figures: the file's coordinate unit times the scale.
    const double scale = figures.Scale();
    std::string length = "map units";
    std::string area = "square map units";
    const TMapFrame& frame = figures.MapFrame();
    if (given.Figures.Georef) {
        length = frame.LengthUnit().empty() ? "raster units" : frame.LengthUnit();
        area = frame.AreasRefused()       ? "none (geographic reference system)"
               : frame.AreaUnit().empty() ? "square raster units"
                                          : frame.AreaUnit();
    } else if (report.ResolutionApplied()) {
        length = "km";
        area = "km\u00b2";
    } else if (scale != 1.0) {
        std::string factor;
        AppendShortest(factor, scale);
        length = "map units \u00d7 " + factor;
        area = "(map units \u00d7 " + factor + ")\u00b2";
    }
    out += ",\n\"lengthUnit\":";
    AppendJsonString(out, length);
    out += ",\n\"areaUnit\":";
    AppendJsonString(out, area);
    // Where the map's y grows: downward for the file's coordinates (rows from the top edge of
    // the habitat map), northward (upward) for a georeference; then the reference system and
    // how many metres a unit is, for the scale bar.
    out += ",\n\"northUp\":";
    out += frame.NorthUp() ? "true" : "false";
    out += ",\n\"crs\":";
    if (given.Figures.Georef)
        AppendJsonString(out, given.Figures.Georef->CrsLabel());
    else
        out += "null";
    out += ",\n\"metresPerUnit\":";
    AppendJsonNumber(out, given.Figures.Georef && given.Figures.Georef->MetresPerUnit > 0
                              ? given.Figures.Georef->MetresPerUnit
                              : kNoFigure);

    out += ",\n\"warnings\":[";
    for (std::size_t i = 0; i < report.Warnings().size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonString(out, report.Warnings()[i]);
    }
    out += "]";

    out += ",\n\"keptPatches\":";
    AppendInteger(out, static_cast<int64_t>(report.KeptPatches()));
    out += ",\n\"csv\":";
    AppendJsonString(out, tableText);
    out += ",\n\"x\":";
    AppendJsonNumbers(out, report.PatchX());
    out += ",\n\"y\":";
    AppendJsonNumbers(out, report.PatchY());

    out += ",\n\"abundance\":{\"classes\":";
    AppendInteger(out, TRangeReport::kAbundanceClasses);
    // No finite extremes (nothing occupied, or only infinite abundances): no scale to show.
    out += ",\"min\":";
    AppendJsonNumber(out, report.LargestAbundance() > 0 ? report.SmallestAbundance() : kNoFigure);
    out += ",\"max\":";
    AppendJsonNumber(out, report.LargestAbundance() > 0 ? report.LargestAbundance() : kNoFigure);
    out += "}";

    // The figures of the replications: each table as the CSV text RangeMetrics writes, null when
    // it is left out; the bands of mean ± sd about the total and the mean occupied count.
    out += ",\n\"replications\":{\"yearly\":";
    AppendCsvOrNull(out, report.SpreadTable());
    out += ",\n\"totalBand\":";
    AppendBand(out, FiguresOf(&figures, TRangeTable::TColumnId::Total),
               FiguresOf(report.SpreadTable(), TRangeTable::TColumnId::TotalSd));
    out += ",\n\"occupiedBand\":";
    AppendBand(out, FiguresOf(report.SpreadTable(), TRangeTable::TColumnId::OccupiedMean),
               FiguresOf(report.SpreadTable(), TRangeTable::TColumnId::OccupiedSd));
    out += ",\n\"summary\":";
    AppendCsvOrNull(out, report.SummaryTable());
    out += ",\n\"risk\":";
    AppendCsvOrNull(out, report.RiskTable());
    out += ",\n\"crossings\":";
    AppendCsvOrNull(out, report.CrossingTable());
    out += "}";

    out += ",\n\"hulls\":[";
    for (std::size_t i = 0; i < report.Hulls().size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonNumbers(out, report.Hulls()[i]);
    }
    out += "]";

    // The Red List section's block, apart from the figures of the report; the occupied patches
    // stay last.
    AppendRedList(out, Settings);
    out += ",\n\"occupied\":[";
    write(out);

    // Each year's occupied patches as a Base64 string on a line of its own, the years cut into
    // runs of about kOccupiedPieceLength characters.
    const std::vector<std::string>& occupied = report.Occupied();
    std::vector<std::size_t> starts{0};  // the first year of each run, then the year count
    std::size_t runLength = 0;
    for (std::size_t year = 0; year < occupied.size(); ++year) {
        runLength += Base64Length(occupied[year].size()) + 4;
        if (runLength >= kOccupiedPieceLength && year + 1 < occupied.size()) {
            starts.push_back(year + 1);
            runLength = 0;
        }
    }
    starts.push_back(occupied.size());
    detail::TOrderedText::Run(
        starts.size() - 1, threads,
        [&](unsigned, std::size_t piece, detail::TOrderedText::TBuffer& text) {
            std::size_t room = 0;
            for (std::size_t year = starts[piece]; year < starts[piece + 1]; ++year)
                room += Base64Length(occupied[year].size()) + 4;
            char* at = text.Room(room);
            for (std::size_t year = starts[piece]; year < starts[piece + 1]; ++year) {
                if (year != 0) *at++ = ',';
                *at++ = '\n';
                *at++ = '"';
                at = WriteBase64(at, occupied[year]);
                *at++ = '"';
            }
            text.EndAt(at);
        },
        write);
    write("]}");
}

std::string TReportPage::DataJson() const {
    std::string data;
    data.reserve(OccupiedLength() + (std::size_t{1} << 20));
    WriteData([&](std::string_view text) { data += text; }, 0);
    return data;
}

void TReportPage::Write(const TPageParts& parts, const TSink& write, unsigned threads) const {
    if (ContainsNoCase(parts.Script, "</script") || ContainsNoCase(parts.ChartLibrary, "</script"))
        throw std::invalid_argument("a script of the page holds \"</script\"");
    if (ContainsNoCase(parts.Style, "</style"))
        throw std::invalid_argument("the style sheet of the page holds \"</style\"");

    // The template is checked whole before anything is written.
    std::vector<std::string_view> markers;
    for (std::size_t at = 0;;) {
        const std::size_t open = parts.Template.find("{{", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = parts.Template.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        const std::string_view marker = parts.Template.substr(open + 2, close - open - 2);
        if (marker != "TITLE" && marker != "GENERATOR" && marker != "STYLE" && marker != "DATA" &&
            marker != "CHART_LIBRARY" && marker != "SCRIPT")
            throw std::invalid_argument("the page template has an unknown marker {{" +
                                        std::string(marker) + "}}");
        markers.push_back(marker);
        at = close + 2;
    }
    for (const std::string_view needed : {"STYLE", "DATA", "CHART_LIBRARY", "SCRIPT"})
        if (std::find(markers.begin(), markers.end(), needed) == markers.end())
            throw std::invalid_argument("the page template lacks the marker {{" +
                                        std::string(needed) + "}}");

    const std::string fileName = BaseName(Report->Settings().FileName);
    const std::string title = HtmlEscaped(Settings.Title.empty() ? fileName : Settings.Title);
    const std::string generator = HtmlEscaped(Settings.Generator);
    std::size_t at = 0;
    for (const std::string_view marker : markers) {
        const std::size_t open = parts.Template.find("{{", at);
        write(parts.Template.substr(at, open - at));
        if (marker == "TITLE")
            write(title);
        else if (marker == "GENERATOR")
            write(generator);
        else if (marker == "STYLE")
            write(parts.Style);
        else if (marker == "DATA")
            WriteData(write, threads);
        else if (marker == "CHART_LIBRARY")
            write(parts.ChartLibrary);
        else
            write(parts.Script);
        at = open + 2 + marker.size() + 2;
    }
    write(parts.Template.substr(at));
}

std::string TReportPage::Text(const TPageParts& parts, unsigned threads) const {
    std::string page;
    page.reserve(parts.Template.size() + parts.Style.size() + parts.Script.size() +
                 parts.ChartLibrary.size() + OccupiedLength() + (std::size_t{1} << 20));
    Write(
        parts, [&](std::string_view text) { page += text; }, threads);
    return page;
}

std::string TReportPage::DefaultOutput(const std::string& fileName) {
    std::filesystem::path path(fileName);
    path.replace_extension(".html");
    return path.string() == fileName ? fileName + ".html" : path.string();
}

std::string TReportPage::DefaultGenerator() {
    return std::string("RangeReport ") + RANGELIB_VERSION;
}

TReportPage::TPageParts TReportPage::BuiltInParts() {
    return {kReportPageText, kReportStyleText, kReportScriptText, kChartLibraryText};
}

TReportPage::TReportPage(const TRangeReport* report, TSettings settings)
    : Report(report), Settings(std::move(settings)) {}

std::string TReportPage::Text() const {
    return Text(BuiltInParts());
}

void TReportPage::Write(const TSink& write) const {
    Write(BuiltInParts(), write);
}

}  // namespace rangelib::report
