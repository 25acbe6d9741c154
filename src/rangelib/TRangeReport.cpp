#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TYearBlock.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

namespace rangelib {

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

// A JSON number in its shortest round-trip text; null for a figure without digits.
void AppendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    TNumberText::AppendShortest(out, value);
}

void AppendJsonNumbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonNumber(out, values[i]);
    }
    out += ']';
}

void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t{at(i)} << 16) | (uint32_t{at(i + 1)} << 8) | at(i + 2);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += kDigits[(group >> 6) & 63];
        out += kDigits[group & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left == 0) return;
    const uint32_t group = (uint32_t{at(i)} << 16) | (left == 2 ? uint32_t{at(i + 1)} << 8 : 0);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += left == 2 ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
}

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

// ---------------------------------------------------------------------------------------------
// Figures of the map.

// The position of each patch of `subset` in `all`; both list names in collection order, and
// every name of `subset` is in `all` (a cleaned collection keeps a part of the patches).
std::vector<int32_t> PositionsIn(const std::vector<std::string>& all,
                                 const std::vector<std::string>& subset) {
    std::vector<int32_t> positions;
    positions.reserve(subset.size());
    std::size_t at = 0;
    for (const std::string& name : subset) {
        while (at < all.size() && all[at] != name) ++at;
        if (at == all.size()) throw std::logic_error("a cleaned patch is not in the collection");
        positions.push_back(static_cast<int32_t>(at));
    }
    return positions;
}

}  // namespace

namespace {

// AbundanceClass for an abundance whose logarithm is given, between extremes whose logarithms
// are `low` and low + span: the report classes millions of abundances between the same
// extremes, and takes their logarithms once.
int ClassOfLogarithm(double logarithm, double low, double span) {
    const double t = (logarithm - low) / span;
    if (!(t > 0)) return 1;
    const double below = std::floor(t * TRangeReport::kAbundanceClasses);
    if (below >= TRangeReport::kAbundanceClasses - 1) return TRangeReport::kAbundanceClasses;
    return 1 + static_cast<int>(below);
}

}  // namespace

int TRangeReport::AbundanceClass(double abundance, double smallest, double largest) {
    if (abundance == HUGE_VAL || !(largest > smallest)) return kAbundanceClasses;
    const double low = std::log(smallest);
    return ClassOfLogarithm(std::log(abundance), low, std::log(largest) - low);
}

TRangeReport::TRangeReport(TPatches* patches, const TSettings& settings,
                           const TResultSections* sections)
    : Settings(settings) {
    Figures = std::make_unique<TRangeTable>(
        patches, settings.Figures, std::vector<TRangeTable::TColumnId>{}, settings.FileName);
    WarningTexts = Figures->Warnings();

    TTableWriter writer(TTableWriter::TFormat::CommaSeparated);
    Figures->AddHeader(writer);
    writer.EndRow();
    for (std::size_t row = 0; row < Figures->RowCount(); ++row) {
        Figures->AddRow(writer, row);
        writer.EndRow();
    }
    TableText = writer.Text();
    AddReplicationFigures(patches, sections);

    // Every patch of the file, drawn faint where it is empty.
    const TMapFrame& frame = Figures->MapFrame();
    const double scale = Figures->Scale();
    ResolutionApplied = !settings.Figures.Georef && settings.Figures.ScaleByResolution &&
                        patches->HasResolution() && scale == patches->GetResolution();
    {
        const TPointTools::TOwnedPoints locations(patches->GetCoordinates());
        for (const TPoint* location : locations.Get()) {
            PatchX.push_back(frame.X(location->X()));
            PatchY.push_back(frame.Y(location->Y()));
        }
    }

    // The occupied patches (abundance above 0, as SiftOccupied and TOccupiedTable take them):
    // those of the cleaned collection when cleaning is asked for, as the figures count them.
    std::unique_ptr<TPatches> cleaned;
    TPatches* mapped = patches;
    if (settings.Figures.CleanWindow > 0) {
        cleaned.reset(TCentroidTools::CleanPatches(patches, settings.Figures.CleanWindow));
        mapped = cleaned.get();
    }
    KeptPatches = static_cast<std::size_t>(mapped->GetNumPatches());

    const std::vector<int32_t>& years = Figures->Years();
    const std::size_t yearCount = years.size();
    const std::size_t maskBytes = (PatchX.size() + 7) / 8;
    Occupied.assign(yearCount, std::string(maskBytes, '\0'));
    Hulls.assign(yearCount, {});
    if (KeptPatches == 0 || yearCount == 0) return;

    // The walk goes year by year through blocks of years (TYearBlock), holding one year's
    // occupied patches at a time: a table of every occupied patch and year would hold millions
    // of rows for a large model.
    std::vector<const TPatch*> ordered;
    ordered.reserve(KeptPatches);
    mapped->ForEachPatch([&](const TPatch& patch) { ordered.push_back(&patch); });
    const std::vector<int32_t> positions =
        mapped == patches ? std::vector<int32_t>{}
                          : PositionsIn(patches->GetNames(), mapped->GetNames());
    TYearBlock block(ordered);

    // First the extremes of the occupied abundances, which the classes span: one pass along
    // each patch's series, in the order its values are stored.
    bool any = false;
    bool anyOccupied = false;
    const int32_t firstYear = years.front();
    const int32_t lastYear = years.back();
    for (const TPatch* patch : ordered)
        patch->Years.ForEach([&](int32_t year, double value) {
            if (!(value > 0) || year < firstYear || year > lastYear) return;
            anyOccupied = true;
            if (!std::isfinite(value)) return;
            SmallestAbundance = any ? std::min(SmallestAbundance, value) : value;
            LargestAbundance = any ? std::max(LargestAbundance, value) : value;
            any = true;
        });
    if (!anyOccupied) return;
    if (!any) SmallestAbundance = LargestAbundance = HUGE_VAL;
    const bool oneClass = !(LargestAbundance > SmallestAbundance);
    const double low = std::log(SmallestAbundance);
    const double span = std::log(LargestAbundance) - low;
    const auto classOf = [&](double abundance) {
        if (abundance == HUGE_VAL || oneClass) return kAbundanceClasses;
        return ClassOfLogarithm(std::log(abundance), low, span);
    };

    block.ForEachYear(
        years.front(), yearCount, [&](std::size_t index, const TYearBlock::TColumn& column) {
            std::string& bytes = Occupied[index];
            for (std::size_t i = 0; i < ordered.size(); ++i) {
                const double* value = column.Find(i);
                if (value == nullptr || !(*value > 0)) continue;
                const std::size_t patch =
                    positions.empty() ? i : static_cast<std::size_t>(positions[i]);
                bytes[patch / 8] = static_cast<char>(bytes[patch / 8] | (1 << (patch % 8)));
                bytes += static_cast<char>(classOf(*value));
            }
        });
    // Each year's polygon is the one whose area the table gives.
    Hulls = Figures->Corners();
}

TRangeReport::~TRangeReport() = default;

// The figures of the replications. A report always shows them, so that a malformed section does
// not refuse the page, as it makes RangeMetrics refuse its table: the figures that need it are
// left out, with a warning that holds the section's message.
void TRangeReport::AddReplicationFigures(TPatches* patches, const TResultSections* sections) {
    using TSection = TResultSections::TSection;
    using TColumnId = TRangeTable::TColumnId;
    const TResultSections* results = sections != nullptr ? sections : patches->GetResults();
    std::vector<std::string> warnings;
    const auto leftOut = [&](const std::exception& error, const char* what) {
        warnings.push_back(std::string(error.what()) + "; the report leaves out " + what);
    };

    // The yearly statistics, as RangeMetrics's --columns gives them. They are the file's figures,
    // which no option changes: the table is asked for them alone, without cleaning or scaling
    // (which would only repeat the main table's work and warnings).
    struct TPart {
        TSection Section;
        std::vector<TColumnId> Columns;
        const char* What;
    };
    const TPart parts[] = {
        {TSection::Total,
         {TColumnId::TotalSd, TColumnId::TotalMin, TColumnId::TotalMax},
         "the total's spread across the replications"},
        {TSection::Occupancy,
         {TColumnId::OccupiedMean, TColumnId::OccupiedSd, TColumnId::OccupiedMin,
          TColumnId::OccupiedMax},
         "the occupied patches across the replications"},
    };
    std::vector<TColumnId> columns{TColumnId::Year};
    for (const TPart& part : parts) {
        try {
            if (results != nullptr)
                part.Section == TSection::Total ? (void)results->Total()
                                                : (void)results->Occupancy();
        } catch (const std::runtime_error& error) {
            leftOut(error, part.What);
            continue;
        }
        columns.insert(columns.end(), part.Columns.begin(), part.Columns.end());
    }
    if (columns.size() > 1) {
        Spread = std::make_unique<TRangeTable>(patches, TRangeSettings{}, columns,
                                               Settings.FileName, results);
        warnings.insert(warnings.end(), Spread->Warnings().begin(), Spread->Warnings().end());
    }

    // The file's summary, risk curves and crossings, as RangeMetrics's --table summary, risk and
    // crossings give them. Without a "Pop. ALL" block the file holds no results of the
    // replications at all: one warning says so (the figures of the range come from the
    // population blocks).
    if (results == nullptr || results->State(TSection::Total) == TResultSections::TState::Missing) {
        warnings.push_back(
            results != nullptr
                ? results->MissingWarning(TSection::Total)
                : (Settings.FileName.empty() ? std::string("the model")
                                             : "\"" + Settings.FileName + "\"") +
                      ": the results of the replications were not read: the figures that need "
                      "them are missing");
    } else {
        const auto compute = [&](std::unique_ptr<TFigureTable>& into, auto make, const char* what) {
            try {
                into.reset(make());
                warnings.insert(warnings.end(), into->Warnings().begin(), into->Warnings().end());
            } catch (const std::runtime_error& error) {
                leftOut(error, what);
            }
        };
        compute(
            Summary, [&] { return TRiskFigures::Summary(results); },
            "the summary figures of the replications");
        compute(
            Risk, [&] { return TRiskFigures::RiskCurves(results); }, "the risk curves");
        compute(
            Crossings, [&] { return TRiskFigures::Crossings(results); },
            "the probabilities of crossing the thresholds");
    }

    // Each warning once: the tables warn for the same missing section each.
    for (std::string& warning : warnings)
        if (std::find(WarningTexts.begin(), WarningTexts.end(), warning) == WarningTexts.end())
            WarningTexts.push_back(std::move(warning));
}

std::string TRangeReport::DataJson() const {
    std::string out;
    std::size_t occupiedSize = 0;
    for (const std::string& bytes : Occupied) occupiedSize += bytes.size() * 4 / 3 + 8;
    out.reserve(occupiedSize + TableText.size() + 24 * (PatchX.size() + 1) * 2 + (1 << 16));

    const std::string fileName = BaseName(Settings.FileName);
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
    AppendJsonString(out, std::string(1, Settings.Figures.Axis == 'X' ? 'X' : 'Y'));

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
    const double scale = Figures->Scale();
    std::string length = "map units";
    std::string area = "square map units";
    const TMapFrame& frame = Figures->MapFrame();
    if (Settings.Figures.Georef) {
        length = frame.LengthUnit().empty() ? "raster units" : frame.LengthUnit();
        area = frame.AreasRefused()       ? "none (geographic reference system)"
               : frame.AreaUnit().empty() ? "square raster units"
                                          : frame.AreaUnit();
    } else if (ResolutionApplied) {
        length = "km";
        area = "km\u00b2";
    } else if (scale != 1.0) {
        std::string factor;
        TNumberText::AppendShortest(factor, scale);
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
    if (Settings.Figures.Georef)
        AppendJsonString(out, Settings.Figures.Georef->CrsLabel());
    else
        out += "null";
    out += ",\n\"metresPerUnit\":";
    AppendJsonNumber(out, Settings.Figures.Georef && Settings.Figures.Georef->MetresPerUnit > 0
                              ? Settings.Figures.Georef->MetresPerUnit
                              : kNoFigure);

    out += ",\n\"warnings\":[";
    for (std::size_t i = 0; i < WarningTexts.size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonString(out, WarningTexts[i]);
    }
    out += "]";

    out += ",\n\"keptPatches\":";
    TNumberText::AppendInteger(out, static_cast<int64_t>(KeptPatches));
    out += ",\n\"csv\":";
    AppendJsonString(out, TableText);
    out += ",\n\"x\":";
    AppendJsonNumbers(out, PatchX);
    out += ",\n\"y\":";
    AppendJsonNumbers(out, PatchY);

    out += ",\n\"abundance\":{\"classes\":";
    TNumberText::AppendInteger(out, kAbundanceClasses);
    // No finite extremes (nothing occupied, or only infinite abundances): no scale to show.
    out += ",\"min\":";
    AppendJsonNumber(out, LargestAbundance > 0 ? SmallestAbundance : kNoFigure);
    out += ",\"max\":";
    AppendJsonNumber(out, LargestAbundance > 0 ? LargestAbundance : kNoFigure);
    out += "}";

    // The figures of the replications: each table as the CSV text RangeMetrics writes, null when
    // it is left out; the bands of mean ± sd about the total and the mean occupied count.
    out += ",\n\"replications\":{\"yearly\":";
    AppendCsvOrNull(out, Spread.get());
    out += ",\n\"totalBand\":";
    AppendBand(out, FiguresOf(Figures.get(), TRangeTable::TColumnId::Total),
               FiguresOf(Spread.get(), TRangeTable::TColumnId::TotalSd));
    out += ",\n\"occupiedBand\":";
    AppendBand(out, FiguresOf(Spread.get(), TRangeTable::TColumnId::OccupiedMean),
               FiguresOf(Spread.get(), TRangeTable::TColumnId::OccupiedSd));
    out += ",\n\"summary\":";
    AppendCsvOrNull(out, Summary.get());
    out += ",\n\"risk\":";
    AppendCsvOrNull(out, Risk.get());
    out += ",\n\"crossings\":";
    AppendCsvOrNull(out, Crossings.get());
    out += "}";

    out += ",\n\"hulls\":[";
    for (std::size_t i = 0; i < Hulls.size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonNumbers(out, Hulls[i]);
    }
    out += "]";

    out += ",\n\"occupied\":[";
    for (std::size_t i = 0; i < Occupied.size(); ++i) {
        out += i == 0 ? "\n\"" : ",\n\"";
        AppendBase64(out, Occupied[i]);
        out += '"';
    }
    out += "]}";
    return out;
}

std::string TRangeReport::Page(const TPageParts& parts) const {
    if (ContainsNoCase(parts.Script, "</script") || ContainsNoCase(parts.ChartLibrary, "</script"))
        throw std::invalid_argument("a script of the page holds \"</script\"");
    if (ContainsNoCase(parts.Style, "</style"))
        throw std::invalid_argument("the style sheet of the page holds \"</style\"");

    const std::string fileName = BaseName(Settings.FileName);
    const std::string title = Settings.Title.empty() ? fileName : Settings.Title;
    const std::string data = DataJson();

    std::string page;
    page.reserve(parts.Template.size() + parts.Style.size() + parts.Script.size() +
                 parts.ChartLibrary.size() + data.size() + title.size() * 2 + 256);
    std::vector<std::string_view> filled;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = parts.Template.find("{{", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = parts.Template.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        page += parts.Template.substr(at, open - at);
        const std::string_view marker = parts.Template.substr(open + 2, close - open - 2);
        if (marker == "TITLE")
            page += HtmlEscaped(title);
        else if (marker == "GENERATOR")
            page += HtmlEscaped(Settings.Generator);
        else if (marker == "STYLE")
            page += parts.Style;
        else if (marker == "DATA")
            page += data;
        else if (marker == "CHART_LIBRARY")
            page += parts.ChartLibrary;
        else if (marker == "SCRIPT")
            page += parts.Script;
        else
            throw std::invalid_argument("the page template has an unknown marker {{" +
                                        std::string(marker) + "}}");
        filled.push_back(marker);
        at = close + 2;
    }
    page += parts.Template.substr(at);
    for (const std::string_view needed : {"STYLE", "DATA", "CHART_LIBRARY", "SCRIPT"})
        if (std::find(filled.begin(), filled.end(), needed) == filled.end())
            throw std::invalid_argument("the page template lacks the marker {{" +
                                        std::string(needed) + "}}");
    return page;
}

}  // namespace rangelib
