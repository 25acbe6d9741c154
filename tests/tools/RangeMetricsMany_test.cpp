// RangeMetrics over several files at once: one table with a first column naming the file, the
// same for any number of jobs; failures named with the file, --keep-going; the progress line;
// the GNU parallel recipe of docs/tools.md.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "ToolFixtures.h"

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;

const std::string kSouthward = std::string(RANGELIB_EXAMPLES) + "/southward.mp";

// Files come first, then the start year, then the options, which is the order of arguments these
// tests give RangeMetrics. The list is taken by value, so a caller can reuse its own list for the
// next run.
std::vector<std::string> Joined(std::vector<std::string> files, const std::string& startYear,
                                const std::vector<std::string>& options) {
    files.push_back(startYear);
    files.insert(files.end(), options.begin(), options.end());
    return files;
}

// Splits at the exact line end given: with "\r\n" the text "a\r\nb\r\n" gives "a" and "b". Empty
// text gives no lines. The line end is part of what is tested, so a last record without it is a
// test failure and is left out of the result.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = text.find(end, start);
        if (stop == std::string::npos) {
            ADD_FAILURE() << "a record does not end in the expected line end";
            break;
        }
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    return lines;
}

// A file name as a CSV field: quoted, with its quotes doubled, when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // The extra quote goes in before the one copied below, so a, "quoted" name.mp becomes "a,
        // ""quoted"" name.mp" once the outer quotes are added.
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The table of several files as the single-file runs give it: the header once with `file` in
// front, then each file's rows with its name in front, in argument order.
std::string ExpectedTable(const std::vector<std::string>& files,
                          const std::vector<std::string>& options, bool tsv) {
    const std::string end = tsv ? "\n" : "\r\n";
    const std::string separator = tsv ? "\t" : ",";
    std::string table;
    for (const std::string& file : files) {
        const TRun single = RangeMetrics(Joined({file}, "2000", options));
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void. After a failed run the loop goes on with whatever was written.
        EXPECT_EQ(single.Status, 0) << single.Err;
        const std::vector<std::string> lines = Lines(single.Out, end);
        // Without this, lines[0] below would read past the end of an empty list when a run has
        // written nothing.
        if (lines.empty()) continue;
        if (table.empty()) table = "file" + separator + lines[0] + end;
        for (std::size_t k = 1; k < lines.size(); ++k)
            table += (tsv ? file : CsvField(file)) + separator + lines[k] + end;
    }
    return table;
}

// Tsv has to agree with the --format in Options: ExpectedTable picks the separator and the line
// end from it and does not look into Options.
struct TableCase {
    const char* Name;
    std::vector<std::string> Options;
    bool Tsv;
};

// gtest finds this overload by the argument's type and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeMetricsManyFiles : public ::testing::TestWithParam<TableCase> {};

// Four files, one of them named twice and one with a name CSV must quote, on 1 to more jobs
// than files.
TEST_P(RangeMetricsManyFiles, AreTheSingleFileTablesWithTheFileInFront) {
    TTempDir dir;
    const std::string odd = dir.Write("a, \"quoted\" name.mp", runprogram::ReadFile(kFourPatches));
    // kSouthward stands at both ends, so its rows must appear twice, and an implementation that
    // merged equal names or wrote files as they finished would not match.
    const std::vector<std::string> files = {kSouthward, odd, kFourPatches, kSouthward};
    // The expected table comes from runs without --jobs and is built once, so all the job counts
    // below are held to the same text.
    const std::string expected = ExpectedTable(files, GetParam().Options, GetParam().Tsv);
    for (const char* jobs : {"1", "2", "3", "9"}) {
        std::vector<std::string> options = GetParam().Options;
        options.insert(options.end(), {"--jobs", jobs});
        const TRun run = RangeMetrics(Joined(files, "2000", options));
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "") << jobs;
        EXPECT_EQ(run.Out, expected) << jobs << " jobs";
    }
}

// The empty first argument leaves the suite without a prefix. The lambda makes Name part of the
// test name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    , RangeMetricsManyFiles,
    ::testing::Values(TableCase{"Years", {}, false},
                      TableCase{"YearsSmoothedScaledTsv",
                                {"--smooth", "median", "--window", "2", "--scale", "0.001",
                                 "--format", "tsv"},
                                true},
                      TableCase{"Patches", {"--table", "patches", "--scale", "1000"}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RangeMetricsFileColumn, WhereverNamed) {
    TTempDir dir;
    // The same model under a second name: the rows of the two files differ in the file column
    // alone.
    const std::string second = dir.Write("second.mp", runprogram::ReadFile(kFourPatches));
    const TRun between = RangeMetrics(
        {kFourPatches, second, "2000", "--columns", "year,file,occupied", "--format", "tsv"});
    ASSERT_EQ(between.Status, 0) << between.Err;
    std::string expected = "year\tfile\toccupied\n";
    // Both files have the occupied counts 2, 4, 3 and 0 for 2000 to 2003, and all rows of the
    // first file come before those of the second.
    for (const std::string& file : {kFourPatches, second})
        expected += "2000\t" + file + "\t2\n2001\t" + file + "\t4\n2002\t" + file + "\t3\n2003\t" +
                    file + "\t0\n";
    EXPECT_EQ(between.Out, expected);

    // Without `file` the rows say nothing of their file; with it alone they say nothing else.
    const TRun without = RangeMetrics({kFourPatches, second, "2000", "--columns", "year"});
    EXPECT_EQ(without.Out,
              "year\r\n2000\r\n2001\r\n2002\r\n2003\r\n2000\r\n2001\r\n2002\r\n2003\r\n");
    // Naming the column works for a single file too, although a single file's table does not have
    // it by default. The four years give four equal rows.
    const TRun alone = RangeMetrics({second, "2000", "--columns", "file"});
    EXPECT_EQ(alone.Out,
              "file\r\n" + second + "\r\n" + second + "\r\n" + second + "\r\n" + second + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST(RangeMetricsManyFailures, NameEveryFailingFileAndWriteNothing) {
    TTempDir dir;
    const std::string missing = dir.File("missing.mp");
    const std::string empty = dir.Write("empty.mp", "");
    const std::string earlier = dir.Write("table.csv", "an earlier table\n");
    const std::vector<std::string> files = {kFourPatches, missing, kSouthward, empty};
    // The reasons stand in argument order, the second file before the fourth, and must do so on
    // any number of jobs. The first message already names its file, so it gets no name in front;
    // the second begins with the name.
    const std::string reasons = "Cannot open \"" + missing + "\": No such file or directory\n\"" +
                                empty + "\": the file holds no simulation results\n";
    for (const char* jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(std::string(jobs) + " jobs");
        const TRun toFile =
            RangeMetrics(Joined(files, "2000", {"--jobs", jobs, "--output", earlier}));
        EXPECT_EQ(toFile.Status, 2);
        EXPECT_EQ(toFile.Err, reasons);
        // The table that was there before must survive a failed run, so the output may not be
        // emptied or replaced before all files have been read.
        EXPECT_EQ(runprogram::ReadFile(earlier), "an earlier table\n");
        const TRun toOut = RangeMetrics(Joined(files, "2000", {"--jobs", jobs}));
        EXPECT_EQ(toOut.Status, 2);
        // Two of the four files can be read, yet without --keep-going none of their rows may reach
        // standard output.
        EXPECT_EQ(toOut.Out, "");
    }
}

TEST(RangeMetricsManyFailures, KeepGoingWritesTheFilesThatWorked) {
    TTempDir dir;
    const std::string missing = dir.File("missing.mp");
    // The model has one patch, Pop A, but its results include a block for Pop. 2, so reading fails
    // after the file has been opened.
    const std::string unknown =
        dir.Write("unknown.mp", "Model\nPop A,1,2\nMigration\nPop. ALL\n1\nPop. 2\n10\n");
    const TRun good = RangeMetrics({kFourPatches, kSouthward, "2000"});
    ASSERT_EQ(good.Status, 0);
    for (const char* jobs : {"1", "3"}) {
        const TRun run = RangeMetrics(
            {missing, kFourPatches, unknown, kSouthward, "2000", "--keep-going", "--jobs", jobs});
        // The status stays 2 although a table is written, so a caller can tell that files were
        // left out.
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, good.Out);
        // A reason that does not name its file gets the name in front.
        EXPECT_EQ(run.Err, "Cannot open \"" + missing + "\": No such file or directory\n\"" +
                               unknown + "\": Patch does not exist\n");
    }
}

TEST(RangeMetricsManyFailures, KeepGoingWithNothingReadWritesTheHeader) {
    TTempDir dir;
    const TRun run = RangeMetrics({dir.File("a.mp"), dir.File("b.mp"), "2000", "--keep-going",
                                   "--table", "patches", "--format", "tsv"});
    EXPECT_EQ(run.Status, 2);
    // The header has the file column because two files were named, even though neither could be
    // read.
    EXPECT_EQ(run.Out, "file\tyear\tpatch\tx\ty\tabundance\n");
}

// A name the tab-separated form cannot hold fails that file only.
TEST(RangeMetricsManyFailures, NameWithATabInTabSeparatedValues) {
    TTempDir dir;
    const std::string tabbed = dir.Write("tab\there.mp", runprogram::ReadFile(kFourPatches));
    const TRun run = RangeMetrics({kFourPatches, tabbed, "2000", "--format", "tsv", "--columns",
                                   "file,year", "--keep-going"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "file\tyear\n" + kFourPatches + "\t2000\n" + kFourPatches + "\t2001\n" +
                           kFourPatches + "\t2002\n" + kFourPatches + "\t2003\n");
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the quoted file name.
    EXPECT_EQ(run.Err.rfind("\"" + tabbed + "\": ", 0), 0u) << run.Err;
}

// ---------------------------------------------------------------------------------------------
// Options

TEST(RangeMetricsManyOptions, BadValuesEndWithStatus1) {
    // The first entry spells out its type so that the braced list can be deduced. Each entry needs
    // two elements, since the message below reads option[1].
    for (const std::vector<std::string>& option : {std::vector<std::string>{"--jobs", "0"},
                                                   {"--jobs", "two"},
                                                   {"--jobs", "1025"},
                                                   {"--scale", "0"},
                                                   {"--scale", "-2"},
                                                   {"--scale", "km"},
                                                   {"--scale", "inf"},
                                                   {"--table", "rows"},
                                                   {"--progress", "--no-progress"}}) {
        const TRun run = RangeMetrics(Joined({kFourPatches, kFourPatches}, "2000", option));
        EXPECT_EQ(run.Status, 1) << option[0] << " " << option[1];
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(option[0]), std::string::npos) << run.Err;
    }
}

// ---------------------------------------------------------------------------------------------
// The progress line

TEST(RangeMetricsProgress, ForcedGoesToStandardErrorOnlyAndIsWipedAtTheEnd) {
    const std::vector<std::string> files = {kFourPatches, kSouthward, kFourPatches};
    const TRun quiet = RangeMetrics(Joined(files, "2000", {}));
    const TRun shown = RangeMetrics(Joined(files, "2000", {"--progress", "--jobs", "2"}));
    ASSERT_EQ(shown.Status, 0);
    EXPECT_EQ(quiet.Err, "");  // standard error is no terminal here
    EXPECT_EQ(shown.Out, quiet.Out);
    // The progress line is redrawn with carriage returns, so a newline would mean that something
    // else was written.
    EXPECT_EQ(shown.Err.find('\n'), std::string::npos) << shown.Err;
    // The time is matched without its last digit, which lets the run take from 0:00 to 0:09.
    EXPECT_NE(shown.Err.find("\rRangeMetrics: 3 of 3 files, 0:0"), std::string::npos) << shown.Err;
    // The last thing written blanks the line and returns to its start.
    const std::size_t lastReturn = shown.Err.rfind('\r', shown.Err.size() - 2);
    ASSERT_NE(lastReturn, std::string::npos);
    // The search above starts at the last character but one, so it passes over the closing
    // carriage return and finds the one that opens the wipe: "\r", spaces, "\r".
    const std::string wipe = shown.Err.substr(lastReturn);
    std::string blank(wipe.size(), ' ');
    blank.front() = blank.back() = '\r';
    EXPECT_EQ(wipe, blank);
    // Less its two carriage returns, the wipe must cover at least the 40 characters of the final
    // line, or the end of that line would stay on the screen.
    EXPECT_GE(wipe.size() - 2, std::string("RangeMetrics: 3 of 3 files, 0:00 elapsed").size());
}

// Under a pseudo-terminal (script(1)), as a user at a terminal meets it.
TEST(RangeMetricsProgress, ShownOnATerminalForSeveralFilesOnly) {
    const std::optional<TRun> probe = runprogram::Run("script", {"--version"});
    if (!probe || probe->Status != 0) GTEST_SKIP() << "script(1) is not available";
    TTempDir dir;
    // script runs the command through a shell, hence the single quotes around paths. Its -e passes
    // on the command's exit status and -q drops its own messages. The table goes to a file, which
    // keeps its text out of the terminal output that is returned and searched for the progress
    // line.
    const auto onTerminal = [&](const std::string& args) {
        const std::string table = dir.File("table.csv");
        std::string command = "'";
        command += RANGELIB_RANGEMETRICS;
        command += "' " + args + " 2000 --output '" + table + "'";
        const std::optional<TRun> run =
            runprogram::Run("script", {"-qec", command, dir.File("typescript")});
        EXPECT_TRUE(run && run->Status == 0) << (run ? run->Err : "");
        // A single file's table starts with the year column and that of several files with the
        // file column; either shows that the table was written.
        EXPECT_EQ(runprogram::ReadFile(table).rfind("year,", 0) == 0 ||
                      runprogram::ReadFile(table).rfind("file,", 0) == 0,
                  true);
        return run ? run->Out : "";
    };
    const std::string two = "'" + kFourPatches + "' '" + kSouthward + "'";
    EXPECT_NE(onTerminal(two).find("2 of 2 files"), std::string::npos);
    EXPECT_EQ(onTerminal(two + " --no-progress").find("files"), std::string::npos);
    EXPECT_EQ(onTerminal("'" + kFourPatches + "'").find("files"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The GNU parallel recipe of docs/tools.md (examples/parallel-tables.sh), run on this machine
// alone: the joined table is the table of one process over all the files.

TEST(RangeMetricsParallelRecipe, JoinsToTheOneProcessTable) {
    const std::optional<TRun> probe = runprogram::Run("parallel", {"--version"});
    if (!probe || probe->Status != 0) {
        // On a CI machine a missing GNU parallel is a failure, so that the recipe cannot go
        // untested unnoticed; elsewhere the test is skipped.
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "GNU parallel is missing; scripts/install-deps.sh installs it";
        GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
    }
    TTempDir dir;
    std::vector<std::string> files;
    std::string list;
    for (int k = 0; k < 7; ++k) {
        // Every name holds a space, and the one for k = 3, "model 3,x.mp", also a comma, so the
        // recipe has to pass names on whole and keep the CSV quoting.
        const std::string name = "model " + std::to_string(k) + (k == 3 ? ",x.mp" : ".mp");
        files.push_back(dir.Write(name, runprogram::ReadFile(k % 2 ? kFourPatches : kSouthward)));
        list += files.back() + "\n";
    }
    const std::string listFile = dir.Write("files.txt", list);
    const std::string joined = dir.File("all.csv");
    const std::string script = std::string(RANGELIB_SOURCE_DIR) + "/examples/parallel-tables.sh";
    // This directory goes to the front of PATH so that the script finds the RangeMetrics under
    // test. In the command below "recipe" fills $0, so $1 is the working directory, $2 the script,
    // $3 the list and $4 the joined table; the closing ":" is GNU parallel's name for the local
    // machine.
    const std::string tools = std::filesystem::path(RANGELIB_RANGEMETRICS).parent_path().string();
    // Three files a job: the last job gets a single file.
    const std::optional<TRun> run = runprogram::Run(
        "env", {"PATH=" + tools + ":" + std::getenv("PATH"), "FILES_PER_JOB=3", "bash", "-c",
                "cd \"$1\" && bash \"$2\" \"$3\" 2000 \"$4\" :", "recipe", dir.File(""), script,
                listFile, joined});
    ASSERT_TRUE(run);
    ASSERT_EQ(run->Status, 0) << run->Err;
    // Seven files at three a job make jobs of 3, 3 and 1. The lone file must still get its file
    // column, and the header may appear only once, for the joined table to equal this one.
    const TRun one = RangeMetrics(Joined(files, "2000", {}));
    ASSERT_EQ(one.Status, 0) << one.Err;
    EXPECT_EQ(runprogram::ReadFile(joined), one.Out);
}

}  // namespace
