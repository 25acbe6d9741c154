/*
 * Holds the text helpers of the report pages: JSON and HTML escaping, figures read from a table,
 * unit names, and the filling of a page template. The JSON functions append to a string the caller
 * owns and build on each other, down to AppendJsonString and AppendShortest, which settle how a
 * text and a number look. Fill joins the parts: it checks the scripts, the style sheet and the
 * template's markers first, and only then hands the page on in pieces, from start to end.
 */
#include "TPageText.h"

#include <rangelib/TMapFrame.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace rangelib::report {

namespace {

// The needle must be in lower case already, since only the searched text is lowered. Letters
// outside A to Z are compared as they are, whatever the locale.
bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
    auto lower = [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    const auto found = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                                   [&](char a, char b) { return lower(a) == b; });
    return found != text.end();
}

}  // namespace

void TPageText::AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte above 0x7F is negative and would pass for a control
        // character below.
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

void TPageText::AppendShortest(std::string& out, double value) {
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The longest value, the smallest int64_t, takes 20 characters with its sign.
void TPageText::AppendInteger(std::string& out, int64_t value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void TPageText::AppendJsonNumber(std::string& out, double value) {
    // JSON has no NaN or infinity, so a missing figure becomes null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    AppendShortest(out, value);
}

void TPageText::AppendJsonNumbers(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A comma goes before each element but the first, which leaves an empty list as [].
        if (i != 0) out += ',';
        AppendJsonNumber(out, values[i]);
    }
    out += ']';
}

void TPageText::AppendJsonIntegers(std::string& out, const std::vector<int32_t>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        AppendInteger(out, values[i]);
    }
    out += ']';
}

void TPageText::AppendJsonStrings(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out += ',';
        AppendJsonString(out, texts[i]);
    }
    out += ']';
}

// Writes arrays of two, such as [["a","1"],["b","2"]], not an object, so that the order and any
// repeated name survive.
void TPageText::AppendJsonPairs(std::string& out,
                                const std::vector<std::pair<std::string, std::string>>& pairs) {
    out += '[';
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i != 0) out += ',';
        out += '[';
        AppendJsonString(out, pairs[i].first);
        out += ',';
        AppendJsonString(out, pairs[i].second);
        out += ']';
    }
    out += ']';
}

// An empty result means no table or no such column. Otherwise there is one figure per row, with
// NaN where the cell is missing, so a caller can match rows by index.
std::vector<double> TPageText::FiguresOf(const TRangeTable* table, TRangeTable::TColumnId id) {
    std::vector<double> figures;
    if (table == nullptr) return figures;
    for (const TRangeTable::TColumn& column : table->Columns()) {
        if (column.Id != id) continue;
        figures.assign(table->RowCount(), std::numeric_limits<double>::quiet_NaN());
        for (std::size_t row = 0; row < figures.size(); ++row)
            if (!column.IsMissing(row))
                figures[row] = column.IsInteger() ? static_cast<double>(column.Integers[row])
                                                  : column.Numbers[row];
    }
    return figures;
}

// Fits element text and attribute values in double quotes. Each character is looked at once, so
// the ampersands of the entities written here are not escaped again.
std::string TPageText::HtmlEscaped(std::string_view text) {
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

std::string TPageText::BaseName(const std::string& fileName) {
    const std::string name = std::filesystem::path(fileName).filename().string();
    // A path that ends in a separator has no file name; it is then returned whole, so the page
    // never shows an empty name.
    return name.empty() ? fileName : name;
}

TPageText::TUnits TPageText::Units(const TRangeReport& report) {
    // The file's coordinate unit times the scale, or the georeference's units.
    const TRangeReport::TSettings& given = report.Settings();
    const double scale = report.Table().Scale();
    const TMapFrame& frame = report.Table().MapFrame();
    // The names for plain coordinates, kept when none of the cases below applies. Their order
    // decides: a georeference comes before an applied resolution, and that before a scale.
    TUnits units{"map units", "square map units"};
    if (given.Figures.Georef) {
        // A georeference may come without unit names, hence the fallbacks; where the frame refuses
        // areas, the text says so in place of a unit.
        units.Length = frame.LengthUnit().empty() ? "raster units" : frame.LengthUnit();
        units.Area = frame.AreasRefused()       ? "none (geographic reference system)"
                     : frame.AreaUnit().empty() ? "square raster units"
                                                : frame.AreaUnit();
    } else if (report.ResolutionApplied()) {
        units.Length = "km";
        units.Area = "km\u00b2";
    } else if (scale != 1.0) {
        // A scale of 0.5 gives "map units × 0.5", and for areas the whole product in brackets,
        // squared.
        std::string factor;
        AppendShortest(factor, scale);
        units.Length = "map units \u00d7 " + factor;
        units.Area = "(map units \u00d7 " + factor + ")\u00b2";
    }
    return units;
}

void TPageText::Fill(const TParts& parts, std::string_view title, std::string_view generator,
                     const std::function<void(const TSink&)>& writeData, const TSink& write) {
    // An HTML parser ends a script at its closing tag in any letter case, even inside a string of
    // the script, and the rest would show as page text. The same holds for the style sheet below.
    if (ContainsNoCase(parts.Script, "</script") ||
        ContainsNoCase(parts.ChartLibrary, "</script") ||
        ContainsNoCase(parts.SharedScript, "</script"))
        throw std::invalid_argument("a script of the page holds \"</script\"");
    if (ContainsNoCase(parts.Style, "</style"))
        throw std::invalid_argument("the style sheet of the page holds \"</style\"");

    // The template is checked whole before anything is written.
    std::vector<std::string_view> markers;
    for (std::size_t at = 0;;) {
        const std::size_t open = parts.Template.find("{{", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = parts.Template.find("}}", open + 2);
        // An opening without a closing ends the search; the rest of the template is then plain
        // text.
        if (close == std::string_view::npos) break;
        const std::string_view marker = parts.Template.substr(open + 2, close - open - 2);
        // A misspelt marker is refused, where it would otherwise appear in the finished page.
        if (marker != "TITLE" && marker != "GENERATOR" && marker != "STYLE" && marker != "DATA" &&
            marker != "CHART_LIBRARY" && marker != "SCRIPT")
            throw std::invalid_argument("the page template has an unknown marker {{" +
                                        std::string(marker) + "}}");
        markers.push_back(marker);
        at = close + 2;
    }
    // TITLE and GENERATOR may be left out of a template; a page without one of these four would
    // not work.
    for (const std::string_view needed : {"STYLE", "DATA", "CHART_LIBRARY", "SCRIPT"})
        if (std::find(markers.begin(), markers.end(), needed) == markers.end())
            throw std::invalid_argument("the page template lacks the marker {{" +
                                        std::string(needed) + "}}");

    const std::string escapedTitle = HtmlEscaped(title);
    const std::string escapedGenerator = HtmlEscaped(generator);
    std::size_t at = 0;
    for (const std::string_view marker : markers) {
        // Finds the same places as the check above, as both go on right behind the marker before.
        // In "a{{TITLE}}b" it writes "a" and the title, then moves to 1 + 2 + 5 + 2 = 10, where
        // "b" stands. Inserted text is never searched, so braces in a title or a script do no
        // harm.
        const std::size_t open = parts.Template.find("{{", at);
        write(parts.Template.substr(at, open - at));
        if (marker == "TITLE")
            write(escapedTitle);
        else if (marker == "GENERATOR")
            write(escapedGenerator);
        else if (marker == "STYLE")
            write(parts.Style);
        else if (marker == "DATA")
            writeData(write);
        else if (marker == "CHART_LIBRARY")
            write(parts.ChartLibrary);
        else {
            // The shared script comes first, so that its definitions are there when the page's own
            // script runs; the line break keeps the last line of one apart from the first line of
            // the other.
            if (!parts.SharedScript.empty()) {
                write(parts.SharedScript);
                write("\n");
            }
            write(parts.Script);
        }
        at = open + 2 + marker.size() + 2;
    }
    // What follows the last marker, up to the end of the template.
    write(parts.Template.substr(at));
}

}  // namespace rangelib::report
