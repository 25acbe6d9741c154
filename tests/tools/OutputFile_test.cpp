// The tools' one output writer (TOutputFile), through RangeMetrics --output and RangeReport as a
// user meets it, and directly for what the tools cannot show (a writer that needs a path, an
// exception mid-way); and the runner that turns every exception into a message and status 2.

#include <gtest/gtest.h>
#include <rangelib/TErrorText.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "TOutputFile.h"
#include "TToolRun.h"
#include "ToolFixtures.h"

namespace {

namespace fs = std::filesystem;
using rangelib::apps::TOutputFile;
using rangelib::apps::TToolRun;
using runprogram::ReadFile;
using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;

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

// ---------------------------------------------------------------------------------------------
// Streamed output: the patches table of one file and the tables of several files go into the
// temporary file while they are made, formatted on every core for the patches table.

// A model of several runs of years (its patches table about 7 MB) and two small ones.
struct TStreamedModels {
    TTempDir Dir;
    std::string Big = Dir.File("big.mp");
    std::vector<std::string> Several = {kFourPatches, "", kFourPatches};
    TStreamedModels() {
        runprogram::RunOrFail(RANGELIB_GENERATE, {Big, "100", "100", "40", "5", "--scattered"});
        Several[1] = Big;
    }
};

std::vector<std::string> Joined(std::vector<std::string> args,
                                const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The text is the one of standard output and of one job, byte for byte, on any number of jobs.
TEST(ToolOutput, StreamedTablesAreTheTablesOfOneJob) {
    const TStreamedModels models;
    TTempDir dir;
    const std::string output = dir.File("out.csv");
    struct TCase {
        const char* What;
        std::vector<std::string> Args;
    };
    const std::vector<TCase> cases = {
        {"patches table", {models.Big, "2000", "--table", "patches"}},
        {"patches table, tsv", {models.Big, "2000", "--table", "patches", "--format", "tsv"}},
        {"years tables of several files", Joined(models.Several, {"2000"})},
        {"patches tables of several files", Joined(models.Several, {"2000", "--table", "patches"})},
        {"several files, one missing, --keep-going",
         Joined(models.Several, {dir.File("missing.mp"), "2000", "--keep-going"})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TRun one =
            runprogram::RunOrFail(RANGELIB_RANGEMETRICS, Joined(c.Args, {"--jobs", "1"}));
        EXPECT_GT(one.Out.size(), 1000u);
        for (const std::string jobs : {"1", "3", "16"}) {
            const TRun many =
                runprogram::RunOrFail(RANGELIB_RANGEMETRICS, Joined(c.Args, {"--jobs", jobs}));
            EXPECT_EQ(many.Out, one.Out) << jobs << " jobs";
            EXPECT_EQ(many.Err, one.Err) << jobs << " jobs";
            const TRun written = runprogram::RunOrFail(
                RANGELIB_RANGEMETRICS, Joined(c.Args, {"--jobs", jobs, "--output", output}));
            EXPECT_EQ(written.Status, one.Status) << jobs << " jobs";
            EXPECT_EQ(written.Err, one.Err) << jobs << " jobs";
            EXPECT_EQ(written.Out, "");
            EXPECT_EQ(ReadFile(output), one.Out) << jobs << " jobs";
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.csv"});
        }
    }
}

// The streamed outputs that fail: a write that fails once part of the table is in the temporary
// file, and a failing file after the rows of one before it were written.
std::vector<TWriter> StreamedWriters(const TStreamedModels& models, const std::string& output) {
    return {
        {"patches table",
         RANGELIB_RANGEMETRICS,
         {models.Big, "2000", "--table", "patches", "--output", output}},
        {"several files", RANGELIB_RANGEMETRICS,
         Joined(models.Several, {"2000", "--table", "patches", "--output", output})},
    };
}

TEST(ToolOutput, AStreamedWriteThatFailsMidWayLeavesTheFileAsItWas) {
    const std::optional<TRun> probe = runprogram::Run("prlimit", {"--fsize=1000", "true"});
    if (!probe || probe->Status != 0) GTEST_SKIP() << "prlimit (util-linux) is not available";
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    const TStreamedModels models;
    TTempDir dir;
    const std::string output = dir.File("out.txt");
    const std::string earlier(300000, 'e');  // larger than the limit: it must survive whole
    for (const TWriter& writer : StreamedWriters(models, output)) {
        SCOPED_TRACE(writer.Name);
        dir.Write("out.txt", earlier);
        const TRun run = runprogram::RunOrFail(
            "prlimit", Joined({"--fsize=400000", writer.Program}, writer.Args));
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, "Cannot write \"" + output + "\": File too large\n");
        EXPECT_EQ(ReadFile(output), earlier);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
    }
    // A limit past the first writeback of the temporary file: the write fails once part of the
    // file is on its way to the device.
    const std::size_t limit = TOutputFile::kWritebackBytes * 3 / 2;
    const TRun whole = runprogram::RunOrFail(
        RANGELIB_RANGEMETRICS, {models.Big, "2000", "--table", "patches", "--jobs", "1"});
    ASSERT_GT(whole.Out.size(), limit);
    for (const std::string jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs + " jobs");
        dir.Write("out.txt", earlier);
        const TRun run = runprogram::RunOrFail(
            "prlimit", {"--fsize=" + std::to_string(limit), RANGELIB_RANGEMETRICS, models.Big,
                        "2000", "--table", "patches", "--jobs", jobs, "--output", output});
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Err, "Cannot write \"" + output + "\": File too large\n");
        EXPECT_EQ(ReadFile(output), earlier);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
    }
    sigaction(SIGXFSZ, &before, nullptr);
    // A file that fails after rows of the files before it were streamed.
    dir.Write("out.txt", "an earlier file\n");
    const std::string bad =
        models.Dir.Write("bad.mp", "Pop A,1,2\nMigration\nPop. ALL\n10\nPop. 7\n10\n");
    const TRun failing = runprogram::RunOrFail(
        RANGELIB_RANGEMETRICS,
        {models.Big, kFourPatches, bad, "2000", "--jobs", "1", "--output", output});
    EXPECT_EQ(failing.Status, 2);
    EXPECT_EQ(ReadFile(output), "an earlier file\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.txt"});
}

// A full disk: the output folder is a small tmpfs, mounted in a user and mount namespace of the
// test's own (unshare), where an earlier file of 20,000 bytes is written before the tool runs;
// the tool's status, the earlier file's size and what in it is not that file's byte, and the
// folder's names are read from inside the namespace.
TEST(ToolOutput, AFullDiskLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string folder = dir.File("disk");
    fs::create_directory(folder);
    const std::string mount = "mount -t tmpfs -o size=200k tmpfs \"$0\"";
    const std::optional<TRun> probe =
        runprogram::Run("unshare", {"-rm", "sh", "-c", mount, folder});
    if (!probe || probe->Status != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (unshare -rm): " << (probe ? probe->Err : "");
    const TStreamedModels models;
    const std::string output = folder + "/out.txt";
    const std::string script =
        "dir=$1; shift; mount -t tmpfs -o size=200k tmpfs \"$dir\" || exit 99; "
        "head -c 20000 /dev/zero | tr '\\000' e > \"$dir/out.txt\"; "
        "\"$@\"; echo \"status $?\"; wc -c < \"$dir/out.txt\"; tr -d e < \"$dir/out.txt\" | wc -c; "
        "ls \"$dir\"";
    for (const TWriter& writer : StreamedWriters(models, output)) {
        SCOPED_TRACE(writer.Name);
        const TRun run = runprogram::RunOrFail(
            "unshare",
            Joined({"-rm", "sh", "-c", script, "sh", folder, writer.Program}, writer.Args));
        EXPECT_EQ(run.Out, "status 2\n20000\n0\nout.txt\n");
        EXPECT_EQ(run.Err, "Cannot write \"" + output + "\": No space left on device\n");
    }
}

// A signal that ends the tool mid-way (Ctrl-C, a run cancelled by the program that started it, a
// closed terminal) leaves the old file and takes the temporary one with it. The tool is held
// mid-way for certain: its second model is a named pipe that nobody writes, so that it waits
// there with the temporary file of the first model's rows open.
TEST(ToolOutput, ASignalThatEndsTheToolLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string output = dir.Write("out.csv", "an earlier table\n");
    const std::string pipe = dir.File("pipe.mp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::vector<std::string> args = {
            RANGELIB_RANGEMETRICS, kFourPatches, pipe, "2000", "--jobs", "1", "--output", output};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The child starts with the default actions, whatever the test runner set.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        // Waits (up to a minute) for the temporary file beside the target.
        bool temporary = false;
        for (int wait = 0; wait < 6000 && !temporary; ++wait) {
            temporary = dir.Names().size() == 3;
            if (!temporary) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(temporary) << "no temporary file appeared";
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(ReadFile(output), "an earlier table\n");
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.csv", "pipe.mp"}));
    }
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

// Text of several writeback ranges, in pieces of uneven sizes (some through File()): what is
// committed is every byte in order; what is given up after ranges went to the device leaves the
// earlier file and no temporary file.
TEST(OutputFile, TextPastSeveralWritebacksIsWholeOrNothing) {
    TTempDir dir;
    std::string expected;
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "given up");
        const std::string target = dir.Write("table.csv", "old");
        expected.clear();
        {
            TOutputFile output(target);
            std::string piece;
            for (std::size_t n = 0; expected.size() < 3 * TOutputFile::kWritebackBytes + 77; ++n) {
                piece.assign(1 + (n * 7919) % 300000, static_cast<char>('a' + n % 26));
                output.Write(piece);
                expected += piece;
                if (n % 5 == 0) {
                    std::fputs("[through File()]", output.File());
                    expected += "[through File()]";
                }
            }
            if (commit) output.Commit();
        }
        EXPECT_TRUE(ReadFile(target) == (commit ? expected : "old"));  // no print of MBs
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"table.csv"});
    }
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
