/*
 * Turns a model's projected yearly figures into a table of Red List criteria, one row per figure
 * with its years, category and notes. OfModel computes a range table with the columns of
 * YearlyColumns, YearlyOf picks the series out of it by column, and Table assesses them from a
 * chosen year. Table collects rows first and writes them last, because the overall row reads the
 * earlier ones and a year without individuals clears all their categories. The E rows come from
 * the file's "Time to cross" section, not from the yearly series. Units decides beforehand whether
 * coordinates can be read as km.
 */
#include <rangelib/TRedList.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/detail/TNumberText.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace rangelib {

using detail::TNumberText;

namespace {

// The thresholds of the criteria, each as the Guidelines give it (Table 2.1, the summary of the
// five criteria, and the sections named beside each). Categories are listed CR, EN, VU.
struct TLevels {
    // The constants below are filled by position, so this order matters. The struct does not say
    // whether its numbers are floors or ceilings: A3, C1 and E need "at least", B, C and D need
    // "below".
    double Critically, Endangered, Vulnerable;
};

// A3: a reduction projected over max(10 years, 3 generations), at most 100 years ahead
// (Table 2.1, criterion A3; section 4.5 on reductions, 4.4 on generation length).
constexpr TLevels kReductionA3{0.8, 0.5, 0.3};
// The longer of the two counts: a generation length of 5 gives max(10, 15) = 15 years, one of 2
// gives 10.
constexpr double kA3Years = 10, kA3Generations = 3;
// The longest window of a projection for A3, C1 and E: 100 years (Table 2.1, criteria A3, C1 and
// E; section 4.5).
constexpr double kLongestWindow = 100;
// B1: extent of occurrence below, in km² (Table 2.1, criterion B1; section 4.9).
constexpr TLevels kEooB1{100, 5000, 20000};
// B2: area of occupancy below, in km² (Table 2.1, criterion B2; section 4.10).
constexpr TLevels kAooB2{10, 500, 2000};
// C: the number of mature individuals below (Table 2.1, criterion C; section 4.3 on mature
// individuals) and C1, its continuing decline of at least a share (Table 2.1, criterion C1):
// CR 25% in 3 years or 1 generation, EN 20% in 5 years or 2 generations, VU 10% in 10 years or
// 3 generations, whichever is longer, at most 100 years.
constexpr TLevels kPopulationC{250, 2500, 10000};
constexpr TLevels kDeclineC1{0.25, 0.2, 0.1};
// Years and generations are read at the same level. With a generation length of 4 the windows are
// max(3, 4) = 4 for CR, max(5, 8) = 8 for EN and max(10, 12) = 12 for VU.
constexpr TLevels kC1Years{3, 5, 10};
constexpr TLevels kC1Generations{1, 2, 3};
// D: the number of mature individuals below (Table 2.1, criteria D and D1).
constexpr TLevels kPopulationD{50, 250, 1000};
// E: the probability of extinction at least, CR within 10 years or 3 generations, EN within 20
// years or 5 generations (at most 100 years), VU within 100 years (Table 2.1, criterion E;
// section 9 on quantitative analyses).
constexpr TLevels kProbabilityE{0.5, 0.2, 0.1};
// With a generation length of 6, CR looks max(10, 18) = 18 years ahead and EN max(20, 30) = 30.
constexpr TLevels kEYears{10, 20, 100};
constexpr TLevels kEGenerations{3, 5, 0};  // VU: 100 years, whatever the generation length

// The side of the AOO grid's cells, 2 km (section 4.10, the reference scale of 2 x 2 km), in km
// and in metres.
constexpr double kCellKm = 2;
constexpr double kCellMetres = 2000;

// Indexed by the same 0 to 2 as Level and TRow::Category. The order runs from most to least
// severe, so a smaller index is a higher category; the overall row compares indices on that basis.
const char* const kCategories[] = {"CR", "EN", "VU"};

// There is no range check: an index other than 0 or 1 gives the VU figure, so callers must keep k
// within 0 to 2.
double Level(const TLevels& levels, int k) {
    return k == 0 ? levels.Critically : k == 1 ? levels.Endangered : levels.Vulnerable;
}

// The highest category whose threshold the value meets: at least (reductions, probabilities)
// or below (areas, counts); -1 for none (NaN meets none).
int AtLeast(const TLevels& levels, double value) {
    // Trying CR first makes the first hit the highest category, provided the thresholds fall from
    // CR to VU. A reduction of 0.6 misses 0.8, meets 0.5 and returns 1, EN.
    for (int k = 0; k < 3; ++k)
        if (value >= Level(levels, k)) return k;
    return -1;
}
int Below(const TLevels& levels, double value) {
    // Here the thresholds must rise from CR to VU. The comparison is strict: an EOO of exactly 100
    // km² is not below the CR limit and comes out as EN.
    for (int k = 0; k < 3; ++k)
        if (value < Level(levels, k)) return k;
    return -1;
}

// An empty source gives unquoted words, so that a message built around it still reads as a
// sentence.
std::string Quoted(std::string_view source) {
    if (source.empty()) return "the model";
    std::string quoted(1, '"');
    quoted.append(source).push_back('"');
    return quoted;
}

// std::to_string would write 2500 as 2500.000000, which does not suit the notes and messages.
std::string Number(double value) {
    std::string text;
    TNumberText::AppendShortest(text, value);
    return text;
}
// Also spells window lengths, interval lengths and counts of time steps, not just calendar years.
std::string Year(int64_t year) {
    return std::to_string(year);
}

// A row under construction. An empty optional becomes a missing field, Category is an index into
// kCategories or -1 for none, and the notes are joined into one field when the row is written.
struct TRow {
    std::string Criterion, Figure;
    std::optional<double> Value;
    std::string Unit;
    std::optional<int64_t> FirstYear, LastYear;
    int Category = -1;
    std::vector<std::string> Notes;
};

// The figures of the years around the assessment year.
class TYears {
  public:
    // Keeps a reference, so the yearly figures must outlive this object. The years must be
    // non-empty and ascending, and first must be a valid row; Table checks the first and last of
    // these before it builds one.
    TYears(const TRedList::TYearly& yearly, std::size_t first) : Yearly(yearly), First(first) {}

    int64_t T0() const { return Yearly.Years[First]; }
    int64_t Last() const { return Yearly.Years.back(); }
    // The row of the window of w years from t0: the row of min(t0 + w, tL) (the last year at or
    // before it, were a year missing).
    std::size_t End(int64_t w) const {
        // upper_bound finds the first year after the end, and the row before it is the answer.
        // With years 2000 to 2050, t0 = 2000 and w = 10, that is row 11 - 1 = 10. As w is not
        // negative, the end is never before t0, so the subtraction cannot go below row 0.
        const int64_t end = std::min(T0() + w, Last());
        const auto at = std::upper_bound(Yearly.Years.begin(), Yearly.Years.end(), end);
        return static_cast<std::size_t>(at - Yearly.Years.begin()) - 1;
    }
    // A window that ends exactly in the last year is still whole.
    bool Cut(int64_t w) const { return T0() + w > Last(); }

    const TRedList::TYearly& Yearly;
    const std::size_t First;
};

// With t0 = 2000, a last year of 2030 and w = 50, the note says the projection ends in 2030,
// before 2050, and spans 30 of its 50 years.
std::string CutNote(const TYears& years, int64_t w) {
    return "the projection ends early: it ends in " + Year(years.Last()) + ", before " +
           Year(years.T0() + w) + ", so the window spans " + Year(years.Last() - years.T0()) +
           " of its " + Year(w) + " years";
}

// A figure over a window: the change end/base - 1, or 1 - end/base for a reduction; empty with
// a note when the base is 0.
void Change(TRow& row, double base, double end, bool reduction, const std::string& baseName) {
    // Dividing by 0 would give an infinity or NaN that could pass for a figure. Value stays empty
    // instead, so callers test it before they choose a category. FirstYear must be set already, as
    // the note reads it.
    if (base == 0) {
        row.Notes.push_back("no " + baseName + " in " + Year(*row.FirstYear) +
                            ", so there is no change to give");
        return;
    }
    // From 200 to 150 the reduction is 0.25 and the change -0.25. Growth makes the reduction
    // negative, which meets no threshold.
    row.Value = reduction ? 1 - end / base : end / base - 1;
}

const std::string kMature =
    "C and D count mature individuals: the file's total counts them only if the model's total "
    "does";
// Appended to text ending in "B1 " or "B2 ", hence the start in mid-sentence.
const std::string kConditions =
    "also needs two of (a) severe fragmentation or few locations, (b) continuing decline (the "
    "Bb rows are the projection's evidence) and (c) extreme fluctuations, which the assessor "
    "judges";

// The E rows' source: the cumulative quasi-extinction shares of the "Time to cross" section.
struct TCrossingFigures {
    // Owns the columns that LastYear and Cumulative point into, so it must live as long as they
    // are used. Moving the struct keeps them valid, since the table itself stays in place on the
    // heap.
    std::unique_ptr<TFigureTable> Table;
    const TFigureTable::TColumn* LastYear = nullptr;
    const TFigureTable::TColumn* Cumulative = nullptr;
    std::optional<double> Threshold;
    int64_t Interval = 0;
};

TCrossingFigures ReadCrossings(const TResultSections* sections, TFigureTable& into) {
    TCrossingFigures figures;
    // Table stays null here, so FillE has to test the sections before it touches the table.
    if (sections == nullptr) return figures;
    figures.Table.reset(TRiskFigures::Crossings(sections));
    // The crossings table is only an intermediate and is not returned, so its warnings are carried
    // over to the table the user sees.
    for (const std::string& warning : figures.Table->Warnings()) into.AddWarning(warning);
    for (const TFigureTable::TColumn& column : figures.Table->Columns()) {
        // Columns are found by name, and FillE reads through both pointers once the table has
        // rows. These names must stay in step with those TRiskFigures::Crossings gives.
        if (column.Name == "last_year") figures.LastYear = &column;
        if (column.Name == "quasi_extinction_cumulative") figures.Cumulative = &column;
    }
    if (sections->Has(TResultSections::TSection::Thresholds)) {
        figures.Threshold = sections->Thresholds()->QuasiExtinction;
        figures.Interval = sections->Thresholds()->Interval;
    }
    return figures;
}

// Fills the figure and years of one E row. Each return before the end leaves Value empty and adds
// a note with the reason; the caller sets the category afterwards. The order of the checks
// matters, as later ones read what earlier ones have established.
void FillE(TRow& row, const TCrossingFigures& crossings, const TResultSections* sections,
           const TYears& years, int64_t w) {
    const std::string crossing =
        !crossings.Threshold ? "whose total falls below the quasi-extinction threshold"
        : *crossings.Threshold == 0
            ? "that reach extinction (the file's quasi-extinction threshold is 0)"
            : "whose total falls below " + Number(*crossings.Threshold) +
                  " individuals (the file's quasi-extinction threshold)";
    // Added before the checks, so that a row without a figure still says what it would measure.
    row.Notes.push_back("the share of replications " + crossing + " within the first " + Year(w) +
                        " time steps, from the file's \"Time to cross\" section");
    if (sections == nullptr) {
        row.Notes.push_back("the file's result sections were not read, so there is no figure");
        return;
    }
    const int64_t first = sections->FirstYear();
    row.FirstYear = first;
    // The shares accumulate from the first simulated year. Assessed from 2010 in a model that
    // starts in 2000, they would include crossings of 2000 to 2009, so no figure is given.
    if (years.T0() != first) {
        row.Notes.push_back("the \"Time to cross\" section counts from the model's first year " +
                            Year(first) + ", not from the assessment year " + Year(years.T0()) +
                            ", so there is no figure");
        return;
    }
    if (crossings.Table->RowCount() == 0) {
        row.Notes.push_back("the file gives no \"Time to cross\" section, so there is no figure");
        return;
    }
    if (!crossings.Threshold) {
        row.Notes.push_back(
            "the file gives no thresholds of the \"Time to cross\" section, so there is no "
            "figure");
        return;
    }
    // The first year is itself time step 1, so w steps end in first + w - 1: 10 steps from 2000
    // end in 2009. This differs from the windows of the other criteria, which end in t0 + w. A
    // short projection only adds a note; the figure is still sought.
    if (first + w - 1 > years.Last())
        row.Notes.push_back("the projection ends early: its " + Year(years.Last() - first + 1) +
                            " time steps are fewer than the " + Year(w) + " of the window");
    // The last interval that lies within the first w time steps.
    std::optional<std::size_t> at;
    // The latest match wins. With intervals ending in 2003, 2007 and 2011 and a limit of 2009, the
    // share up to 2007 is taken, so no crossing after the window is counted.
    for (std::size_t k = 0; k < crossings.Table->RowCount(); ++k)
        if (!crossings.LastYear->IsMissing(k) && crossings.LastYear->Integers[k] <= first + w - 1)
            at = k;
    if (!at) {
        row.Notes.push_back("no interval of the section (" + Year(crossings.Interval) +
                            " time steps each) ends within the first " + Year(w) +
                            " time steps, so there is no figure");
        return;
    }
    row.LastYear = crossings.LastYear->Integers[*at];
    if (crossings.Cumulative->IsMissing(*at)) {
        row.Notes.push_back("the file gives no count of replications, so there is no figure");
        return;
    }
    row.Value = crossings.Cumulative->Numbers[*at];
    // The index starts at 0 while the note counts intervals from 1.
    row.Notes.push_back("up to the end of interval " + Year(static_cast<int64_t>(*at) + 1) +
                        " of " + Year(crossings.Interval) + " time steps, in year " +
                        Year(*row.LastYear));
}

}  // namespace

// The order is fixed by Table, which lists the kinds in parallel and fills the columns by the
// numbers 0 to 7. A change here needs the same change there.
const std::vector<const char*>& TRedList::Columns() {
    static const std::vector<const char*> columns = {"criterion",  "figure",    "value",    "unit",
                                                     "first_year", "last_year", "category", "note"};
    return columns;
}

// Returns the reason for refusing the length, or an empty text when it is accepted. NaN is tested
// first because it has its own wording; zero, negative and infinite lengths share the second.
std::string TRedList::CheckGenerationLength(double years, std::string_view shown) {
    if (std::isnan(years)) return std::string(shown) + " is not a decimal number";
    if (!(years > 0) || !std::isfinite(years))
        return std::string(shown) + " is not a number of years above 0";
    return "";
}

// Sets either CellSide or Refusal. A georeference is decided on first, so a scale does not rescue
// a raster that lacks a projected system in metres.
TRedList::TUnits TRedList::Units(const TGeoreference* georef, bool scaled, std::string_view prefix,
                                 char separator) {
    TUnits units;
    // Options are written with underscores here and respelt for the front end: prefix "--" and
    // separator '-' turn cell_length into --cell-length, while an empty prefix and '_' leave it
    // unchanged.
    const auto spelt = [&](std::string_view option) {
        std::string text(prefix);
        for (const char c : option) text += c == '_' ? separator : c;
        return text;
    };
    const std::string ways = "give " + spelt("georef") + " with " + spelt("cell_length") +
                             " for a habitat raster in a projected system in metres, or " +
                             spelt("scale") +
                             " (a factor or resolution) for coordinates that it turns into km";
    if (georef != nullptr) {
        if (georef->Kind == TGeoreference::TKind::Projected && georef->MetresPerUnit > 0) {
            // Expresses 2000 m in the raster's own unit: 2000 for a unit of 1 m, 2 for a unit of
            // 1000 m.
            units.CellSide = kCellMetres / georef->MetresPerUnit;
            return units;
        }
        const std::string raster = georef->Raster.empty() ? "the raster" : Quoted(georef->Raster);
        units.Refusal =
            "the Red List figures (aoo, eoo and the Red List table) need coordinates in km, and " +
            raster +
            (georef->Kind == TGeoreference::TKind::Geographic
                 ? " is in a geographic reference system (degrees): "
                 : " names no reference system in metres: ") +
            ways;
        return units;
    }
    if (scaled) {
        // The scaled coordinates are taken as km whatever the factor is, so the side is simply 2.
        units.CellSide = kCellKm;
        return units;
    }
    units.Refusal =
        "the Red List figures (aoo, eoo and the Red List table) need coordinates in km, and "
        "the file's coordinates have no unit: " +
        ways;
    return units;
}

int64_t TRedList::WindowYears(double years) {
    // Part years are rounded up, so 7.5 years become 8. The negated test below also catches NaN
    // and gives 1, and the cap is applied before the cast, so an infinite length never reaches the
    // integer conversion.
    const double whole = std::ceil(years);
    if (!(whole >= 1)) return 1;
    return static_cast<int64_t>(std::min(whole, kLongestWindow));
}

// The caller owns the returned table. Until the release at the end a unique_ptr holds it, so an
// exception on the way does not leak it.
TFigureTable* TRedList::Table(const TYearly& yearly, const TResultSections* sections,
                              const TSettings& settings, std::string_view source) {
    const std::string refused =
        CheckGenerationLength(settings.GenerationLength, Number(settings.GenerationLength));
    if (!refused.empty()) throw std::invalid_argument("generation length: " + refused);
    if (yearly.Years.empty())
        throw std::runtime_error(Quoted(source) + ": the file holds no simulation results");
    const int64_t firstYear = yearly.Years.front();
    const int64_t assessed = settings.AssessmentYear.value_or(yearly.Years.front());
    // Needs the years in ascending order. lower_bound stops at the first year not before the one
    // asked for, which may be a later year or the end, so equality is checked as well.
    const auto found = std::lower_bound(yearly.Years.begin(), yearly.Years.end(), assessed);
    if (found == yearly.Years.end() || *found != assessed)
        throw std::runtime_error(Quoted(source) + ": the assessment year " + Year(assessed) +
                                 " is not among its years, " + Year(firstYear) + " to " +
                                 Year(yearly.Years.back()));
    const TYears years(yearly, static_cast<std::size_t>(found - yearly.Years.begin()));
    const std::size_t r0 = years.First;
    const double g = settings.GenerationLength;
    // With a generation length of 3.5, A3 gets max(10, 10.5) = 10.5, rounded up to 11 years; with
    // 40 it gets 120, cut to 100.
    const auto window = [&](double least, double generations) {
        return WindowYears(std::min(kLongestWindow, std::max(least, generations * g)));
    };
    const double n0 = yearly.Total[r0];
    const int64_t t0 = years.T0();

    std::unique_ptr<TFigureTable> table(new TFigureTable);
    using TKind = TFigureTable::TKind;
    // One kind for each name in Columns(), in the same order.
    const TKind kinds[] = {TKind::Text,    TKind::Text,    TKind::Number, TKind::Text,
                           TKind::Integer, TKind::Integer, TKind::Text,   TKind::Text};
    for (std::size_t c = 0; c < Columns().size(); ++c) table->AddColumn(Columns()[c], kinds[c]);
    const TCrossingFigures crossings = ReadCrossings(sections, *table);

    std::vector<TRow> rows;
    // LastYear is the year actually reached, not t0 + w, so it shows where a short projection
    // stopped. A window of 0 gives the assessment year twice, as B1, B2 and D use it.
    const auto windowRow = [&](std::string criterion, std::string figure, int64_t w) {
        TRow row;
        row.Criterion = std::move(criterion);
        row.Figure = std::move(figure);
        row.FirstYear = t0;
        row.LastYear = yearly.Years[years.End(w)];
        return row;
    };

    // A3
    const int64_t wA = window(kA3Years, kA3Generations);
    // The Bb rows below use this same end row, so their changes cover the same years as the A3
    // reduction.
    const std::size_t rA = years.End(wA);
    {
        TRow row = windowRow("A3",
                             "reduction of the total over " + Year(wA) + " years from " + Year(t0) +
                                 " (max(10 years, 3 generations), at most 100)",
                             wA);
        row.Unit = "proportion";
        Change(row, n0, yearly.Total[rA], true, "individuals");
        if (row.Value) row.Category = AtLeast(kReductionA3, *row.Value);
        row.Notes.push_back(
            "a reduction of mature individuals: the file's total counts them "
            "only if the model's total does");
        if (years.Cut(wA)) row.Notes.push_back(CutNote(years, wA));
        rows.push_back(std::move(row));
    }
    // B1, B2
    {
        TRow row = windowRow("B1", "EOO in " + Year(t0), 0);
        row.Unit = "km\u00b2";
        row.Value = yearly.Eoo[r0];
        row.Category = Below(kEooB1, *row.Value);
        row.Notes.push_back(
            "the minimum convex polygon of the occupied patches, raised to the "
            "AOO where smaller; B1 " +
            kConditions);
        rows.push_back(std::move(row));
    }
    {
        TRow row = windowRow("B2", "AOO in " + Year(t0), 0);
        row.Unit = "km\u00b2";
        row.Value = yearly.Aoo[r0];
        row.Category = Below(kAooB2, *row.Value);
        row.Notes.push_back(
            "the 2 km grid cells that hold an occupied patch, at the grid origin "
            "of the least count; B2 " +
            kConditions);
        rows.push_back(std::move(row));
    }
    // Bb: the projection's evidence of continuing decline, over A3's window.
    struct TDecline {
        // Base is the word for the note on a zero start, as in "no occupied patch in 2000"; Name
        // goes into the row's figure text.
        const char* Criterion;
        const char* Name;
        const char* Base;
        double Start, End;
    };
    // The occupied counts are whole numbers and are converted so that the change is a fraction: 40
    // to 30 patches must give -0.25.
    const TDecline declines[] = {
        {"Bb(i)", "EOO", "extent of occurrence", yearly.Eoo[r0], yearly.Eoo[rA]},
        {"Bb(ii)", "AOO", "area of occupancy", yearly.Aoo[r0], yearly.Aoo[rA]},
        {"Bb(iv)", "occupied patches", "occupied patch", static_cast<double>(yearly.Occupied[r0]),
         static_cast<double>(yearly.Occupied[rA])},
        {"Bb(v)", "total", "individuals", yearly.Total[r0], yearly.Total[rA]},
    };
    for (const TDecline& decline : declines) {
        TRow row = windowRow(decline.Criterion,
                             std::string("change of the ") + decline.Name + " over " + Year(wA) +
                                 " years from " + Year(t0) + " (the A3 window)",
                             wA);
        row.Unit = "proportion";
        Change(row, decline.Start, decline.End, false, decline.Base);
        row.Notes.push_back(
            "evidence of continuing decline for B1b and B2b when negative; no "
            "category of its own");
        if (years.Cut(wA)) row.Notes.push_back(CutNote(years, wA));
        rows.push_back(std::move(row));
    }
    // C1: each row gives only its own level.
    for (int k = 0; k < 3; ++k) {
        // Each level has its own window, so one reduction cannot be tested against all three
        // thresholds and the levels get separate rows.
        const int64_t w = window(Level(kC1Years, k), Level(kC1Generations, k));
        TRow row = windowRow("C1",
                             "reduction of the total over " + Year(w) + " years from " + Year(t0) +
                                 " (" + kCategories[k] + " level)",
                             w);
        row.Unit = "proportion";
        Change(row, n0, yearly.Total[years.End(w)], true, "individuals");
        // Both conditions must hold. For EN, a total of 2000 is below 2500 and a reduction of 0.22
        // over the EN window reaches 0.2, so the row is EN; with a total of 3000 the same
        // reduction gives no category here.
        const bool few = n0 < Level(kPopulationC, k);
        if (row.Value && few && *row.Value >= Level(kDeclineC1, k)) row.Category = k;
        row.Notes.push_back(std::string("gives only the ") + kCategories[k] +
                            " level: fewer than " + Number(Level(kPopulationC, k)) + " in " +
                            Year(t0) + " and a reduction of at least " +
                            Number(Level(kDeclineC1, k)) +
                            (few ? "" : " (the total is not below it in " + Year(t0) + ")"));
        row.Notes.push_back(kMature);
        if (years.Cut(w)) row.Notes.push_back(CutNote(years, w));
        rows.push_back(std::move(row));
    }
    // D
    {
        TRow row = windowRow("D", "total in " + Year(t0), 0);
        row.Unit = "individuals";
        row.Value = n0;
        row.Category = Below(kPopulationD, n0);
        row.Notes.push_back(kMature);
        rows.push_back(std::move(row));
    }
    // E
    for (int k = 0; k < 3; ++k) {
        const double generations = Level(kEGenerations, k);
        const int64_t w = generations > 0 ? window(Level(kEYears, k), generations)
                                          : WindowYears(Level(kEYears, k));
        // Not built with windowRow: FillE sets the years from the crossing section, and they stay
        // empty when there is no figure to date.
        TRow row;
        row.Criterion = "E";
        row.Figure = "probability of falling below the quasi-extinction threshold within " +
                     Year(w) + " years (" + kCategories[k] + " level)";
        row.Unit = "probability";
        FillE(row, crossings, sections, years, w);
        if (row.Value && *row.Value >= Level(kProbabilityE, k)) row.Category = k;
        rows.push_back(std::move(row));
    }
    // overall
    {
        TRow row;
        row.Criterion = "overall";
        // The lowest index wins: A3 at EN (1) and D at CR (0) give CR. The B1 and B2 rows may hold
        // a category but are passed over, and -1 remains when none of the four criteria has one.
        for (const TRow& other : rows) {
            if (other.Criterion == "A3" || other.Criterion == "C1" || other.Criterion == "D" ||
                other.Criterion == "E")
                if (other.Category >= 0 && (row.Category < 0 || other.Category < row.Category))
                    row.Category = other.Category;
        }
        row.Notes.push_back(
            "the highest category of A3, C1, D and E; B needs the assessor's conditions (a) to (c) "
            "and is left to the assessor");
        rows.push_back(std::move(row));
    }
    // Nothing is left to assess when the assessment year has no individuals.
    if (n0 == 0) {
        // A total of 0 would otherwise rate CR under D, since 0 is below 50. This runs after the
        // overall row is added so that its category is cleared too; the values themselves stay.
        for (TRow& row : rows) {
            row.Category = -1;
            row.Notes.push_back("no individuals are left to assess in " + Year(t0));
        }
    }

    // An empty text (overall's figure and unit, a row without a category) is missing, as the
    // packages' data frames show an empty field.
    const auto addText = [&](std::size_t column, std::string text) {
        if (text.empty())
            table->AddMissing(column);
        else
            table->AddText(column, std::move(text));
    };
    // Each pass adds exactly one entry, a value or a missing mark, to each of the eight columns.
    // Skipping one would shift that column against the others.
    for (const TRow& row : rows) {
        addText(0, row.Criterion);
        addText(1, row.Figure);
        if (row.Value)
            table->AddNumber(2, *row.Value);
        else
            table->AddMissing(2);
        addText(3, row.Unit);
        for (const auto& [c, year] :
             {std::pair{std::size_t{4}, row.FirstYear}, std::pair{std::size_t{5}, row.LastYear}}) {
            if (year)
                table->AddInteger(c, *year);
            else
                table->AddMissing(c);
        }
        addText(6, row.Category >= 0 ? kCategories[row.Category] : "");
        std::string note;
        for (const std::string& part : row.Notes) {
            if (!note.empty()) note += "; ";
            note += part;
        }
        addText(7, std::move(note));
    }
    return table.release();
}

// Must cover the four series YearlyOf insists on, or OfModel would throw.
const std::vector<TRangeTable::TColumnId>& TRedList::YearlyColumns() {
    using TId = TRangeTable::TColumnId;
    static const std::vector<TId> columns = {TId::Year, TId::Total, TId::Occupied, TId::Aoo,
                                             TId::Eoo};
    return columns;
}

// Matches columns by Id, so their order and any extra ones do not matter. Occupied is a
// whole-number column and is read from Integers; the other three are read from Numbers.
TRedList::TYearly TRedList::YearlyOf(const TRangeTable& table) {
    TYearly yearly;
    yearly.Years = table.Years();
    for (const TRangeTable::TColumn& column : table.Columns()) {
        switch (column.Id) {
            case TRangeTable::TColumnId::Total:
                yearly.Total = column.Numbers;
                break;
            case TRangeTable::TColumnId::Occupied:
                yearly.Occupied = column.Integers;
                break;
            case TRangeTable::TColumnId::Aoo:
                yearly.Aoo = column.Numbers;
                break;
            case TRangeTable::TColumnId::Eoo:
                yearly.Eoo = column.Numbers;
                break;
            default:
                break;
        }
    }
    // A column that was not found leaves its series empty, which shows up as a length different
    // from the years. Table indexes all series by the same row and relies on this.
    const std::size_t years = yearly.Years.size();
    if (yearly.Total.size() != years || yearly.Occupied.size() != years ||
        yearly.Aoo.size() != years || yearly.Eoo.size() != years)
        throw std::invalid_argument("the range table lacks a column the Red List reads");
    return yearly;
}

TRedList::TThresholds TRedList::EooThresholds() {
    return {kEooB1.Critically, kEooB1.Endangered, kEooB1.Vulnerable};
}

TRedList::TThresholds TRedList::AooThresholds() {
    return {kAooB2.Critically, kAooB2.Endangered, kAooB2.Vulnerable};
}

// The caller owns the result. The yearly argument may be null; otherwise it receives the series
// the assessment used, and it is left untouched when the range table or the assessment throws.
TFigureTable* TRedList::OfModel(TPatches* patches, const TRangeSettings& figures,
                                const TResultSections* sections, const TSettings& settings,
                                std::string_view source, TYearly* yearly) {
    const TRangeTable range(patches, figures, YearlyColumns(), std::string(source), sections);
    TYearly read = YearlyOf(range);
    std::unique_ptr<TFigureTable> table(Table(read, sections, settings, source));
    // Moved only after Table has finished reading the series.
    if (yearly != nullptr) *yearly = std::move(read);
    // The range table is local and ends here, so its warnings are copied; they follow those of the
    // crossing section.
    for (const std::string& warning : range.Warnings()) table->AddWarning(warning);
    return table.release();
}

}  // namespace rangelib
