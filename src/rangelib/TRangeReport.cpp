#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TYearBlock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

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

int TRangeReport::AbundanceClass(double abundance, double smallest, double largest) {
    if (abundance == HUGE_VAL || !(largest > smallest)) return kAbundanceClasses;
    const double t =
        (std::log(abundance) - std::log(smallest)) / (std::log(largest) - std::log(smallest));
    if (!(t > 0)) return 1;
    const double below = std::floor(t * kAbundanceClasses);
    if (below >= kAbundanceClasses - 1) return kAbundanceClasses;
    return 1 + static_cast<int>(below);
}

TRangeReport::TRangeReport(TPatches* patches, const TSettings& settings) : Settings(settings) {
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

    // First the extremes of the occupied abundances, which the classes span.
    bool any = false;
    bool anyOccupied = false;
    block.ForEachYear(
        years.front(), yearCount, [&](std::size_t, const TYearBlock::TColumn& column) {
            for (std::size_t i = 0; i < ordered.size(); ++i) {
                const double* value = column.Find(i);
                if (value == nullptr || !(*value > 0)) continue;
                anyOccupied = true;
                if (!std::isfinite(*value)) continue;
                SmallestAbundance = any ? std::min(SmallestAbundance, *value) : *value;
                LargestAbundance = any ? std::max(LargestAbundance, *value) : *value;
                any = true;
            }
        });
    if (!anyOccupied) return;
    if (!any) SmallestAbundance = LargestAbundance = HUGE_VAL;

    block.ForEachYear(
        years.front(), yearCount, [&](std::size_t index, const TYearBlock::TColumn& column) {
            std::string& bytes = Occupied[index];
            for (std::size_t i = 0; i < ordered.size(); ++i) {
                const double* value = column.Find(i);
                if (value == nullptr || !(*value > 0)) continue;
                const std::size_t patch =
                    positions.empty() ? i : static_cast<std::size_t>(positions[i]);
                bytes[patch / 8] = static_cast<char>(bytes[patch / 8] | (1 << (patch % 8)));
                bytes +=
                    static_cast<char>(AbundanceClass(*value, SmallestAbundance, LargestAbundance));
            }
        });
    // Each year's polygon is the one whose area the table gives.
    Hulls = Figures->Corners();
}

TRangeReport::~TRangeReport() = default;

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
