#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// What an MP file holds besides the mean abundance of each patch: the facts of the results'
// header (title, simulation date and time, replications, the thresholds of the "Time to cross"
// section and its interval), the four statistics of the regional total ("Pop. ALL") and the
// sections after the last population block that describe the replications: "Occupancy",
// "Min.  Max.  Ter." and "Time to cross".
//
// A section is either missing (the file lacks it: its figures are missing), read, or malformed
// (a wrong number of lines, a field that is not a number, counts above the replications). A
// malformed section is not an error of the file as a whole: the message, naming the file, the
// section and the line, is thrown as a std::runtime_error only by the accessor of that section,
// so that only the figures that need it fail.
class TResultSections {
  public:
    enum class TSection { Thresholds, Total, Occupancy, Distributions, Crossings };
    enum class TState { NotRead, Missing, Read, Malformed };

    // Mean, standard deviation, minimum and maximum across the replications, one value per time
    // step. A value line with fewer than four numbers leaves its missing statistics NaN; a blank
    // line leaves all four NaN.
    struct TStatistics {
        std::vector<double> Mean, Sd, Min, Max;
        std::size_t size() const { return Mean.size(); }
    };
    // The distributions over the replications of the minimum, the maximum and the final total
    // abundance, each ascending (the columns of "Min.  Max.  Ter.", each sorted on its own).
    struct TDistributions {
        std::vector<double> Minima, Maxima, Finals;
    };
    // The replications that first fell below the quasi-extinction threshold, and first rose above
    // the explosion threshold, in each interval of Interval time steps.
    struct TCrossings {
        std::vector<int64_t> QuasiExtinction, Explosion;
    };
    // The settings of the "Time to cross" section, from the lines after "(pop mgmnt)".
    struct TThresholds {
        double QuasiExtinction = 0;
        double Explosion = 0;
        int64_t Interval = 1;  // time steps, at least 1
    };

    // The title of a section as the file writes it; "(pop mgmnt)" for the thresholds.
    static std::string_view SectionName(TSection section);

    // Reads the whole file: its header, the "Pop. ALL" block, and (skipping the population
    // blocks) the sections after them. Throws TFileError when the file cannot be opened or read;
    // nothing in its content makes it throw. The first time step is the year startYear.
    static TResultSections* Read(const std::string& fileName, int32_t startYear);
    static TResultSections* Read(std::istream& input, int32_t startYear);

    // An empty record that a reader fills line by line; `source` names the input in messages
    // (the quoted file name, or "the MP input").
    TResultSections(std::string source, int32_t startYear);
    TResultSections(const TResultSections&) = delete;
    TResultSections& operator=(const TResultSections&) = delete;

    // The lines of the file, as a reader meets them; `number` counts the file's lines from 1.
    // Every line before the one holding "Pop. ALL":
    void AddHeaderLine(std::string_view line, int64_t number);
    // The "Pop. ALL" line itself and then each line of its block (one per time step):
    void BeginTotal(int64_t number);
    void AddTotalLine(std::string_view line, int64_t number);
    // Every line after the last population block:
    void AddSectionLine(std::string_view line, int64_t number);
    // Ends the reading; sectionsRead: whether the lines after the blocks were given (the
    // sections a file lacks are then missing; else they are not read).
    void Finish(bool sectionsRead);

    const std::string& Source() const { return Name; }
    // The second line of the file.
    const std::string& Title() const { return TitleText; }
    // The date and time after "Simulation results", as written; none when the line is missing.
    const std::optional<std::string>& Simulated() const { return SimulatedText; }
    const std::optional<int64_t>& Replications() const { return ReplicationCount; }
    int32_t FirstYear() const { return StartYear; }
    // The time steps: the lines of the "Pop. ALL" block (0 without one).
    int64_t TimeSteps() const { return Steps; }

    TState State(TSection section) const { return Sections[Index(section)].State; }
    // Whether the figures of the section are there: read and well formed.
    bool Has(TSection section) const { return State(section) == TState::Read; }

    // The section's contents, or nullptr when the file lacks it (or it was not read); throws the
    // section's message when it is malformed.
    const TThresholds* Thresholds() const;
    const TStatistics* Total() const;
    const TStatistics* Occupancy() const;
    const TDistributions* Distributions() const;
    const TCrossings* Crossings() const;

    // The sentence a front end warns with when a section its figures need is missing.
    std::string MissingWarning(TSection section) const;

  private:
    struct TStatus {
        TState State = TState::NotRead;
        std::string Message;                    // when malformed
        int64_t Line = 0;                       // the title's line
        std::vector<std::vector<double>> Rows;  // the numbers of each value line, while reading
        std::vector<int64_t> RowLines;
    };
    static std::size_t Index(TSection section) { return static_cast<std::size_t>(section); }
    void Check(TSection section) const;
    void Malformed(TSection section, int64_t line, const std::string& what);
    void CompleteThresholds();
    void CompleteOccupancy();
    void CompleteDistributions();
    void CompleteCrossings();

    std::string Name;
    int32_t StartYear;
    std::string TitleText;
    std::optional<std::string> SimulatedText;
    std::optional<int64_t> ReplicationCount;
    int64_t Steps = 0;

    // The lines of "(pop mgmnt)" and the count on it, while the header is read.
    int64_t ManagementLine = 0;
    int64_t ManagementCount = 0;
    std::vector<std::string> ThresholdTexts;
    std::vector<int64_t> ThresholdLines;

    TStatus Sections[5];
    std::optional<TSection> Current;  // the section whose lines are being read
    TThresholds ThresholdValues;
    TStatistics TotalValues;
    TStatistics OccupancyValues;
    TDistributions DistributionValues;
    TCrossings CrossingValues;
};

}  // namespace rangelib
