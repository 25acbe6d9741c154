/*
 * Turns the library's option descriptions into CLI11 options and, once the command line is parsed,
 * hands the texts given to a TRangeRequest. Add looks an option up by its library name, binds it
 * to an entry of Texts or Lists and records it in Declared, where AddPairings and Fill find it
 * again. CLI11 writes through these bindings as it parses, so the options are added first, the
 * parse follows and Fill comes last, all on one object that stays in place.
 */
#include "TRequestOptions.h"

#include <rangelib/TRangeOptions.h>

#include <string_view>
#include <utility>

namespace rangelib::apps {

namespace {

std::string Dashed(std::string_view option) {
    std::string dashed = "--";
    for (const char c : option) dashed += c == '_' ? '-' : c;
    return dashed;
}

// A validator that checks the option's text as the library reads it and puts a name in the case
// the library lists it (the settings RangeReport shows). `description` is what --help shows
// beside the option's value.
CLI::Validator LibraryRule(std::string option, std::string description) {
    // The name is captured by value because CLI11 keeps the validator and runs it after this
    // function has returned.
    return CLI::Validator(
        [option](std::string& text) -> std::string {
            std::string reason = TRangeRequest::CheckText(option, text);
            if (reason.empty()) text = TRangeRequest::SettledText(option, text);
            return reason;
        },
        std::move(description));
}

}  // namespace

CLI::Validator TRequestOptions::WholeFrom(long long low, long long high) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // The number read is dropped: CLI11 needs only the reason, and an empty one accepts
            // the text.
            long long value = 0;
            return TRangeOptions::ReadWholeIn(text, low, high, value);
        },
        std::to_string(low) + " to " + std::to_string(high));
}

CLI::Option* TRequestOptions::Add(CLI::App& app, std::string_view option, std::string help,
                                  std::string typeName) {
    const TRangeRequest::TOption* described = TRangeRequest::FindOption(option);
    if (described == nullptr) throw std::invalid_argument("no option " + std::string(option));
    const std::string name(option);
    CLI::Option* added = nullptr;
    if (described->Kind == TRangeRequest::TKind::Columns ||
        described->Kind == TRangeRequest::TKind::Numbers) {
        // The comma splits one argument into entries that are checked one by one: "a,b" gives two.
        // Unlike transform below, check does not keep the settled case, so column names reach the
        // request as typed.
        added = app.add_option(Dashed(option), Lists[name], std::move(help))
                    ->delimiter(',')
                    ->allow_extra_args(false);  // one list per use: the file names after it stay
        // The names of columns are checked as they come; the thresholds with the table.
        if (described->Kind == TRangeRequest::TKind::Columns)
            added->check(LibraryRule(name, std::string(described->Values)));
    } else {
        // A std::map does not move its entries, so the reference CLI11 holds survives later
        // additions. The default is stored first because capture_default_str reads the bound text
        // when it is called.
        std::string& text = Texts[name];
        text = std::string(described->Default);
        added = app.add_option(Dashed(option), text, std::move(help));
        if (!described->Values.empty())
            added->transform(LibraryRule(name, std::string(described->Values)));
        if (!described->Default.empty()) added->capture_default_str();
    }
    added->type_name(std::move(typeName));
    Declared[name] = added;
    // Repeated after each declaration, since a pairing needs both its options declared. Making a
    // link again changes nothing, as CLI11 keeps them in sets.
    AddPairings();
    return added;
}

CLI::Option* TRequestOptions::AddTable(CLI::App& app, std::string help) {
    std::string names = "{";
    // The size test puts a comma before each name but the first: x and y give "{x,y}".
    for (const std::string_view name : TRangeRequest::TableNames())
        names.append(names.size() > 1 ? "," : "").append(name);
    names += '}';
    Table = std::string(TRangeRequest::TableNames().front());
    // Not recorded in Declared, so Fill handles the table separately.
    return TableOption = app.add_option("--table", Table, std::move(help))
                             ->transform(LibraryRule("table", names))
                             ->type_name("TABLE")
                             ->capture_default_str();
}

void TRequestOptions::AddPairings() {
    for (const TRangeRequest::TPairing& pairing : TRangeRequest::Pairings()) {
        const auto option = Declared.find(pairing.Option);
        const auto other = Declared.find(pairing.Other);
        if (option == Declared.end() || other == Declared.end()) continue;
        if (pairing.Excludes) {
            option->second->excludes(other->second);
        } else {
            // One-way, while excludes binds both options.
            option->second->needs(other->second);
        }
    }
}

void TRequestOptions::AddFigureOptions(CLI::App& app) {
    Add(app, TRangeOptions::kAxis, "The axis along which the range edges lie: X or Y", "AXIS");
    Add(app, TRangeOptions::kProportion,
        "The share of the year's total abundance that makes up each edge", "NUMBER");
    Add(app, TRangeOptions::kClean,
        "First drop the patches without WINDOW consecutive non-zero abundances", "WINDOW");
    Add(app, TRangeOptions::kSmooth,
        "Smooth the centroid and edge series, and so the shifts: none, median (running median), "
        "mean (moving average) or exponential",
        "METHOD");
    Add(app, TRangeOptions::kWindow,
        "The number of years in a window of --smooth median or mean; each window's value goes "
        "to its middle year, the earlier one for an even window",
        "YEARS");
    Add(app, TRangeOptions::kAlpha, "The weight of the newest year in --smooth exponential",
        "NUMBER");
    Add(app, TRangeOptions::kScale,
        "Multiply every coordinate figure by FACTOR and the areas by its square; 'resolution' "
        "takes FACTOR from the MP file's map resolution",
        "FACTOR|resolution");
    Add(app, "georef",
        "Give every coordinate figure in the coordinates of the habitat RASTER the patches were "
        "identified on (GeoTIFF, ASCII grid, ...: any raster GDAL reads), X east and Y north, "
        "and the areas in km\u00b2 when its reference system is in metres; needs --cell-length",
        "RASTER");
    // With c = 25 and L = 100, a patch at 100, 100 lies at left + 12.5, top - 12.5, the centre of
    // the top-left cell.
    Add(app, "cell_length",
        "The cell length L the patches were identified with: a patch at x, y lies at left - c/2 "
        "+ (c/L) x, top + c/2 - (c/L) y on a raster of cell size c",
        "L");
}

void TRequestOptions::Fill(const CLI::App& app, TRangeRequest& request) const {
    (void)app;
    if (TableOption != nullptr && TableOption->count() > 0) {
        const std::vector<std::string_view>& names = TRangeRequest::TableNames();
        // The position in TableNames becomes the enum value, so both must keep the same order. The
        // exact comparison works because the transform has settled the name's case.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == Table) request.SetTable(static_cast<TRangeRequest::TTable>(i));
    }
    for (const TRangeRequest::TOption& option : TRangeRequest::Options()) {
        const auto declared = Declared.find(option.Name);
        // An option left at its default is not handed over, although its text is in Texts.
        if (declared == Declared.end() || declared->second->count() == 0) continue;
        const auto list = Lists.find(option.Name);
        if (list != Lists.end()) {
            request.Give(option.Name, TRangeRequest::TValue::OfTexts(list->second));
        } else {
            // The entry exists without a test: Add creates one in Texts for each option that has
            // none in Lists.
            request.Give(option.Name,
                         TRangeRequest::TValue::OfText(Texts.find(option.Name)->second));
        }
    }
    try {
        request.Check();
    } catch (const TRangeRequest::TRequestError& error) {
        // Rethrown as a CLI11 parse error, so a tool can report it like any other bad argument.
        throw CLI::ValidationError(std::string(error.what()));
    }
}

}  // namespace rangelib::apps
