#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// The quantitative Red List criteria as far as a projection holds their figures (IUCN Standards
// and Petitions Committee, Guidelines for Using the IUCN Red List Categories and Criteria,
// version 16, 2024; below "the Guidelines"): one row per criterion's figure, with the category
// whose threshold the figure meets, and a note saying what only the assessor can add.
//
// Rows, in this order (t0 the assessment year, tL the last year, N the total; a window of w
// years from t0 ends at t1 = min(t0 + w, tL), w rounded up to whole years):
//   A3      1 - N(t1)/N(t0) over w = min(100, max(10, 3G))
//   B1, B2  eoo(t0), aoo(t0) in km²
//   Bb(i), Bb(ii), Bb(iv), Bb(v)   eoo, aoo, occupied and N at t1 over t0, minus 1 (A3's window)
//   C1 x 3  1 - N(t1)/N(t0) over min(100, max(3, G)), max(5, 2G), max(10, 3G): CR, EN, VU each
//   D       N(t0)
//   E x 3   the cumulative share of replications below the quasi-extinction threshold within
//           min(100, max(10, 3G)), min(100, max(20, 5G)) and 100 years, from "Time to cross"
//   overall the highest category of A3, C1, D and E.
class TRedList {
  public:
    TRedList() = delete;

    // The yearly figures the criteria read, one entry per year of Years (consecutive years,
    // ascending): the range table's total, occupied, eoo and aoo.
    struct TYearly {
        std::vector<int32_t> Years;
        std::vector<double> Total;
        std::vector<int64_t> Occupied;
        std::vector<double> Eoo;
        std::vector<double> Aoo;
    };
    struct TSettings {
        double GenerationLength = 0;  // G in years, > 0
        // The year the assessment stands at; none: the first year.
        std::optional<int32_t> AssessmentYear;
    };

    // The units the Red List figures (aoo, eoo, the redlist table) need: kilometres. The side
    // of the AOO grid's cells in the figures' coordinates, or, when they are not in km (no
    // scale and no georeference, or a raster in degrees or without a linear unit), 0 and the
    // reason, a whole sentence naming the options as the front end spells them: `prefix`
    // before each name and `separator` between its words ("--", '-' for the tools: "--cell-length";
    // "", '_' for the packages: "cell_length"):
    //   a georeference in a projected system: 2000 / (metres per unit), 2000 for metres;
    //   a scale given (a factor or the file's resolution), taken to give km: 2.
    struct TUnits {
        double CellSide = 0;
        std::string Refusal;
    };
    static TUnits Units(const TGeoreference* georef, bool scaled, std::string_view prefix,
                        char separator = '-');

    // The thresholds of B1 (EOO) and B2 (AOO) in km², CR, EN and VU, for charts that draw them.
    struct TThresholds {
        double Critically, Endangered, Vulnerable;
    };
    static TThresholds EooThresholds();
    static TThresholds AooThresholds();

    // The columns: criterion, figure, value, unit, first_year, last_year, category, note.
    static const std::vector<const char*>& Columns();

    // The reason a generation length is refused ("" when it is taken), a phrase the front end
    // puts after the option's name and ": "; `shown` is the value as the front end shows it.
    static std::string CheckGenerationLength(double years, std::string_view shown);

    // The table. `sections` (may be nullptr: the E rows are then empty, with a note) gives the
    // "Time to cross" section through TRiskFigures::Crossings, whose warnings (a section or the
    // thresholds missing) become the table's. Throws std::invalid_argument for a generation
    // length CheckGenerationLength refuses, and std::runtime_error naming `source` (quoted) and
    // its years for an assessment year outside them or a collection without years.
    static TFigureTable* Table(const TYearly& yearly, const TResultSections* sections,
                               const TSettings& settings, std::string_view source);

    // The columns of the range table the criteria read: year, total, occupied, aoo, eoo.
    static const std::vector<TRangeTable::TColumnId>& YearlyColumns();
    // The yearly figures of a range table that has YearlyColumns.
    static TYearly YearlyOf(const TRangeTable& table);
    // The table of a model: its range table with YearlyColumns for `figures` (which must give
    // km: TRangeTable::CheckUnits), then Table, with the range table's warnings after its own;
    // `yearly`, when given, receives the yearly figures the table read (for charts of them).
    // Throws what TRangeTable and Table throw.
    static TFigureTable* OfModel(TPatches* patches, const TRangeSettings& figures,
                                 const TResultSections* sections, const TSettings& settings,
                                 std::string_view source, TYearly* yearly = nullptr);

    // A window of `years` rounded up to whole years (at least 1).
    static int64_t WindowYears(double years);
};

}  // namespace rangelib
