// A model too large for the memory a tool may take: every tool says which file it could not read
// and about how much that needs, ends with status 2 and leaves the file it would have written as
// it was. The limit is the address space (ulimit -v) of a shell that starts the tool: 32 MB more
// than the least, to a few megabytes, in which the tool reads a small model, so that the test
// does not depend on what the tool's libraries take, and the large model's list of patches fits;
// its values need some 160 MB.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

using runprogram::ReadFile;
using runprogram::TRun;
using runprogram::TTempDir;

const std::string kSmall = std::string(RANGELIB_EXAMPLES) + "/southward.mp";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizers reserve terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A model of 4000 patches and 5000 time steps: 20 million values (160 MB once read) in 60 MB of
// text.
std::string WriteLargeModel(const TTempDir& dir) {
    const std::string path = dir.File("large.mp");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const int patches = 4000, steps = 5000;
    std::string text = "Metapopulation input file (5.1)\nToo large for the limit\n1.0\n";
    for (int p = 1; p <= patches; ++p)
        text += "Pop " + std::to_string(p) + "," + std::to_string(p % 64) + "," +
                std::to_string(p / 64) + "\n";
    text += "Migration\n";
    std::string block;
    for (int k = 0; k < steps; ++k) block += "10\n";
    text += "Pop. ALL\n" + block;
    std::fwrite(text.data(), 1, text.size(), file);
    for (int p = 1; p <= patches; ++p) {
        const std::string header = "Pop. " + std::to_string(p) + "\n";
        std::fwrite(header.data(), 1, header.size(), file);
        std::fwrite(block.data(), 1, block.size(), file);
    }
    std::fclose(file);
    return path;
}

// The tool run by a shell under an address space of `kilobytes`. With one arena of the C
// library's allocator: a thread's own arena reserves 64 MB at once, which makes where a tight
// limit is met depend on the threads' timing.
TRun RunLimited(long kilobytes, const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all = {
        "-c",
        "ulimit -v " + std::to_string(kilobytes) + " && MALLOC_ARENA_MAX=1 exec \"$0\" \"$@\"",
        program};
    all.insert(all.end(), args.begin(), args.end());
    return runprogram::RunOrFail("/bin/sh", all);
}

// The least address space, to 4 MB, in which the tool reads the small model; 0 when it needs more
// than 4 GB.
long LeastLimit(const std::string& program, const std::vector<std::string>& args) {
    const auto fits = [&](long kilobytes) {
        return RunLimited(kilobytes, program, args).Status == 0;
    };
    long low = 0, high = 16 << 10;  // low fails (or is nothing), high fits
    while (!fits(high)) {
        low = high;
        high *= 2;
        if (high > (4L << 20)) return 0;
    }
    while (high - low > (4 << 10)) {
        const long middle = (low + high) / 2;
        (fits(middle) ? high : low) = middle;
    }
    return high;
}

struct TTool {
    const char* Name;
    std::string Program;
    std::vector<std::string> Options;  // after the model and the start year; OUTPUT: the file
};

}  // namespace

TEST(OutOfMemory, EveryToolNamesTheFileExitsWith2AndLeavesTheOutput) {
    if (kSanitized) GTEST_SKIP() << "address space limits do not apply under the sanitizers";
    TTempDir dir;
    // The runs that find the limit write apart: a run that the limit ends inside GDAL may leave
    // its temporary file (GDAL's allocator ends the process when it runs out).
    TTempDir probes;
    const std::string large = WriteLargeModel(dir);
    std::vector<TTool> tools = {
        {"SiftOccupied", RANGELIB_SIFTOCCUPIED, {}},
        {"RangeMetrics", RANGELIB_RANGEMETRICS, {"--output", "OUTPUT"}},
        {"RangeMetrics, a section column",
         RANGELIB_RANGEMETRICS,
         {"--columns", "year,occupied_mean", "--output", "OUTPUT"}},
        {"RangeReport", RANGELIB_RANGEREPORT, {"--output", "OUTPUT"}},
    };
#ifdef RANGELIB_RANGEEXPORT
    tools.push_back({"RangeExport", RANGELIB_RANGEEXPORT, {"--output", "OUTPUT"}});
#endif
    const std::regex message("\"" + large +
                             "\": not enough memory to read the file \\(it needs about "
                             "1[5-9]0 MB\\)\n");
    for (const TTool& tool : tools) {
        SCOPED_TRACE(tool.Name);
        const std::string earlier = "an earlier file\n";
        const std::string output = dir.Write("output", earlier);
        const auto args = [&](const std::string& model) {
            std::vector<std::string> all = {model, "2000"};
            for (const std::string& option : tool.Options)
                all.push_back(option == "OUTPUT" ? probes.File("small-output") : option);
            return all;
        };
        const long limit = LeastLimit(tool.Program, args(kSmall));
        if (limit == 0) {
            ADD_FAILURE() << "the small model needs more than 4 GB of address space";
            continue;
        }
        std::vector<std::string> largeArgs = args(large);
        for (std::string& arg : largeArgs)
            if (arg == probes.File("small-output")) arg = output;
        const TRun run = RunLimited(limit + (32 << 10), tool.Program, largeArgs);
        EXPECT_EQ(run.Status, 2) << run.Err;
        EXPECT_TRUE(std::regex_match(run.Err, message)) << run.Err << " under " << limit << " kB";
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadFile(output), earlier);
        EXPECT_EQ(dir.Names(), (std::vector<std::string>{"large.mp", "output"}));
    }
}
