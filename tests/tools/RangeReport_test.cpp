// RangeReport from the outside (options, statuses, messages, where the page goes and what a
// failed run leaves) and the page's assembly (TReportPage). What the page shows, and that it
// equals the tools' figures, is tested in a real browser: tests/browser.

#include <gtest/gtest.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TResultSections.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RunProgram.h"
#include "TReportPage.h"
#include "ToolFixtures.h"

using namespace rangelib;

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;
using toolfixtures::RangeReport;

// RANGELIB_EXAMPLES is a macro that has to expand to a directory path without a trailing slash,
// because the slash is added here.
const std::string kSouthward = std::string(RANGELIB_EXAMPLES) + "/southward.mp";

// Counts the places where part occurs by searching again from one character past each hit, so
// overlapping hits count too: "aa" occurs twice in "aaa". An empty part matches at each position
// and at the end, giving the text's length plus one.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Options: those RangeMetrics also has are refused with its very message.

struct SharedOptionCase {
    // Used unchanged as the last piece of the test's name, so it must be unique among the cases
    // and hold only letters, digits and underscores, as GoogleTest demands.
    const char* Name;
    std::vector<std::string> Args;  // after the file and the start year
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const SharedOptionCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeReportSharedOption : public ::testing::TestWithParam<SharedOptionCase> {};

// Runs both programs on the same arguments and derives the expected text from what RangeMetrics
// prints, so a reworded message needs no change here as long as both programs reword it alike.
TEST_P(RangeReportSharedOption, IsRefusedAsRangeMetricsRefusesIt) {
    TTempDir dir;
    std::vector<std::string> args = {kFourPatches, "2000"};
    args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
    // The output option goes in front because the shared arguments may end with an option lacking
    // its value. With --output behind it, the case {"--axis"} would no longer end the command
    // line, and --axis could take "--output" as its value.
    std::vector<std::string> reportArgs = {"--output", dir.File("page.html")};
    reportArgs.insert(reportArgs.end(), args.begin(), args.end());

    const TRun report = RangeReport(reportArgs);
    const TRun metrics = RangeMetrics(args);
    EXPECT_EQ(report.Status, 1);
    EXPECT_EQ(metrics.Status, 1);
    std::string expected = metrics.Err;
    // Swaps only the first 12 characters, the program's name at the start of the message. The
    // rest, including any later mention of a program, must agree to the letter.
    expected.replace(0, std::string("RangeMetrics").size(), "RangeReport");
    EXPECT_EQ(report.Err, expected);
    EXPECT_EQ(report.Out, "");
    // A refused option must be noticed before the page is created, so not even an empty file may
    // appear.
    EXPECT_FALSE(std::filesystem::exists(dir.File("page.html")));
}

// The instantiation's prefix is empty, so the test names carry no prefix and end in the case's
// name. Among the values, 4294967296 is 2^32, the first whole number that 32 bits cannot hold, and
// {"--axis"} must remain an option at the very end of the command line.
INSTANTIATE_TEST_SUITE_P(
    , RangeReportSharedOption,
    ::testing::Values(
        SharedOptionCase{"UnknownAxis", {"--axis", "Z"}},
        SharedOptionCase{"ProportionNotANumber", {"--proportion", "ten"}},
        SharedOptionCase{"ProportionZero", {"--proportion", "0"}},
        SharedOptionCase{"ProportionAboveOne", {"--proportion", "1.5"}},
        SharedOptionCase{"CleanWindowZero", {"--clean", "0"}},
        SharedOptionCase{"CleanWindowBeyond32Bits", {"--clean", "4294967296"}},
        SharedOptionCase{"UnknownSmoothing", {"--smooth", "cubic"}},
        SharedOptionCase{"WindowNotWhole", {"--smooth", "median", "--window", "2.5"}},
        SharedOptionCase{"WindowWithoutAWindowedSmoothing", {"--window", "3"}},
        SharedOptionCase{"AlphaAboveOne", {"--smooth", "exponential", "--alpha", "2"}},
        SharedOptionCase{"AlphaWithoutExponential", {"--smooth", "mean", "--alpha", "0.3"}},
        SharedOptionCase{"UnknownOption", {"--colour"}},
        SharedOptionCase{"OptionWithoutItsValue", {"--axis"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RangeReportOptions, OwnOptionsNameWhatIsWrong) {
    // Each entry pairs the extra arguments with a piece of text that standard error must contain.
    // Only the range check of --jobs and the refusal of a second file are pinned down to their
    // wording; for the others it is enough that the option is named.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "-2"}, "--scale"},
        {{"--scale", "inf"}, "--scale"},
        {{"--scale", "km"}, "--scale"},
        {{"--title"}, "--title"},
        {{"--output"}, "--output"},
        {{"--jobs", "0"}, "--jobs: 0 lies outside 1 to 1024"},
        {{"--jobs", "two"}, "--jobs"},
        // An argument more is a second file, which only a comparison takes.
        {{"2001"}, "several files require --baseline"},
    };
    for (const auto& [options, named] : cases) {
        // The options follow the file and the start year, so that a lone "--title" or "--output"
        // is the last argument and truly has no value to take.
        std::vector<std::string> args = {kFourPatches, "2000"};
        args.insert(args.end(), options.begin(), options.end());
        const TRun run = RangeReport(args);
        EXPECT_EQ(run.Status, 1) << options[0];
        EXPECT_NE(run.Err.find(named), std::string::npos) << run.Err;
    }
    // Without extra arguments the file alone is given, so the complaint must be about the start
    // year.
    const TRun missing = RangeReport({kFourPatches});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("startyear"), std::string::npos) << missing.Err;
}

TEST(RangeReportOptions, HelpAndVersionEndWithStatus0) {
    const TRun help = RangeReport({"--help"});
    EXPECT_EQ(help.Status, 0);
    // This is a list of names the help must mention, not the full set of options: --jobs, for one,
    // is accepted by the program but not looked for here.
    for (const char* option : {"--output", "--title", "--axis", "--proportion", "--clean",
                               "--smooth", "--window", "--alpha", "--scale", "--version"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    const TRun version = RangeReport({"--version"});
    EXPECT_EQ(version.Status, 0);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this prefix. The same idiom is used for prefixes further down.
    EXPECT_EQ(version.Out.rfind("RangeReport ", 0), 0u) << version.Out;
}

// ---------------------------------------------------------------------------------------------
// Where the page goes.

TEST(RangeReportOutput, DefaultsToTheModelsNameWithHtml) {
    TTempDir dir;
    const std::string model = runprogram::ReadFile(kFourPatches);
    // An .mp ending is replaced, a name without an ending gains one, and another ending is kept
    // with .html added. The last rule matters for "old.html": replacing its ending would give the
    // model's own name, and the page would overwrite its input.
    for (const auto& [name, page] : std::vector<std::pair<std::string, std::string>>{
             {"model.mp", "model.html"}, {"model", "model.html"}, {"old.html", "old.html.html"}}) {
        const std::string file = dir.Write(name, model);
        const TRun run = RangeReport({file, "2000"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(runprogram::WithoutSectionWarnings(run.Err), "");
        // The model must come through byte for byte, which would fail if the page were ever
        // written over it.
        EXPECT_EQ(runprogram::ReadFile(file), model) << name;
        EXPECT_EQ(runprogram::ReadFile(dir.File(page)).rfind("<!DOCTYPE html>", 0), 0u) << page;
    }
}

TEST(RangeReportOutput, ReplacesAnEarlierPageAndLeavesNoPartBehind) {
    TTempDir dir;
    const std::string page = dir.Write("page.html", "an earlier page\n");
    // The model is read from the examples directory, not from the temporary one, so the listing
    // below can hold nothing but the page.
    const TRun run = RangeReport({kSouthward, "2000", "--output", page});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(runprogram::ReadFile(page).find("southward.mp"), std::string::npos);
    // Comparing the whole listing also catches a temporary file that was left under some other
    // name.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"page.html"});
}

// Failures that RangeMetrics shares end as they end there, and an existing page stays as it was.
TEST(RangeReportOutput, IsLeftAloneWhenTheRunFails) {
    TTempDir dir;
    const std::string noResults = dir.Write("plan.mp", "Metapopulation input file\nPop 1,0,0\n");
    // Only the path is made here, never the file, so that opening it fails.
    const std::string missing = dir.File("missing.mp");
    const std::string blockMissing = dir.Write(
        "block.mp",
        "Pop 1,0,0\nPop 2,1,0\nMigration\nPop. ALL\n1 0 1 1\n1 0 1 1\nPop. 1\n1 0 1 1\n1 0 1 1\n"
        "Pop. 1\n1 0 1 1\n1 0 1 1\n");  // the block of Pop 1 twice, none for Pop 2
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // The expected messages taken from RangeMetrics are produced while this list is built, before
    // the first page is written. They are compared whole, so nothing else, not even a warning, may
    // precede or follow the failure on standard error.
    const std::vector<TCase> cases = {
        {{missing, "2000"}, RangeMetrics({missing, "2000"}).Err},
        {{dir.File(""), "2000"}, RangeMetrics({dir.File(""), "2000"}).Err},
        {{noResults, "2000"}, "\"" + noResults + "\": the file holds no simulation results\n"},
        {{blockMissing, "2000"},
         "\"" + blockMissing +
             "\": patch \"Pop 2\" has no abundance for 2000 (its results block is missing or "
             "repeated)\n"},
        {{kFourPatches, "99999999999"}, RangeMetrics({kFourPatches, "99999999999"}).Err},
    };
    for (const TCase& c : cases) {
        // Written afresh for each case, so that a page damaged by one failure cannot affect the
        // verdict on the next.
        const std::string page = dir.Write("page.html", "an earlier page\n");
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--output", page});
        const TRun run = RangeReport(args);
        EXPECT_EQ(run.Status, 2) << c.Args[0];
        EXPECT_EQ(run.Err, c.Message);
        EXPECT_EQ(runprogram::ReadFile(page), "an earlier page\n");
        // The two models and the page are all that may be there: no temporary file, and no
        // "missing.mp" created by the attempt to read it.
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"block.mp", "page.html", "plan.mp"}));
    }
}

TEST(RangeReportOutput, ThatCannotBeWrittenFailsWithStatus2) {
    TTempDir dir;
    // The directory in this path does not exist, and the program is expected to fail rather than
    // create it.
    const std::string page = dir.File("no such directory") + "/page.html";
    const TRun run = RangeReport({kFourPatches, "2000", "--output", page});
    EXPECT_EQ(run.Status, 2);
    // Warnings about sections the fixture lacks may come before the failure, so they are removed
    // first. Only the start of the message is compared; the reason after the colon is left open.
    EXPECT_EQ(
        runprogram::WithoutSectionWarnings(run.Err).rfind("Cannot open \"" + page + "\": ", 0), 0u)
        << run.Err;
}

// Warnings go to standard error, as RangeMetrics writes them, and into the page's header. The
// word resolution is taken in any case, as RangeMetrics takes it.
TEST(RangeReportOutput, WarnsAndStillWritesThePage) {
    TTempDir dir;
    const std::string page = dir.File("page.html");
    const TRun run = RangeReport({kFourPatches, "2000", "--output", page, "--scale", "Resolution",
                                  "--smooth", "mean", "--window", "9"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Besides the sections the fixture lacks ("Occupancy", "Min.  Max.  Ter.", the thresholds,
    // "Time to cross"), one warning each.
    EXPECT_EQ(Count(run.Err, "\n"), 6u) << run.Err;
    // Each as every tool writes a warning: "warning: " and the sentence naming the file.
    EXPECT_EQ(Count(run.Err, "warning: \""), 6u) << run.Err;
    EXPECT_EQ(run.Err.rfind("warning: \"", 0), 0u) << run.Err;
    EXPECT_EQ(Count(run.Err, ": the figures that need"), 4u) << run.Err;
    EXPECT_NE(run.Err.find("gives no map resolution"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("smoothing window"), std::string::npos) << run.Err;
    const std::string html = runprogram::ReadFile(page);
    EXPECT_NE(html.find("gives no map resolution"), std::string::npos);
}

// Cleaning that removes every patch keeps every year, each with nothing on the map.
TEST(RangeReportOutput, CleaningAwayEveryPatchStillGivesAPage) {
    TTempDir dir;
    const std::string page = dir.File("page.html");
    const TRun run = RangeReport({kFourPatches, "2000", "--output", page, "--clean", "4"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The count has to be present as a zero in the page's data; a year dropped for having no
    // patches would not leave it there.
    EXPECT_NE(runprogram::ReadFile(page).find("\"keptPatches\":0"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The report class.

TEST(RangeReportClass, AbundanceClassesAreEvenInTheLogarithm) {
    // The expected 128 for the middle case assumes 255 classes, so changing this constant means
    // working out the cases below again.
    constexpr int kTop = TRangeReport::kAbundanceClasses;
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        double Abundance, Smallest, Largest;
        int Class;
    };
    // The cases fit 1 + floor(255 * ln(a / smallest) / ln(largest / smallest)), held within 1 to
    // 255. For 1.0185 in 1 to 100 that is 255 * 0.01833 / 4.60517 = 1.015, hence class 2; 1.0180
    // gives 0.988, hence class 1. Equal limits make the divisor zero and need a rule of their own.
    // In the last case largest / smallest would be 1e600, which overflows a double, so the ratio
    // cannot be formed before the logarithm is taken.
    for (const TCase& c : std::vector<TCase>{
             {1, 1, 100, 1},       // the smallest
             {100, 1, 100, kTop},  // the largest
             {10, 1, 100, 128},    // the middle of the logarithm: 1 + floor(255 / 2)
             {1.0180, 1, 100, 1},  // below the first boundary, 100^(1/255) = 1.01822
             {1.0185, 1, 100, 2},  // just above it
             {7, 7, 7, kTop},      // one abundance in every year
             {inf, 1, 100, kTop},  // an infinite abundance
             {0.5, 1, 100, 1},     // below the range (not reached from the page)
             {1e300, 1e-300, 1e300, kTop},
         })
        EXPECT_EQ(TRangeReport::AbundanceClass(c.Abundance, c.Smallest, c.Largest), c.Class)
            << c.Abundance << " in " << c.Smallest << ".." << c.Largest;
}

// Holds what both layers need: the patches and Settings go into a TRangeReport, which in turn goes
// with Page into a TReportPage. The tests pass plain pointers at both steps, so the patches must
// outlive the report and the report must outlive the page.
class RangeReportPage : public ::testing::Test {
  protected:
    void SetUp() override {
        Patches.reset(TMPParser::LoadMP(kFourPatches, 2000));
        // The directory part should not reach the page, and the angle brackets show whether the
        // name is escaped inside the script data.
        Settings.FileName = "dir/four <patches>.mp";
        // Holds closing tags in lower and upper case, one with a space before the bracket, since
        // HTML ends a script element at any of these forms.
        Page.Title = "</script><script>alert(1)</script> & </SCRIPT >";
        Page.Generator = "RangeReport test";
    }
    std::unique_ptr<TPatches> Patches;
    TRangeReport::TSettings Settings;
    report::TReportPage::TSettings Page;
    // The initialisers follow the order of the struct's fields, in which the script comes before
    // the chart library, while the template places the library first so that it is loaded before
    // the script that runs.
    report::TReportPage::TPageParts Parts{
        "<title>{{TITLE}}</title><style>{{STYLE}}</style>"
        "<script>{{DATA}}</script><script>{{CHART_LIBRARY}}</script>"
        "<script>{{SCRIPT}}</script>{{GENERATOR}}",
        "body{}", "run()", "chart()", ""};
};

// No title or file name can end a script element early: the page keeps its three scripts.
TEST_F(RangeReportPage, TextsCannotCloseTheScripts) {
    const TRangeReport report(Patches.get(), Settings);
    const std::string page = report::TReportPage(&report, Page).Text(Parts);
    // The template itself closes three script elements, so a fourth closing tag could only come
    // from the title or the file name.
    EXPECT_EQ(Count(page, "</script>"), 3u);
    EXPECT_EQ(Count(page, "</SCRIPT"), 0u);
    EXPECT_EQ(page.rfind("<title>&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                         "&lt;/SCRIPT &gt;</title><style>body{}</style><script>{\"title\":",
                         0),
              0u)
        << page.substr(0, 200);
    EXPECT_NE(page.find("\"file\":\"four \\u003cpatches\\u003e.mp\""), std::string::npos);
    EXPECT_NE(page.find("<script>chart()</script><script>run()</script>RangeReport test"),
              std::string::npos);
}

// A malformed section leaves out only the figures that need it, with its message among the
// warnings; the sections the file lacks leave empty tables, each warned about once.
TEST_F(RangeReportPage, MalformedSectionLeavesOutOnlyItsFigures) {
    std::istringstream text(runprogram::ReadFile(kFourPatches) +
                            "Occupancy\n2 0 2 2\n3 0 3 3\n3 x 3 3\n0 0 0 0\n");
    const std::unique_ptr<TResultSections> sections(TResultSections::Read(text, 2000));
    const TRangeReport report(Patches.get(), Settings, sections.get());

    ASSERT_NE(report.SpreadTable(), nullptr);
    std::vector<std::string_view> names;
    for (const auto& column : report.SpreadTable()->Columns()) names.push_back(column.Name);
    // The total columns remain while no column for the occupied patches appears: one bad section
    // does not take the whole table away.
    EXPECT_EQ(names, (std::vector<std::string_view>{"year", "total_sd", "total_min", "total_max"}));
    ASSERT_NE(report.SummaryTable(), nullptr);
    EXPECT_EQ(report.SummaryTable()->RowCount(), 1u);
    // A table whose section is absent still exists, with no rows, so callers need not tell a null
    // table from an empty one in this case.
    ASSERT_NE(report.RiskTable(), nullptr);
    EXPECT_EQ(report.RiskTable()->RowCount(), 0u);
    ASSERT_NE(report.CrossingTable(), nullptr);
    EXPECT_EQ(report.CrossingTable()->RowCount(), 0u);

    const std::vector<std::string>& warnings = report.Warnings();
    const std::string malformed =
        "the MP input: section \"Occupancy\", line 37: \"x\" is not a number; the report "
        "leaves out the occupied patches across the replications";
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), malformed), 1) << warnings.front();
    // Counting each warning within its own list gives more than 1 as soon as a text is repeated.
    for (const std::string& warning : warnings)
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), warning), 1) << warning;
    EXPECT_EQ(warnings.size(), 4u);  // Occupancy, and no distributions, thresholds, crossings

    const std::string data = report::TReportPage(&report, Page).DataJson();
    // The table is CSV text inside a JSON string, so its line ends appear in the data as the
    // escapes \r\n, not as real line breaks. The doubled backslashes here stand for single ones in
    // the page.
    EXPECT_NE(data.find("\"replications\":{\"yearly\":\"year,total_sd,total_min,total_max\\r\\n"
                        "2000,0,40,40\\r\\n"),
              std::string::npos);
    // The band that depends on the malformed section is null, while the band of the totals keeps
    // its figures.
    EXPECT_NE(data.find("\"occupiedBand\":null"), std::string::npos);
    EXPECT_NE(data.find("\"totalBand\":[[40,40,80,0],[40,40,80,0]]"), std::string::npos);
}

// Each case starts again from the fixture's good parts and spoils one of them, so the exception
// can be put down to that change alone. The tag in the script is in mixed case because browsers
// ignore case when they look for the end of an element.
TEST_F(RangeReportPage, RefusesPartsThatWouldBreakThePage) {
    const TRangeReport figures(Patches.get(), Settings);
    const report::TReportPage report(&figures, Page);
    report::TReportPage::TPageParts parts = Parts;
    parts.Script = "x = '</Script>'";
    EXPECT_THROW(report.Text(parts), std::invalid_argument);
    parts = Parts;
    parts.Style = "</style>";
    EXPECT_THROW(report.Text(parts), std::invalid_argument);
    parts = Parts;
    parts.Template = "<script>{{DATA}}</script>{{STYLE}}{{CHART_LIBRARY}}";  // no {{SCRIPT}}
    EXPECT_THROW(report.Text(parts), std::invalid_argument);
    parts = Parts;
    // The four placeholders for the data, style, library and script are all present here; the
    // unknown {{LOGO}} is what must be refused.
    parts.Template = "{{DATA}}{{STYLE}}{{CHART_LIBRARY}}{{SCRIPT}}{{LOGO}}";
    EXPECT_THROW(report.Text(parts), std::invalid_argument);
}

// A model whose occupied patches fill many runs of years: the page is the same on one thread
// and on many, handed over in pieces or whole, and each year's Base64 text reads back as the
// report's bytes (masks and classes of every length modulo 3).
TEST_F(RangeReportPage, IsTheSameOnOneThreadAndOnMany) {
    // A fixed seed repeats the same model on every run with one standard library. Another library
    // may draw other numbers, since the standard does not fix how the distribution works, so no
    // check below relies on particular values.
    std::mt19937_64 random(5);
    TPatches patches;
    // Lays 3000 patches on a grid 60 wide and 50 high, each with 400 years. About half the values
    // are zero, and the others run from about 4,900 (kind 5) to about 5 million (kind 9), so that
    // the occupied patches differ from year to year and fall into several classes.
    for (int i = 0; i < 3000; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        auto patch = std::make_unique<TPatch>(name, "", i % 60, i / 60);
        for (int year = 2000; year < 2400; ++year) {
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            patch->SetYear(year, kind < 5 ? 0.0 : std::exp(kind * 1.7 + (i % 13) * 0.01));
        }
        // The local pointer owns the patch while its years are filled in, then gives it up to the
        // collection.
        patches.AddPatch(patch.release());
    }
    const TRangeReport report(&patches, Settings);
    const report::TReportPage page(&report, Page);
    const std::string serial = page.Text(Parts, 1);
    EXPECT_EQ(page.Text(Parts, 3), serial);
    EXPECT_EQ(page.Text(Parts, 0), serial);
    std::string pieces;
    std::size_t count = 0;
    // The pieces are joined in the order they arrive, so the comparison also fails if runs worked
    // out in parallel are handed over out of turn.
    page.Write(Parts, [&](std::string_view text) {
        pieces += text;
        ++count;
    });
    EXPECT_EQ(pieces, serial);
    EXPECT_GT(count, 8u);  // the occupied years went in several runs

    // Reads Base64 independently of the page's own encoder. Each character adds six bits and each
    // full eight give a byte: for "TQ==", 19 and 16 make 1232, and shifting off the four spare
    // bits leaves 77, the letter M. Older bits in group do no harm because of the mask. A
    // character outside the alphabet turns group into all ones, and the comparison then fails.
    const auto decoded = [](std::string_view text) {
        const std::string digits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string bytes;
        uint32_t group = 0;
        int bits = 0;
        for (const char ch : text) {
            if (ch == '=') break;
            group = (group << 6) | static_cast<uint32_t>(digits.find(ch));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes += static_cast<char>((group >> bits) & 0xFF);
            }
        }
        return bytes;
    };
    const std::size_t start = serial.find("\"occupied\":[");
    ASSERT_NE(start, std::string::npos);
    // The key searched for is 12 characters long, so this finds the opening quote of the first
    // year's text.
    std::size_t at = serial.find('"', start + 12);
    std::size_t end = at;
    std::set<std::size_t> tails;
    // Here at is the opening and end the closing quote of a year's text. Base64 contains no
    // quotes, so the next one always closes it. The step at the foot of the loop moves to the next
    // opening quote, which keeps the texts in step with the report's years.
    for (const std::string& year : report.Occupied()) {
        ASSERT_NE(at, std::string::npos);
        end = serial.find('"', at + 1);
        ASSERT_EQ(decoded(std::string_view(serial).substr(at + 1, end - at - 1)), year);
        tails.insert(year.size() % 3);
        at = serial.find('"', end + 1);
    }
    // All three remainders must have occurred, so that texts with no, one and two padding
    // characters have each been read back.
    EXPECT_EQ(tails.size(), 3u);
    EXPECT_EQ(serial.substr(end + 1, 2), "]}");  // no year left over
}

// A page that is refused is refused before any of it is written.
TEST_F(RangeReportPage, RefusedPagesWriteNothing) {
    const TRangeReport figures(Patches.get(), Settings);
    const report::TReportPage report(&figures, Page);
    report::TReportPage::TPageParts parts = Parts;
    // Plain text stands before the unknown placeholder, so a check made only on reaching {{LOGO}}
    // would already have handed over "before ".
    parts.Template = "before {{DATA}}{{STYLE}}{{CHART_LIBRARY}}{{SCRIPT}}{{LOGO}}";
    std::string written;
    EXPECT_THROW(report.Write(parts, [&](std::string_view text) { written += text; }),
                 std::invalid_argument);
    EXPECT_EQ(written, "");
}

}  // namespace
