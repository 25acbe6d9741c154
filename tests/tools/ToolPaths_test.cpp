// SiftOccupied on paths that are no regular file: each gives the normal listing or a clear error
// with status 2, and none makes it wait for input that never comes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

using runprogram::TRun;

class ToolPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Folder = fs::temp_directory_path() /
                 ("sift_paths_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // Others may need to reach the folder: the permission test runs the tool as nobody.
        fs::permissions(Folder, fs::perms::all);
        Valid = Folder / "valid.mp";
        std::ofstream(Valid) << "Pop A,1,2\nPop B,3,4\nMigration\nPop. ALL\n1\n2\nPop. 2\n50\n-1\n"
                                "Pop. 1\n0.5\n7.5\n";
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Runs `prefix... SiftOccupied path 1990`: the prefix is a program that runs the tool
    // (setpriv as another user).
    static TRun RunTool(const std::string& path, std::vector<std::string> prefix = {}) {
        prefix.insert(prefix.end(), {RANGELIB_SIFTOCCUPIED, path, "1990"});
        return runprogram::RunOrFail(prefix.front(), {prefix.begin() + 1, prefix.end()});
    }

    fs::path Folder, Valid;
};

const std::string kValidListing = "1990:1,2,0.5 3,4,50 \n1991:1,2,7.5 \n";

TEST_F(ToolPathsTest, RegularFileGivesTheListing) {
    const TRun run = RunTool(Valid);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, kValidListing);
    EXPECT_EQ(run.Err, "");
}

TEST_F(ToolPathsTest, DevNullIsAnEmptyFile) {
    const TRun run = RunTool("/dev/null");
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
}

TEST_F(ToolPathsTest, NonAsciiNamesOpenAndAppearInMessages) {
    // UTF-8 bytes of "données/modèle.mp"; the Windows build takes the same path from its wide
    // command line (.ci/windows.sh compares the two).
    const fs::path folder = Folder /
                            "donn\xc3\xa9"
                            "es";
    fs::create_directories(folder);
    fs::copy_file(Valid, folder /
                             "mod\xc3\xa8"
                             "le.mp");
    const TRun run = RunTool((folder / "mod\xc3\xa8"
                                       "le.mp")
                                 .string());
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, kValidListing);
    EXPECT_EQ(run.Err, "");

    const std::string missing = (folder /
                                 "abs\xc3\xa9"
                                 "nt.mp")
                                    .string();
    const TRun failed = RunTool(missing);
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(failed.Err, "Cannot open \"" + missing + "\": No such file or directory\n");
}

TEST_F(ToolPathsTest, DirectoryIsAClearError) {
    const TRun run = RunTool(Folder);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Cannot read \"" + Folder.string() + "\": Is a directory\n");
}

TEST_F(ToolPathsTest, FifoThatYieldsAValidFileGivesTheListing) {
    const fs::path fifo = Folder / "fifo.mp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer gives up after a while, so that a tool that never opens the FIFO fails the
    // test instead of hanging it.
    std::thread writer([&] { runprogram::Run("timeout", {"20", "cp", Valid.string(), fifo}); });
    const TRun run = RunTool(fifo);
    writer.join();
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, kValidListing);
    EXPECT_EQ(run.Err, "");
}

TEST_F(ToolPathsTest, UnreadableFileIsAClearError) {
    fs::permissions(Valid, fs::perms::none);
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        // Root reads any file: the tool runs as nobody instead, when the system lets it.
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        const std::optional<TRun> probe =
            runprogram::Run(prefix[0], {prefix[1], prefix[2], prefix[3], "true"});
        if (!probe || probe->Status != 0)
            GTEST_SKIP() << "running as root, and setpriv cannot run the tool as nobody";
    }
    const TRun run = RunTool(Valid, prefix);
    if (run.Status == 126 || run.Status == 127)
        GTEST_SKIP() << "nobody may not run the tool from this folder: " << run.Err;
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Cannot open \"" + Valid.string() + "\": Permission denied\n");
}

}  // namespace
