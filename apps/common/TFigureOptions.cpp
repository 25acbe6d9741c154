/*
 * Turns the command-line texts that shape the range figures into a TRangeSettings, with the
 * library's own readers deciding what is valid. Declare binds the texts to members and attaches a
 * validator to each; CLI11 then fills and checks them during the parse. Afterwards
 * CheckCombination judges options that depend on each other, Settings reads the texts a second
 * time into values, and ReadGeoreference adds the raster's georeference. The later steps drop the
 * readers' error results, so they rely on a parse that has succeeded.
 */
#include "TFigureOptions.h"

#include <rangelib/TGeoreference.h>
#include <rangelib/TRangeOptions.h>

#include <cmath>
#include <memory>
#include <string_view>

namespace rangelib::apps {

namespace {

// A validator that reads the option's text as the library reads it and, where the library
// takes names in any case, puts the text in the case it lists them (the settings shown by
// RangeReport). `description` is what --help shows beside the option's value.
CLI::Validator LibraryRule(std::string_view option, std::string description) {
    // The lambda keeps only a view of the option's name, so the characters behind it must outlive
    // the validator.
    return CLI::Validator(
        [option](std::string& text) -> std::string {
            // A scratch object: the value read here is thrown away, and Settings reads the text
            // again after the parse.
            TRangeSettings read;
            std::string reason = TRangeOptions::Read(option, text, read);
            if (!reason.empty()) return reason;
            // CLI11 keeps a changed text only from a validator attached with transform(); under
            // check() it works on a copy. The three options rewritten here therefore need
            // transform() in Declare.
            if (option == TRangeOptions::kAxis) text = std::string(1, read.Axis);
            if (option == TRangeOptions::kSmooth)
                text = std::string(TRangeOptions::SmoothingName(read.Smoothing));
            // A numeric factor stays as typed; only the word is rewritten.
            if (option == TRangeOptions::kScale && read.ScaleByResolution) text = "resolution";
            return "";
        },
        std::move(description));
}

// "{none,median,mean,exponential}", as --help shows the values of a name option.
std::string Braced(const std::vector<std::string_view>& names) {
    std::string text = "{";
    // The opening brace makes the size 1, so the first name gets no comma and each later one does.
    // An empty list gives "{}".
    for (const std::string_view name : names) text.append(text.size() > 1 ? "," : "").append(name);
    text += '}';
    return text;
}

std::string Dashed(std::string_view option) {
    return "--" + std::string(option);
}

}  // namespace

// The bounds are captured by copy because the validator runs long after this call returns.
// WholeFrom(1, 8) shows "1 to 8" in the help.
CLI::Validator TFigureOptions::WholeFrom(long long low, long long high) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            return TRangeOptions::ReadWholeIn(text, low, high, value);
        },
        std::to_string(low) + " to " + std::to_string(high));
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// scale and georeference options are not in the list.
const std::vector<std::string>& TFigureOptions::SeriesOptionNames() {
    static const std::vector<std::string> names = {
        Dashed(TRangeOptions::kAxis),   Dashed(TRangeOptions::kProportion),
        Dashed(TRangeOptions::kClean),  Dashed(TRangeOptions::kSmooth),
        Dashed(TRangeOptions::kWindow), Dashed(TRangeOptions::kAlpha)};
    return names;
}

// CLI11 holds references to the members, so this object must stay in place until the parse is
// over. capture_default_str copies a member's text at the moment of the call, so defaults must be
// set before.
void TFigureOptions::Declare(CLI::App& app) {
    app.add_option(Dashed(TRangeOptions::kAxis), Axis,
                   "The axis along which the range edges lie: X or Y")
        ->transform(LibraryRule(TRangeOptions::kAxis, "{X,Y}"))
        ->type_name("AXIS")
        ->capture_default_str();
    app.add_option(Dashed(TRangeOptions::kProportion), Proportion,
                   "The share of the year's total abundance that makes up each edge")
        ->check(LibraryRule(TRangeOptions::kProportion, "(0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    // No default is shown: an empty text means the option was not given, which Settings tests.
    app.add_option(Dashed(TRangeOptions::kClean), Clean,
                   "First drop the patches without WINDOW consecutive non-zero abundances")
        ->check(LibraryRule(TRangeOptions::kClean, "1 to 2147483647"))
        ->type_name("WINDOW");
    app.add_option(Dashed(TRangeOptions::kSmooth), Smooth,
                   "Smooth the centroid and edge series, and so the shifts: none, median (running "
                   "median), mean (moving average) or exponential")
        ->transform(LibraryRule(TRangeOptions::kSmooth, Braced(TRangeOptions::SmoothingNames())))
        ->type_name("METHOD")
        ->capture_default_str();
    app.add_option(Dashed(TRangeOptions::kWindow), Window,
                   "The number of years in a window of --smooth median or mean; each window's "
                   "value goes to its middle year, the earlier one for an even window")
        ->check(LibraryRule(TRangeOptions::kWindow, "1 to 2147483647"))
        ->type_name("YEARS")
        ->capture_default_str();
    app.add_option(Dashed(TRangeOptions::kAlpha), Alpha,
                   "The weight of the newest year in --smooth exponential")
        ->check(LibraryRule(TRangeOptions::kAlpha, "[0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    // The pointer is kept so that Settings can tell a typed scale from the default text.
    ScaleOption =
        app.add_option(Dashed(TRangeOptions::kScale), Scale,
                       "Multiply every coordinate figure by FACTOR and the areas by its square; "
                       "'resolution' takes FACTOR from the MP file's map resolution")
            ->transform(LibraryRule(TRangeOptions::kScale, "FACTOR|resolution"))
            ->type_name("FACTOR|resolution")
            ->capture_default_str();
    // excludes() looks its option up by name at once and throws if it is missing, so --scale must
    // be declared before this.
    CLI::Option* georef =
        app.add_option("--georef", Georef,
                       "Give every coordinate figure in the coordinates of the habitat RASTER the "
                       "patches were identified on (GeoTIFF, ASCII grid, ...: any raster GDAL "
                       "reads), X east and Y north, and the areas in km\u00b2 when its reference "
                       "system is in metres; needs --cell-length")
            ->type_name("RASTER")
            ->excludes("--scale");
    // With c = 100 and L = 50, the patch position x = 50, y = 50 gives left + 50, top - 50, the
    // centre of the raster's top left cell.
    CLI::Option* cellLength =
        app.add_option("--cell-length", CellLength,
                       "The cell length L the patches were identified with: a patch at x, y lies "
                       "at left - c/2 + (c/L) x, top + c/2 - (c/L) y on a raster of cell size c")
            ->check(CLI::Validator(
                [](std::string& text) {
                    double value = 0;
                    return TRangeOptions::ReadDecimalIn(text, 0, false, HUGE_VAL, "(0, inf)",
                                                        value);
                },
                "(0, inf)"))
            ->type_name("L");
    // Needed in both directions: either option alone fails the parse, which lets ReadGeoreference
    // test just one of them.
    georef->needs(cellLength);
    cellLength->needs(georef);
}

TRangeSettings TFigureOptions::Settings() const {
    // CLI11 has checked every text given, and the defaults are good values.
    TRangeSettings settings;
    TRangeOptions::Read(TRangeOptions::kAxis, Axis, settings);
    TRangeOptions::Read(TRangeOptions::kProportion, Proportion, settings);
    // An empty text is no number, so without --clean the setting keeps its initial value.
    if (!Clean.empty()) TRangeOptions::Read(TRangeOptions::kClean, Clean, settings);
    TRangeOptions::Read(TRangeOptions::kSmooth, Smooth, settings);
    TRangeOptions::Read(TRangeOptions::kWindow, Window, settings);
    TRangeOptions::Read(TRangeOptions::kAlpha, Alpha, settings);
    TRangeOptions::Read(TRangeOptions::kScale, Scale, settings);
    // Typing the default value still counts as given. Before Declare the pointer may be null,
    // which counts as not given.
    settings.ScaleGiven = ScaleOption != nullptr && ScaleOption->count() > 0;
    return settings;
}

void TFigureOptions::ReadGeoreference(TRangeSettings& settings) const {
    if (CellLength.empty()) return;  // --cell-length and --georef come together
    double cellLength = 0;
    TRangeOptions::ReadDecimal(CellLength, cellLength);
    const std::unique_ptr<TGeoreference> georef(TGeoreference::Read(Georef, cellLength));
    settings.Georef = *georef;
}

// A validator sees only its own text, so this check has to wait until the parse has filled them
// all. It throws a CLI::ParseError subtype, so call it where parse errors are caught.
void TFigureOptions::CheckCombination(const CLI::App& app) const {
    const TSmoothing smoothing = Settings().Smoothing;
    for (const std::string_view option : {TRangeOptions::kWindow, TRangeOptions::kAlpha}) {
        // Window and Alpha also hold default texts, so only the count shows whether the user typed
        // the option; an untouched default is never rejected.
        if (app.count(Dashed(option)) == 0) continue;
        const std::string reason =
            TRangeOptions::CheckApplies(option, smoothing, TRangeOptions::kToolSpelling);
        if (!reason.empty()) throw CLI::ValidationError(Dashed(option), reason);
    }
}

}  // namespace rangelib::apps
