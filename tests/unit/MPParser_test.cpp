// The MP file reader: which lines it recognises, what it takes from them, and how it fails.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TMPParser.h>
#include <rangelib/detail/TNumberText.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using rangelib::detail::TNumberText;

using namespace rangelib;

namespace {

std::unique_ptr<TPatches> Load(const std::string& text, int32_t startYear = 1990) {
    std::istringstream input(text);
    return std::unique_ptr<TPatches>(TMPParser::LoadMP(input, startYear));
}

// "resolution | name(x,y):year=value,... | ..." in collection order.
std::string Describe(const TPatches& patches) {
    std::string text;
    TNumberText::AppendGeneral(text, patches.GetResolution());
    patches.ForEachPatch([&](const TPatch& patch) {
        text += " | " + patch.Name + "(";
        TNumberText::AppendGeneral(text, patch.GetX());
        text += ",";
        TNumberText::AppendGeneral(text, patch.GetY());
        text += "):";
        bool first = true;
        patch.Years.ForEach([&](int32_t year, double value) {
            if (!first) text += ",";
            first = false;
            TNumberText::AppendInteger(text, year);
            text += "=";
            TNumberText::AppendGeneral(text, value);
        });
    });
    return text;
}

std::string LoadAndDescribe(const std::string& text, int32_t startYear = 1990) {
    return Describe(*Load(text, startYear));
}

// What a load throws: the C string of a look-up failure or the message of a runtime error.
std::string LoadError(const std::string& text, int32_t startYear = 1990) {
    try {
        Load(text, startYear);
    } catch (const char* message) {
        return message;
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

// The smallest file of the accepted shape: two patches, two time steps.
const std::string kExample =
    "header text\n2.5 km\nPop1,10,20\nB,30.5,40,skipped field\nMigration\nPop. ALL\n180\n190\n"
    "Pop. 2\n60\n80\nPop. 1\n120\n110\n";
const std::string kExampleLoaded =
    "2.5 | B(30.5,40):1990=60,1991=80 | Pop1(10,20):1990=120,1991=110";

// One patch, a results section of `steps` ALL lines, and one block with the given lines.
std::string OnePatchFile(const std::string& allBlock, const std::string& block) {
    return "Pop A,1,2\nMigration\nPop. ALL\n" + allBlock + "Pop. 1\n" + block;
}

}  // namespace

TEST(TokenizeTest, RunsFreeOfTheDelimiters) {
    struct Case {
        std::string text, delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a,b,,c,", ",", {"a", "b", "c"}},
        {",,", ",", {}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"mean 3 km", "km", {"ean 3 "}},
        {"Pop. 1 extra", ". ", {"Pop", "1", "extra"}},
        {" A ,1", ",", {" A ", "1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tokens = {"kept"};
        TMPParser::Tokenize(c.text, tokens, c.delimiters);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(tokens, expected) << c.text;
    }
}

TEST(ParsePatchLineTest, NameAndCoordinatesFromTheFirstThreeFields) {
    struct Case {
        std::string line, name;
        double x, y;
    };
    const Case cases[] = {
        {"Pop 1,199.500,279.300,0,EX", "Pop 1", 199.5, 279.3},
        {" A ,1,2", " A ", 1, 2},
        {"A,,5,6", "A", 5, 6},
        {"A,1,2,3,4", "A", 1, 2},
        {"A,7", "A", 7, 0},
        {"A", "A", 0, 0},
        {"", "", 0, 0},
        {",,,", "", 0, 0},
        {"A,x,1e400", "A", 0, HUGE_VAL},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TPatch> patch(TMPParser::ParsePatchLine(c.line));
        EXPECT_EQ(patch->Name, c.name) << c.line;
        EXPECT_EQ(patch->Label, "") << c.line;
        EXPECT_EQ(patch->GetX(), c.x) << c.line;
        EXPECT_EQ(patch->GetY(), c.y) << c.line;
        EXPECT_TRUE(patch->Years.empty());
    }
}

TEST(LoadMPTest, ReadsTheExampleShape) {
    EXPECT_EQ(LoadAndDescribe(kExample), kExampleLoaded);
    EXPECT_EQ(LoadAndDescribe(kExample, -1),
              "2.5 | B(30.5,40):-1=60,0=80 | Pop1(10,20):-1=120,0=110");
}

TEST(LoadMPTest, LineEndings) {
    std::string crlf;
    for (char c : kExample) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(LoadAndDescribe(crlf), kExampleLoaded);
    // The last line needs no line feed, and a carriage return that ends it is dropped.
    const std::string unterminated = kExample.substr(0, kExample.size() - 1);
    EXPECT_EQ(LoadAndDescribe(unterminated), kExampleLoaded);
    EXPECT_EQ(LoadAndDescribe(unterminated + "\r"), kExampleLoaded);
    EXPECT_EQ(LoadAndDescribe("Pop A,1,2\r"), "1 | Pop A(1,2):");
    EXPECT_EQ(LoadAndDescribe("Pop A\r\r\n"), "1 | Pop A\r(0,0):");
}

TEST(LoadMPTest, Resolution) {
    struct Case {
        std::string lines;
        double resolution;
    };
    const Case cases[] = {
        {"2.5 km\n", 2.5},
        {"mean 3 km\n", 3},  // the leading m is a delimiter
        {"time 3 km\n", 0},  // the text before the first m is "ti"
        {"km\n", 0},         // no run free of k and m
        {"   km\n", 0},      // a run of spaces only
        {"2.5 km\n7 km\n", 2.5},
        {"no resolution\n", 1},
        {"Pop A,1,2\nMigration\nPop. ALL\n2 km\nPop. 1\n50\n",
         1},  // lines inside the results section are never read for it
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.lines)->GetResolution(), c.resolution) << c.lines;
    // A resolution line inside the population list is also a patch line.
    EXPECT_EQ(LoadAndDescribe("Pop A,1,2\n4 km,3,4\nMigration\n"), "4 | 4 km(3,4): | Pop A(1,2):");
}

TEST(LoadMPTest, PopulationList) {
    struct Case {
        std::string text, loaded;
    };
    const Case cases[] = {
        // The first line holding a marker is itself a patch line; markers are case-sensitive.
        {"Title of Population study\nA,1,2\nMigration\n",
         "1 | A(1,2): | Title of Population study(0,0):"},
        {"pop study\nA,1,2\n", "1"},
        {"x.KCH,1,2\nMigration\nB,3,4\n", "1 | x.KCH(1,2):"},
        {"x.DCH,1,2\n", "1 | x.DCH(1,2):"},
        {"Pop Migration\nA,1,2\n", "1"},
        // Inside the list every line but the ending line is a patch line, blank lines too.
        {"Pop A,1,2\n\nx y,5,6\nMigration\n", "1 | (0,0): | Pop A(1,2): | x y(5,6):"},
        // A later patch of the same name replaces the earlier one.
        {"Pop A,1,2\nPop A,3,4\n", "1 | Pop A(3,4):"},
        {"", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadAndDescribe(c.text), c.loaded) << c.text;
}

TEST(LoadMPTest, ResultsSection) {
    struct Case {
        const char* what;
        std::string text, loaded;
    };
    const Case cases[] = {
        {"a blank ALL line counts", OnePatchFile("1\n\n3\n4\n", "50\n60\n70\n80\n"),
         "1 | Pop A(1,2):1990=50,1991=60,1992=70,1993=80"},
        {"short lines are skipped, two characters count", OnePatchFile("1\n2\n", "\n5\n50\n\n60\n"),
         "1 | Pop A(1,2):1990=50,1991=60"},
        {"the first space-separated token", OnePatchFile("1\n", "  12.5 3 4\n"),
         "1 | Pop A(1,2):1990=12.5"},
        {"a line of spaces reads 0", OnePatchFile("1\n", "   \n"), "1 | Pop A(1,2):1990=0"},
        {"T = 0", OnePatchFile("", ""), "1 | Pop A(1,2):"},
        {"header without space", "Pop A,1,2\nMigration\nPop. ALL\n1\nPop.1\n90\n",
         "1 | Pop A(1,2):1990=90"},
        {"header with extra words", "Pop A,1,2\nMigration\nPop. ALL\n1\nPop. 1 extra\n90\n",
         "1 | Pop A(1,2):1990=90"},
        {"the same block twice; a patch without block",
         "Pop A,1,2\nPop B,3,4\nMigration\nPop. ALL\n1\nPop. 2\n10\nPop. 2\n20\nlater\n",
         "1 | Pop A(1,2): | Pop B(3,4):1990=20"},
        {"duplicate names: as many blocks as names",
         "Pop A,1,2\nPop A,3,4\nMigration\nPop. ALL\n1\nPop. 1\n10\nPop. 2\n20\n",
         "1 | Pop A(3,4):1990=10"},
        {"both numbers of a repeated name denote the patch at its later place",
         "Pop A,1,2\nPop B,5,5\nPop A,3,4\nMigration\nPop. ALL\n1\nPop. 1\n10\nPop. 3\n30\n",
         "1 | Pop A(3,4):1990=30 | Pop B(5,5):"},
        {"a number the list did not give denotes the patch of a blank list line",
         "Pop A,1,2\n\nMigration\nPop. ALL\n1\nPop. 7\n10\nPop. 0\n20\n",
         "1 | (0,0):1990=20 | Pop A(1,2):"},
        {"nothing after the line that follows the last block is read",
         OnePatchFile("1\n", "50\nPop. 1\n60\nPop. ALL\n"), "1 | Pop A(1,2):1990=50"},
        {"no patches", "Pop Migration\nPop. ALL\n1\nPop. 1\n", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadAndDescribe(c.text), c.loaded) << c.what;
}

TEST(LoadMPTest, Failures) {
    struct Case {
        const char* what;
        std::string text;
        int32_t startYear;
        std::string error;  // the start of the message
    };
    const std::string endsEarly = "the MP input: the results section ends early";
    const Case cases[] = {
        {"unknown patch number", OnePatchFile("1\n", "").replace(31, 6, "Pop. 2"), 1990,
         "Patch does not exist"},
        {"patch number 0", "Pop A,1,2\nMigration\nPop. ALL\nPop. x\n", 1990,
         "Patch does not exist"},
        {"a header without a second token", "Pop A,1,2\nMigration\nPop. ALL\n1\nPop.\n", 1990,
         "Patch does not exist"},
        {"a number beyond 32 bits does not wrap",
         "Pop A,1,2\nMigration\nPop. ALL\nPop. 4294967297\n", 1990, "Patch does not exist"},
        {"no header after the ALL block", "Pop A,1,2\nMigration\nPop. ALL\n1\n2\n", 1990,
         endsEarly},
        {"a block short of values", OnePatchFile("1\n2\n", "50\n"), 1990, endsEarly},
        {"a block short of values, blank lines at the end", OnePatchFile("1\n2\n", "5\n\n\n"), 1990,
         endsEarly},
        {"a block still needed", "Pop A,1,2\nPop B,1,2\nMigration\nPop. ALL\n1\nPop. 1\n5\n", 1990,
         endsEarly},
        {"the last year beyond 32 bits", OnePatchFile("1\n2\n", "5\n6\n"), 2147483647,
         "the MP input: the last year"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError(c.text, c.startYear).rfind(c.error, 0), 0u)
            << c.what << ": " << LoadError(c.text, c.startYear);
    // Ending right where the reader would read its one extra line is no error, and the last
    // year may be the largest one.
    EXPECT_EQ(LoadError(OnePatchFile("1\n", "50\n")), "no error");
    EXPECT_EQ(LoadAndDescribe(OnePatchFile("1\n", "50\n"), 2147483647),
              "1 | Pop A(1,2):2147483647=50");
    EXPECT_EQ(LoadAndDescribe(OnePatchFile("", ""), 2147483647), "1 | Pop A(1,2):");
}

TEST(LoadMPTest, FailedStreamIsAnError) {
    std::ifstream missing("/nonexistent/file.mp");
    EXPECT_THROW(TMPParser::LoadMP(missing, 1990), std::runtime_error);
}

TEST(LoadMPTest, FileErrorsNameTheFileAndTheReason) {
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {"/nonexistent/file.mp", "No such file or directory"},
        {std::filesystem::temp_directory_path().string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        try {
            delete TMPParser::LoadMP(c.path, 1990);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(LoadMPTest, FileFormReadsLongFilesInChunks) {
    // Enough values to cross several read buffers, a line longer than one buffer, and no
    // line feed at the end.
    const auto path = std::filesystem::temp_directory_path() / "sift_long_test.mp";
    {
        std::ofstream out(path, std::ios::binary);
        out << "Pop " << std::string(3 << 20, 'n') << ",1,2\nPop B,3,4\nMigration\nPop. ALL\n";
        for (int i = 0; i < 100000; ++i) out << "1\n";
        for (int block = 1; block <= 2; ++block) {
            out << "Pop. " << block << "\n";
            for (int i = 0; i < 100000; ++i)
                out << i * block << " 0 0 0" << (i < 99999 || block < 2 ? "\n" : "");
        }
    }
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path.string(), 0));
    std::filesystem::remove(path);
    ASSERT_EQ(patches->GetNumPatches(), 2);
    const TPatch* b = patches->GetPatch("Pop B");
    EXPECT_EQ(b->GetMinYear(), 0);
    EXPECT_EQ(b->GetMaxYear(), 99999);
    EXPECT_EQ(b->GetYear(99999), 199998);
    const TPatch* longName = patches->GetPatch("Pop " + std::string(3 << 20, 'n'));
    EXPECT_EQ(longName->GetYear(12345), 12345);
}

TEST(LoadMPTest, StreamFormReadsLinesAcrossItsGrowingBuffer) {
    // Lines of many lengths, so that line ends fall on and around every buffer boundary while
    // the buffer grows, and one line longer than the largest buffer.
    std::string text = "Pop\n";
    std::size_t lines = 0;
    for (std::size_t length = 1; text.size() < (3u << 20); length = length % 5000 + 7, ++lines)
        text += "P" + std::to_string(lines) + std::string(length, ' ') + ",1,2\n";
    text += std::string(2u << 20, 'L') + ",3,4";
    std::unique_ptr<TPatches> patches = Load(text);
    EXPECT_EQ(patches->GetNumPatches(), static_cast<int>(lines) + 2);
    EXPECT_TRUE(patches->PatchExists("P0 "));
    EXPECT_EQ(patches->GetPatch(std::string(2u << 20, 'L'))->GetY(), 4);
}

TEST(LoadMPTest, RealModelFile) {
    const std::string path = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "the real model file " << path << " is absent";
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 1990));
    EXPECT_EQ(patches->GetNumPatches(), 263);
    EXPECT_EQ(patches->GetResolution(), 1.0);  // the file has no "km" line
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches.get());
    ASSERT_EQ(years.size(), 100u);
    EXPECT_EQ(years.front(), 1990);
    const TPatch* first = patches->GetPatch("Pop 1");
    EXPECT_EQ(first->GetX(), 199.5);
    EXPECT_EQ(first->GetY(), 279.3);
    patches->ForEachPatch([](const TPatch& patch) { EXPECT_EQ(patch.Years.size(), 100u); });
}
