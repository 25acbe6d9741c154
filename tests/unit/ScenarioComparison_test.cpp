// Scenarios against a baseline: the comparison and the year-by-year differences of three small
// models worked out by hand, the baseline against itself, a scenario without the risk sections,
// one with other years, each file at its own resolution, and smoothing left out of the shifts.

#include <gtest/gtest.h>
#include <rangelib/TFigureTable.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TScenarioComparison.h>
#include <rangelib/TTableWriter.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TableText.h"

using namespace rangelib;
using TScenario = TScenarioComparison::TScenario;
using tabletext::CsvText;

namespace {

// A model of three patches on the corners of a right triangle, P1 (0, 0), P2 (20, 0) and
// P3 (0, 20), whose mean abundances the test gives year by year; four replications, whose
// minima and crossings give the risks. The weighted centroid of a year is
// (20 a2 / T, 20 a3 / T) for the abundances a1, a2, a3 and their total T.
struct Model {
    std::vector<std::vector<double>> Years;  // per year: a1, a2, a3
    std::string Resolution = "1.0 km";
    bool RiskSections = true;
    std::string Minima = "0 10 20 30";
    std::string Crossings = "1 0\n0 0\n";  // quasi-extinction, explosion per interval

    std::string Text() const {
        std::string total = "Pop. ALL\n", blocks, extremes;
        for (const auto& year : Years) {
            const double sum = year[0] + year[1] + year[2];
            total += std::to_string(sum) + " 1 " + std::to_string(sum) + " " + std::to_string(sum) +
                     "\n";
        }
        for (int p = 0; p < 3; ++p) {
            blocks += "Pop. " + std::to_string(p + 1) + "\n";
            for (const auto& year : Years) blocks += std::to_string(year[p]) + " 0 0 0\n";
        }
        std::string sections;
        if (RiskSections) {
            sections += "Min.  Max.  Ter.\n";
            std::istringstream minima(Minima);
            for (double m = 0; minima >> m;) sections += std::to_string(m) + " 100 50\n";
            sections += "Time to cross\n" + Crossings;
        }
        return "Metapopulation input file (5.1)\nA triangle\n" + Resolution +
               "\nPop 1,0,0\nPop 2,20,0\nPop 3,0,20\nMigration\n0 (pop mgmnt)\n5\n500\n2\n"
               "Simulation results 1/2/2021 10:00:00\n4 replications\n Mean  StDev Min Max\n" +
               total + blocks + sections + "-End of file-\n";
    }
};

// The baseline: centroid (5, 5) in 2000, (5, 10) in 2001, (8, 9) in 2002 (a shift of (3, 4),
// 5 long, 25 per decade); 40 individuals on the three patches every year (an MCP of 200); ema
// 15, extinction risk 1/4, quasi-extinction risk 1/4.
Model Baseline() {
    Model m;
    m.Years = {{20, 10, 10}, {10, 10, 20}, {6, 16, 18}};
    return m;
}

// Warmer: half the individuals by 2001, centroid (5, 10) then (11, 5) in 2002 (a shift of
// (6, 0), 30 per decade; 5 from the baseline's last centroid); ema 10, extinction and
// quasi-extinction risk 1/2.
Model Warmer() {
    Model m;
    m.Years = {{20, 10, 10}, {5, 5, 10}, {4, 11, 5}};
    m.Minima = "0 0 10 30";
    m.Crossings = "1 0\n1 0\n";
    return m;
}

// Dry: P3 empty from 2001 and nothing left in 2002 (no centroid, an MCP of 0); no risk
// sections at all.
Model Dry() {
    Model m;
    m.Years = {{20, 10, 10}, {10, 10, 0}, {0, 0, 0}};
    m.RiskSections = false;
    return m;
}

std::unique_ptr<TScenario> Read(const Model& model, const std::string& name,
                                const TRangeSettings& settings = {}, int32_t startYear = 2000) {
    std::istringstream input(model.Text());
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(input, startYear));
    std::istringstream again(model.Text());
    const std::unique_ptr<TResultSections> sections(TResultSections::Read(again, startYear));
    return std::unique_ptr<TScenario>(
        TScenarioComparison::Figures(patches.get(), settings, name, sections.get()));
}

const TFigureTable::TColumn& Column(const TFigureTable& table, const std::string& name) {
    for (const auto& column : table.Columns())
        if (column.Name == name) return column;
    throw std::logic_error("no column " + name);
}

// A figure of the table, NaN where it is missing.
double At(const TFigureTable& table, const std::string& name, std::size_t row) {
    const auto& column = Column(table, name);
    if (column.IsMissing(row)) return NAN;
    return column.Kind == TFigureTable::TKind::Integer ? double(column.Integers[row])
                                                       : column.Numbers[row];
}

struct Expected {
    const char* Column;
    std::vector<double> Rows;  // NaN: missing
};

void ExpectFigures(const TFigureTable& table, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        ASSERT_EQ(table.RowCount(), e.Rows.size()) << e.Column;
        for (std::size_t row = 0; row < e.Rows.size(); ++row) {
            const double got = At(table, e.Column, row);
            if (std::isnan(e.Rows[row])) {
                EXPECT_TRUE(std::isnan(got)) << e.Column << " row " << row << ": " << got;
            } else {
                EXPECT_NEAR(got, e.Rows[row], 1e-12) << e.Column << " row " << row;
            }
        }
    }
}

constexpr double kNa = NAN;

}  // namespace

TEST(ScenarioComparison, ThreeModelsWorkedOutByHand) {
    const auto base = Read(Baseline(), "base.mp");
    const auto warmer = Read(Warmer(), "warmer.mp");
    const auto dry = Read(Dry(), "dry.mp");
    TScenarioComparison comparison(base.get());
    comparison.Add(warmer.get());
    comparison.Add(dry.get());
    const TFigureTable& c = comparison.Comparison();

    EXPECT_EQ(Column(c, "file").Texts,
              (std::vector<std::string>{"base.mp", "warmer.mp", "dry.mp"}));
    ExpectFigures(c, {
                         {"ema", {15, 10, kNa}},
                         {"ema_change", {0, -1.0 / 3, kNa}},
                         {"extinction_risk", {0.25, 0.5, kNa}},
                         {"extinction_risk_difference", {0, 0.25, kNa}},
                         {"quasi_extinction_risk", {0.25, 0.5, kNa}},
                         {"quasi_extinction_risk_difference", {0, 0.25, kNa}},
                         {"last_total", {40, 20, 0}},
                         {"last_total_change", {0, -0.5, -1}},
                         {"last_occupied", {3, 3, 0}},
                         {"last_occupied_change", {0, 0, -1}},
                         {"last_mcp_area", {200, 200, 0}},
                         {"last_mcp_area_change", {0, 0, -1}},
                         {"centroid_distance", {0, 5, kNa}},  // no individuals: no centroid
                         {"shift_x", {3, 6, kNa}},
                         {"shift_y", {4, 0, kNa}},
                         {"shift_per_decade", {25, 30, kNa}},
                         {"shift_per_decade_difference", {0, 5, kNa}},
                     });

    const TFigureTable& d = comparison.Differences();
    EXPECT_EQ(Column(d, "file").Texts,
              (std::vector<std::string>{"base.mp", "base.mp", "base.mp", "warmer.mp", "warmer.mp",
                                        "warmer.mp", "dry.mp", "dry.mp", "dry.mp"}));
    ExpectFigures(d, {
                         {"year", {2000, 2001, 2002, 2000, 2001, 2002, 2000, 2001, 2002}},
                         {"total", {40, 40, 40, 40, 20, 20, 40, 20, 0}},
                         {"total_change", {0, 0, 0, 0, -0.5, -0.5, 0, -0.5, -1}},
                         {"occupied", {3, 3, 3, 3, 3, 3, 3, 2, 0}},
                         {"occupied_change", {0, 0, 0, 0, 0, 0, 0, -1.0 / 3, -1}},
                         {"mcp_area", {200, 200, 200, 200, 200, 200, 200, 0, 0}},
                         {"mcp_area_change", {0, 0, 0, 0, 0, 0, 0, -1, -1}},
                         // dry 2001: (10, 0) against (5, 10)
                         {"centroid_distance", {0, 0, 0, 0, 0, 5, 0, std::hypot(5, 10), kNa}},
                     });

    // The file without its risk sections says which sections its figures lacked.
    ASSERT_EQ(dry->Warnings.size(), 2u);
    EXPECT_NE(dry->Warnings[0].find("\"Min.  Max.  Ter.\" is missing"), std::string::npos)
        << dry->Warnings[0];
    EXPECT_NE(dry->Warnings[1].find("\"Time to cross\" is missing"), std::string::npos)
        << dry->Warnings[1];
    EXPECT_TRUE(warmer->Warnings.empty());
}

// Any model against itself changes nothing: every change and difference is 0 where there is a
// figure, and missing where there is none (Dry's last year, its risks).
TEST(ScenarioComparison, TheBaselineAgainstItselfChangesNothing) {
    for (const Model& model : {Baseline(), Warmer(), Dry()}) {
        const auto figures = Read(model, "m.mp");
        TScenarioComparison comparison(figures.get());
        comparison.Add(figures.get());
        const TFigureTable& c = comparison.Comparison();
        ASSERT_EQ(c.RowCount(), 2u);
        for (const char* name :
             {"ema_change", "extinction_risk_difference", "quasi_extinction_risk_difference",
              "last_total_change", "last_occupied_change", "last_mcp_area_change",
              "centroid_distance", "shift_per_decade_difference"}) {
            for (std::size_t row = 0; row < 2; ++row) {
                const double got = At(c, name, row);
                EXPECT_TRUE(std::isnan(got) || got == 0) << name << ": " << got;
            }
        }
        const TFigureTable& d = comparison.Differences();
        for (const char* name :
             {"total_change", "occupied_change", "mcp_area_change", "centroid_distance"})
            for (std::size_t row = 0; row < d.RowCount(); ++row) {
                const double got = At(d, name, row);
                EXPECT_TRUE(std::isnan(got) || got == 0) << name << ": " << got;
            }
        // Both rows alike, field by field.
        const std::string csv = CsvText(c);
        const std::size_t first = csv.find('\n') + 1, second = csv.find('\n', first) + 1;
        EXPECT_EQ(csv.substr(first, second - first), csv.substr(second));
    }
}

// A base of 0 or a missing one leaves the relative change empty; a missing side leaves a
// difference empty: Warmer against Dry, whose last year is empty and whose risks are missing.
TEST(ScenarioComparison, ABaseOfZeroOrNoneLeavesTheChangeEmpty) {
    const auto dry = Read(Dry(), "dry.mp");
    const auto warmer = Read(Warmer(), "warmer.mp");
    TScenarioComparison comparison(dry.get());
    comparison.Add(warmer.get());
    const std::string csv = CsvText(comparison.Comparison());
    EXPECT_EQ(csv.substr(csv.find('\n') + 1),
              "dry.mp,,,,,,,0,,0,,0,,,,,,\r\n"
              "warmer.mp,10,,0.5,,0.5,,20,,3,,200,,,6,0,30,\r\n");
    const TFigureTable& d = comparison.Differences();
    // 2002: dry's total, occupied and MCP are 0, its centroid missing.
    ExpectFigures(d, {{"total_change", {0, 0, kNa, 0, 0, kNa}},
                      {"occupied_change", {0, 0, kNa, 0, 0.5, kNa}},
                      {"mcp_area_change", {0, kNa, kNa, 0, kNa, kNa}},
                      {"centroid_distance", {0, 0, kNa, 0, std::hypot(5, 10), kNa}}});
}

// The best and the worst scenario by ema_change, of the rows that have it: with the baseline
// alone, or no scenario with the figure, the baseline's row stands for both.
TEST(ScenarioComparison, TheBestAndTheWorstByEmaChange) {
    const auto base = Read(Baseline(), "base.mp");
    const auto warmer = Read(Warmer(), "warmer.mp");  // ema 10 against 15
    const auto dry = Read(Dry(), "dry.mp");           // no ema
    TScenario better = *warmer;
    better.File = "better.mp";
    better.Ema = 18;
    struct Case {
        std::vector<const TScenario*> Scenarios;
        std::pair<std::size_t, std::size_t> Expected;
    };
    const std::vector<Case> cases = {
        {{}, {0, 0}},
        {{dry.get()}, {0, 0}},
        {{dry.get(), warmer.get()}, {2, 2}},
        {{warmer.get(), dry.get(), &better}, {3, 1}},
        {{&better, warmer.get(), &better}, {1, 2}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        TScenarioComparison comparison(base.get());
        for (const TScenario* scenario : cases[k].Scenarios) comparison.Add(scenario);
        EXPECT_EQ(comparison.BestAndWorst(), cases[k].Expected) << "case " << k;
    }
}

// A file of other years is refused, naming both files and both ranges, and leaves both tables
// as they were; the files after it are still compared.
TEST(ScenarioComparison, AFileOfOtherYearsIsRefusedAndLeavesTheTablesAlone) {
    const auto base = Read(Baseline(), "base.mp");
    const auto later = Read(Baseline(), "later.mp", {}, 2001);
    Model longer = Baseline();
    longer.Years.push_back({1, 1, 1});
    const auto more = Read(longer, "longer.mp");
    TScenarioComparison comparison(base.get());
    const std::string before = CsvText(comparison.Comparison()) + CsvText(comparison.Differences());

    const struct {
        const TScenario* Scenario;
        std::string Message;
    } cases[] = {
        {later.get(),
         "\"later.mp\": the years 2001 to 2003 are not the baseline's years, 2000 to 2002 "
         "(\"base.mp\"): a scenario must cover the same years"},
        {more.get(),
         "\"longer.mp\": the years 2000 to 2003 are not the baseline's years, 2000 to 2002 "
         "(\"base.mp\"): a scenario must cover the same years"},
    };
    for (const auto& c : cases) {
        try {
            comparison.Add(c.Scenario);
            ADD_FAILURE() << "taken: " << c.Scenario->File;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
        EXPECT_EQ(CsvText(comparison.Comparison()) + CsvText(comparison.Differences()), before);
    }
    comparison.Add(base.get());
    EXPECT_EQ(comparison.Comparison().RowCount(), 2u);
}

// Under a scale by resolution each file has its own: the scenario at 2 km a cell has its
// coordinates doubled and its areas four times the baseline's (at 1 km).
TEST(ScenarioComparison, EachFileAtItsOwnResolution) {
    TRangeSettings settings;
    settings.ScaleByResolution = true;
    Model coarse = Baseline();
    coarse.Resolution = "2.0 km";
    const auto base = Read(Baseline(), "base.mp", settings);
    const auto scenario = Read(coarse, "coarse.mp", settings);
    TScenarioComparison comparison(base.get());
    comparison.Add(scenario.get());
    ExpectFigures(comparison.Comparison(), {{"last_mcp_area", {200, 800}},
                                            {"last_mcp_area_change", {0, 3}},
                                            {"centroid_distance", {0, std::hypot(8, 9)}},
                                            {"shift_x", {3, 6}},
                                            {"shift_per_decade", {25, 50}}});
}

// The centroid figures are the unsmoothed ones whatever smoothing the settings ask for, and a
// file of one year has a shift of 0 and no shift per decade.
TEST(ScenarioComparison, SmoothingIsLeftOutAndOneYearHasNoPace) {
    const auto tables = [](const TRangeSettings& settings) {
        const auto base = Read(Baseline(), "base.mp", settings);
        const auto warmer = Read(Warmer(), "warmer.mp", settings);
        TScenarioComparison comparison(base.get());
        comparison.Add(warmer.get());
        return CsvText(comparison.Comparison()) + CsvText(comparison.Differences());
    };
    TRangeSettings median;
    median.Smoothing = TSmoothing::Median;
    median.Window = 3;
    TRangeSettings exponential;
    exponential.Smoothing = TSmoothing::Exponential;
    exponential.Alpha = 0.2;
    EXPECT_EQ(tables(median), tables({}));
    EXPECT_EQ(tables(exponential), tables({}));

    Model one = Baseline();
    one.Years.resize(1);
    one.Crossings = "1 0\n";
    const auto single = Read(one, "one.mp");
    TScenarioComparison comparison(single.get());
    ExpectFigures(comparison.Comparison(), {{"shift_x", {0}},
                                            {"shift_y", {0}},
                                            {"shift_per_decade", {kNa}},
                                            {"shift_per_decade_difference", {kNa}}});
}

TEST(ScenarioComparison, TheBaselineNamedAmongTheFilesIsOneRow) {
    EXPECT_EQ(TScenarioComparison::ScenarioFiles("base.mp",
                                                 {"a.mp", "base.mp", "b.mp", "a.mp", "base.mp"}),
              (std::vector<std::string>{"a.mp", "b.mp", "a.mp"}));
}

// Figures filled by hand (as a package brings them back from another process) with a list of
// the wrong length are refused rather than read out of bounds.
TEST(ScenarioComparison, FiguresOfTheWrongShapeAreRefused) {
    const auto base = Read(Baseline(), "base.mp");
    TScenario broken = *base;
    broken.WeightedY.pop_back();
    EXPECT_THROW(TScenarioComparison comparison(&broken), std::invalid_argument);
    TScenarioComparison comparison(base.get());
    EXPECT_THROW(comparison.Add(&broken), std::invalid_argument);
    TScenario none;
    EXPECT_THROW(TScenarioComparison empty(&none), std::invalid_argument);
}
