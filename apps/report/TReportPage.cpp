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
#include "TPageText.h"

#ifndef RANGELIB_VERSION
#define RANGELIB_VERSION "unknown"
#endif

namespace rangelib::report {

namespace {

constexpr auto& AppendJsonString = TPageText::AppendJsonString;
constexpr auto& AppendShortest = TPageText::AppendShortest;
constexpr auto& AppendInteger = TPageText::AppendInteger;
constexpr auto& AppendJsonNumber = TPageText::AppendJsonNumber;
constexpr auto& AppendJsonNumbers = TPageText::AppendJsonNumbers;

constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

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

template <typename Table>
void AppendCsvOrNull(std::string& out, const Table* table) {
    if (table == nullptr) {
        out += "null";
        return;
    }
    AppendJsonString(out, TPageText::CsvText(*table));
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
    out += ",\n\"years\":";
    TPageText::AppendJsonIntegers(out, yearly.Years);
    out += ",\n\"eoo\":";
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

constexpr auto& FiguresOf = TPageText::FiguresOf;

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
    const std::string tableText = TPageText::CsvText(figures);
    // Everything before the occupied patches, in one text.
    std::string out;
    out.reserve(tableText.size() + 24 * (report.PatchX().size() + 1) * 2 + (1 << 16));

    const std::string fileName = TPageText::BaseName(given.FileName);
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

    out += ",\n\"options\":";
    TPageText::AppendJsonPairs(out, Settings.Options);

    const TPageText::TUnits units = TPageText::Units(report);
    const std::string& length = units.Length;
    const std::string& area = units.Area;
    const TMapFrame& frame = figures.MapFrame();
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

    out += ",\n\"warnings\":";
    TPageText::AppendJsonStrings(out, report.Warnings());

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
    const std::string fileName = TPageText::BaseName(Report->Settings().FileName);
    TPageText::Fill(
        {parts.Template, parts.Style, parts.Script, parts.ChartLibrary, parts.SharedScript},
        Settings.Title.empty() ? fileName : Settings.Title, Settings.Generator,
        [&](const TSink& sink) { WriteData(sink, threads); }, write);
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
    return {kReportPageText, kReportStyleText, kReportScriptText, kChartLibraryText,
            kSharedScriptText};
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
