// The reader reports a file it cannot open or read as a TFileError: the tools' message, plus the
// system's error number and the file name, from which the bindings choose their error types.

#include <gtest/gtest.h>
#include <rangelib/TFileError.h>
#include <rangelib/TMPParser.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

using namespace rangelib;

namespace {

namespace fs = std::filesystem;

struct FileErrorCase {
    std::string Path;
    int Errno;
    std::string Message;
};

TEST(FileErrorTest, CarriesTheMessageTheErrorNumberAndTheName) {
    const fs::path folder = fs::temp_directory_path();
    const std::string missing = (folder / "no-such-model-here.mp").string();
    const FileErrorCase cases[] = {
        {missing, ENOENT, "Cannot open \"" + missing + "\": No such file or directory"},
        {folder.string(), EISDIR, "Cannot read \"" + folder.string() + "\": Is a directory"},
    };
    for (const FileErrorCase& expected : cases) {
        SCOPED_TRACE(expected.Path);
        try {
            std::unique_ptr<TPatches> patches(TMPParser::LoadMP(expected.Path, 2000));
            ADD_FAILURE() << "no error";
        } catch (const TFileError& error) {
            EXPECT_EQ(error.Errno(), expected.Errno);
            EXPECT_EQ(error.FileName(), expected.Path);
            EXPECT_EQ(std::string(error.what()), expected.Message);
        }
    }
}

}  // namespace
