// The reader on several threads against the reader on one: on the fuzzers' seeds and kept
// inputs, on generated models of every shape, on those models cut short at many places, and on
// results with headers out of place, and from streams that fail, the loaded collection or the
// failure (which one, and its message) must be the same, whatever the pieces' size and the
// number of threads.

#include <gtest/gtest.h>
#include <rangelib/TMPParser.h>
#include <rangelib/detail/TNumberText.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "RangeTestSupport.h"
#include "RunProgram.h"

using rangelib::detail::TNumberText;

using namespace rangelib;

namespace {

// Serves the text `step` bytes at a time, and fails when asked for the bytes at `failAt`: the
// stream's reads then return short, and the reader meets the failure where it reads ahead.
class FailingStreamBuffer : public std::streambuf {
  public:
    FailingStreamBuffer(std::string_view text, std::size_t step, std::size_t failAt)
        : Text(text), Step(step), FailAt(failAt) {}

  protected:
    int_type underflow() override {
        if (At >= FailAt) throw std::runtime_error("the device failed");
        if (At >= Text.size()) return traits_type::eof();
        const std::size_t n = std::min({Step, Text.size() - At, FailAt - At});
        char* begin = const_cast<char*>(Text.data() + At);
        setg(begin, begin, begin + n);
        At += n;
        return traits_type::to_int_type(*begin);
    }

  private:
    std::string_view Text;
    std::size_t Step;
    std::size_t FailAt;
    std::size_t At = 0;
};

// Every patch with its name, location and series, or the failure of the load; the stream fails
// at `failAt`, when given.
std::string Outcome(std::string_view text, int32_t startYear, const TMPParser::TReading& reading,
                    std::size_t failAt = std::string_view::npos) {
    FailingStreamBuffer buffer(text, 7, failAt);
    std::istream stream(&buffer);
    try {
        const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(stream, startYear, reading));
        std::string described = rangetest::Snapshot(*patches);
        TNumberText::AppendGeneral(described, patches->GetResolution());
        return described;
    } catch (const char* message) {
        return std::string("[") + message + "]";
    } catch (const std::runtime_error& error) {
        return std::string("[") + error.what() + "]";
    }
}

// The readings compared with one thread: pieces from a byte (every line a piece of its own) to
// larger than the inputs, on two and three threads, with the parallel reading always on; and
// with it on only from more text than a round, so that far more is held before the first round
// than a round parses (the rest joins the next rounds).
std::vector<TMPParser::TReading> ManyThreads() {
    std::vector<TMPParser::TReading> readings;
    for (const unsigned threads : {2u, 3u})
        for (const std::size_t pieceBytes : {1, 13, 200, 4096, 1 << 20})
            readings.push_back({threads, pieceBytes, 0});
    for (const std::size_t pieceBytes : {13, 200}) readings.push_back({3, pieceBytes, 4096});
    return readings;
}

void ExpectSameOutcomes(std::string_view text, int32_t startYear, const std::string& what,
                        std::size_t failAt = std::string_view::npos) {
    const std::string one = Outcome(text, startYear, {1, 1 << 20, 0}, failAt);
    for (const TMPParser::TReading& reading : ManyThreads()) {
        ASSERT_EQ(Outcome(text, startYear, reading, failAt), one)
            << what << ": " << reading.Threads << " threads, pieces of " << reading.PieceBytes
            << " bytes";
    }
}

std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A model written by GenerateMP with the given shape options.
std::string GeneratedModel(const runprogram::TTempDir& folder, const std::string& name,
                           std::vector<std::string> arguments) {
    const std::string path = folder.File(name);
    arguments.insert(arguments.begin(), path);
    const std::optional<runprogram::TRun> run = runprogram::Run(RANGELIB_GENERATE, arguments);
    if (!run || run->Status != 0) ADD_FAILURE() << "GenerateMP failed";
    return ReadBytes(path);
}

}  // namespace

TEST(ParallelReadingTest, FuzzSeedsAndKeptInputs) {
    for (const auto& file : FilesIn(RANGELIB_FUZZ_DIR "/seeds"))
        ExpectSameOutcomes(ReadBytes(file), 1990, file.string());
    for (const auto& file : FilesIn(RANGELIB_FUZZ_DIR "/regressions")) {
        const std::string bytes = ReadBytes(file);
        const FuzzInput input =
            SplitFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ExpectSameOutcomes(input.Text, input.StartYear, file.string());
    }
}

TEST(ParallelReadingTest, GeneratedModelsWholeCutAndFailing) {
    const runprogram::TTempDir folder;
    const std::vector<std::pair<std::string, std::vector<std::string>>> shapes = {
        {"dense", {"6", "5", "9"}},
        {"scattered", {"6", "5", "9", "3", "--scattered"}},
        {"sparse", {"8", "5", "12", "4", "--occupied", "0.05"}},
    };
    for (const auto& [name, arguments] : shapes) {
        const std::string model = GeneratedModel(folder, name + ".mp", arguments);
        ASSERT_FALSE(model.empty());
        ExpectSameOutcomes(model, 1990, name);
        const std::size_t results = model.find("Pop. ALL");
        ASSERT_NE(results, std::string::npos);
        // Cut short at many places of the results: inside values, at the end of a line, inside
        // and after a header, after the last block.
        for (std::size_t cut = results; cut < model.size(); cut += 37)
            ExpectSameOutcomes(model.substr(0, cut), 1990, name + " cut at " + std::to_string(cut));
        // A stream that fails there instead: the failure, or the collection where it comes
        // after the last block, whatever was read ahead of it.
        for (std::size_t fail = results; fail < model.size(); fail += 41)
            ExpectSameOutcomes(model, 1990, name + " failing at " + std::to_string(fail), fail);
    }
}

// Lines that look like headers where values belong, blocks that name unknown or repeated
// patches, short lines inside blocks and CR LF endings: the pieces cut at such lines must not
// count, and the failure that comes first in the file wins.
TEST(ParallelReadingTest, IrregularResults) {
    const std::string list = "Pop A,1,2\nPop B,3,4\nPop C,5,6\nMigration\n";
    const std::string all = "Pop. ALL\n10\n20\n30\n";
    struct Case {
        const char* what;
        std::string results;
    };
    const Case cases[] = {
        {"regular", "Pop. 1\n1\n2\n3\nPop. 2\n4\n5\n6\nPop. 3\n7\n8\n9\nOccupancy\n1\n"},
        {"values that read like headers",
         "Pop. 1\nPop. 2\n2\nPop. 3\nPop. 2\n4\nPop. 1\n6\nPop. 3\nPop. 3\nPop. 3\nPop. 3\n"},
        {"a patch named twice", "Pop. 2\n1\n2\n3\nPop. 2\n4\n5\n6\nPop. 1\n7\n8\n9\n"},
        // Its header and values longer than a round of small pieces: read line by line, after
        // the blocks of the rounds before it have their values, and overwriting one of them.
        {"the last block longer than a round, naming a patch again",
         "Pop. 1\n1\n2\n3\nPop. 2\n4\n5\n6\nPop. 1 (named again, with a long header line)\n"
         "100000000001\n100000000002\n100000000003\n"},
        {"an unknown patch, then the input ends early",
         "Pop. 1\n1\n2\n3\nPop. 9\n4\n5\n6\nPop. 3\n7\n"},
        {"the input ends early, then an unknown patch would come",
         "Pop. 1\n1\n2\n3\nPop. 2\n4\n5\n"},
        {"short and blank lines inside blocks",
         "Pop. 1\n\n1\nx\n22\n\r\n33\nPop. 2\n44\n\n55\n66\nPop. 3\n7\n8\n99"},
        {"CR LF", "Pop. 1\r\n1\r\n2\r\n3\r\nPop. 2\r\n4\r\n5\r\n6\r\nPop. 3\r\n7\r\n8\r\n9\r\n"},
        {"one block missing", "Pop. 1\n1\n2\n3\nPop. 2\n4\n5\n6\n"},
        {"one block missing, a line after the last values", "Pop. 1\n1\n2\n3\nPop. 2\n4\n5\n6\n\n"},
        {"no line feed at the end", "Pop. 1\n1\n2\n3\nPop. 2\n4\n5\n6\nPop. 3\n7\n8\n9"},
    };
    for (const Case& c : cases) {
        const std::string text = list + all + c.results;
        for (std::size_t cut = list.size(); cut <= text.size(); ++cut)
            ExpectSameOutcomes(text.substr(0, cut), 1990,
                               std::string(c.what) + " cut at " + std::to_string(cut));
    }
}

TEST(ParallelReadingTest, RealModel) {
    const std::string file = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    if (!std::ifstream(file)) GTEST_SKIP() << "the shared example model " << file << " is absent";
    ExpectSameOutcomes(ReadBytes(file), 2000, file);
}

// Results that take many rounds of the parallel reader, with a header line longer than a round
// (no whole line to parse: read line by line), a block whose values are longer than a round, and
// blocks that name patches again, across rounds and at the end; then cut short and failing in
// and around those blocks.
TEST(ParallelReadingTest, ManyRoundsWithLongLinesAndPatchesNamedAgain) {
    const int patches = 50;
    const int steps = 400;
    std::string text = "Metapopulation input file\n1.0\n";
    for (int p = 1; p <= patches; ++p)
        text += "Pop " + std::to_string(p) + "," + std::to_string(p) + ",2\n";
    text += "Migration\nPop. ALL\n";
    for (int k = 0; k < steps; ++k) text += "100\n";
    std::vector<std::size_t> marks;  // where the irregular blocks begin
    for (int b = 1; b <= patches; ++b) {
        int patch = b;
        std::string header = "Pop. " + std::to_string(b);
        std::string tail;  // after each value
        if (b == 20 || b == 35) {
            patch = b == 20 ? 19 : 12;  // named again: right after, and rounds later
            header = "Pop. " + std::to_string(patch);
        }
        if (b == patches) header = "Pop. 3";  // the last block names a patch again too
        if (b == 20 || b == patches) header += " " + std::string(100000, 'h');
        if (b == 35 || b == patches) tail = " " + std::string(300, '0');
        if (header.size() > 7 || !tail.empty()) marks.push_back(text.size());
        text += header + "\n";
        for (int k = 0; k < steps; ++k)
            text += std::to_string((k * 31 + patch) % 97) + " 1 0 9" + tail + "\n";
    }
    ExpectSameOutcomes(text, 1990, "whole");
    for (const std::size_t mark : marks)
        for (const std::size_t offset : {std::size_t{0}, std::size_t{5}, std::size_t{40000}}) {
            const std::size_t at = std::min(mark + offset, text.size() - 1);
            ExpectSameOutcomes(text.substr(0, at), 1990, "cut at " + std::to_string(at));
            ExpectSameOutcomes(text, 1990, "failing at " + std::to_string(at), at);
        }
}
