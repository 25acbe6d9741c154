// The request every front end fills (TRangeRequest): the defaults, the order in which values and
// combinations are refused, the front ends' spellings, and the results it computes, which must
// be the library's tables for the same settings.

#include <gtest/gtest.h>
#include <rangelib/TRangeRequest.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rangelib {
namespace {

using TValue = TRangeRequest::TValue;

// The message Check gives for the texts, as the tools give them ("" when the request is taken).
std::string Refusal(TRangeRequest& request) {
    // Only TRequestError counts as a refusal. Another exception passes through and fails the test
    // instead of being compared as a message.
    try {
        request.Check();
    } catch (const TRangeRequest::TRequestError& error) {
        return error.what();
    }
    return "";
}

// Give stands outside the try of Refusal, so the bad values in the tables below must pass through
// it and be refused by Check.
std::string ToolRefusal(const std::vector<std::pair<std::string, std::string>>& texts,
                        TRangeRequest::TTable table = TRangeRequest::TTable::Years,
                        TRangeRequest::TProduct product = TRangeRequest::TProduct::Table) {
    TRangeRequest request(TRangeRequest::ToolSpelling(), product);
    request.SetTable(table);
    // The texts are given in the order listed, which lets a case show that the order of refusal
    // does not depend on the order of giving.
    for (const auto& [option, text] : texts) request.Give(option, TValue::OfText(text));
    return Refusal(request);
}

TEST(RangeRequest, DefaultsAreTheLibrarysOnce) {
    TRangeRequest request;
    request.Check();
    const TRangeSettings& settings = request.Settings();
    EXPECT_EQ(settings.Axis, 'Y');
    EXPECT_EQ(settings.Proportion, 0.1);
    // 0 means no cleaning and is shown as "off" below. The option itself cannot give it, as its
    // range starts at 1.
    EXPECT_EQ(settings.CleanWindow, 0);
    EXPECT_EQ(settings.Smoothing, TSmoothing::None);
    EXPECT_EQ(settings.Window, 3);
    EXPECT_EQ(settings.Alpha, 0.5);
    EXPECT_EQ(settings.Scale, 1.0);
    EXPECT_FALSE(settings.ScaleByResolution);
    EXPECT_FALSE(settings.Georef);
    // A null pointer says that no thresholds were given.
    EXPECT_EQ(request.Thresholds(), nullptr);
    ASSERT_EQ(request.ColumnSlots().size(), TRangeTable::DefaultColumns().size());
    // The report lists the defaults as the tools' --help shows them.
    const auto shown = request.ShownOptions();
    // The list opens with the start year, so the axis stands at index 1 and cleaning at index 3.
    // The scale comes last here because no georeference takes its place.
    EXPECT_EQ(shown[1], (std::pair<std::string, std::string>{"--axis", "Y"}));
    EXPECT_EQ(shown[3], (std::pair<std::string, std::string>{"--clean", "off"}));
    EXPECT_EQ(shown.back(), (std::pair<std::string, std::string>{"--scale", "1"}));
}

// Pins which message wins when several things are wrong at once. A change in the order of the
// checks inside Check shows up here even if each rule still holds by itself.
TEST(RangeRequest, RefusesInTheToolsOrder) {
    using T = TRangeRequest::TTable;
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Texts;
        T Table;
        std::string Message;
    };
    // The axis is refused before the proportion although it was given second. An option that does
    // not apply is refused before its value is read: "1,x" fails on the table for years and on the
    // 'x' only for risk. The window's fit to the smoothing also comes before the content of the
    // column list, so "year,total,year" with a window reports the window. A cell length of 0,
    // however, fails on its value before the lack of a georeference is noticed.
    const std::vector<TCase> cases = {
        {{{"proportion", "2"}, {"axis", "Q"}}, T::Years, "--axis: Q not in {X,Y}"},
        {{{"window", "3"}}, T::Years, "--window: applies only to --smooth median or mean"},
        {{{"smooth", "Mean"}, {"window", "0"}},
         T::Years,
         "--window: 0 lies outside 1 to 2147483647"},
        {{{"alpha", "0.2"}, {"smooth", "median"}},
         T::Years,
         "--alpha: applies only to --smooth exponential"},
        {{{"scale", "2"}, {"georef", "r.tif"}, {"cell_length", "1"}},
         T::Years,
         "--scale excludes --georef"},
        {{{"georef", "r.tif"}}, T::Years, "--georef requires --cell-length"},
        {{{"cell_length", "0"}}, T::Years, "--cell-length: 0 lies outside (0, inf)"},
        {{{"cell_length", "2"}}, T::Years, "--cell-length requires --georef"},
        {{{"thresholds", "1,x"}}, T::Years, "--thresholds: applies only to --table risk"},
        {{{"thresholds", "1,x"}}, T::Risk, "--thresholds: 'x' is not a number"},
        {{{"window", "3"}, {"scale", "2"}}, T::Summary, "--window: applies only to --table years"},
        {{{"scale", "2"}}, T::Crossings, "--scale: applies only to --table years and patches"},
        {{{"columns", "year"}, {"scale", "2"}},
         T::Patches,
         "--columns: applies only to --table years"},
        {{{"columns", "year,total,year"}, {"window", "2"}},
         T::Years,
         "--window: applies only to --smooth median or mean"},
        {{{"columns", "year,total,year"}}, T::Years, "--columns: 'year' is listed twice"},
        {{{"columns", "year,area"}},
         T::Years,
         "--columns: 'area' is no column; the columns are " + TRangeTable::ColumnNames()},
        {{{"scale", "RESOLUTION"}, {"smooth", "exponential"}, {"alpha", "0"}}, T::Years, ""},
        {{{"scale", "2"}}, T::Patches, ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(ToolRefusal(c.Texts, c.Table), c.Message);
    // The layers and the report take the years table's options, and no columns.
    EXPECT_EQ(ToolRefusal({{"smooth", "mean"}, {"window", "4"}}, T::Years,
                          TRangeRequest::TProduct::Layers),
              "");
    EXPECT_EQ(ToolRefusal({{"columns", "year"}}, T::Years, TRangeRequest::TProduct::Report),
              "--columns: applies only to --table years");
    // An unknown name is refused by Give at once, with no call of Check, unlike a bad value.
    TRangeRequest request;
    EXPECT_THROW(request.Give("colour", TValue::OfText("red")), TRangeRequest::TRequestError);
}

// A package hands over typed values, each with the text its language would show for it. The
// message uses that shown text, and the option is named without dashes and with underscores.
TEST(RangeRequest, PackagesGiveNativeValuesAndReadTheirSpelling) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        std::string Option;
        TValue Value;
        std::string Python;  // the message in Python's spelling ("" when taken)
    };
    // The type counts here: the text '0.5' is refused as a proportion, though the tools read
    // theirs from text, while the number 2.0 is whole and is taken for cleaning. NaN shown as
    // "True" is how a value that is no number arrives. The path is built with its length of 3,
    // since a plain literal would end at the null byte and hold only "a".
    const std::vector<TCase> cases = {
        {"proportion", TValue::OfNumber(2, "2"), "proportion: 2 lies outside (0, 1]"},
        {"proportion", TValue::OfText("0.5", "'0.5'"), "proportion: '0.5' is not a decimal number"},
        {"clean", TValue::OfNumber(nan, "True"), "clean: True is not a whole number"},
        {"clean", TValue::OfNumber(2, "2.0"), ""},
        {"window", TValue::OfNumber(3, "3"),
         "window: applies only to smooth=\"median\" or \"mean\""},
        {"axis", TValue::OfNumber(1, "1"), "axis: 1 not in {X,Y}"},
        {"scale", TValue::OfText("Resolution", "'Resolution'"), ""},
        {"scale", TValue::OfText("km", "'km'"),
         "scale: 'km' is neither a decimal number nor 'resolution'"},
        {"columns", TValue::OfText("year,total"), ""},
        {"columns", TValue::OfTexts({}), "columns: no column given"},
        {"columns", TValue::OfOther("5"), "columns: 5 is not a list of column names"},
        {"georef", TValue::OfText(std::string("a\0b", 3), "'a\\x00b'"),
         "georef: the path holds a null byte"},
        {"cell_length", TValue::OfNumber(1, "1"), "cell_length requires georef"},
        {"thresholds", TValue::OfNumbers({1, 2}, "[1, 2]"),
         "thresholds: applies only to risk_curves()"},
    };
    for (const TCase& c : cases) {
        TRangeRequest request(TRangeRequest::PythonSpelling());
        request.Give(c.Option, c.Value);
        // Each case has a request of its own, so an option given earlier cannot cause or hide a
        // refusal.
        EXPECT_EQ(Refusal(request), c.Python) << c.Option;
    }
    // Python's occupied() is the patches table: the series options are refused by name.
    TRangeRequest occupied(TRangeRequest::PythonSpelling());
    // The table decides which options apply, and the spelling decides how that is said: the Python
    // message names the function range_table() where the tools name --table years.
    occupied.SetTable(TRangeRequest::TTable::Patches);
    occupied.Give("smooth", TValue::OfText("mean", "'mean'"));
    EXPECT_EQ(Refusal(occupied), "smooth: applies only to range_table()");
    TRangeRequest r(TRangeRequest::RSpelling());
    r.Give("alpha", TValue::OfNumber(0.2, "0.2"));
    // R's spelling differs from Python's here in the blanks around the equals sign.
    EXPECT_EQ(Refusal(r), "alpha: applies only to smooth = \"exponential\"");
}

// A report's header lists the same values the same way whichever front end gave them: the
// packages' own ways of showing values in messages (repr, deparse: "'X'", "2L", "2.50") stay out
// of the page, which must be byte for byte RangeReport's.
TEST(RangeRequest, ReportListsValuesAsTheToolsWriteThem) {
    using TShown = std::vector<std::pair<std::string, std::string>>;
    TRangeRequest tool(TRangeRequest::ToolSpelling(), TRangeRequest::TProduct::Report);
    // The tools pass the start year as a plain text, while the packages below pass a number with
    // its shown text; both must end up as "2000".
    tool.SetStartYear("2000");
    for (const auto& [option, text] :
         std::vector<std::pair<std::string, std::string>>{{"axis", "x"},
                                                          {"clean", "2"},
                                                          {"smooth", "Mean"},
                                                          {"window", "4"},
                                                          {"georef", "in dir/r.tif"},
                                                          {"cell_length", "2.5"}})
        tool.Give(option, TValue::OfText(text));
    tool.Check();
    // Values appear as understood, not as typed: "x" becomes X and "Mean" becomes mean. The window
    // has no entry of its own but joins the smoothing it belongs to, and the scale is left out
    // because a georeference was given.
    const TShown expected = {{"start year", "2000"},          {"--axis", "X"},
                             {"--proportion", "0.1"},         {"--clean", "2"},
                             {"--smooth", "mean --window 4"}, {"--georef", "in dir/r.tif"},
                             {"--cell-length", "2.5"}};
    EXPECT_EQ(tool.ShownOptions(), expected);
    // The list holds pointers because references cannot be elements of an initializer list.
    for (const TRangeRequest::TSpelling* spelling :
         {&TRangeRequest::PythonSpelling(), &TRangeRequest::RSpelling()}) {
        TRangeRequest package(*spelling, TRangeRequest::TProduct::Report);
        // SetStartYear returns its refusal as text instead of throwing, so the result has to be
        // looked at.
        ASSERT_EQ(package.SetStartYear(TValue::OfNumber(2000, "2000L")), "");
        package.Give("axis", TValue::OfText("x", "'x'"));
        package.Give("clean", TValue::OfNumber(2, "2L"));
        package.Give("smooth", TValue::OfText("Mean", "\"Mean\""));
        package.Give("window", TValue::OfNumber(4, "4.0"));
        package.Give("georef", TValue::OfText("in dir/r.tif", "'in dir/r.tif'"));
        package.Give("cell_length", TValue::OfNumber(2.5, "2.50"));
        package.Check();
        // The shown texts "2L", "4.0" and "2.50" must come out as 2, 4 and 2.5, so the list has to
        // be built from the values and not from those texts.
        EXPECT_EQ(package.ShownOptions(), expected);
    }
}

// The tools' text is read leniently: the leading blank is skipped and reading stops at the first
// character that is no digit, so " 1990xyz" gives 1990. The typed values of a package get no such
// leniency.
TEST(RangeRequest, StartYears) {
    TRangeRequest tools;
    EXPECT_EQ(tools.SetStartYear(" 1990xyz"), "");
    EXPECT_EQ(tools.StartYear(), 1990);
    EXPECT_EQ(tools.SetStartYear("3000000000"),
              "The start year 3000000000 lies outside the range of years, -2147483648 to "
              "2147483647");
    // The refused year leaves the earlier one in place.
    EXPECT_EQ(tools.StartYear(), 1990);
    TRangeRequest python(TRangeRequest::PythonSpelling());
    EXPECT_EQ(python.SetStartYear(TValue::OfNumber(3e9, "3000000000")),
              "The start year 3000000000 lies outside the range of years, -2147483648 to "
              "2147483647");
    // A value of the wrong kind is reported under the option's name, while a year out of range
    // gets a sentence of its own without that prefix.
    EXPECT_EQ(python.SetStartYear(TValue::OfNumber(2000.5, "2000.5")),
              "start_year: 2000.5 is not a whole number");
    // Text is refused even when it holds only digits, because Python's callers have a number type
    // for it.
    EXPECT_EQ(python.SetStartYear(TValue::OfText("2000", "'2000'")),
              "start_year: '2000' is not a whole number");
    // The lowest 32-bit year belongs to the range, so the limit must be tested inclusively.
    EXPECT_EQ(python.SetStartYear(TValue::OfNumber(-2147483648.0, "-2147483648")), "");
    EXPECT_EQ(python.StartYear(), INT32_MIN);
}

// Computes one table twice, through the request and directly with the library's classes, and
// compares them column by column. A default that differed between the two ways would show as
// different figures.
TEST(RangeRequest, ComputesTheLibrarysTables) {
    const std::string file = std::string(RANGELIB_FIXTURES) + "/four_patches.mp";
    TRangeRequest request;
    request.Give("smooth", TValue::OfText("median"));
    request.Give("columns", TValue::OfTexts({"year", "weighted_x", "occupied_mean"}));
    // Check runs before Compute, and the start year is set in between, as it is not one of the
    // options given by name.
    request.Check();
    ASSERT_EQ(request.SetStartYear("2000"), "");
    const std::unique_ptr<TRangeRequest::TResult> result(request.Compute(nullptr, file));
    // Stops the test here if there is no table, since Years is dereferenced below.
    ASSERT_TRUE(result->Years);

    // The patches and the sections are read from the same file with the same start year as the
    // request, or the years would not match. Both are passed on as plain pointers and stay owned
    // here until the test ends.
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
    const std::unique_ptr<TResultSections> sections(TResultSections::Read(file, 2000));
    TRangeSettings settings;
    // Only the smoothing differs from the defaults; the window stays at the 3 that the request
    // also assumes.
    settings.Smoothing = TSmoothing::Median;
    const TRangeTable direct(patches.get(), settings,
                             {TRangeTable::TColumnId::Year, TRangeTable::TColumnId::WeightedX,
                              TRangeTable::TColumnId::OccupiedMean},
                             file, sections.get());
    // The sizes must agree before the loop indexes both tables by the same number, which also
    // relies on the columns being asked for in the same order.
    ASSERT_EQ(result->Years->Columns().size(), direct.Columns().size());
    for (std::size_t c = 0; c < direct.Columns().size(); ++c) {
        const auto& got = result->Years->Columns()[c];
        const auto& want = direct.Columns()[c];
        EXPECT_EQ(got.Integers, want.Integers);
        // Compared apart from the figures, because a missing entry and a figure that is NaN are
        // different things.
        EXPECT_EQ(got.Missing, want.Missing);
        ASSERT_EQ(got.Numbers.size(), want.Numbers.size());
        // NaN is unequal even to itself, so two NaN are accepted explicitly. All other figures
        // must be exactly equal, with no tolerance, as both ways should do the same arithmetic.
        for (std::size_t r = 0; r < want.Numbers.size(); ++r)
            EXPECT_TRUE(got.Numbers[r] == want.Numbers[r] ||
                        (std::isnan(got.Numbers[r]) && std::isnan(want.Numbers[r])));
    }
    EXPECT_EQ(result->Warnings(), direct.Warnings());

    request.SetTable(TRangeRequest::TTable::Summary);
    TRangeRequest summary;
    summary.SetTable(TRangeRequest::TTable::Summary);
    summary.Check();
    summary.SetStartYear("2000");
    const std::unique_ptr<TRangeRequest::TResult> figures(summary.Compute(nullptr, file));
    // A summary fills Figures, where the years table above filled Years.
    ASSERT_TRUE(figures->Figures);
    // The column names follow the chosen table, so their number must be that of the summary's
    // columns and not of the years table's.
    EXPECT_EQ(summary.ColumnNames().size(), TRiskFigures::SummaryColumns().size());
}

}  // namespace
}  // namespace rangelib
