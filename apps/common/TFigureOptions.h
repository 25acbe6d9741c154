#pragma once

#include <rangelib/TRangeTable.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace rangelib::apps {

// The command-line options that choose the range figures, shared by the tools that compute them
// (RangeMetrics and RangeReport), so that both take the same names and values and refuse bad
// ones with the same messages: --axis, --proportion, --clean, --smooth, --window, --alpha and
// --scale. The values and the reasons they are refused are the library's (TRangeOptions), as in
// the Python and R packages; here they become CLI11 options.
class TFigureOptions {
  public:
    // A validator of a whole number from low to high, for the tools' own options (--jobs): CLI11
    // puts the option's name in front of the reason the library gives.
    static CLI::Validator WholeFrom(long long low, long long high);

    // The options that shape the yearly series (all but --scale), for a tool that refuses them
    // where they do not apply.
    static const std::vector<std::string>& SeriesOptionNames();

    // Declares the options on the app; their texts are kept in this object, which must outlive
    // the parse.
    void Declare(CLI::App& app);
    // The settings the parsed texts give (CLI11 has checked each of them).
    TRangeSettings Settings() const;
    // Throws CLI::ValidationError for options given that the chosen smoothing does not use.
    void CheckCombination(const CLI::App& app) const;
    // With --georef: reads the raster's grid and reference system into the settings. Throws
    // TFileError (naming the raster and the reason) when it cannot.
    void ReadGeoreference(TRangeSettings& settings) const;

    // The texts as given (or their defaults), checked and with their case settled, for tools
    // that show the options used.
    std::string Axis = "Y";
    std::string Proportion = "0.1";
    std::string Clean;  // empty: no cleaning
    std::string Smooth = "none";
    std::string Window = "3";
    std::string Alpha = "0.5";
    std::string Scale = "1";
    std::string Georef;  // the habitat raster; empty: none
    std::string CellLength;

  private:
    CLI::Option* ScaleOption = nullptr;  // whether --scale was given (TRangeSettings::ScaleGiven)
};

}  // namespace rangelib::apps
