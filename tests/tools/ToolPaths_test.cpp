// SiftOccupied on paths that are no regular file: each gives the normal listing or a clear error
// with status 2, and none makes it wait for input that never comes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int Status = -1;
    std::string Out, Err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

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

    // Runs `prefix SiftOccupied path 1990` through the shell; `before` runs first, in the
    // background of the same shell.
    ToolRun RunTool(const std::string& path, const std::string& prefix = "",
                    const std::string& before = "") const {
        const fs::path out = Folder / "out", err = Folder / "err";
        const std::string command = (before.empty() ? "" : before + " & ") + prefix + " " +
                                    Quoted(RANGELIB_SIFTOCCUPIED) + " " + Quoted(path) + " 1990 >" +
                                    Quoted(out) + " 2>" + Quoted(err) + "; status=$?; wait; " +
                                    "exit $status";
        ToolRun run;
        const int raw = std::system(("sh -c " + Quoted(command)).c_str());
        run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.Out = ReadText(out);
        run.Err = ReadText(err);
        return run;
    }

    fs::path Folder, Valid;
};

const std::string kValidListing = "1990:1,2,0.5 3,4,50 \n1991:1,2,7.5 \n";

TEST_F(ToolPathsTest, RegularFileGivesTheListing) {
    const ToolRun run = RunTool(Valid);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, kValidListing);
    EXPECT_EQ(run.Err, "");
}

TEST_F(ToolPathsTest, DevNullIsAnEmptyFile) {
    const ToolRun run = RunTool("/dev/null");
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
    const ToolRun run = RunTool((folder / "mod\xc3\xa8"
                                          "le.mp")
                                    .string());
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, kValidListing);
    EXPECT_EQ(run.Err, "");

    const std::string missing = (folder /
                                 "abs\xc3\xa9"
                                 "nt.mp")
                                    .string();
    const ToolRun failed = RunTool(missing);
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(failed.Err, "Cannot open \"" + missing + "\": No such file or directory\n");
}

TEST_F(ToolPathsTest, DirectoryIsAClearError) {
    const ToolRun run = RunTool(Folder);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Cannot read \"" + Folder.string() + "\": Is a directory\n");
}

TEST_F(ToolPathsTest, FifoThatYieldsAValidFileGivesTheListing) {
    const fs::path fifo = Folder / "fifo.mp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer gives up after a while, so that a tool that never opens the FIFO fails the
    // test instead of hanging it.
    const ToolRun run = RunTool(fifo, "", "timeout 20 cp " + Quoted(Valid) + " " + Quoted(fifo));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, kValidListing);
    EXPECT_EQ(run.Err, "");
}

TEST_F(ToolPathsTest, UnreadableFileIsAClearError) {
    fs::permissions(Valid, fs::perms::none);
    std::string prefix;
    if (::geteuid() == 0) {
        // Root reads any file: the tool runs as nobody instead, when the system lets it.
        if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
            GTEST_SKIP() << "running as root, and setpriv cannot run the tool as nobody";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    }
    const ToolRun run = RunTool(Valid, prefix);
    if (run.Status == 126 || run.Status == 127)
        GTEST_SKIP() << "nobody may not run the tool from this folder: " << run.Err;
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "Cannot open \"" + Valid.string() + "\": Permission denied\n");
}

}  // namespace
