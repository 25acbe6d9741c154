/*
 * Gathers the figures of the compared files and writes them as one JSON object into the built-in
 * page template. FileFigures turns one scenario and its report into the series of a file; the
 * caller collects these in TData, and the constructor takes them over. Write and Text both go
 * through T::Fill, which asks for DataJson when it reaches the place of the data. The position of
 * a file in Data.Files matters: the first gives the names, and the highlighted ones are given by
 * index.
 */
#include "TComparisonPage.h"

#include <rangelib/TRangeTable.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "ReportAssets.h"
#include "TPageText.h"

namespace rangelib::report {

namespace {

using T = TPageText;
// Stands for a missing figure inside a series, so that the series keeps one entry per year or row;
// it ends up as null in the JSON.
constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

void AppendKey(std::string& out, std::string_view key) {
    T::AppendJsonString(out, key);
    out += ':';
}

}  // namespace

TComparisonPage::TFile TComparisonPage::FileFigures(const TScenarioComparison::TScenario& scenario,
                                                    const TRangeReport& report) {
    TFile file;
    file.Name = scenario.File;
    file.Years = scenario.Years;
    file.Total = scenario.Total;
    file.Occupied.assign(scenario.Occupied.begin(), scenario.Occupied.end());
    file.McpArea = scenario.McpArea;
    file.CentroidX = scenario.WeightedX;
    file.CentroidY = scenario.WeightedY;
    // Any axis other than 'X' counts as Y, here and in DataJson.
    file.Position = report.Settings().Figures.Axis == 'X' ? file.CentroidX : file.CentroidY;
    // The band of mean +/- sd, in the years where both are figures.
    const std::vector<double> sd =
        T::FiguresOf(report.SpreadTable(), TRangeTable::TColumnId::TotalSd);
    // FiguresOf gives an empty vector when there is no spread table or no such column; without one
    // sd for each total no band is made.
    if (sd.size() == file.Total.size()) {
        bool any = false;
        file.TotalLow.assign(sd.size(), kNoFigure);
        file.TotalHigh.assign(sd.size(), kNoFigure);
        for (std::size_t i = 0; i < sd.size(); ++i) {
            // A total of 100 with an sd of 15 gives 85 and 115; a year that lacks either keeps NaN
            // on both sides.
            if (!std::isfinite(sd[i]) || !std::isfinite(file.Total[i])) continue;
            file.TotalLow[i] = file.Total[i] - sd[i];
            file.TotalHigh[i] = file.Total[i] + sd[i];
            any = true;
        }
        // A band without a single figure is emptied, so that it looks the same as a file that
        // gives no sd.
        if (!any) file.TotalLow.clear(), file.TotalHigh.clear();
    }
    if (const TFigureTable* risk = report.RiskTable(); risk != nullptr && risk->RowCount() > 0)
        for (const TFigureTable::TColumn& column : risk->Columns()) {
            // A column that holds no numbers keeps its name and its length, with every value
            // missing.
            std::vector<double> values(risk->RowCount(), kNoFigure);
            for (std::size_t row = 0; row < values.size(); ++row)
                if (!column.IsMissing(row) && column.Kind == TFigureTable::TKind::Number)
                    values[row] = column.Numbers[row];
            file.Risk.emplace_back(column.Name, std::move(values));
        }
    if (!report.Hulls().empty()) file.LastHull = report.Hulls().back();
    return file;
}

// Keeps the folder and drops the last extension only: "runs/a.b.tif" gives
// "runs/a.b-comparison.html". A path without a file name, such as "runs/", gives
// "runs/baseline-comparison.html".
std::string TComparisonPage::DefaultOutput(const std::string& baseline) {
    std::filesystem::path path(baseline);
    const std::string stem = path.stem().string();
    path.replace_filename((stem.empty() ? std::string("baseline") : stem) + "-comparison.html");
    return path.string();
}

TComparisonPage::TComparisonPage(const TScenarioComparison* comparison, TData data)
    : Comparison(comparison), Data(std::move(data)) {}

std::string TComparisonPage::Title() const {
    if (!Data.Title.empty()) return Data.Title;
    return Data.Files.empty() ? std::string("Comparison")
                              : "Comparison with " + T::BaseName(Data.Files[0].Name);
}

// Commas are written by hand: each member but the last is followed by one, and "files" closes the
// object. A member added after it would need its own comma.
std::string TComparisonPage::DataJson() const {
    std::string out;
    out += "{";
    AppendKey(out, "title");
    T::AppendJsonString(out, Title());
    out += ",\n";
    AppendKey(out, "generator");
    T::AppendJsonString(out, Data.Generator);
    out += ",\n";
    AppendKey(out, "axis");
    T::AppendJsonString(out, std::string(1, Data.Axis == 'X' ? 'X' : 'Y'));
    out += ",\n";
    AppendKey(out, "options");
    T::AppendJsonPairs(out, Data.Options);
    out += ",\n";
    AppendKey(out, "warnings");
    T::AppendJsonStrings(out, Data.Warnings);
    out += ",\n";
    AppendKey(out, "lengthUnit");
    T::AppendJsonString(out, Data.LengthUnit);
    out += ",\n";
    AppendKey(out, "areaUnit");
    T::AppendJsonString(out, Data.AreaUnit);
    out += ",\n";
    AppendKey(out, "northUp");
    out += Data.NorthUp ? "true" : "false";
    out += ",\n";

    // The comparison table as RangeMetrics writes it, and the file its button saves.
    AppendKey(out, "csv");
    T::AppendJsonString(out, T::CsvText(Comparison->Comparison()));
    out += ",\n";
    // Named like the default page, but without the folder: "runs/base.tif" gives
    // "base-comparison.csv". With no files, or no stem, the name starts with "baseline".
    std::string csvName =
        Data.Files.empty() ? std::string()
                           : std::filesystem::path(T::BaseName(Data.Files[0].Name)).stem().string();
    csvName = (csvName.empty() ? std::string("baseline") : csvName) + "-comparison.csv";
    AppendKey(out, "csvName");
    T::AppendJsonString(out, csvName);
    out += ",\n";
    // The files drawn in colour when there are too many for the palette: the baseline, the best
    // and the worst; null: every file in its own colour.
    AppendKey(out, "highlight");
    // Eight files give null; nine give, say, [0,3,7]. The numbers are places in "files", which
    // holds only because Data.Files follows the order of the comparison's rows.
    if (Data.Files.size() > kColouredFiles) {
        const auto [best, worst] = Comparison->BestAndWorst();
        out += "[0,";
        T::AppendInteger(out, static_cast<int64_t>(best));
        out += ',';
        T::AppendInteger(out, static_cast<int64_t>(worst));
        out += ']';
    } else {
        out += "null";
    }
    out += ",\n";
    AppendKey(out, "x");
    T::AppendJsonNumbers(out, Data.PatchX);
    out += ",\n";
    AppendKey(out, "y");
    T::AppendJsonNumbers(out, Data.PatchY);
    out += ",\n";

    AppendKey(out, "files");
    out += '[';
    for (std::size_t k = 0; k < Data.Files.size(); ++k) {
        const TFile& f = Data.Files[k];
        out += k == 0 ? "\n{" : ",\n{";
        AppendKey(out, "name");
        T::AppendJsonString(out, f.Name);
        out += ',';
        AppendKey(out, "years");
        T::AppendJsonIntegers(out, f.Years);
        out += ',';
        // Pairs each JSON key with its series. An empty series is written as [], so every key is
        // there for every file.
        const std::pair<const char*, const std::vector<double>*> series[] = {
            {"total", &f.Total},         {"totalLow", &f.TotalLow}, {"totalHigh", &f.TotalHigh},
            {"occupied", &f.Occupied},   {"mcpArea", &f.McpArea},   {"centroidX", &f.CentroidX},
            {"centroidY", &f.CentroidY}, {"position", &f.Position}, {"hull", &f.LastHull}};
        for (const auto& [name, values] : series) {
            AppendKey(out, name);
            T::AppendJsonNumbers(out, *values);
            // The comma can follow every series, because "risk" comes next in any case.
            out += ',';
        }
        AppendKey(out, "risk");
        // null, not an empty object, marks a file without risk figures.
        if (f.Risk.empty()) {
            out += "null";
        } else {
            out += '{';
            for (std::size_t c = 0; c < f.Risk.size(); ++c) {
                if (c != 0) out += ',';
                AppendKey(out, f.Risk[c].first);
                T::AppendJsonNumbers(out, f.Risk[c].second);
            }
            out += '}';
        }
        out += '}';
    }
    out += "]}";
    return out;
}

void TComparisonPage::Write(const TSink& write) const {
    // The texts are matched to the parts by their position in the braces. The JSON is made inside
    // the callback, so a template that Fill refuses costs no work on the data.
    T::Fill(
        {kComparePageText, kReportStyleText, kCompareScriptText, kChartLibraryText,
         kSharedScriptText},
        Title(), Data.Generator, [&](const TSink& sink) { sink(DataJson()); }, write);
}

std::string TComparisonPage::Text() const {
    std::string page;
    // Each piece is copied as it arrives, so it need not last beyond the call.
    Write([&](std::string_view text) { page += text; });
    return page;
}

}  // namespace rangelib::report
