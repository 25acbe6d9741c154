// The table of bad requests (tests/fixtures/bad_requests.tsv), which the Python and R packages
// run too: RangeMetrics refuses each with the reason the table gives, spelt as the tools spell
// options, with status 1 (2 for a start year, which is read after the options) and nothing on
// standard output.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace {

struct TBadRequest {
    std::string Table;
    std::vector<std::pair<std::string, std::string>> Options;
    std::string Message;  // with the placeholders of the table
};

std::vector<TBadRequest> ReadTable() {
    std::ifstream input(std::string(RANGELIB_FIXTURES) + "/bad_requests.tsv");
    std::vector<TBadRequest> requests;
    std::string line;
    bool header = true;
    while (std::getline(input, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {  // table, options, message
            header = false;
            continue;
        }
        std::istringstream fields(line);
        TBadRequest request;
        std::string options;
        std::getline(fields, request.Table, '\t');
        std::getline(fields, options, '\t');
        std::getline(fields, request.Message);
        std::istringstream words(options);
        for (std::string word; words >> word;) {
            const std::size_t equals = word.find('=');
            request.Options.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        }
        requests.push_back(request);
    }
    return requests;
}

// The message as the tools spell it: {cell_length} --cell-length, {smooth=a|b} --smooth a or b,
// {table=a|b} --table a and b.
std::string ToolSpelling(const std::string& message) {
    std::string spelt;
    const std::regex placeholder(R"(\{([a-z_]+)(=([a-z|]+))?\})");
    std::sregex_iterator at(message.begin(), message.end(), placeholder), end;
    std::size_t from = 0;
    for (; at != end; ++at) {
        const std::smatch& match = *at;
        spelt += message.substr(from, static_cast<std::size_t>(match.position()) - from);
        from = static_cast<std::size_t>(match.position() + match.length());
        std::string name = match[1];
        for (char& c : name)
            if (c == '_') c = '-';
        spelt += "--" + name;
        if (!match[2].matched) continue;
        std::string values = match[3];
        const std::string joint = match[1] == "table" ? " and " : " or ";
        for (std::size_t bar; (bar = values.find('|')) != std::string::npos;)
            values.replace(bar, 1, joint);
        spelt += " " + values;
    }
    return spelt + message.substr(from);
}

TEST(BadRequests, RangeMetricsRefusesEachWithTheTablesReason) {
    const std::vector<TBadRequest> requests = ReadTable();
    ASSERT_FALSE(requests.empty());
    runprogram::TTempDir dir;
    for (const TBadRequest& request : requests) {
        std::vector<std::string> args = {"--table", request.Table};
        std::string startYear = "2000";
        for (const auto& [name, value] : request.Options) {
            if (name == "start") {
                startYear = value;
                continue;
            }
            std::string option = "--" + name;
            for (char& c : option)
                if (c == '_') c = '-';
            args.push_back(option);
            // A raster the options name lies in the temporary folder, and need not exist: the
            // request is refused before any file is read.
            args.push_back(value == "in.tif" ? dir.File("in.tif") : value);
        }
        args.push_back(std::string(RANGELIB_EXAMPLES) + "/southward.mp");
        args.push_back(startYear);
        const runprogram::TRun run = runprogram::RunOrFail(RANGELIB_RANGEMETRICS, args);
        const std::string message = ToolSpelling(request.Message);
        SCOPED_TRACE(request.Table + " " + message);
        EXPECT_EQ(run.Out, "");
        if (message.rfind("The start year", 0) == 0) {
            EXPECT_EQ(run.Status, 2);
            EXPECT_EQ(run.Err, message + "\n");
        } else {
            EXPECT_EQ(run.Status, 1);
            EXPECT_EQ(run.Err,
                      "RangeMetrics: " + message + "\nRun with --help for more information.\n");
        }
    }
}

}  // namespace
