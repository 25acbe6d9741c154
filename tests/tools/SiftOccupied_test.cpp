// The SiftOccupied tool end to end: arguments, exit statuses, standard error and the listing,
// byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

using runprogram::TRun;
using runprogram::TTempDir;

const std::string kUsage = "Usage: SiftOccupied metapopfile startyear\n";

TRun Sift(const std::vector<std::string>& args) {
    return runprogram::RunOrFail(RANGELIB_SIFTOCCUPIED, args);
}

TRun SiftText(const std::string& text, const std::string& startYear = "2000") {
    TTempDir dir;
    return Sift({dir.Write("sift_e2e.mp", text), startYear});
}

// A file of the accepted shape with the given patch lines and blocks.
std::string ModelFile(const std::string& patchLines, const std::string& allBlock,
                      const std::string& blocks) {
    // Blocks follow the order of patchLines. A valid file has as many values in a block as
    // allBlock has lines: "1\n2\n" goes with "Pop. 1\n10\n20\n".
    return "Model\n" + patchLines + "Migration\nPop. ALL\n" + allBlock + blocks;
}

// A plain, slow reading of well-formed files with the standard streams and the C library, to
// check the tool's output byte for byte on real models.
std::string ReferenceListing(const std::string& path, long startYear) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Names in file order, so that patch number n in a block header is numbers[n - 1]; the two
    // maps are sorted by name instead, which is the order of the listing.
    std::vector<std::string> numbers;
    std::map<std::string, std::pair<double, double>> places;
    std::map<std::string, std::map<long, double>> series;
    // The list opens at the first marker line and then takes lines with or without a marker until
    // Migration. listDone keeps later lines such as "Pop. ALL", which hold a marker too, from
    // opening it again.
    bool inList = false, listDone = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool marker = line.find(".KCH") != std::string::npos ||
                            line.find("Pop") != std::string::npos ||
                            line.find(".DCH") != std::string::npos;
        if (inList || (!listDone && marker)) {
            // Tested before the line is split, so "Pop Migration" ends the list before it holds a
            // patch.
            if (line.find("Migration") != std::string::npos) {
                inList = false;
                listDone = true;
            } else {
                std::vector<std::string> fields;
                std::size_t start = 0;
                // Runs of commas count as one separator: "A,,1,2" gives A, 1 and 2. At the last
                // field stop is npos; substr cuts the length to the end of the line, and the next
                // search from npos ends the loop.
                while ((start = line.find_first_not_of(',', start)) != std::string::npos) {
                    const std::size_t stop = line.find(',', start);
                    fields.push_back(line.substr(start, stop - start));
                    start = stop;
                }
                fields.resize(3);
                places[fields[0]] = {std::atof(fields[1].c_str()), std::atof(fields[2].c_str())};
                numbers.push_back(fields[0]);
                inList = true;
            }
        }
        if (line.find("Pop. ALL") != std::string::npos) break;
    }
    // Each line between "Pop. ALL" and the next "Pop." line stands for one year. The loop stops
    // with that next header still in line, where the block loop expects it.
    long steps = 0;
    while (std::getline(in, line) && line.find("Pop.") == std::string::npos) ++steps;
    for (std::size_t block = 0; block < places.size(); ++block) {
        // For "Pop. 1", first is 3, the dot after the word, and the number is read from index 5.
        const std::size_t first = line.find_first_of(". ", line.find_first_not_of(". "));
        const long number = std::atol(line.c_str() + line.find_first_not_of(". ", first));
        // Patch numbers count from 1; at() throws for a number outside the list instead of reading
        // past it.
        auto& values = series[numbers.at(static_cast<std::size_t>(number - 1))];
        for (long k = 0; k < steps;) {
            std::getline(in, line);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // k moves only on a value, so a line under two characters does not use up a year. A
            // lone "0" is passed over like a blank line, while " 0" or "00" counts.
            if (line.size() < 2) continue;
            values[startYear + k++] = std::atof(line.substr(line.find_first_not_of(' ')).c_str());
        }
        // Fetches the header that the next round parses; after the last block the result is not
        // used.
        std::getline(in, line);
    }
    std::string listing;
    // %g gives at most 13 characters here, as in -1.23457e+308, so three of them, two commas, a
    // space and the end byte need 43.
    char text[128];
    for (long year = startYear; year < startYear + steps; ++year) {
        listing += std::to_string(year) + ":";
        for (const auto& [name, place] : places) {
            const double abundance = series[name].at(year);
            // Written as a negation so that NaN, for which any comparison with 0 by > is false, is
            // skipped too; abundance <= 0 would let it through.
            if (!(abundance > 0)) continue;
            std::snprintf(text, sizeof text, "%g,%g,%g ", place.first, place.second, abundance);
            listing += text;
        }
        listing += "\n";
    }
    return listing;
}

}  // namespace

TEST(SiftOccupiedTool, Arguments) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // With a second argument "--help" is taken as a file name, hence the failure to open it.
    const Case cases[] = {
        {{}, 1, "", kUsage},
        {{"file.mp"}, 1, "", kUsage},
        {{"file.mp", "2000", "extra"}, 1, "", kUsage},
        {{"--help", "2000"}, 2, "", "Cannot open \"--help\": No such file or directory\n"},
        {{"--version"}, 0, "SiftOccupied 1.0.0\n", ""},
        {{"--bogus"}, 1, "", kUsage},
    };
    for (const Case& c : cases) {
        const TRun result = Sift(c.args);
        EXPECT_EQ(result.Status, c.status) << testing::PrintToString(c.args);
        EXPECT_EQ(result.Out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(result.Err, c.err) << testing::PrintToString(c.args);
    }
    for (const char* help : {"--help", "-h"}) {
        const TRun result = Sift({help});
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Out.rfind(kUsage, 0), 0u) << result.Out;
        EXPECT_GT(result.Out.size(), kUsage.size());
        EXPECT_EQ(result.Err, "");
    }
}

TEST(SiftOccupiedTool, StartYearIsReadAsAtolReadsIt) {
    const std::string file = ModelFile("Pop A,1,2\n", "1\n2\n", "Pop. 1\n10\n20\n");
    struct Case {
        std::string startYear, out;
    };
    // Two lines under "Pop. ALL" make two years. atol skips leading blanks, takes a sign and stops
    // at the first non-digit, so "1990x" is 1990 and "abc" is 0. The last two rows touch the ends
    // of the 32-bit range: 2147483646 plus one year is 2147483647, still allowed.
    const Case cases[] = {
        {"1990x", "1990:1,2,10 \n1991:1,2,20 \n"},
        {"-5", "-5:1,2,10 \n-4:1,2,20 \n"},
        {"abc", "0:1,2,10 \n1:1,2,20 \n"},
        {" +7", "7:1,2,10 \n8:1,2,20 \n"},
        {"-2147483648", "-2147483648:1,2,10 \n-2147483647:1,2,20 \n"},
        {"2147483646", "2147483646:1,2,10 \n2147483647:1,2,20 \n"},
    };
    for (const Case& c : cases) {
        const TRun result = SiftText(file, c.startYear);
        EXPECT_EQ(result.Status, 0) << c.startYear << result.Err;
        EXPECT_EQ(result.Out, c.out) << c.startYear;
    }
}

TEST(SiftOccupiedTool, FailuresEndWithStatusTwoAndWholeLines) {
    struct Case {
        const char* what;
        std::string file, startYear, err;  // err: the start of standard error
    };
    // A start of 2147483647 fits by itself, but its second year would be 2147483648. In the row
    // without a block, both blocks name patch 2, so patch 1 has no values to look up. Where err is
    // a lone quote, only the first character of the message is checked.
    const Case cases[] = {
        {"start year beyond 32 bits", ModelFile("Pop A,1,2\n", "1\n", "Pop. 1\n10\n"), "2147483648",
         "The start year 2147483648 lies outside"},
        {"start year below 32 bits", ModelFile("Pop A,1,2\n", "1\n", "Pop. 1\n10\n"), "-2147483649",
         "The start year -2147483649 lies outside"},
        {"last year beyond 32 bits", ModelFile("Pop A,1,2\n", "1\n2\n", "Pop. 1\n10\n20\n"),
         "2147483647", "\""},
        {"unknown patch number", ModelFile("Pop A,1,2\n", "1\n", "Pop. 2\n10\n"), "2000",
         "Patch does not exist\n"},
        {"a patch without a block",
         ModelFile("Pop A,1,2\nPop B,3,4\n", "1\n", "Pop. 2\n10\nPop. 2\n20\n"), "2000",
         "Year does not exist\n"},
        {"results end early", ModelFile("Pop A,1,2\n", "1\n2\n", "Pop. 1\n10\n"), "2000", "\""},
    };
    for (const Case& c : cases) {
        const TRun result = SiftText(c.file, c.startYear);
        EXPECT_EQ(result.Status, 2) << c.what;
        EXPECT_EQ(result.Out, "") << c.what;
        EXPECT_EQ(result.Err.rfind(c.err, 0), 0u) << c.what << ": " << result.Err;
        EXPECT_EQ(result.Err.back(), '\n') << c.what;
    }
    const TRun missing = Sift({"/nonexistent/model.mp", "2000"});
    EXPECT_EQ(missing.Status, 2);
    EXPECT_EQ(missing.Err, "Cannot open \"/nonexistent/model.mp\": No such file or directory\n");
}

TEST(SiftOccupiedTool, Listing) {
    struct Case {
        const char* what;
        std::string file, out;
    };
    // A name is the whole first field, "Pop" included. In byte order a space comes before digits
    // and capitals before small letters: "Pop B", "Pop a", "Pop10", "Pop2", hence abundances 20,
    // 10, 40, 30. %g keeps six significant digits, so 1234567 becomes 1.23457e+06. A year with
    // nothing to list still gets its line.
    const Case cases[] = {
        {"only abundances above 0, in name order",
         ModelFile("Pop a,1.5,2\nPop B,3,4\nPop c,0.25,7\n", "1\n",
                   "Pop. 1\n10\nPop. 2\n 0\nPop. 3\n2.5\n"),
         "2000:1.5,2,10 0.25,7,2.5 \n"},
        {"zero, negative and NaN abundances are skipped; 0.5 is listed",
         ModelFile("Pop 1,1,1\nPop 2,2,2\nPop 3,3,3\nPop 4,4,4\n", "1\n",
                   "Pop. 1\n0 0\nPop. 2\n-3\nPop. 3\nnan\nPop. 4\n0.5\n"),
         "2000:4,4,0.5 \n"},
        {"byte order of names",
         ModelFile("Pop a,1,1\nPop B,2,2\nPop2,3,3\nPop10,4,4\n", "1\n",
                   "Pop. 1\n10\nPop. 2\n20\nPop. 3\n30\nPop. 4\n40\n"),
         "2000:2,2,20 1,1,10 4,4,40 3,3,30 \n"},
        {"%g text",
         ModelFile("Pop A,100,200\nPop B,-0,1e-5\n", "1\n", "Pop. 1\n1234567\nPop. 2\ninf\n"),
         "2000:100,200,1.23457e+06 -0,1e-05,inf \n"},
        {"a year without occupied patches", ModelFile("Pop A,1,2\n", "1\n2\n", "Pop. 1\n00\n10\n"),
         "2000:\n2001:1,2,10 \n"},
        {"no results section", "Pop A,1,2\nMigration\n", ""},
        {"no patches", "Pop Migration\nPop. ALL\n1\nPop. 1\n", ""},
        {"an empty file", "", ""},
    };
    for (const Case& c : cases) {
        const TRun result = SiftText(c.file);
        EXPECT_EQ(result.Status, 0) << c.what << ": " << result.Err;
        EXPECT_EQ(result.Out, c.out) << c.what;
        EXPECT_EQ(result.Err, "") << c.what;
    }
}

TEST(SiftOccupiedTool, WriteFailureIsReported) {
    // Writes to /dev/full fail as on a full disk, so the test needs no real one; systems without
    // the device skip it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is absent";
    TTempDir dir;
    const std::string file =
        dir.Write("sift_full.mp", ModelFile("Pop A,1,2\n", "1\n", "Pop. 1\n10\n"));
    const TRun result = runprogram::RunOrFail(RANGELIB_SIFTOCCUPIED, {file, "2000"}, "/dev/full");
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err.rfind("Cannot write the listing: No space left on device", 0), 0u)
        << result.Err;
}

TEST(SiftOccupiedTool, ListsModelFilesLikeAPlainReading) {
    // A generated model of many runs of years, which the listing formats on several threads.
    TTempDir generated;
    const std::string many = generated.File("many_runs.mp");
    const TRun made =
        runprogram::RunOrFail(RANGELIB_GENERATE, {many, "150", "100", "90", "3", "--scattered"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    std::vector<std::string> paths = {std::string(RANGELIB_EXAMPLES) + "/southward.mp", many};
    const std::string real = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    if (std::filesystem::exists(real))
        paths.push_back(real);
    else
        std::printf("the real model file %s is absent; checking the shipped example only\n",
                    real.c_str());
    for (const std::string& path : paths) {
        const TRun result = Sift({path, "1990"});
        EXPECT_EQ(result.Status, 0) << path << result.Err;
        EXPECT_EQ(result.Err, "") << path;
        const std::string expected = ReferenceListing(path, 1990);
        // Two empty listings would compare equal, so this makes sure that there is enough text to
        // compare.
        EXPECT_GT(expected.size(), 1000u) << path;
        EXPECT_EQ(result.Out, expected) << path;
    }
}
