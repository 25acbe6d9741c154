#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeLayers.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TRedList.h>
#include <rangelib/TScenarioComparison.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rangelib {

// Everything a front end can ask of the library for a model: the files and the start year, the
// table (years, patches, summary, risk, crossings, redlist), the columns, the options of the
// figures (axis, proportion, clean, smooth, window, alpha), the map units (scale, or a
// georeference by a raster and the cell length), the thresholds, and the Red List's generation
// length and assessment year. The options' names, values, defaults, the
// rules of which options exclude or need each other and every message that refuses a request
// are here, once: RangeMetrics, RangeReport, RangeExport, the Python and the R package fill a
// request from their own arguments and hand it over, so that they take the same requests and
// refuse bad ones for the same reasons, each with the option spelt as its users write it
// ("--window" or "window").
//
// A front end gives the values (Give), as it holds them: the tools as texts, the packages as
// texts, numbers and lists. Check then reads every value and checks the combinations, in the
// order the tools check their command line, and throws TRequestError for the first refused
// option. ReadGeoreference reads the raster; the computing calls then give the result: the
// table of a file (Compute), the report's figures (Report) or the map layers (Layers).
//
// Adding an option: a line in Options() (its name, kind, default), its reading in the request's
// source, a rule in Check where it depends on others; then its line on the command line and in
// the packages' documentation. The packages pass any option they are given on to here.
class TRangeRequest {
  public:
    // The tables: Years and Patches from the population blocks; Summary, Risk and Crossings from
    // the result sections after them; Comparison and Differences (scenarios against a baseline,
    // TScenarioComparison) and RedList (TRedList) from both.
    enum class TTable {
        Years,
        Patches,
        Summary,
        Risk,
        Crossings,
        Comparison,
        Differences,
        RedList
    };
    // What the request is for: a table, a report page (the years table's options, and the Red
    // List's, which add its section) or the map layers (the years table's options).
    enum class TProduct { Table, Report, Layers };

    // The values an option takes.
    enum class TKind {
        Name,     // one of a few names, in any case (axis, smooth)
        Decimal,  // a decimal number within a range (proportion, alpha, cell_length,
                  // generation_length)
        Whole,    // a whole number from 1 (clean, window)
        Year,     // a calendar year, a whole number of 32 bits (assessment_year)
        Scale,    // a factor above 0, or "resolution"
        Path,     // a file name (georef, baseline)
        Columns,  // names of columns of the years table, in order
        Numbers,  // decimal numbers, in order (thresholds)
    };

    struct TOption {
        std::string_view Name;  // as the packages name it; the tools write "--cell-length"
        TKind Kind;
        std::string_view Default;  // the value when it is not given, as a text; "" for none
        std::string_view Values;   // the values, as help texts show them: "{X,Y}", "(0, 1]"
    };
    // Every option, in the order their values are checked (the tools' order on --help).
    static const std::vector<TOption>& Options();
    static const TOption* FindOption(std::string_view name);

    // Two options that exclude each other, or of which one needs the other.
    struct TPairing {
        std::string_view Option;
        std::string_view Other;
        bool Excludes;  // else Option needs Other
    };
    static const std::vector<TPairing>& Pairings();

    // The tables by name, as --table takes them (in any case).
    static const std::vector<std::string_view>& TableNames();

    // How many files a front end reads at once: by default one per core, at most kMaxJobs (more
    // would only queue for the two or few dozen cores a machine has).
    static unsigned DefaultJobs();
    static constexpr long long kMaxJobs = 1024;

    // How a front end writes an option and a value in a message.
    struct TSpelling {
        std::string_view Prefix;  // before an option's name: "--" or ""
        char Separator;           // between the words of an option's name: '-' or '_'
        std::string_view Assign;  // between an option and the values it is set to
        std::string_view Quote;   // around each value
        // The tables as the front end chooses them: "--table " then the names, or the names of
        // the functions that give them.
        std::string_view TableChoice;
        std::vector<std::string_view> Tables;  // in the order of TTable
        // Every value comes as a text to be read (a command line); else numbers come as numbers
        // and a text where a number belongs is no number.
        bool ReadsText;
    };
    static const TSpelling& ToolSpelling();
    static const TSpelling& PythonSpelling();
    static const TSpelling& RSpelling();

    // A value as a front end holds it. `Shown` is the value as the front end writes it in a
    // message (Python's repr, R's deparse); the tools give texts, shown as they are.
    struct TValue {
        enum class TForm { Text, Number, Texts, Numbers, Other };
        TForm Form = TForm::Other;
        std::string Text;
        double Number = 0;
        std::vector<std::string> Texts;
        std::vector<double> Numbers;
        std::string Shown;

        static TValue OfText(std::string text, std::string shown = {});
        static TValue OfNumber(double number, std::string shown);
        static TValue OfTexts(std::vector<std::string> texts, std::string shown = {});
        static TValue OfNumbers(std::vector<double> numbers, std::string shown);
        static TValue OfOther(std::string shown);
    };

    // A refused request: what() is "<option>: <reason>" ("<option> requires <other>" for a
    // pairing), the option spelt as the front end spells it; the front end may put its own name
    // in front (RangeMetrics: ...).
    class TRequestError : public std::invalid_argument {
      public:
        TRequestError(std::string option, std::string reason, std::string_view separator = ": ");
        const std::string& Option() const { return OptionText; }
        const std::string& Reason() const { return ReasonText; }

      private:
        std::string OptionText;
        std::string ReasonText;
    };

    // The reason a text is refused as the value of an option, as the tools read it ("" when it
    // is taken; "table" for --table), and the text in the case the library lists the names in
    // (the axis, the smoothing, the table, "resolution"), for the tools' help and their report.
    static std::string CheckText(std::string_view option, std::string_view text);
    static std::string SettledText(std::string_view option, std::string_view text);

    explicit TRangeRequest(const TSpelling& spelling = ToolSpelling(),
                           TProduct product = TProduct::Table);

    const TSpelling& Spelling() const { return *Spelt; }
    // An option as the front end writes it: "--cell-length" or "cell_length".
    std::string Spell(std::string_view option) const;

    // The files; the front end reads them (Load, Compute), one request serving them all.
    std::vector<std::string> Files;

    // The calendar year of the first time step. As a text it is read as the tools have always
    // read it (as strtoll reads it: no digits read as 0); as a number (the packages) it must be
    // whole. Returns "" or the whole message ("The start year 3000000000 lies outside the range
    // of years, -2147483648 to 2147483647"); a refused year leaves the year as it was.
    std::string SetStartYear(std::string_view text);
    std::string SetStartYear(const TValue& value);
    int32_t StartYear() const { return Year; }

    void SetTable(TTable table) { Kind = table; }
    TTable Table() const { return Kind; }
    TProduct Product() const { return Purpose; }
    // Whether the table comes from the result sections (summary, risk, crossings).
    bool FromSections() const;
    // Whether the table compares the files with a baseline (comparison, differences).
    bool Compares() const;

    // Gives an option's value; a later value replaces an earlier one. Throws TRequestError for a
    // name that is no option.
    void Give(std::string_view option, TValue value);
    bool Given(std::string_view option) const;

    // The column of a table of several files that names each row's file.
    static constexpr std::string_view kFileColumn = "file";
    // With `file`, --columns may name "file": the column of the file's name that RangeMetrics
    // puts in front of a table of several files (and anywhere --columns asks).
    void AllowFileColumn(bool allowed) { FileColumnAllowed = allowed; }

    // Reads every value given and checks their combinations, in the order the tools check
    // their command line: each value, then the pairings, then what applies to which table and
    // smoothing, then the columns. Throws TRequestError for the first refused option.
    void Check();
    // After Check: reads the georeference's raster, when one is given (with GDAL). Throws
    // TFileError naming the raster and the reason when it cannot, and TRequestError (option
    // georef) when the Red List figures are asked for and the raster gives no km.
    void ReadGeoreference();

    // After Check: the settings of the figures (with the georeference once it is read).
    const TRangeSettings& Settings() const { return Figures; }
    // The chosen columns of the years table in order, std::nullopt for the file column; the
    // default table's when none are chosen.
    const std::vector<std::optional<TRangeTable::TColumnId>>& ColumnSlots() const { return Slots; }
    bool ColumnsChosen() const { return Given("columns"); }
    // The Red List's generation length and assessment year (after Check; the generation length
    // is 0 when none is given).
    const TRedList::TSettings& RedListSettings() const { return RedList; }
    // Whether the request asks for the Red List figures: the redlist table, a report with a
    // generation length, or the aoo or eoo columns. They need coordinates in km, which Check
    // (no scale and no raster) and ReadGeoreference (a raster not in metres) refuse otherwise.
    bool NeedsKilometres() const;

    // The thresholds of the risk table; nullptr for the distributions' values.
    const std::vector<double>* Thresholds() const {
        return ThresholdsGiven ? &ThresholdList : nullptr;
    }
    // The column names of the table asked for (the years table's without the file column; the
    // comparison tables' with theirs, which they always have).
    std::vector<std::string_view> ColumnNames() const;

    // After Check, for the comparison tables: the baseline, as given.
    const std::string& Baseline() const { return BaselinePath; }
    // The files a comparison reads, in the order of its rows: the baseline first, then Files
    // without those that name the baseline (TScenarioComparison::ScenarioFiles).
    std::vector<std::string> ComparedFiles() const;
    // The comparison table asked for, of the scenarios compared.
    const TFigureTable& ComparedTable(const TScenarioComparison& comparison) const;

    // The options as a report lists them, name and value as the tools write them, the
    // values as given (or their defaults).
    std::vector<std::pair<std::string, std::string>> ShownOptions() const;

    // Results ----------------------------------------------------------------------------------

    // The table of one file.
    struct TResult {
        std::unique_ptr<TRangeTable> Years;       // Table Years
        std::unique_ptr<TOccupiedTable> Patches;  // Table Patches
        std::unique_ptr<TFigureTable> Figures;    // Summary, Risk, Crossings
        // Comparison, Differences: the file's figures, to be compared (TScenarioComparison).
        std::unique_ptr<TScenarioComparison::TScenario> Scenario;
        const std::vector<std::string>& Warnings() const;
    };

    // Reads a file with the request's start year. The caller owns the result.
    TPatches* Load(const std::string& file,
                   const TMPParser::TReading& reading = TMPParser::TReading()) const;
    // The table asked for, of the file (`patches`: the file as read with the request's start
    // year, for the years, patches and comparison tables; nullptr reads it). The result
    // sections are read from the file when the table or its columns need them. Throws what the
    // reader and the tables throw. The caller owns the result.
    TResult* Compute(TPatches* patches, const std::string& file,
                     const TMPParser::TReading& reading = TMPParser::TReading()) const;
    // The report of one file: its figures (TRangeReport), which the report's page shows with
    // ShownOptions in its header. The caller owns the result.
    TRangeReport* Report(TPatches* patches, const std::string& file) const;
    // The Red List table of one file for a report with a generation length (nullptr without
    // one), from the same collection; `yearly` receives the yearly figures it read. Throws as
    // TRedList::OfModel does. The caller owns the result.
    TFigureTable* RedListOf(TPatches* patches, const std::string& file,
                            TRedList::TYearly* yearly = nullptr) const;
    // The map layers of one file. The caller owns the result.
    TRangeLayers* Layers(TPatches* patches, const std::string& file) const;

  private:
    struct TGiven {
        bool Given = false;
        TValue Value;
        std::string Text;  // the value as a report lists it
    };
    std::size_t Index(std::string_view option) const;
    std::string ReadValue(const TOption& option, const TValue& value, std::string& shown);
    void Refuse(std::string_view option, std::string reason) const;
    std::string Applies(std::initializer_list<TTable> tables) const;
    std::string TableText(std::initializer_list<TTable> tables) const;
    std::string_view KilometreOption() const;
    void CheckKilometres() const;

    const TSpelling* Spelt;
    TProduct Purpose;
    TTable Kind = TTable::Years;
    int32_t Year = 0;
    std::string StartYearText;  // as given, for the report
    bool FileColumnAllowed = false;
    std::vector<TGiven> Values;
    TRangeSettings Figures;
    std::vector<std::optional<TRangeTable::TColumnId>> Slots;
    std::vector<double> ThresholdList;
    bool ThresholdsGiven = false;
    std::string RasterPath;
    std::string BaselinePath;
    double CellLength = 0;
    TRedList::TSettings RedList;
};

}  // namespace rangelib
