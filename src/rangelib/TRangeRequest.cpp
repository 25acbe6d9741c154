/*
 * Gathers option values as a command-line tool or a package gives them, checks them as one
 * request, and computes the table, report or map layers asked for. Give only stores a value; Check
 * reads each one into the shared settings (Figures), the Red List's settings and the request's own
 * members, then applies the rules on which options go together and with which table.
 * ReadGeoreference comes after Check, because it opens the path and uses the cell length that
 * Check read. Compute, Report, RedListOf and Layers change nothing in the request and work from
 * those members, so without Check they would see the options' defaults. A refused option is thrown
 * as a TRequestError that spells it the way the front end does.
 */
#include <rangelib/TGeoreference.h>
#include <rangelib/TPlatform.h>
#include <rangelib/TRangeOptions.h>
#include <rangelib/TRangeRequest.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/TScenarioComparison.h>
#include <rangelib/detail/TNumberText.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace rangelib {

using detail::TNumberText;

namespace {

using TKind = TRangeRequest::TKind;
using TForm = TRangeRequest::TValue::TForm;

constexpr std::string_view kAxis = TRangeOptions::kAxis;
constexpr std::string_view kProportion = TRangeOptions::kProportion;
constexpr std::string_view kClean = TRangeOptions::kClean;
constexpr std::string_view kSmooth = TRangeOptions::kSmooth;
constexpr std::string_view kWindow = TRangeOptions::kWindow;
constexpr std::string_view kAlpha = TRangeOptions::kAlpha;
constexpr std::string_view kScale = TRangeOptions::kScale;
// TRangeOptions has no rule for this option nor for the other names written out here: its Read and
// Take throw std::invalid_argument for them, so ReadValue must deal with them before it gets to
// those calls.
constexpr std::string_view kGeoref = "georef";
constexpr std::string_view kCellLength = "cell_length";
constexpr std::string_view kThresholds = "thresholds";
constexpr std::string_view kBaseline = "baseline";
constexpr std::string_view kColumns = TRangeOptions::kColumns;
// Not an entry of Options(), so Give and Given would throw for it; the name serves to spell the
// message of SetStartYear.
constexpr std::string_view kStartYear = "start_year";
constexpr std::string_view kGenerationLength = "generation_length";
constexpr std::string_view kAssessmentYear = "assessment_year";

// The options that shape the yearly series: they apply only to the years table (cleaning to the
// Red List table as well, whose figures it changes).
constexpr std::string_view kSeriesOptions[] = {kAxis,   kProportion, kClean,  kSmooth,
                                               kWindow, kAlpha,      kColumns};
// The options of the Red List: the redlist table and the report.
constexpr std::string_view kRedListOptions[] = {kGenerationLength, kAssessmentYear};
// The options of the map units: the years and the patches tables.
constexpr std::string_view kMapOptions[] = {kScale, kGeoref, kCellLength};

// Changes A to Z alone, whatever the locale, so that bytes of UTF-8 letters pass through as they
// are and a name matches the same way on each platform.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// A number as a message shows it when the front end gives no text of its own.
std::string Shortest(double value) {
    // The longest shortest form of a double has 24 characters (-2.2250738585072014e-308), so 32
    // always suffice and the error code needs no look. std::to_chars writes no closing null, hence
    // the string made from two pointers.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// The front end's own text wins; without one, a text shows as it is and a number as Shortest
// writes it. Lists and other values have nothing to fall back on, so an empty Shown stays empty
// and the message begins with its reason.
std::string ShownOf(const TRangeRequest::TValue& value) {
    if (!value.Shown.empty() || value.Form == TForm::Other) return value.Shown;
    if (value.Form == TForm::Text) return value.Text;
    if (value.Form == TForm::Number) return Shortest(value.Number);
    return value.Shown;
}

// A value taken as a report lists it: a name in the library's case (`settled`, as ReadValue
// gives it), any other text as given, a number in its shortest text that reads back the same (as
// the tables write figures), whatever the front end's own way of showing values in messages.
std::string Listed(const TRangeRequest::TOption& option, const TRangeRequest::TValue& value,
                   const std::string& settled) {
    // The number 0.950 is listed as "0.95", while the text "0.950" falls through to the last line
    // and stays "0.950".
    if (value.Form == TForm::Number) return Shortest(value.Number);
    // A value that is neither a number nor a text, such as a list of columns, also keeps what
    // ReadValue left in `settled`.
    if (value.Form != TForm::Text || option.Kind == TRangeRequest::TKind::Name) return settled;
    if (option.Kind == TRangeRequest::TKind::Scale && Lower(value.Text) == "resolution")
        return settled;
    return value.Text;
}

// A list of names given as one text: the names between its commas.
std::vector<std::string> Split(std::string_view text) {
    // Empty parts are kept and blanks are not trimmed: "a,,b" gives "a", "" and "b", and an empty
    // text gives one empty name. The result therefore holds at least one name, which Check relies
    // on when it matches names to slots.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // With npos as the count, substr takes the rest of the text, which is how the last name is
        // read without a comma after it.
        parts.emplace_back(
            text.substr(from, comma == std::string_view::npos ? comma : comma - from));
        if (comma == std::string_view::npos) return parts;
        from = comma + 1;
    }
}

std::string ShortestText(double value) {
    std::string text;
    TNumberText::AppendShortest(text, value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The options.

const std::vector<TRangeRequest::TOption>& TRangeRequest::Options() {
    // The defaults are those of the settings themselves (TRangeSettings), written as texts once.
    static const TRangeSettings settings;
    // These texts are static like the list built from them, so that they last as long as the
    // options that show them as defaults.
    static const std::string axis(1, settings.Axis);
    static const std::string proportion = ShortestText(settings.Proportion);
    static const std::string smooth(TRangeOptions::SmoothingName(settings.Smoothing));
    static const std::string window = std::to_string(settings.Window);
    static const std::string alpha = ShortestText(settings.Alpha);
    static const std::string scale = ShortestText(settings.Scale);
    // An option's place in this list is also its place in Values (see Index), and the order in
    // which Check reads the values and so finds the first one to refuse. An empty default means
    // that nothing is read until the option is given. The constructor passes other defaults to
    // TRangeOptions::Read, so an option may have a default here only if that function knows it.
    static const std::vector<TOption> options = {
        {kAxis, TKind::Name, axis, "{X,Y}"},
        {kProportion, TKind::Decimal, proportion, "(0, 1]"},
        {kClean, TKind::Whole, "", "1 to 2147483647"},
        {kSmooth, TKind::Name, smooth, "{none,median,mean,exponential}"},
        {kWindow, TKind::Whole, window, "1 to 2147483647"},
        {kAlpha, TKind::Decimal, alpha, "[0, 1]"},
        {kScale, TKind::Scale, scale, "FACTOR|resolution"},
        {kGeoref, TKind::Path, "", ""},
        {kCellLength, TKind::Decimal, "", "(0, inf)"},
        {kThresholds, TKind::Numbers, "", ""},
        {kColumns, TKind::Columns, "", ""},
        {kBaseline, TKind::Path, "", ""},
        {kGenerationLength, TKind::Decimal, "", "(0, inf)"},
        {kAssessmentYear, TKind::Year, "", "-2147483648 to 2147483647"},
    };
    return options;
}

// The pointer leads into the static list and stays valid. An unknown name gives nullptr here,
// where Index throws.
const TRangeRequest::TOption* TRangeRequest::FindOption(std::string_view name) {
    for (const TOption& option : Options())
        if (option.Name == name) return &option;
    return nullptr;
}

// An entry with `true` forbids its two options together and is checked from both sides. One with
// `false` says that the first needs the second, and works one way only: the raster and the cell
// length need each other, so they take two entries.
const std::vector<TRangeRequest::TPairing>& TRangeRequest::Pairings() {
    // A raster gives the map units itself; the cell length is that of the raster's grid.
    static const std::vector<TPairing> pairings = {
        {kGeoref, kScale, true},
        {kGeoref, kCellLength, false},
        {kCellLength, kGeoref, false},
        // The assessment year is that of the Red List table, which needs a generation length.
        {kAssessmentYear, kGenerationLength, false},
    };
    return pairings;
}

unsigned TRangeRequest::DefaultJobs() {
    return TPlatform::Cores();
}

const std::vector<std::string_view>& TRangeRequest::TableNames() {
    static const std::vector<std::string_view> names = {
        "years", "patches", "summary", "risk", "crossings", "comparison", "differences", "redlist"};
    return names;
}

// With this spelling the option cell_length reads "--cell-length". The table names must stand in
// the order of TTable's enumerators, because TableText and Check use the enumerator's value as the
// index. A request keeps a pointer to its spelling, so the object must outlive it, as this static
// does. The last field lets numbers be read from texts.
const TRangeRequest::TSpelling& TRangeRequest::ToolSpelling() {
    static const TSpelling spelling{"--",
                                    '-',
                                    " ",
                                    "",
                                    "--table ",
                                    {"years", "patches", "summary", "risk", "crossings",
                                     "comparison", "differences", "redlist"},
                                    true};
    return spelling;
}

// The last field is false: a text where a number belongs is refused rather than read, so
// window="5" gets the reason of an unreadable number. Names, paths, the word "resolution" and
// lists of columns are still taken from texts.
const TRangeRequest::TSpelling& TRangeRequest::PythonSpelling() {
    static const TSpelling spelling{"",
                                    '_',
                                    "=",
                                    "\"",
                                    "",
                                    {"range_table()", "occupied()", "summary()", "risk_curves()",
                                     "crossings()", "compare()", "differences()", "red_list()"},
                                    false};
    return spelling;
}

// Differs from the Python spelling in the blanks around the equals sign and in the name of the
// summary function; the order of the names is bound to TTable in the same way.
const TRangeRequest::TSpelling& TRangeRequest::RSpelling() {
    static const TSpelling spelling{
        "",
        '_',
        " = ",
        "\"",
        "",
        {"range_table()", "occupied()", "risk_summary()", "risk_curves()", "crossings()",
         "compare()", "differences()", "red_list()"},
        false};
    return spelling;
}

// Form tells which member holds the value, and the others keep their defaults, so a reader must
// look at Form before it uses Text, Number or a list.
TRangeRequest::TValue TRangeRequest::TValue::OfText(std::string text, std::string shown) {
    TValue value;
    value.Form = TForm::Text;
    value.Text = std::move(text);
    value.Shown = std::move(shown);
    return value;
}

TRangeRequest::TValue TRangeRequest::TValue::OfNumber(double number, std::string shown) {
    TValue value;
    value.Form = TForm::Number;
    value.Number = number;
    value.Shown = std::move(shown);
    return value;
}

TRangeRequest::TValue TRangeRequest::TValue::OfTexts(std::vector<std::string> texts,
                                                     std::string shown) {
    TValue value;
    value.Form = TForm::Texts;
    value.Texts = std::move(texts);
    value.Shown = std::move(shown);
    return value;
}

TRangeRequest::TValue TRangeRequest::TValue::OfNumbers(std::vector<double> numbers,
                                                       std::string shown) {
    TValue value;
    value.Form = TForm::Numbers;
    value.Numbers = std::move(numbers);
    value.Shown = std::move(shown);
    return value;
}

// Carries nothing but the text to show. ReadValue turns such a value into NaN where a number
// belongs, and refuses it where a path or a list does.
TRangeRequest::TValue TRangeRequest::TValue::OfOther(std::string shown) {
    TValue value;
    value.Form = TForm::Other;
    value.Shown = std::move(shown);
    return value;
}

// The base class is built first, while both texts are still whole, and only then are they moved
// into the members. The separator is ": " before a reason and " " where option and reason form one
// sentence, as in "--scale excludes --georef".
TRangeRequest::TRequestError::TRequestError(std::string option, std::string reason,
                                            std::string_view separator)
    : std::invalid_argument(option + std::string(separator) + reason),
      OptionText(std::move(option)),
      ReasonText(std::move(reason)) {}

// ---------------------------------------------------------------------------------------------
// Texts, as the tools give them.

std::string TRangeRequest::CheckText(std::string_view option, std::string_view text) {
    // "table" is no entry of Options(), so it must be answered before Give, which would throw for
    // it.
    if (option == "table") {
        const std::string lower = Lower(text);
        for (const std::string_view name : TableNames())
            if (name == lower) return "";
        std::string reason = std::string(text) + " not in {";
        for (std::size_t i = 0; i < TableNames().size(); ++i)
            reason.append(i > 0 ? "," : "").append(TableNames()[i]);
        return reason + "}";
    }
    // The value is read into a request made for this one check, so that nothing stays behind from
    // it. Give throws for an option that does not exist.
    TRangeRequest request;
    request.Give(option, TValue::OfText(std::string(text)));
    const TOption& described = Options()[request.Index(option)];
    std::string shown;
    if (described.Kind == TKind::Columns) {
        // Each name of a list on its own, as the tools check them as they come.
        for (const std::string& name : Split(text)) {
            // The file column is taken here in any case, and a name listed twice passes: both
            // depend on the whole request and are settled in Check.
            std::string reason = TRangeOptions::CheckColumnName(name, kFileColumn);
            if (!reason.empty()) return reason;
        }
        return "";
    }
    if (described.Kind == TKind::Numbers) return "";  // checked with the table (Check)
    return request.ReadValue(described, request.Values[request.Index(option)].Value, shown);
}

// Gives names in the library's own case, so "MEDIAN" becomes "median" and "y" becomes "Y".
// Numbers, paths and refused names come back as they were, so the result alone does not tell
// whether a text is a good value.
std::string TRangeRequest::SettledText(std::string_view option, std::string_view text) {
    if (option == "table") return Lower(text);
    // Receives what Read takes from the text, so that settling a text touches no request.
    TRangeSettings read;
    if (option == kAxis || option == kSmooth || (option == kScale && Lower(text) == "resolution")) {
        if (!TRangeOptions::Read(option, text, read).empty()) return std::string(text);
        if (option == kAxis) return std::string(1, read.Axis);
        if (option == kSmooth) return std::string(TRangeOptions::SmoothingName(read.Smoothing));
        return "resolution";
    }
    return std::string(text);
}

// ---------------------------------------------------------------------------------------------
// The request.

TRangeRequest::TRangeRequest(const TSpelling& spelling, TProduct product)
    : Spelt(&spelling), Purpose(product), Values(Options().size()) {
    // The defaults, read as the tools read their texts.
    for (const TOption& option : Options())
        if (!option.Default.empty() && option.Kind != TKind::Numbers &&
            option.Kind != TKind::Columns)
            TRangeOptions::Read(option.Name, option.Default, Figures);
    // A slot is a column of the range table, or empty for the file column, and the order of the
    // slots is the order of the output. A given list of columns replaces these defaults.
    for (const TRangeTable::TColumnId id : TRangeTable::DefaultColumns()) Slots.emplace_back(id);
}

std::string TRangeRequest::Spell(std::string_view option) const {
    std::string spelt(Spelt->Prefix);
    for (const char c : option) spelt += c == '_' ? Spelt->Separator : c;
    return spelt;
}

// The result serves for both Options() and Values, which run in parallel. Because an unknown name
// throws here, Give and Given throw for it as well; the message lists the options as this front
// end spells them.
std::size_t TRangeRequest::Index(std::string_view option) const {
    const std::vector<TOption>& options = Options();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].Name == option) return i;
    std::string names;
    for (const TOption& known : options)
        names.append(names.empty() ? "" : ", ").append(Spell(known.Name));
    throw TRequestError(Spell(option), "no such option; the options are " + names);
}

// Nothing is read or refused yet except an unknown name. A second value for the same option
// replaces the first, and a wrong value comes to light in Check.
void TRangeRequest::Give(std::string_view option, TValue value) {
    TGiven& given = Values[Index(option)];
    given.Given = true;
    given.Value = std::move(value);
}

// Tells whether the option was named, not whether its value differs from the default: a smoothing
// of "none" counts as given, and a comparison report refuses it like any other.
bool TRangeRequest::Given(std::string_view option) const {
    return Values[Index(option)].Given;
}

// These tables come from the file's result sections alone. Compute needs no patches for them, and
// Check refuses the options of the series and of the map.
bool TRangeRequest::FromSections() const {
    return Kind == TTable::Summary || Kind == TTable::Risk || Kind == TTable::Crossings;
}

bool TRangeRequest::Compares() const {
    return Kind == TTable::Comparison || Kind == TTable::Differences;
}

// Does nothing for an empty reason, so that the result of a check can be passed straight in. With
// a reason it does not return, and callers count on that to skip what follows.
void TRangeRequest::Refuse(std::string_view option, std::string reason) const {
    if (!reason.empty()) throw TRequestError(Spell(option), std::move(reason));
}

// The choice of the table stands once, before the first name: for the years and the patches the
// tools read "--table years and patches", Python reads "range_table() and occupied()".
std::string TRangeRequest::TableText(std::initializer_list<TTable> tables) const {
    std::string text(Spelt->TableChoice);
    bool first = true;
    for (const TTable table : tables) {
        if (!first) text += " and ";
        first = false;
        text += Spelt->Tables[static_cast<std::size_t>(table)];
    }
    return text;
}

std::string TRangeRequest::Applies(std::initializer_list<TTable> tables) const {
    return "applies only to " + TableText(tables);
}

// Returns a complete message instead of throwing a TRequestError; Year and its text change only
// when the year is taken.
std::string TRangeRequest::SetStartYear(std::string_view text) {
    const long long year = TNumberText::ParseLong(text);
    // The range is checked before the cast, which would otherwise wrap: 2147483648 would become
    // the year -2147483648.
    if (year < INT32_MIN || year > INT32_MAX)
        return "The start year " + std::string(text) +
               " lies outside the range of years, -2147483648 to 2147483647";
    Year = static_cast<int32_t>(year);
    StartYearText = std::string(text);
    return "";
}

std::string TRangeRequest::SetStartYear(const TValue& value) {
    // Only a front end that reads numbers from texts takes this way. For the packages a text goes
    // on and is refused below as no whole number.
    if (value.Form == TForm::Text && Spelt->ReadsText) return SetStartYear(value.Text);
    const std::string shown = ShownOf(value);
    // An infinity equals its own truncation, so the test for a fraction would let it pass;
    // isfinite stops it.
    if (value.Form != TForm::Number || !std::isfinite(value.Number) ||
        value.Number != std::trunc(value.Number))
        return Spell(kStartYear) + ": " + shown + " is not a whole number";
    // Both limits are exact as doubles. The test has to come before the cast, since casting a
    // double outside the range of int32_t is undefined.
    if (value.Number < INT32_MIN || value.Number > INT32_MAX)
        return "The start year " + shown +
               " lies outside the range of years, -2147483648 to 2147483647";
    Year = static_cast<int32_t>(value.Number);
    // Written from the number and not from Shown, so that 2020.0 is listed as "2020" however the
    // package displays it.
    StartYearText = Shortest(value.Number);
    return "";
}

// Reads one value into the request; "" or the reason. `shown` receives the value as a report
// lists it.
std::string TRangeRequest::ReadValue(const TOption& option, const TValue& value,
                                     std::string& shown) {
    const bool text = value.Form == TForm::Text;
    // Decides for numbers alone whether a text is read. Names, paths and column lists look at
    // `text`, because they are texts in every front end.
    const bool readText = text && Spelt->ReadsText;
    shown = ShownOf(value);
    switch (option.Kind) {
        case TKind::Name: {
            // A value that is no text is refused as a name that is none of the names.
            const std::string name = text ? value.Text : shown;
            // On success Read has already stored the value in Figures; SettledText then reads the
            // name once more, only to get its spelling in the library's case.
            std::string reason = TRangeOptions::Read(option.Name, name, Figures);
            if (reason.empty()) shown = SettledText(option.Name, name);
            return reason;
        }
        case TKind::Scale:
            // The word is taken in any case and from each front end, also from those that do not
            // read numbers from texts. Anything else falls through and is read as a factor like
            // other decimals.
            if (text && Lower(value.Text) == "resolution") {
                Figures.ScaleByResolution = true;
                shown = "resolution";
                return "";
            }
            [[fallthrough]];
        case TKind::Decimal:
        case TKind::Whole: {
            // The request's own lengths, above 0: the raster's cell length, the generation length.
            double* const length = option.Name == kCellLength         ? &CellLength
                                   : option.Name == kGenerationLength ? &RedList.GenerationLength
                                                                      : nullptr;
            // These two are not part of Figures, so the readers that go by option name do not know
            // them. The lower end is excluded and the value must be finite: 0 is refused, 0.5 is
            // taken.
            if (length != nullptr) {
                if (readText)
                    return TRangeOptions::ReadDecimalIn(value.Text, 0, false, HUGE_VAL, "(0, inf)",
                                                        *length);
                const double number = value.Form == TForm::Number
                                          ? value.Number
                                          : std::numeric_limits<double>::quiet_NaN();
                return TRangeOptions::TakeDecimalIn(number, shown, 0, false, HUGE_VAL, "(0, inf)",
                                                    *length);
            }
            // Read and Take tell decimals from whole numbers by the option's name, which is why
            // both kinds and the scale's factor can share this path.
            if (readText) return TRangeOptions::Read(option.Name, value.Text, Figures);
            // A text where a number belongs, or any other value, is no number.
            const double number = value.Form == TForm::Number
                                      ? value.Number
                                      : std::numeric_limits<double>::quiet_NaN();
            return TRangeOptions::Take(option.Name, number, shown, Figures);
        }
        case TKind::Year: {
            long long year = 0;
            std::string reason;
            if (readText) {
                reason = TRangeOptions::ReadWholeIn(value.Text, INT32_MIN, INT32_MAX, year);
            } else {
                const double number = value.Form == TForm::Number
                                          ? value.Number
                                          : std::numeric_limits<double>::quiet_NaN();
                reason = TRangeOptions::TakeWholeIn(number, shown, INT32_MIN, INT32_MAX, year);
            }
            // Assigned only when the year was taken, and the cast loses nothing because the range
            // was checked. 0 and negative years are allowed.
            if (reason.empty()) RedList.AssessmentYear = static_cast<int32_t>(year);
            return reason;
        }
        case TKind::Path:
            if (!text) return shown + " is not a file name";
            // A C interface stops at the first null byte, so a path "a", null, "b" would open the
            // file "a". The path is not opened here: a raster that cannot be read shows in
            // ReadGeoreference.
            if (value.Text.find('\0') != std::string::npos) return "the path holds a null byte";
            (option.Name == kBaseline ? BaselinePath : RasterPath) = value.Text;
            return "";
        case TKind::Columns: {
            std::vector<std::string> names;
            if (text) {
                // A single text is split at its commas for the packages too, so "year,total"
                // counts as two names.
                names = Split(value.Text);
            } else if (value.Form == TForm::Texts) {
                names = value.Texts;
            } else {
                return shown + " is not a list of column names";
            }
            // Cleared first, so that the list replaces the default columns instead of adding to
            // them. Each name then adds exactly one slot or ends the reading, which keeps slots
            // and names in step for the search for duplicates in Check.
            Slots.clear();
            for (const std::string& name : names) {
                // The file column becomes an empty slot, which keeps its place among the others.
                // Where it is not allowed, the name goes on and is looked up like any other.
                if (FileColumnAllowed && name == kFileColumn) {
                    Slots.emplace_back(std::nullopt);
                    continue;
                }
                const std::optional<TRangeTable::TColumnId> id = TRangeTable::FindColumn(name);
                if (!id)
                    return TRangeOptions::CheckColumnName(name,
                                                          FileColumnAllowed ? kFileColumn : "");
                Slots.emplace_back(*id);
            }
            return "";
        }
        case TKind::Numbers: {
            // Emptied before reading, so that a second Check does not append the same thresholds
            // again.
            ThresholdList.clear();
            // A list of texts is read for every front end, a single text only where numbers are
            // read from texts; elsewhere a single text ends in the refusal below.
            if (value.Form == TForm::Texts || readText) {
                const std::vector<std::string> texts = text ? Split(value.Text) : value.Texts;
                for (const std::string& each : texts) {
                    double number = 0;
                    if (!TRangeOptions::ReadDecimal(each, number))
                        return Quoted(each) + " is not a number";
                    ThresholdList.push_back(number);
                }
            } else if (value.Form == TForm::Numbers || value.Form == TForm::Number) {
                // A single number counts as a list of one.
                const std::vector<double> numbers =
                    value.Form == TForm::Number ? std::vector<double>{value.Number} : value.Numbers;
                for (const double number : numbers) {
                    // NaN and the infinities are refused here, since numbers from a package do not
                    // pass through ReadDecimal.
                    if (!std::isfinite(number)) return Shortest(number) + " is not a number";
                    ThresholdList.push_back(number);
                }
            } else {
                return shown + " is not a list of numbers";
            }
            // Kept apart from the list, because an empty list passes the loops above and still
            // counts as given.
            ThresholdsGiven = true;
            return "";
        }
    }
    return "";
}

// Goes from single values to pairs of options, then to the table or product, the smoothing, the
// columns and the units. The first breach throws, so this order decides which message a user sees.
// It is also needed: the later steps use Figures.Smoothing and Slots, which the first loop fills.
// Kind, Purpose and the files must be set beforehand.
void TRangeRequest::Check() {
    const std::vector<TOption>& options = Options();
    // Any scale given, 1 too, makes the coordinates km for the Red List figures.
    Figures.ScaleGiven = Given(kScale);
    // Each value on its own (the tools' CLI11 checks these as it reads the command line); the
    // thresholds are read once it is known that they apply.
    for (std::size_t i = 0; i < options.size(); ++i) {
        TGiven& given = Values[i];
        if (!given.Given || options[i].Kind == TKind::Numbers) continue;
        Refuse(options[i].Name, ReadValue(options[i], given.Value, given.Text));
        // Text first receives the settled form from ReadValue and then the form a report lists,
        // which ShownOptions returns later.
        given.Text = Listed(options[i], given.Value, given.Text);
    }
    // The pairings, option by option in their order: what it needs, then what it excludes.
    for (const TOption& option : options) {
        if (!Given(option.Name)) continue;
        // All needs of an option are looked at before its exclusions: an assessment year alone
        // gives "--assessment-year requires --generation-length".
        for (const TPairing& pairing : Pairings())
            if (!pairing.Excludes && pairing.Option == option.Name && !Given(pairing.Other))
                throw TRequestError(Spell(option.Name), "requires " + Spell(pairing.Other), " ");
        for (const TPairing& pairing : Pairings()) {
            if (!pairing.Excludes) continue;
            // Looked up from both sides, so the message begins with the option that comes first in
            // Options(): a raster given together with a scale is refused as "--scale excludes
            // --georef". An empty name means that the pairing does not concern this option.
            const std::string_view other = pairing.Option == option.Name  ? pairing.Other
                                           : pairing.Other == option.Name ? pairing.Option
                                                                          : std::string_view();
            if (!other.empty() && Given(other))
                throw TRequestError(Spell(option.Name), "excludes " + Spell(other), " ");
        }
    }
    // What applies to which table.
    const bool table = Purpose == TProduct::Table;
    if (Given(kThresholds)) {
        // Refuse throws here, so the list below is read for the risk table alone, and a wrong
        // table is reported before a malformed threshold.
        if (!table || Kind != TTable::Risk) Refuse(kThresholds, Applies({TTable::Risk}));
        TGiven& given = Values[Index(kThresholds)];
        Refuse(kThresholds, ReadValue(*FindOption(kThresholds), given.Value, given.Text));
    }
    // The baseline goes with the comparison tables, which need it; they take the years table's
    // options but its columns.
    const bool compares = table && Compares();
    const bool report = Purpose == TProduct::Report;
    if (Given(kBaseline) && !compares && !report)
        Refuse(kBaseline, Applies({TTable::Comparison, TTable::Differences}));
    // A report of several files is their comparison page, which draws each file's own figures
    // (as the comparison table takes them): several files need the baseline, and a smoothing
    // has nothing to apply to.
    if (report && Files.size() > 1 && !Given(kBaseline))
        throw TRequestError("several files", "require " + Spell(kBaseline), " ");
    if (report && Given(kBaseline) && Given(kSmooth))
        throw TRequestError(Spell(kSmooth), "excludes " + Spell(kBaseline), " ");
    // The comparison page has no Red List section: asking for one there would be dropped.
    for (const std::string_view option : kRedListOptions)
        if (report && Given(kBaseline) && Given(option))
            throw TRequestError(Spell(option), "excludes " + Spell(kBaseline), " ");
    // The table itself takes the option's place in the message: "--table comparison requires
    // --baseline" for the tools, "compare() requires baseline" for Python.
    if (compares && !Given(kBaseline))
        throw TRequestError(std::string(Spelt->TableChoice) +
                                std::string(Spelt->Tables[static_cast<std::size_t>(Kind)]),
                            "requires " + Spell(kBaseline), " ");
    if (compares && Given(kColumns)) Refuse(kColumns, Applies({TTable::Years}));
    // The Red List's options: the redlist table, which needs the generation length, and the
    // report, whose Red List section they ask for.
    const bool redList = table && Kind == TTable::RedList;
    for (const std::string_view option : kRedListOptions)
        if (Given(option) && !redList && Purpose != TProduct::Report)
            Refuse(option, Applies({TTable::RedList}));
    if (redList && !Given(kGenerationLength))
        throw TRequestError(Spell(kGenerationLength),
                            "is required by " + TableText({TTable::RedList}), " ");
    // Cleaning applies to the tables whose figures it changes; the other options of the series
    // only to the years table.
    const auto refuseSeries = [&](std::string_view option) {
        if (!Given(option)) return;
        // This call throws, so the line after it is reached only by the other options, which apply
        // to the years table alone.
        if (option == kClean) Refuse(option, Applies({TTable::Years, TTable::RedList}));
        Refuse(option, Applies({TTable::Years}));
    };
    if (redList) {
        for (const std::string_view option : kSeriesOptions)
            if (option != kClean) refuseSeries(option);
        // Runs before the early return, because the Red List table always needs km; the checks of
        // smoothing and columns below have nothing left to judge for it.
        CheckKilometres();
        return;
    }
    if (table && FromSections()) {
        for (const std::string_view option : kSeriesOptions) refuseSeries(option);
        for (const std::string_view option : kMapOptions)
            if (Given(option)) Refuse(option, Applies({TTable::Years, TTable::Patches}));
        // These tables use neither smoothing, columns nor coordinates, so the remaining checks can
        // be skipped.
        return;
    }
    // A product other than a table still takes the options of the series but not a choice of
    // columns. The patches table takes none of them, and is done once they are refused.
    if (!table || Kind == TTable::Patches) {
        for (const std::string_view option : kSeriesOptions)
            if (option == kColumns || Kind == TTable::Patches) refuseSeries(option);
        if (Kind == TTable::Patches) return;
    }
    // What applies to which smoothing.
    const auto only = [&](std::initializer_list<std::string_view> values) {
        // Builds, for the window, "applies only to --smooth median or mean" for the tools and
        // "applies only to smooth="median" or "mean"" for Python.
        std::string text = "applies only to " + Spell(kSmooth) + std::string(Spelt->Assign);
        bool first = true;
        for (const std::string_view value : values) {
            if (!first) text += " or ";
            first = false;
            text.append(Spelt->Quote).append(value).append(Spelt->Quote);
        }
        return text;
    };
    // Judged by the smoothing in force, which is the default when none was given. A window is thus
    // refused unless that smoothing uses one, even if the user named no smoothing.
    if (Given(kWindow) && !TRangeOptions::TakesWindow(Figures.Smoothing))
        Refuse(kWindow, only({"median", "mean"}));
    if (Given(kAlpha) && !TRangeOptions::TakesAlpha(Figures.Smoothing))
        Refuse(kAlpha, only({"exponential"}));
    // The columns: some, each once.
    if (Given(kColumns)) {
        // Only an empty list from a package gets here, since splitting a text gives at least one
        // name.
        if (Slots.empty()) Refuse(kColumns, "no column given");
        const TGiven& given = Values[Index(kColumns)];
        // The names are taken from the given value again, because a slot no longer holds the text.
        // They match the slots index for index.
        const std::vector<std::string> names =
            given.Value.Form == TForm::Text ? Split(given.Value.Text) : given.Value.Texts;
        // Each slot is compared with those before it, so the name reported is that of the
        // repetition. Two empty slots are equal, so a file column listed twice is refused as well.
        for (std::size_t i = 0; i < Slots.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (Slots[j] == Slots[i]) Refuse(kColumns, TRangeOptions::ListedTwice(names[i]));
    }
    // Comes last because the need for km depends on Slots, which must hold a list that has passed
    // its own checks.
    CheckKilometres();
}

// A report needs km only for its Red List section, which a generation length asks for; the Red
// List table always does, and the years table if one of its columns does. Other tables and
// products do not.
bool TRangeRequest::NeedsKilometres() const {
    if (Purpose == TProduct::Report) return Given(kGenerationLength);
    if (Purpose != TProduct::Table) return false;
    if (Kind == TTable::RedList) return true;
    if (Kind != TTable::Years) return false;
    std::vector<TRangeTable::TColumnId> columns;
    for (const auto& slot : Slots)
        if (slot) columns.push_back(*slot);
    return TRangeTable::NeedsKilometres(columns);
}

// The option whose request needs km: the columns of the years table, else the Red List's
// generation length (the redlist table, the report's section).
std::string_view TRangeRequest::KilometreOption() const {
    // Has to follow the cases of NeedsKilometres, so that a refusal names the option that brought
    // in the need.
    return Purpose == TProduct::Table && Kind == TTable::Years ? kColumns : kGenerationLength;
}

// The units rule where no raster is given: a scale, any factor or the resolution, is taken to
// give km; without one the coordinates have none. A raster's units are known once it is read.
void TRangeRequest::CheckKilometres() const {
    // With a raster the decision is left to ReadGeoreference, which has the raster's units at
    // hand.
    if (!NeedsKilometres() || Given(kGeoref)) return;
    Refuse(KilometreOption(),
           TRedList::Units(nullptr, Figures.ScaleGiven, Spelt->Prefix, Spelt->Separator).Refusal);
}

// Has to run after Check and before anything is computed: until then Figures holds no georeference
// even though a raster was given. Without a raster it does nothing; Check has made sure that path
// and cell length come together.
void TRangeRequest::ReadGeoreference() {
    if (!Given(kGeoref) || !Given(kCellLength)) return;
    const std::unique_ptr<TGeoreference> read(TGeoreference::Read(RasterPath, CellLength));
    Figures.Georef = *read;
    // The units rule that CheckKilometres left open, now judged by the raster. The refusal names
    // the raster's option, not the column or the generation length that needs km.
    if (NeedsKilometres())
        Refuse(kGeoref,
               TRedList::Units(&*Figures.Georef, true, Spelt->Prefix, Spelt->Separator).Refusal);
}

std::vector<std::string_view> TRangeRequest::ColumnNames() const {
    switch (Kind) {
        case TTable::Summary:
        case TTable::Risk:
        case TTable::Crossings: {
            const std::vector<const char*>& names =
                Kind == TTable::Summary ? TRiskFigures::SummaryColumns()
                : Kind == TTable::Risk  ? TRiskFigures::RiskColumns()
                                        : TRiskFigures::CrossingColumns();
            return std::vector<std::string_view>(names.begin(), names.end());
        }
        case TTable::Patches:
            return TOccupiedTable::ColumnNames();
        case TTable::Comparison:
        case TTable::Differences: {
            const std::vector<const char*>& names = Kind == TTable::Comparison
                                                        ? TScenarioComparison::ComparisonColumns()
                                                        : TScenarioComparison::DifferenceColumns();
            return std::vector<std::string_view>(names.begin(), names.end());
        }
        case TTable::RedList:
            return std::vector<std::string_view>(TRedList::Columns().begin(),
                                                 TRedList::Columns().end());
        case TTable::Years:
            break;
    }
    std::vector<std::string_view> names;
    // The file column is left out, so the result can be shorter than Slots; its place has to be
    // taken from Slots.
    for (const auto& slot : Slots)
        if (slot) names.push_back(TRangeTable::ColumnName(*slot));
    return names;
}

// Lists the settings as label and value, with the labels spelt as the tools spell them whichever
// front end made the request. The values given come from the texts that Check wrote, so it must
// have run.
std::vector<std::pair<std::string, std::string>> TRangeRequest::ShownOptions() const {
    const auto text = [&](std::string_view option) {
        const TGiven& given = Values[Index(option)];
        return given.Given ? given.Text : std::string(FindOption(option)->Default);
    };
    std::vector<std::pair<std::string, std::string>> shown;
    const TRangeRequest tools(ToolSpelling());
    const auto spelt = [&](std::string_view option) { return tools.Spell(option); };
    shown.emplace_back("start year", StartYearText);
    shown.emplace_back(spelt(kAxis), text(kAxis));
    shown.emplace_back(spelt(kProportion), text(kProportion));
    shown.emplace_back(spelt(kClean), Given(kClean) ? text(kClean) : "off");
    // The parameter of the smoothing goes into the same entry, as in "median --window 5", and only
    // if the smoothing uses it, so a default without effect is not listed.
    std::string smoothing = text(kSmooth);
    if (TRangeOptions::TakesWindow(Figures.Smoothing))
        smoothing += " " + spelt(kWindow) + " " + text(kWindow);
    if (TRangeOptions::TakesAlpha(Figures.Smoothing))
        smoothing += " " + spelt(kAlpha) + " " + text(kAlpha);
    shown.emplace_back(spelt(kSmooth), smoothing);
    // Scale and raster exclude each other, so one of the two always describes the map units;
    // without either, the default scale is listed.
    if (!Given(kGeoref)) {
        shown.emplace_back(spelt(kScale), text(kScale));
    } else {
        shown.emplace_back(spelt(kGeoref), text(kGeoref));
        shown.emplace_back(spelt(kCellLength), text(kCellLength));
    }
    if (Given(kGenerationLength)) {
        shown.emplace_back(spelt(kGenerationLength), text(kGenerationLength));
        shown.emplace_back(spelt(kAssessmentYear),
                           Given(kAssessmentYear) ? text(kAssessmentYear) : "the first year");
    }
    return shown;
}

// ---------------------------------------------------------------------------------------------
// Results.

namespace {

// The result sections after the population blocks, for the figures of a collection: none when
// the collection was read with them (the figures then take them from it), else read apart from
// the file, the population blocks skipped.
std::unique_ptr<TResultSections> SectionsBeside(const TPatches& patches, const std::string& file,
                                                int32_t year) {
    const TResultSections* kept = patches.GetResults();
    // "Occupancy" stands for all sections after the population blocks. Only NotRead leads to a
    // second pass over the file; a section that was looked for and is missing counts as read. A
    // null result tells the caller to use the collection's own results.
    if (kept != nullptr &&
        kept->State(TResultSections::TSection::Occupancy) != TResultSections::TState::NotRead)
        return nullptr;
    return std::unique_ptr<TResultSections>(TResultSections::Read(file, year));
}

}  // namespace

// Compute fills exactly one of these members, so the first one present holds all the warnings. The
// empty static list gives a result without any of them something valid to refer to.
const std::vector<std::string>& TRangeRequest::TResult::Warnings() const {
    static const std::vector<std::string> none;
    if (Years) return Years->Warnings();
    if (Patches) return Patches->Warnings;
    if (Figures) return Figures->Warnings();
    if (Scenario) return Scenario->Warnings;
    return none;
}

// The baseline always comes first, followed by the files that TScenarioComparison chooses from the
// request's list.
std::vector<std::string> TRangeRequest::ComparedFiles() const {
    std::vector<std::string> files = {BaselinePath};
    for (std::string& file : TScenarioComparison::ScenarioFiles(BaselinePath, Files))
        files.push_back(std::move(file));
    return files;
}

const TFigureTable& TRangeRequest::ComparedTable(const TScenarioComparison& comparison) const {
    return Kind == TTable::Differences ? comparison.Differences() : comparison.Comparison();
}

TPatches* TRangeRequest::Load(const std::string& file, const TMPParser::TReading& reading) const {
    return TMPParser::LoadMP(file, Year, reading);
}

// Takes a collection that the caller has read and keeps, or nullptr to read the file here and free
// it again at the end. The caller owns the result; until the release a unique_ptr holds it, so
// that an exception from any step leaks nothing.
TRangeRequest::TResult* TRangeRequest::Compute(TPatches* patches, const std::string& file,
                                               const TMPParser::TReading& reading) const {
    auto result = std::make_unique<TResult>();
    // A collection passed in is not used for these tables: the sections are read from the file
    // each time.
    if (FromSections()) {
        // The population blocks are skipped, not read.
        const std::unique_ptr<TResultSections> sections(TResultSections::Read(file, Year));
        if (Kind == TTable::Summary) {
            result->Figures.reset(TRiskFigures::Summary(sections.get()));
        } else if (Kind == TTable::Risk) {
            result->Figures.reset(TRiskFigures::RiskCurves(sections.get(), Thresholds()));
        } else {
            result->Figures.reset(TRiskFigures::Crossings(sections.get()));
        }
        return result.release();
    }
    if (Kind == TTable::RedList) {
        // The E rows read "Time to cross", after the population blocks: read with them, in the
        // one pass.
        std::unique_ptr<TPatches> read;
        if (patches == nullptr) {
            TMPParser::TReading withSections = reading;
            withSections.ReadSections = true;
            read.reset(Load(file, withSections));
            patches = read.get();
        }
        // Finds nothing to do when the collection was read just above with its sections. The file
        // is read a second time only for a caller's collection that lacks them, and `apart` must
        // live until the figures are computed.
        const std::unique_ptr<TResultSections> apart = SectionsBeside(*patches, file, Year);
        result->Figures.reset(TRedList::OfModel(
            patches, Figures, apart ? apart.get() : patches->GetResults(), RedList, file));
        return result.release();
    }
    std::vector<TRangeTable::TColumnId> columns;
    for (const auto& slot : Slots)
        if (slot) columns.push_back(*slot);
    // A table of the file column alone still has a row per year: the year column is the
    // cheapest that gives them (an empty list would compute every column).
    if (columns.empty()) columns.push_back(TRangeTable::TColumnId::Year);
    // The comparison tables take the risks from the sections, as the summary does.
    const bool needsSections =
        Compares() || (Kind != TTable::Patches && TRangeTable::NeedsSections(columns));
    std::unique_ptr<TPatches> read;
    if (patches == nullptr) {
        // "Occupancy" and the risks' sections lie after the population blocks: read with them,
        // in the one pass.
        TMPParser::TReading withSections = reading;
        // Adds to what the caller asked for and never takes it back: sections already wanted in
        // `reading` are read even if no column needs them.
        withSections.ReadSections = withSections.ReadSections || needsSections;
        read.reset(Load(file, withSections));
        patches = read.get();
    }
    if (Kind == TTable::Patches) {
        result->Patches = std::make_unique<TOccupiedTable>(patches, Figures, file);
        return result.release();
    }
    std::unique_ptr<TResultSections> sections;
    // Stays null when no column needs the sections or the collection already holds them.
    if (needsSections) sections = SectionsBeside(*patches, file, Year);
    if (Compares()) {
        result->Scenario.reset(
            TScenarioComparison::Figures(patches, Figures, file, sections.get()));
        return result.release();
    }
    result->Years =
        std::make_unique<TRangeTable>(patches, Figures, std::move(columns), file, sections.get());
    return result.release();
}

// Unlike Compute, this needs a collection and dereferences it at once. The sections read beside it
// are freed on return, when the report has computed its figures; the caller owns the report.
TRangeReport* TRangeRequest::Report(TPatches* patches, const std::string& file) const {
    TRangeReport::TSettings settings;
    settings.Figures = Figures;
    settings.FileName = file;
    const std::unique_ptr<TResultSections> sections = SectionsBeside(*patches, file, Year);
    return new TRangeReport(patches, settings, sections.get());
}

TFigureTable* TRangeRequest::RedListOf(TPatches* patches, const std::string& file,
                                       TRedList::TYearly* yearly) const {
    // Without a generation length there is no Red List section, and nullptr says so. That is no
    // failure, so callers must test for it before they use the table, which they own.
    if (!Given(kGenerationLength)) return nullptr;
    const std::unique_ptr<TResultSections> apart = SectionsBeside(*patches, file, Year);
    return TRedList::OfModel(patches, Figures, apart ? apart.get() : patches->GetResults(), RedList,
                             file, yearly);
}

TRangeLayers* TRangeRequest::Layers(TPatches* patches, const std::string& file) const {
    return new TRangeLayers(patches, Figures, file);
}

}  // namespace rangelib
