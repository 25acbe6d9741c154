// The Red List table from yearly figures and the "Time to cross" section: categories at each
// level, windows cut by the end of the projection, a generation length whose 3 generations
// exceed 100 years, an assessment year inside the run, a base of 0, the E rows on small
// sections and on the real model's interval of 2 time steps, and the refusals.

#include <gtest/gtest.h>
#include <rangelib/TFigureTable.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TRedList.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rangelib;

namespace {

// Years 2000 .. 2000 + n - 1 with the total given per year; eoo, aoo and occupied follow it.
TRedList::TYearly Yearly(const std::vector<double>& totals, int32_t first = 2000) {
    TRedList::TYearly yearly;
    for (std::size_t k = 0; k < totals.size(); ++k) {
        yearly.Years.push_back(first + static_cast<int32_t>(k));
        yearly.Total.push_back(totals[k]);
        yearly.Occupied.push_back(static_cast<int64_t>(totals[k] / 10));
        yearly.Eoo.push_back(totals[k] * 100);
        yearly.Aoo.push_back(totals[k] * 4);
    }
    return yearly;
}

// A small MP text of `steps` time steps whose "Time to cross" section has interval `interval`,
// the quasi-extinction threshold `threshold` and the counts of `crossings` (one per interval)
// among 10 replications.
std::string Model(int steps, int interval, double threshold, const std::vector<int>& crossings) {
    std::ostringstream text;
    text << "Metapopulation input file (5.1)\nA small model\n1.0\nPop 1,1,2\nMigration\n"
         << "0 (pop mgmnt)\n"
         << threshold << "\n1000\n"
         << interval << "\nSimulation results 3/4/2021 09:08:07\n10 replications\n"
         << " Mean  StDev Min Max\nPop. ALL\n";
    for (int k = 0; k < steps; ++k) text << 100 - k << " 1 0 200\n";
    text << "Pop. 1\n";
    for (int k = 0; k < steps; ++k) text << 100 - k << " 1 0 200\n";
    text << "Time to cross\n";
    for (const int count : crossings) text << count << " 0\n";
    text << "-End of file-\n";
    return text.str();
}

std::unique_ptr<TResultSections> Sections(const std::string& text, int32_t start = 2000) {
    std::istringstream input(text);
    return std::unique_ptr<TResultSections>(TResultSections::Read(input, start));
}

struct TTable {
    std::unique_ptr<TFigureTable> Figures;

    const TFigureTable::TColumn& Column(const std::string& name) const {
        for (const auto& column : Figures->Columns())
            if (column.Name == name) return column;
        throw std::logic_error("no column " + name);
    }
    std::string Text(std::size_t row, const std::string& name) const {
        return Column(name).Texts[row];
    }
    double Value(std::size_t row) const {
        const auto& column = Column("value");
        return column.IsMissing(row) ? std::numeric_limits<double>::quiet_NaN()
                                     : column.Numbers[row];
    }
    bool HasValue(std::size_t row) const { return !Column("value").IsMissing(row); }
    int64_t Year(std::size_t row, const std::string& name) const {
        const auto& column = Column(name);
        return column.IsMissing(row) ? -1 : column.Integers[row];
    }
    bool NoteHas(std::size_t row, const std::string& part) const {
        return Text(row, "note").find(part) != std::string::npos;
    }
};

TTable Assess(const TRedList::TYearly& yearly, double g, std::optional<int32_t> year = {},
              const TResultSections* sections = nullptr) {
    TRedList::TSettings settings;
    settings.GenerationLength = g;
    settings.AssessmentYear = year;
    return {std::unique_ptr<TFigureTable>(TRedList::Table(yearly, sections, settings, "m.mp"))};
}

// The rows in their order.
enum Row { A3, B1, B2, Bi, Bii, Biv, Bv, C1CR, C1EN, C1VU, D, ECR, EEN, EVU, Overall, kRows };

}  // namespace

TEST(RedList, RowsWindowsAndCategoriesOfAHandWorkedDecline) {
    // 30 years, total 200 falling by 10 a year to 2010, then constant 100; G = 2: A3 and the Bb
    // rows over 10 years (3G = 6 < 10), C1 over 3, 5 and 10 years.
    std::vector<double> totals;
    for (int k = 0; k < 30; ++k) totals.push_back(k <= 10 ? 200 - 10.0 * k : 100);
    const TTable t = Assess(Yearly(totals), 2);
    ASSERT_EQ(t.Figures->RowCount(), static_cast<std::size_t>(kRows));
    const char* criteria[] = {"A3", "B1", "B2", "Bb(i)", "Bb(ii)", "Bb(iv)", "Bb(v)",  "C1",
                              "C1", "C1", "D",  "E",     "E",      "E",      "overall"};
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(t.Text(r, "criterion"), criteria[r]);
    std::vector<std::string> names;
    for (const auto& column : t.Figures->Columns()) names.push_back(column.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"criterion", "figure", "value", "unit", "first_year",
                                               "last_year", "category", "note"}));

    EXPECT_EQ(t.Value(A3), 1 - 100.0 / 200);  // 0.5: EN
    EXPECT_EQ(t.Year(A3, "first_year"), 2000);
    EXPECT_EQ(t.Year(A3, "last_year"), 2010);
    EXPECT_EQ(t.Text(A3, "category"), "EN");
    EXPECT_EQ(t.Value(B1), 20000);  // not below 20000: none
    EXPECT_EQ(t.Text(B1, "category"), "");
    EXPECT_EQ(t.Text(B1, "unit"), "km\u00b2");
    EXPECT_EQ(t.Value(B2), 800);  // below 2000: VU
    EXPECT_EQ(t.Text(B2, "category"), "VU");
    EXPECT_TRUE(t.NoteHas(B2, "severe fragmentation"));
    EXPECT_EQ(t.Value(Bi), 10000.0 / 20000 - 1);
    EXPECT_EQ(t.Value(Biv), 10.0 / 20 - 1);
    EXPECT_EQ(t.Value(Bv), 100.0 / 200 - 1);
    for (int r = Bi; r <= Bv; ++r) EXPECT_EQ(t.Text(r, "category"), "");
    // C1: 200 is below each level's count; reductions 0.15 over 3 years (not CR), 0.25 over 5
    // (EN), 0.5 over 10 (VU).
    EXPECT_EQ(t.Value(C1CR), 1 - 170.0 / 200);
    EXPECT_EQ(t.Year(C1CR, "last_year"), 2003);
    EXPECT_EQ(t.Text(C1CR, "category"), "");
    EXPECT_EQ(t.Value(C1EN), 1 - 150.0 / 200);
    EXPECT_EQ(t.Text(C1EN, "category"), "EN");
    EXPECT_EQ(t.Text(C1VU, "category"), "VU");
    EXPECT_TRUE(t.NoteHas(C1VU, "mature individuals"));
    EXPECT_EQ(t.Value(D), 200);
    EXPECT_EQ(t.Text(D, "category"), "EN");
    EXPECT_EQ(t.Year(D, "first_year"), 2000);
    EXPECT_EQ(t.Year(D, "last_year"), 2000);
    // Without sections the E rows are empty, with a note.
    for (int r = ECR; r <= EVU; ++r) {
        EXPECT_FALSE(t.HasValue(r));
        EXPECT_TRUE(t.NoteHas(r, "not read"));
    }
    EXPECT_EQ(t.Text(Overall, "category"), "EN");
    EXPECT_FALSE(t.HasValue(Overall));
    EXPECT_EQ(t.Year(Overall, "first_year"), -1);
    EXPECT_TRUE(t.NoteHas(Overall, "assessor's conditions"));
    for (int r = 0; r < kRows; ++r) EXPECT_FALSE(t.NoteHas(r, "ends early"));
}

TEST(RedList, WindowsTheProjectionCutsShort) {
    // 12 years, G = 40: 3G = 120 exceeds 100, so A3's window is 100 years, cut at 2011; C1's CR
    // window is 40 years, EN 80, VU 100, all cut.
    std::vector<double> totals(12, 1000);
    totals.back() = 100;
    const TTable t = Assess(Yearly(totals), 40);
    EXPECT_NE(t.Text(A3, "figure").find("over 100 years"), std::string::npos);
    EXPECT_EQ(t.Year(A3, "last_year"), 2011);
    EXPECT_EQ(t.Value(A3), 1 - 100.0 / 1000);
    EXPECT_EQ(t.Text(A3, "category"), "CR");
    for (int r : {A3, Bi, Bii, Biv, Bv, C1CR, C1EN, C1VU})
        EXPECT_TRUE(t.NoteHas(r, "the projection ends early")) << r;
    for (int r : {B1, B2, D}) EXPECT_FALSE(t.NoteHas(r, "ends early")) << r;
    EXPECT_NE(t.Text(C1CR, "figure").find("over 40 years"), std::string::npos);
    EXPECT_NE(t.Text(C1EN, "figure").find("over 80 years"), std::string::npos);
    // A window rounded up to whole years: G = 3.4, 3G = 10.2, 11 years.
    EXPECT_EQ(Assess(Yearly(std::vector<double>(30, 5)), 3.4).Year(A3, "last_year"), 2011);
    EXPECT_EQ(TRedList::WindowYears(10.2), 11);
    EXPECT_EQ(TRedList::WindowYears(10), 10);
}

TEST(RedList, AnAssessmentYearInsideTheRun) {
    std::vector<double> totals;
    for (int k = 0; k < 30; ++k) totals.push_back(1000 - 20.0 * k);
    const auto sections = Sections(Model(30, 5, 250, {1, 2, 3, 0, 0, 0}));
    const TTable t = Assess(Yearly(totals), 1, 2015, sections.get());
    EXPECT_EQ(t.Year(A3, "first_year"), 2015);
    EXPECT_EQ(t.Year(A3, "last_year"), 2025);
    EXPECT_EQ(t.Value(A3), 1 - 500.0 / 700);
    EXPECT_EQ(t.Value(D), 700);
    EXPECT_EQ(t.Year(C1CR, "last_year"), 2018);
    // 2015 + 10 = 2025 lies within the run, 2015 + 20 does not.
    EXPECT_FALSE(t.NoteHas(A3, "ends early"));
    // The section counts from 2000: the E rows stay empty.
    for (int r = ECR; r <= EVU; ++r) {
        EXPECT_FALSE(t.HasValue(r));
        EXPECT_TRUE(t.NoteHas(r, "counts from the model's first year 2000")) << r;
    }
}

TEST(RedList, TheERowsFromTheTimeToCrossSection) {
    // 30 steps, intervals of 4: last years 2003, 2007, ..., 2027, 2029 (the last one cut).
    const auto sections = Sections(Model(30, 4, 250, {1, 1, 2, 0, 1, 0, 0, 3}));
    const TTable t = Assess(Yearly(std::vector<double>(30, 400)), 2, {}, sections.get());
    // CR within 10 years: the intervals ending in 2003 and 2007 (2011 does not lie within
    // 2000 .. 2009), 2 of 10.
    EXPECT_EQ(t.Value(ECR), 0.2);
    EXPECT_EQ(t.Year(ECR, "first_year"), 2000);
    EXPECT_EQ(t.Year(ECR, "last_year"), 2007);
    EXPECT_EQ(t.Text(ECR, "category"), "");
    EXPECT_TRUE(t.NoteHas(ECR, "below 250 individuals"));
    // EN within 20 years: up to 2019, 5 of 10.
    EXPECT_EQ(t.Value(EEN), 0.5);
    EXPECT_EQ(t.Year(EEN, "last_year"), 2019);
    EXPECT_EQ(t.Text(EEN, "category"), "EN");
    // VU within 100 years, cut at the 30 steps: 8 of 10.
    EXPECT_EQ(t.Value(EVU), 0.8);
    EXPECT_EQ(t.Year(EVU, "last_year"), 2029);
    EXPECT_EQ(t.Text(EVU, "category"), "VU");
    EXPECT_TRUE(t.NoteHas(EVU, "ends early"));
    EXPECT_FALSE(t.NoteHas(EEN, "ends early"));
    EXPECT_EQ(t.Text(Overall, "category"), "EN");  // D: 400 is below 1000, VU only
    EXPECT_TRUE(t.Figures->Warnings().empty());

    // Intervals longer than a window: none lies within the first 10 time steps.
    const auto coarse = Sections(Model(30, 12, 0, {5, 5, 0}));
    const TTable c = Assess(Yearly(std::vector<double>(30, 400)), 1, {}, coarse.get());
    EXPECT_FALSE(c.HasValue(ECR));
    EXPECT_TRUE(c.NoteHas(ECR, "no interval"));
    EXPECT_TRUE(c.NoteHas(ECR, "extinction"));
    EXPECT_EQ(c.Value(EEN), 0.5);
    EXPECT_EQ(c.Text(EEN, "category"), "EN");

    // A file without the section: the usual warning, the rows empty with a note.
    std::string text = Model(30, 4, 250, {});
    text.replace(text.find("Time to cross\n"), 14, "");
    const auto without = Sections(text);
    const TTable w = Assess(Yearly(std::vector<double>(30, 400)), 2, {}, without.get());
    ASSERT_EQ(w.Figures->Warnings().size(), 1u);
    EXPECT_EQ(w.Figures->Warnings()[0],
              without->MissingWarning(TResultSections::TSection::Crossings));
    for (int r = ECR; r <= EVU; ++r) {
        EXPECT_FALSE(w.HasValue(r));
        EXPECT_TRUE(w.NoteHas(r, "no \"Time to cross\" section"));
    }
}

TEST(RedList, TheRealModelsIntervalOfTwoSteps) {
    const std::string path = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    std::ifstream file(path, std::ios::binary);
    if (!file) GTEST_SKIP() << "the real model file " << path << " is absent";
    const auto sections = std::unique_ptr<TResultSections>(TResultSections::Read(path, 1));
    ASSERT_EQ(sections->Thresholds()->Interval, 2);
    const auto crossings = std::unique_ptr<TFigureTable>(TRiskFigures::Crossings(sections.get()));
    const auto& cumulative = crossings->Columns()[3];
    ASSERT_EQ(cumulative.Name, "quasi_extinction_cumulative");
    std::vector<double> totals(static_cast<std::size_t>(sections->TimeSteps()));
    for (std::size_t k = 0; k < totals.size(); ++k) totals[k] = sections->Total()->Mean[k];
    // G = 3.5: 3G = 10.5, 11 years; the last interval within the first 11 steps is the fifth
    // (steps 9 and 10, last year 10). EN: max(20, 5G = 17.5), the tenth. VU: the fiftieth.
    const TTable t = Assess(Yearly(totals, 1), 3.5, {}, sections.get());
    EXPECT_EQ(t.Year(ECR, "last_year"), 10);
    EXPECT_EQ(t.Value(ECR), cumulative.Numbers[4]);
    EXPECT_EQ(t.Year(EEN, "last_year"), 20);
    EXPECT_EQ(t.Value(EEN), cumulative.Numbers[9]);
    EXPECT_EQ(t.Year(EVU, "last_year"), 100);
    EXPECT_EQ(t.Value(EVU), cumulative.Numbers[49]);
    EXPECT_FALSE(t.NoteHas(EVU, "ends early"));
    EXPECT_TRUE(t.NoteHas(ECR, "extinction (the file's quasi-extinction threshold is 0)"));
    EXPECT_TRUE(t.NoteHas(ECR, "interval 5 of 2 time steps"));
}

TEST(RedList, ABaseOfZeroAndNoIndividualsLeft) {
    // Individuals but no occupied patches counted and an AOO of 0 at t0: the Bb rows of those
    // are empty with a note.
    TRedList::TYearly yearly = Yearly(std::vector<double>(20, 30));
    yearly.Occupied[0] = 0;
    yearly.Aoo[0] = 0;
    const TTable t = Assess(yearly, 1);
    EXPECT_FALSE(t.HasValue(Bii));
    EXPECT_TRUE(t.NoteHas(Bii, "no area of occupancy in 2000"));
    EXPECT_FALSE(t.HasValue(Biv));
    EXPECT_TRUE(t.HasValue(Bi));
    EXPECT_EQ(t.Text(D, "category"), "CR");
    EXPECT_EQ(t.Text(B2, "category"), "CR");

    // No individuals in the assessment year: no category anywhere, every note says why.
    std::vector<double> totals(20, 0);
    totals[15] = 80;
    const TTable z = Assess(Yearly(totals), 1);
    for (int r = 0; r < kRows; ++r) {
        EXPECT_EQ(z.Text(r, "category"), "") << r;
        EXPECT_TRUE(z.NoteHas(r, "no individuals are left to assess in 2000")) << r;
    }
    EXPECT_FALSE(z.HasValue(A3));
    EXPECT_TRUE(z.NoteHas(A3, "no individuals in 2000"));
    EXPECT_EQ(z.Value(D), 0);
    EXPECT_EQ(z.Value(B2), 0);
}

TEST(RedList, Refusals) {
    const TRedList::TYearly yearly = Yearly(std::vector<double>(20, 30));
    for (const double g : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_NE(TRedList::CheckGenerationLength(g, "x"), "");
        EXPECT_THROW(Assess(yearly, g), std::invalid_argument);
    }
    EXPECT_EQ(TRedList::CheckGenerationLength(0, "0"), "0 is not a number of years above 0");
    EXPECT_EQ(TRedList::CheckGenerationLength(0.5, "0.5"), "");
    for (const int32_t year : {1999, 2020}) {
        try {
            Assess(yearly, 1, year);
            ADD_FAILURE() << "year " << year << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "\"m.mp\": the assessment year " +
                                                     std::to_string(year) +
                                                     " is not among its years, 2000 to 2019");
        }
    }
    EXPECT_THROW(Assess(TRedList::TYearly{}, 1), std::runtime_error);
}

TEST(RedList, TheUnitsTheFiguresNeed) {
    TGeoreference metres(0, 0, 30, 1);
    metres.Kind = TGeoreference::TKind::Projected;
    metres.MetresPerUnit = 1;
    EXPECT_EQ(TRedList::Units(&metres, false, "--").CellSide, 2000);
    EXPECT_EQ(TRedList::Units(&metres, true, "--").CellSide, 2000);  // the scale is ignored
    TGeoreference feet = metres;
    feet.MetresPerUnit = 0.3048;
    EXPECT_EQ(TRedList::Units(&feet, false, "--").CellSide, 2000 / 0.3048);
    EXPECT_EQ(TRedList::Units(nullptr, true, "--").CellSide, 2);

    const TRedList::TUnits none = TRedList::Units(nullptr, false, "--");
    EXPECT_EQ(none.CellSide, 0);
    EXPECT_EQ(none.Refusal,
              "the Red List figures (aoo, eoo and the Red List table) need coordinates in km, and "
              "the file's coordinates have no unit: give --georef with --cell-length for a "
              "habitat raster in a projected system in metres, or --scale (a factor or "
              "resolution) for coordinates that it turns into km");
    TGeoreference degrees = metres;
    degrees.Kind = TGeoreference::TKind::Geographic;
    degrees.MetresPerUnit = 0;
    degrees.Raster = "map.tif";
    const TRedList::TUnits geographic = TRedList::Units(&degrees, true, "", '_');
    EXPECT_EQ(geographic.CellSide, 0);
    EXPECT_NE(geographic.Refusal.find("\"map.tif\" is in a geographic reference system (degrees): "
                                      "give georef with cell_length for"),
              std::string::npos)
        << geographic.Refusal;
    degrees.Kind = TGeoreference::TKind::None;
    EXPECT_NE(TRedList::Units(&degrees, true, "").Refusal.find("names no reference system"),
              std::string::npos);
}

// The table of a model reads its range table's total, occupied, aoo and eoo: the four-patch
// fixture in km (2000: two patches 4 km apart, total 40; the last year, 2003, without
// individuals), G = 1, so A3's window of 10 years is cut at 2003.
TEST(RedList, OfAModelFromItsRangeTable) {
    const std::string path = std::string(RANGELIB_FIXTURES) + "/four_patches.mp";
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 2000));
    TRangeSettings km;
    km.ScaleGiven = true;
    TRedList::TSettings settings;
    settings.GenerationLength = 1;
    const std::unique_ptr<TFigureTable> table(
        TRedList::OfModel(patches.get(), km, nullptr, settings, path));
    const TFigureTable::TColumn& criterion = table->Columns()[0];
    const TFigureTable::TColumn& value = table->Columns()[2];
    const TFigureTable::TColumn& last = table->Columns()[5];
    const TFigureTable::TColumn& category = table->Columns()[6];
    const auto row = [&](const std::string& name) {
        for (std::size_t r = 0; r < table->RowCount(); ++r)
            if (criterion.Texts[r] == name) return r;
        ADD_FAILURE() << "no row " << name;
        return std::size_t{0};
    };
    EXPECT_EQ(value.Numbers[row("A3")], 1.0);
    EXPECT_EQ(last.Integers[row("A3")], 2003);
    EXPECT_EQ(category.Texts[row("A3")], "CR");
    EXPECT_EQ(value.Numbers[row("B1")], 8.0);  // the polygon of two patches raised to the aoo
    EXPECT_EQ(value.Numbers[row("B2")], 8.0);
    EXPECT_EQ(value.Numbers[row("Bb(iv)")], -1.0);
    EXPECT_EQ(value.Numbers[row("D")], 40.0);
    EXPECT_EQ(category.Texts[row("D")], "CR");

    // Without km the range table refuses, as the front ends' check does.
    EXPECT_THROW(delete TRedList::OfModel(patches.get(), TRangeSettings{}, nullptr, settings, path),
                 std::invalid_argument);
}
