// Replays every input that ever made a fuzz target fail, and the fuzzers' seeds, through the
// stream form of the reader and through the whole listing: each must load and list, or fail with
// one of the reader's own exceptions. Under the sanitizer build a fault shows as a report.

#include <gtest/gtest.h>
#include <rangelib/TFigureTable.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"

using namespace rangelib;

namespace {

std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "loaded", "listed", or the clean failure met on the way; anything else escapes to the test.
std::string LoadAndList(std::string_view text, int32_t startYear) {
    MemoryStreamBuffer buffer(text);
    std::istream stream(&buffer);
    try {
        std::unique_ptr<TPatches> patches(TMPParser::LoadMP(stream, startYear));
        if (!SeriesAreConsistent(*patches)) return "inconsistent series";
        ListInMemory(patches.get());
        return "listed";
    } catch (const char* message) {
        return message;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

// The load that keeps the spread and reads the sections with the collection, and every table of
// the result sections; only the readers' own failures are caught.
void ReadEverything(std::string_view text, int32_t startYear) {
    {
        MemoryStreamBuffer buffer(text);
        std::istream stream(&buffer);
        TMPParser::TReading reading;
        reading.KeepSpread = true;
        reading.ReadSections = true;
        try {
            std::unique_ptr<TPatches>(TMPParser::LoadMP(stream, startYear, reading));
        } catch (const char*) {
        } catch (const std::runtime_error&) {
        }
    }
    MemoryStreamBuffer buffer(text);
    std::istream stream(&buffer);
    const std::unique_ptr<TResultSections> sections(TResultSections::Read(stream, startYear));
    for (int table = 0; table < 3; ++table) {
        try {
            std::unique_ptr<TFigureTable>(table == 0   ? TRiskFigures::Summary(sections.get())
                                          : table == 1 ? TRiskFigures::RiskCurves(sections.get())
                                                       : TRiskFigures::Crossings(sections.get()));
        } catch (const std::runtime_error&) {
        }
    }
}

}  // namespace

TEST(FuzzRegressionTest, EveryKeptInputLoadsOrFailsCleanly) {
    const auto files = FilesIn(RANGELIB_FUZZ_DIR "/regressions");
    for (const auto& file : files) {
        const std::string bytes = ReadBytes(file);
        const FuzzInput input =
            SplitFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::string outcome;
        EXPECT_NO_THROW(outcome = LoadAndList(input.Text, input.StartYear)) << file;
        EXPECT_NE(outcome, "inconsistent series") << file;
        // The spread-keeping load and the result sections take every kept input too.
        EXPECT_NO_THROW(ReadEverything(input.Text, input.StartYear)) << file;
    }
}

TEST(FuzzRegressionTest, SeedsLoadAndList) {
    for (const auto& file : FilesIn(RANGELIB_FUZZ_DIR "/seeds")) {
        const std::string outcome = LoadAndList(ReadBytes(file), 1990);
        EXPECT_TRUE(outcome == "listed" || outcome == "Patch does not exist" ||
                    outcome.find("ends early") != std::string::npos)
            << file << ": " << outcome;
    }
}

TEST(FuzzRegressionTest, StartYearComesFromTheFirstFourBytes) {
    for (const int32_t year : {0, 1990, -1, INT32_MIN, INT32_MAX}) {
        const std::string bytes = StartYearBytes(year) + "Pop A,1,2\n";
        const FuzzInput input =
            SplitFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(input.StartYear, year);
        EXPECT_EQ(input.Text, "Pop A,1,2\n");
    }
    const FuzzInput shortInput = SplitFuzzInput(reinterpret_cast<const uint8_t*>("Pop"), 3);
    EXPECT_EQ(shortInput.StartYear, 0);
    EXPECT_EQ(shortInput.Text, "Pop");
}
