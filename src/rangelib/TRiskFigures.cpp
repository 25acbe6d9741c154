/*
 * Turns the result sections of one file into three flat tables: a one-row summary, risk curves
 * over thresholds, and crossing shares per interval. Each table builder first refuses input
 * without results, then creates its columns, fetches the sections through their accessors and
 * divides counts by the replications. An absent section costs a warning and missing cells, while a
 * malformed one throws from its accessor. Cells are addressed by column position, so the name
 * lists, the kind lists and the column numbers used when filling must stay in step. The caller
 * owns the returned table.
 */
#include <rangelib/TRiskFigures.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace rangelib {

namespace {

using TSection = TResultSections::TSection;
using TKind = TFigureTable::TKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The figures of one row, each one column; a missing figure is an empty optional.
void Add(TFigureTable& table, std::size_t column, const std::optional<double>& value) {
    if (value) {
        table.AddNumber(column, *value);
    } else {
        table.AddMissing(column);
    }
}

// A statistic of a value line, or none where the line does not give it (the section holds NaN).
std::optional<double> Given(double statistic) {
    // The sections mark a gap with NaN and the tables with an empty optional, so the value is
    // converted before it reaches Add, which does not test for NaN.
    return std::isnan(statistic) ? std::nullopt : std::optional<double>(statistic);
}

void AddWhole(TFigureTable& table, std::size_t column, const std::optional<int64_t>& value) {
    // Whole values have their own path so that an int64_t reaches the table without passing
    // through a double, which is exact only up to 2^53.
    if (value) {
        table.AddInteger(column, *value);
    } else {
        table.AddMissing(column);
    }
}

TFigureTable* NewTable(const std::vector<const char*>& names, const std::vector<TKind>& kinds) {
    auto table = std::make_unique<TFigureTable>();
    // Names and kinds are paired by position; kinds must be at least as long as names, since it is
    // read at the same index without a check.
    for (std::size_t i = 0; i < names.size(); ++i) table->AddColumn(names[i], kinds[i]);
    return table.release();
}

// The replications the shares are of: the file's count, else the distributions' length.
std::optional<double> Replications(const TResultSections& sections,
                                   const TResultSections::TDistributions* distributions) {
    // A count of 0 is passed over like an absent one, so a returned value is above zero and can be
    // divided by. With no count and 200 minima, the shares are of 200.
    if (sections.Replications() && *sections.Replications() > 0)
        return static_cast<double>(*sections.Replications());
    if (distributions != nullptr && !distributions->Minima.empty())
        return static_cast<double>(distributions->Minima.size());
    return std::nullopt;
}

// Warns once for each section that is missing.
template <typename Value>
const Value* Needed(TFigureTable& table, const TResultSections& sections, TSection section,
                    const Value* value) {
    // The accessor has already run as the caller's argument, so a malformed section throws before
    // this function is entered, and null here means missing or not read.
    if (value == nullptr) table.AddWarning(sections.MissingWarning(section));
    return value;
}

// A file without a "Pop. ALL" block holds no results at all: refused as the range table refuses
// it, rather than answered with a row of missing figures.
void CheckResults(const TResultSections& sections) {
    // Only Missing is refused: a total that was not read passes, and a malformed one throws later
    // from Total(), in the table that uses it.
    if (sections.State(TSection::Total) == TResultSections::TState::Missing)
        throw std::runtime_error(sections.Source() + ": the file holds no simulation results");
}

std::size_t AtMost(const std::vector<double>& sorted, double n) {
    // upper_bound stops after the last value equal to n, so ties count: in 0, 2, 2, 5 with n = 2
    // the result is 3. The list must be ascending.
    return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), n) -
                                    sorted.begin());
}

std::size_t AtLeast(const std::vector<double>& sorted, double n) {
    // lower_bound stops at the first value not below n, so ties count here too: in 0, 2, 2, 5 with
    // n = 2 the values 2, 2 and 5 give 3.
    return static_cast<std::size_t>(sorted.end() -
                                    std::lower_bound(sorted.begin(), sorted.end(), n));
}

}  // namespace

double TRiskFigures::Mean(const std::vector<double>& values) {
    if (values.empty()) return kNaN;
    double sum = 0;
    for (const double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

double TRiskFigures::StandardDeviation(const std::vector<double>& values) {
    // A single value would make the divisor zero, and for an empty list the unsigned size() - 1
    // would wrap round.
    if (values.size() < 2) return kNaN;
    const double mean = Mean(values);
    double squares = 0;
    for (const double value : values) squares += (value - mean) * (value - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

const std::vector<const char*>& TRiskFigures::SummaryColumns() {
    // Summary fills these by the fixed positions 0 to 14, so inserting or moving a name also means
    // changing the kind list and the column numbers there.
    static const std::vector<const char*> names = {"replications",
                                                   "time_steps",
                                                   "first_year",
                                                   "last_year",
                                                   "simulated",
                                                   "ema",
                                                   "ema_sd",
                                                   "extinction_risk",
                                                   "quasi_extinction_threshold",
                                                   "quasi_extinction_risk",
                                                   "explosion_threshold",
                                                   "explosion_risk",
                                                   "final_total",
                                                   "final_total_sd",
                                                   "total_change"};
    return names;
}

const std::vector<const char*>& TRiskFigures::RiskColumns() {
    static const std::vector<const char*> names = {"threshold", "p_min_at_most", "p_final_at_most",
                                                   "p_max_at_least"};
    return names;
}

const std::vector<const char*>& TRiskFigures::CrossingColumns() {
    static const std::vector<const char*> names = {
        "interval",  "last_year",           "quasi_extinction", "quasi_extinction_cumulative",
        "explosion", "explosion_cumulative"};
    return names;
}

TFigureTable* TRiskFigures::Summary(const TResultSections* sections) {
    const TResultSections& s = *sections;
    CheckResults(s);
    // Held by a unique_ptr because the accessors below can throw; the half-filled table is then
    // freed.
    std::unique_ptr<TFigureTable> table(
        NewTable(SummaryColumns(),
                 {TKind::Integer, TKind::Integer, TKind::Integer, TKind::Integer, TKind::Text,
                  TKind::Number, TKind::Number, TKind::Number, TKind::Number, TKind::Number,
                  TKind::Number, TKind::Number, TKind::Number, TKind::Number, TKind::Number}));
    TFigureTable& t = *table;
    const auto* total = Needed(t, s, TSection::Total, s.Total());
    const auto* distributions = Needed(t, s, TSection::Distributions, s.Distributions());
    const auto* thresholds = Needed(t, s, TSection::Thresholds, s.Thresholds());
    const auto* crossings = Needed(t, s, TSection::Crossings, s.Crossings());
    const std::optional<double> replications = Replications(s, distributions);

    AddWhole(t, 0, s.Replications());
    AddWhole(t, 1, s.TimeSteps());
    // Without time steps the formula for the last year would give the year before the first, so
    // both years are left missing. With first year 2000 and 50 steps the last year is 2049.
    const bool years = s.TimeSteps() > 0;
    AddWhole(t, 2, years ? std::optional<int64_t>(s.FirstYear()) : std::nullopt);
    AddWhole(
        t, 3,
        years ? std::optional<int64_t>(int64_t{s.FirstYear()} + s.TimeSteps() - 1) : std::nullopt);
    if (s.Simulated()) {
        t.AddText(4, *s.Simulated());
    } else {
        t.AddMissing(4);
    }
    std::optional<double> ema, emaSd, extinction;
    if (distributions != nullptr && !distributions->Minima.empty()) {
        ema = Mean(distributions->Minima);
        emaSd = StandardDeviation(distributions->Minima);
        if (replications) {
            // The minima are ascending, so the zeros form one run and equal_range finds both its
            // ends. Minima 0, 0, 3, 5 over 4 replications give 2 / 4 = 0.5.
            const auto zeros =
                std::equal_range(distributions->Minima.begin(), distributions->Minima.end(), 0.0);
            extinction = static_cast<double>(zeros.second - zeros.first) / *replications;
        }
    }
    Add(t, 5, ema);
    Add(t, 6, emaSd);
    Add(t, 7, extinction);
    std::optional<double> quasiRisk, explosionRisk;
    // The file's own count is required here; the length of the distributions does not stand in for
    // it. The test also ensures that replications holds a value, which the divisions below rely
    // on.
    if (crossings != nullptr && s.Replications() && *s.Replications() > 0) {
        int64_t quasi = 0, explosion = 0;
        // A replication is counted only in the interval of its first crossing, so the sum over the
        // intervals counts it once and gives the number that crossed by the end.
        for (const int64_t count : crossings->QuasiExtinction) quasi += count;
        for (const int64_t count : crossings->Explosion) explosion += count;
        quasiRisk = static_cast<double>(quasi) / *replications;
        explosionRisk = static_cast<double>(explosion) / *replications;
    }
    Add(t, 8, thresholds ? std::optional<double>(thresholds->QuasiExtinction) : std::nullopt);
    Add(t, 9, quasiRisk);
    Add(t, 10, thresholds ? std::optional<double>(thresholds->Explosion) : std::nullopt);
    Add(t, 11, explosionRisk);
    // A statistic the value line does not give (NaN in the section) is missing, and so is the
    // change when either mean is.
    std::optional<double> finalTotal, finalSd, change;
    // front() and back() need at least one line. The change compares the means only: 120 on the
    // first line and 90 on the last give -0.25.
    if (total != nullptr && total->size() > 0) {
        finalTotal = Given(total->Mean.back());
        finalSd = Given(total->Sd.back());
        if (finalTotal && Given(total->Mean.front()))
            change = (total->Mean.back() - total->Mean.front()) / total->Mean.front();
    }
    Add(t, 12, finalTotal);
    Add(t, 13, finalSd);
    Add(t, 14, change);
    return table.release();
}

TFigureTable* TRiskFigures::RiskCurves(const TResultSections* sections,
                                       const std::vector<double>* thresholds) {
    const TResultSections& s = *sections;
    CheckResults(s);
    std::unique_ptr<TFigureTable> table(
        NewTable(RiskColumns(), {TKind::Number, TKind::Number, TKind::Number, TKind::Number}));
    TFigureTable& t = *table;
    const auto* d = Needed(t, s, TSection::Distributions, s.Distributions());
    std::vector<double> at;
    if (thresholds != nullptr) {
        // Thresholds from the caller keep their order and duplicates, and each gets a row even
        // when the distributions are missing.
        at = *thresholds;
    } else if (d != nullptr) {
        for (const auto* column : {&d->Minima, &d->Maxima, &d->Finals})
            at.insert(at.end(), column->begin(), column->end());
        // std::unique drops only neighbouring duplicates, so the sort must come first. The columns
        // 0, 3 and 3, 8 and 0, 5 become 0, 3, 5, 8.
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
    }
    const std::optional<double> replications = Replications(s, d);
    for (const double n : at) {
        t.AddNumber(0, n);
        // A NaN threshold needs this test: comparisons with NaN are false, so both searches would
        // count every replication.
        if (d == nullptr || !replications || std::isnan(n)) {
            for (std::size_t c = 1; c < 4; ++c) t.AddMissing(c);
            continue;
        }
        t.AddNumber(1, static_cast<double>(AtMost(d->Minima, n)) / *replications);
        t.AddNumber(2, static_cast<double>(AtMost(d->Finals, n)) / *replications);
        t.AddNumber(3, static_cast<double>(AtLeast(d->Maxima, n)) / *replications);
    }
    return table.release();
}

TFigureTable* TRiskFigures::Crossings(const TResultSections* sections) {
    const TResultSections& s = *sections;
    CheckResults(s);
    std::unique_ptr<TFigureTable> table(
        NewTable(CrossingColumns(), {TKind::Integer, TKind::Integer, TKind::Number, TKind::Number,
                                     TKind::Number, TKind::Number}));
    TFigureTable& t = *table;
    const auto* crossings = Needed(t, s, TSection::Crossings, s.Crossings());
    // Without crossings the table has no rows. Returning before the thresholds are fetched means
    // that their section can neither add a warning nor throw.
    if (crossings == nullptr) return table.release();
    const auto* thresholds = Needed(t, s, TSection::Thresholds, s.Thresholds());
    std::optional<double> replications;
    if (s.Replications() && *s.Replications() > 0)
        replications = static_cast<double>(*s.Replications());
    int64_t quasi = 0, explosion = 0;
    // The loop is bounded by QuasiExtinction but also reads Explosion at the same index, so both
    // lists must have the same length.
    for (std::size_t i = 0; i < crossings->QuasiExtinction.size(); ++i) {
        const auto interval = static_cast<int64_t>(i + 1);
        t.AddInteger(0, interval);
        if (thresholds != nullptr) {
            // The last interval may reach past the simulation and is cut to it. With first year
            // 2000, 12 steps and an interval of 5, the rows end in 2004, 2009 and 2011.
            const int64_t steps = std::min(interval * thresholds->Interval, s.TimeSteps());
            t.AddInteger(1, int64_t{s.FirstYear()} + steps - 1);
        } else {
            t.AddMissing(1);
        }
        // Added before the shares are written, so the cumulative columns include the current
        // interval. Counts 2 and 3 of 20 replications give 0.15 and a cumulative 0.25 in the
        // second row.
        quasi += crossings->QuasiExtinction[i];
        explosion += crossings->Explosion[i];
        if (!replications) {
            for (std::size_t c = 2; c < 6; ++c) t.AddMissing(c);
            continue;
        }
        t.AddNumber(2, static_cast<double>(crossings->QuasiExtinction[i]) / *replications);
        t.AddNumber(3, static_cast<double>(quasi) / *replications);
        t.AddNumber(4, static_cast<double>(crossings->Explosion[i]) / *replications);
        t.AddNumber(5, static_cast<double>(explosion) / *replications);
    }
    return table.release();
}

}  // namespace rangelib
