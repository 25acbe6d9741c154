// The tools' one output writer (TOutputFile), through RangeMetrics --output and RangeReport as a
// user meets it, and directly for what the tools cannot show (a writer that needs a path, an
// exception mid-way); and the runner that turns every exception into a message and status 2.

#include <gtest/gtest.h>
#include <rangelib/TErrorText.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TOutputFile.h"
#include "TToolRun.h"

namespace {

namespace fs = std::filesystem;
using rangelib::apps::TOutputFile;
using rangelib::apps::TToolRun;
using runprogram::ReadFile;
using runprogram::TRun;
using runprogram::TTempDir;

const std::string kFourPatches = std::string(RANGELIB_FIXTURES) + "/four_patches.mp";

// The tools that write files, each with the arguments that write `output`.
struct TWriter {
    const char* Name;
    std::string Program;
    std::vector<std::string> Args;
};

std::vector<TWriter> Writers(const std::string& model, const std::string& output) {
    return {
        {"RangeMetrics", RANGELIB_RANGEMETRICS, {model, "2000", "--output", output}},
        {"RangeReport", RANGELIB_RANGEREPORT, {model, "2000", "--output", output}},
    };
}

TEST(ToolOutput, ASuccessfulRunReplacesTheFileAndLeavesNothingElse) {
    TTempDir dir;
    const std::string output = dir.Write("out.txt", "an earlier file\n");
    for (const TWriter& writer : Writers(kFourPatches, output)) {
        SCOPED_TRACE(writer.Name);
        const TRun run = runprogram::RunOrFail(writer.Program, writer.Args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::string written = ReadFile(output);
        EXPECT_NE(written, "an earlier file\n");
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
    }
    // The table is the one written to standard output, byte for byte.
    const TRun table = runprogram::RunOrFail(RANGELIB_RANGEMETRICS, {kFourPatches, "2000"});
    runprogram::RunOrFail(RANGELIB_RANGEMETRICS, {kFourPatches, "2000", "--output", output});
    EXPECT_EQ(ReadFile(output), table.Out);
}

TEST(ToolOutput, AFailingRunLeavesTheFileAsItWasAndNoTemporaryFile) {
    TTempDir dir;
    const std::string missing = dir.File("missing.mp");
    const std::string output = dir.File("out.txt");
    // A missing file among several, and a model that fails on reading.
    const std::string bad = dir.Write("bad.mp", "Pop A,1,2\nMigration\nPop. ALL\n10\nPop. 7\n10\n");
    std::vector<TWriter> cases = Writers(bad, output);
    cases.push_back({"RangeMetrics with a missing file among several",
                     RANGELIB_RANGEMETRICS,
                     {kFourPatches, missing, kFourPatches, "2000", "--output", output}});
    for (const TWriter& writer : cases) {
        SCOPED_TRACE(writer.Name);
        dir.Write("out.txt", "an earlier file\n");
        const TRun run = runprogram::RunOrFail(writer.Program, writer.Args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_FALSE(run.Err.empty());
        EXPECT_EQ(ReadFile(output), "an earlier file\n");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.mp", "out.txt"}));
    }
}

// A write that fails mid-way: the file size limit stops the writing after a few bytes (with
// SIGXFSZ ignored, which the child inherits, the write fails with EFBIG instead of ending it).
TEST(ToolOutput, AWriteThatFailsMidWayLeavesTheFileAsItWas) {
    const std::optional<TRun> probe = runprogram::Run("prlimit", {"--fsize=1000", "true"});
    if (!probe || probe->Status != 0) GTEST_SKIP() << "prlimit (util-linux) is not available";
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    TTempDir dir;
    const std::string output = dir.File("out.txt");
    const std::string earlier(5000, 'e');  // larger than the limit: it must survive whole
    // The limit holds for standard error too: a model with every result section, so that
    // RangeReport has nothing to warn about before the message.
    TTempDir models;
    std::string text = ReadFile(kFourPatches);
    text.insert(text.find("Pop. ALL"),
                "0 (pop mgmnt)\n0.0\n0.0\n2\nSimulation results 1/1/2026 00:00:00\n"
                "2 replications\n Mean  StDev Min Max\n");
    text +=
        "Occupancy\n2 0 2 2\n4 0 4 4\n3 0 3 3\n0 0 0 0\nMin.  Max.  Ter.\n0 80 0\n0 80 0\n"
        "Time to cross\n0 2\n2 0\n";
    const std::string model = models.Write("sections.mp", text);
    for (const TWriter& writer : Writers(model, output)) {
        SCOPED_TRACE(writer.Name);
        dir.Write("out.txt", earlier);
        std::vector<std::string> args = {"--fsize=200", writer.Program};
        args.insert(args.end(), writer.Args.begin(), writer.Args.end());
        const TRun run = runprogram::RunOrFail("prlimit", args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, "Cannot write \"" + output + "\": File too large\n");
        EXPECT_EQ(ReadFile(output), earlier);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
    }
    sigaction(SIGXFSZ, &before, nullptr);
}

TEST(ToolOutput, ALinkStaysAndTheFileItNamesIsReplaced) {
    TTempDir dir;
    const std::string target = dir.Write("table.csv", "an earlier table\n");
    const std::string link = dir.File("link.csv");
    fs::create_symlink(target, link);
    const TRun run =
        runprogram::RunOrFail(RANGELIB_RANGEMETRICS, {kFourPatches, "2000", "--output", link});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target).rfind("year,", 0), 0u);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.csv", "table.csv"}));
}

TEST(OutputFile, AWriterThatNeedsAPathWritesThereAndCommits) {
    TTempDir dir;
    const std::string target = dir.Write("layer.gpkg", "old");
    {
        TOutputFile output(target, TOutputFile::TUse::Path);
        EXPECT_EQ(output.File(), nullptr);
        EXPECT_NE(output.TemporaryPath(), target);
        EXPECT_EQ(fs::path(output.TemporaryPath()).parent_path(), fs::path(target).parent_path());
        EXPECT_EQ(fs::path(output.TemporaryPath()).extension(), ".gpkg");
        EXPECT_FALSE(fs::exists(output.TemporaryPath()));
        dir.Write(fs::path(output.TemporaryPath()).filename().string(), "new");
        output.Commit();
    }
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"layer.gpkg"});
}

TEST(OutputFile, WithoutCommitNothingChanges) {
    TTempDir dir;
    const std::string target = dir.Write("table.csv", "old");
    EXPECT_THROW(
        {
            TOutputFile output(target);
            output.Write("half a ta");
            throw std::runtime_error("the tool gives up mid-way");
        },
        std::runtime_error);
    {
        TOutputFile path(target, TOutputFile::TUse::Path);
        dir.Write(fs::path(path.TemporaryPath()).filename().string(), "never committed");
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"table.csv"});
    // A target that does not exist yet is made only by Commit.
    const std::string fresh = dir.File("fresh.csv");
    {
        TOutputFile output(fresh);
        output.Write("a,b\n");
        EXPECT_FALSE(fs::exists(fresh));
        output.Commit();
    }
    EXPECT_EQ(ReadFile(fresh), "a,b\n");
}

TEST(ToolRun, EveryExceptionIsAMessageAndStatus2) {
    struct TCase {
        std::function<int()> Work;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        {[]() -> int { throw 42; }, std::string(rangelib::TErrorText::kInternal) + "\n"},
        {[]() -> int { throw "Patch does not exist"; }, "Patch does not exist\n"},
        {[]() -> int { throw std::logic_error("a reason"); }, "a reason\n"},
    };
    for (const TCase& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(TToolRun::Catching(c.Work), TToolRun::kFailed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Message);
    }
    EXPECT_EQ(TToolRun::Catching([] { return 1; }), 1);
}

}  // namespace
