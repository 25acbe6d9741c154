#pragma once

#include <rangelib/TRangeRequest.h>

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib::apps {

// The command-line options of a request (TRangeRequest), for the tools that compute figures
// (RangeMetrics, RangeReport, RangeExport): each a CLI11 option named after the library's option
// ("--cell-length" for cell_length), with the library's default, whose text the library checks
// as CLI11 reads it; the library's pairings become CLI11's needs and excludes (so that --help
// lists them and CLI11 refuses them in its order). After the parse, Fill hands the texts given to
// the request, which checks what depends on more than one option.
//
// A tool adds each option with its help text, one line each; the values, defaults and reasons
// are the library's.
class TRequestOptions {
  public:
    // A validator of a whole number from low to high, for the tools' own options (--jobs): CLI11
    // puts the option's name in front of the reason the library gives.
    static CLI::Validator WholeFrom(long long low, long long high);

    // Declares the library's option on the app, with its help text and the name of its value in
    // --help; a list option (columns, thresholds) takes one comma-separated list per use. The
    // texts are kept in this object, which must outlive the parse.
    CLI::Option* Add(CLI::App& app, std::string_view option, std::string help,
                     std::string typeName);
    // --table, with the library's table names.
    CLI::Option* AddTable(CLI::App& app, std::string help);
    // The options of the figures and of the map units, which RangeMetrics, RangeReport and
    // RangeExport share: --axis, --proportion, --clean, --smooth, --window, --alpha, --scale,
    // --georef and --cell-length, with the library's pairings among the options declared.
    void AddFigureOptions(CLI::App& app);

    // After the parse: gives the request the texts of the options given and the table, and
    // checks it (TRangeRequest::Check). Throws CLI::ValidationError with the library's message.
    void Fill(const CLI::App& app, TRangeRequest& request) const;

  private:
    void AddPairings();

    std::map<std::string, std::string, std::less<>> Texts;
    std::map<std::string, std::vector<std::string>, std::less<>> Lists;
    std::map<std::string, CLI::Option*, std::less<>> Declared;
    std::string Table;
    CLI::Option* TableOption = nullptr;
};

}  // namespace rangelib::apps
