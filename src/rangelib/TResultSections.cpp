/*
 * Turns the text of an MP result file into one record of thresholds, yearly totals and result
 * sections, each with a state that says whether it was read, missing or malformed. Header lines
 * come first, then the total block, then the section lines, and Finish must follow the last line
 * because only it checks the collected rows and moves them into the typed values. A fault in a
 * section does not stop the reading: Malformed stores the first message, and the accessor of that
 * section throws it when asked. The other sections stay usable, so a caller meets only the faults
 * of the figures it needs. The line numbers passed along with the lines serve to place header
 * entries and to word messages.
 */
#include <rangelib/TResultSections.h>
#include <rangelib/detail/TInputFile.h>
#include <rangelib/detail/TLineReader.h>
#include <rangelib/detail/TMPTokens.h>
#include <rangelib/detail/TSectionReader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace rangelib {

using detail::TInputFile;
using detail::TLineReader;
using detail::TMPTokens;
using detail::TSectionReader;

namespace {

using std::string_view;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The line feed is absent from the set because the callers pass text that is already split into
// lines. The carriage return is in it, so a line ending in CR LF still gives clean last fields.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

string_view Trim(string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The fields of a line separated by white space.
std::vector<string_view> Fields(string_view line) {
    // The fields are views into the line and hold only as long as its text does.
    std::vector<string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsSpace(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !IsSpace(line[at])) ++at;
        // White space at the end of the line leaves start equal to the size, and this test keeps
        // that from adding an empty field. A blank line therefore gives an empty vector, which
        // callers check before they take field 0.
        if (at > start) fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// The number the whole field spells (decimal, exponent, "inf", "nan"), or none.
std::optional<double> Number(string_view field) {
    // std::from_chars takes a minus sign but no plus sign, so one plus is dropped here. The second
    // test refuses "+-5", which would otherwise pass as -5.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && field.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end must be reached too, since from_chars stops quietly at the first character that does
    // not fit: "12abc" would otherwise read as 12. An empty field and a number out of double's
    // range come back as errors.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// A whole number at least 0 held by a field ("12", "12.0"), or none.
std::optional<int64_t> Count(string_view field) {
    const std::optional<double> value = Number(field);
    // Written as !(x >= 0) so that NaN is refused along with negative numbers. The upper limit
    // refuses infinity and stays below 2^53 (about 9.007e15), where doubles still hold every whole
    // number exactly and the cast is well defined.
    if (!value || !(*value >= 0) || *value > 9.0e15 || std::floor(*value) != *value)
        return std::nullopt;
    return static_cast<int64_t>(*value);
}

std::string Quoted(string_view text) {
    std::string quoted(1, '"');
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// Collapses runs of white space to one space, so that "Min.  Max.  Ter." matches however it is
// spaced.
std::string Collapsed(string_view text) {
    std::string out;
    for (const string_view field : Fields(text)) {
        if (!out.empty()) out += ' ';
        out += field;
    }
    return out;
}

// Reads the file's header and "Pop. ALL" block into the record, then (TSectionReader) passes
// over the population blocks and gives it every line after them.
TResultSections* ReadAll(TLineReader& lines, std::string source, int32_t startYear) {
    // Held by a unique_ptr while reading so that an exception on the way frees the record; release
    // at the end hands ownership to the caller.
    auto sections = std::make_unique<TResultSections>(std::move(source), startYear);
    string_view line;
    int64_t number = 0;
    bool total = false;
    while (!total && lines.Next(line)) {
        ++number;
        // The title line of the total block is counted but goes to BeginTotal alone, so the header
        // never sees it. When no line holds the title, the whole input passes as header and Finish
        // marks the sections missing.
        total = TMPTokens::Contains(line, "Pop. ALL");
        if (total) {
            sections->BeginTotal(number);
        } else {
            sections->AddHeaderLine(line, number);
        }
    }
    if (total) {
        int64_t steps = 0;
        while (lines.Next(line)) {
            if (TMPTokens::Contains(line, "Pop.")) {
                // The line belongs to the next block, so it goes back for ReadToEnd to read. It
                // has not been counted yet, since number advances only with a line that is kept.
                lines.PutBack();
                break;
            }
            sections->AddTotalLine(line, ++number);
            ++steps;
        }
        TSectionReader::ReadToEnd(lines, steps, number, *sections);
    }
    sections->Finish(true);
    return sections.release();
}

}  // namespace

// These texts are both matched against the file's titles and quoted in messages, so rewording one
// changes what AddSectionLine recognises. "(pop mgmnt)" and "Pop. ALL" are spelled out again in
// AddHeaderLine and ReadAll and have to stay the same there.
std::string_view TResultSections::SectionName(TSection section) {
    switch (section) {
        case TSection::Thresholds:
            return "(pop mgmnt)";
        case TSection::Total:
            return "Pop. ALL";
        case TSection::Occupancy:
            return "Occupancy";
        case TSection::Distributions:
            return "Min.  Max.  Ter.";
        case TSection::Crossings:
            return "Time to cross";
    }
    return "";
}

TResultSections* TResultSections::Read(const std::string& fileName, int32_t startYear) {
    TInputFile file(fileName);
    TLineReader lines(file.Source());
    return ReadAll(lines, file.Quoted(), startYear);
}

TResultSections* TResultSections::Read(std::istream& input, int32_t startYear) {
    TLineReader lines(TLineReader::FromStream(input));
    return ReadAll(lines, "the MP input", startYear);
}

TResultSections::TResultSections(std::string source, int32_t startYear)
    : Name(std::move(source)), StartYear(startYear) {}

void TResultSections::AddHeaderLine(std::string_view line, int64_t number) {
    if (number == 2) TitleText.assign(line);
    if (ManagementLine != 0 && ManagementCount >= 0 && number > ManagementLine + ManagementCount &&
        ThresholdTexts.size() < 3) {
        ThresholdTexts.emplace_back(line);
        ThresholdLines.push_back(number);
    }
    if (ManagementLine == 0 && TMPTokens::Contains(line, "(pop mgmnt)")) {
        ManagementLine = number;
        const std::vector<string_view> fields = Fields(line);
        const std::optional<int64_t> count = fields.empty() ? std::nullopt : Count(fields[0]);
        // -1 marks a management line without a usable count. It keeps the test above from
        // collecting lines, and CompleteThresholds turns it into a malformed section.
        ManagementCount = count ? *count : -1;
        return;
    }
    const string_view text = Trim(line);
    constexpr string_view kSimulated = "Simulation results";
    if (!SimulatedText && text.substr(0, kSimulated.size()) == kSimulated) {
        SimulatedText.emplace(Trim(text.substr(kSimulated.size())));
        return;
    }
    constexpr string_view kReplications = "replications";
    // Only a line of exactly two fields such as "1000 replications" sets the count, and the first
    // one found wins. If none is found, the checks against the number of replications are skipped
    // later.
    if (ReplicationCount || text.size() <= kReplications.size() ||
        text.substr(text.size() - kReplications.size()) != kReplications)
        return;
    const std::vector<string_view> fields = Fields(text);
    if (fields.size() == 2 && fields[1] == kReplications)
        if (const std::optional<int64_t> count = Count(fields[0])) ReplicationCount = *count;
}

void TResultSections::BeginTotal(int64_t number) {
    TStatus& total = Sections[Index(TSection::Total)];
    total.State = TState::Read;
    total.Line = number;
}

void TResultSections::AddTotalLine(std::string_view line, int64_t number) {
    // Every line of the block counts as one time step, whatever it holds; CompleteOccupancy and
    // CompleteCrossings measure their row counts against this sum.
    ++Steps;
    // Columns the line lacks stay NaN, so "12 3" gives a mean of 12, a deviation of 3 and no
    // minimum or maximum. Fields after the fourth are ignored.
    double values[4] = {kNaN, kNaN, kNaN, kNaN};
    const std::vector<string_view> fields = Fields(line);
    for (std::size_t i = 0; i < fields.size() && i < 4; ++i) {
        const std::optional<double> value = Number(fields[i]);
        if (!value) {
            Malformed(TSection::Total, number, Quoted(fields[i]) + " is not a number");
            break;
        }
        values[i] = *value;
    }
    // Pushed even after a malformed field, which keeps the four columns as long as Steps.
    TotalValues.Mean.push_back(values[0]);
    TotalValues.Sd.push_back(values[1]);
    TotalValues.Min.push_back(values[2]);
    TotalValues.Max.push_back(values[3]);
}

void TResultSections::AddSectionLine(std::string_view line, int64_t number) {
    const std::vector<string_view> fields = Fields(line);
    if (fields.empty()) return;
    // A line is told apart by its first field: a number makes it a row, anything else a title.
    // Every title ends the section being read, known or not, so the rows under an unknown title
    // are dropped at the Current test below. Blank lines return earlier and do not end a section.
    if (!Number(fields[0])) {  // a title
        Current.reset();
        const std::string title = Collapsed(line);
        for (const TSection section :
             {TSection::Occupancy, TSection::Distributions, TSection::Crossings}) {
            // Both sides are collapsed because the name of the distributions section itself holds
            // double spaces.
            if (title != Collapsed(SectionName(section))) continue;
            TStatus& status = Sections[Index(section)];
            if (status.State != TState::NotRead) break;  // a repeated title: the first counts
            status.State = TState::Read;
            status.Line = number;
            Current = section;
        }
        return;
    }
    if (!Current) return;
    TStatus& status = Sections[Index(*Current)];
    std::vector<double> row;
    row.reserve(fields.size());
    for (const string_view field : fields) {
        const std::optional<double> value = Number(field);
        if (!value) {
            Malformed(*Current, number, Quoted(field) + " is not a number");
            // The remaining rows of a malformed section are passed over until the next title.
            Current.reset();
            return;
        }
        row.push_back(*value);
    }
    status.Rows.push_back(std::move(row));
    status.RowLines.push_back(number);
}

// Callers may pass texts built from a row of the same section, since the message is complete
// before the rows are cleared here.
void TResultSections::Malformed(TSection section, int64_t line, const std::string& what) {
    TStatus& status = Sections[Index(section)];
    if (status.State == TState::Malformed) return;  // the first fault counts
    status.State = TState::Malformed;
    status.Message = Name + ": section " + Quoted(SectionName(section)) + ", line " +
                     std::to_string(line) + ": " + what;
    status.Rows.clear();
    status.RowLines.clear();
}

// With sectionsRead false, sections not met stay NotRead, which MissingWarning words as "was not
// read" instead of "is missing". The thresholds must be completed before the crossings, whose row
// count depends on the interval.
void TResultSections::Finish(bool sectionsRead) {
    TStatus& total = Sections[Index(TSection::Total)];
    if (total.State == TState::NotRead) total.State = TState::Missing;
    CompleteThresholds();
    for (const TSection section :
         {TSection::Occupancy, TSection::Distributions, TSection::Crossings}) {
        TStatus& status = Sections[Index(section)];
        if (status.State == TState::NotRead && sectionsRead) status.State = TState::Missing;
    }
    CompleteOccupancy();
    CompleteDistributions();
    CompleteCrossings();
    Current.reset();
}

void TResultSections::CompleteThresholds() {
    TStatus& status = Sections[Index(TSection::Thresholds)];
    if (ManagementLine == 0) {
        status.State = TState::Missing;
        return;
    }
    status.State = TState::Read;
    status.Line = ManagementLine;
    if (ManagementCount < 0)
        return Malformed(TSection::Thresholds, ManagementLine,
                         "the line does not start with the count of its entries");
    if (ThresholdTexts.size() < 3)
        return Malformed(TSection::Thresholds, ManagementLine,
                         "the header ends before the thresholds and the interval that follow "
                         "the line's " +
                             std::to_string(ManagementCount) + " entries");
    double values[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<string_view> fields = Fields(ThresholdTexts[i]);
        const std::optional<double> value = fields.empty() ? std::nullopt : Number(fields[0]);
        // Infinity is let through as a threshold, NaN is not. The interval passes this loop as
        // well and then has to meet the stricter test of Count.
        if (!value || std::isnan(*value))
            return Malformed(TSection::Thresholds, ThresholdLines[i],
                             Quoted(Trim(ThresholdTexts[i])) + " is not a number");
        values[i] = *value;
    }
    // Field 0 exists here because the loop above has already returned for a blank text.
    const std::optional<int64_t> interval = Count(Fields(ThresholdTexts[2])[0]);
    if (!interval || *interval < 1)
        return Malformed(TSection::Thresholds, ThresholdLines[2],
                         "the interval of the \"Time to cross\" section, " +
                             Quoted(Trim(ThresholdTexts[2])) +
                             ", is not a whole number of time steps of at least 1");
    ThresholdValues = {values[0], values[1], *interval};
}

void TResultSections::CompleteOccupancy() {
    TStatus& status = Sections[Index(TSection::Occupancy)];
    if (status.State != TState::Read) return;
    if (static_cast<int64_t>(status.Rows.size()) != Steps)
        return Malformed(TSection::Occupancy, status.Line,
                         "the section holds " + std::to_string(status.Rows.size()) +
                             " value lines, one per time step is " + std::to_string(Steps));
    for (const std::vector<double>& row : status.Rows) {
        // A stored row has at least one number, as AddSectionLine drops blank lines; the other
        // three columns are optional.
        OccupancyValues.Mean.push_back(row[0]);
        OccupancyValues.Sd.push_back(row.size() > 1 ? row[1] : kNaN);
        OccupancyValues.Min.push_back(row.size() > 2 ? row[2] : kNaN);
        OccupancyValues.Max.push_back(row.size() > 3 ? row[3] : kNaN);
    }
    status.Rows.clear();
}

void TResultSections::CompleteDistributions() {
    TStatus& status = Sections[Index(TSection::Distributions)];
    if (status.State != TState::Read) return;
    if (ReplicationCount && static_cast<int64_t>(status.Rows.size()) != *ReplicationCount)
        return Malformed(TSection::Distributions, status.Line,
                         "the section holds " + std::to_string(status.Rows.size()) +
                             " value lines, one per replication is " +
                             std::to_string(*ReplicationCount));
    TDistributions& d = DistributionValues;
    for (std::size_t r = 0; r < status.Rows.size(); ++r) {
        const std::vector<double>& row = status.Rows[r];
        if (row.size() < 3)
            return Malformed(TSection::Distributions, status.RowLines[r],
                             "the line holds " + std::to_string(row.size()) +
                                 " numbers; the minimum, maximum and final abundance are 3");
        // NaN has to be refused before the sort below, because it breaks the strict ordering
        // std::sort requires.
        for (std::size_t i = 0; i < 3; ++i)
            if (std::isnan(row[i]))
                return Malformed(TSection::Distributions, status.RowLines[r],
                                 "an abundance is NaN");
        d.Minima.push_back(row[0]);
        d.Maxima.push_back(row[1]);
        d.Finals.push_back(row[2]);
    }
    // Each column is sorted on its own, so afterwards the same index in Minima, Maxima and Finals
    // no longer stands for one replication.
    for (std::vector<double>* column : {&d.Minima, &d.Maxima, &d.Finals})
        std::sort(column->begin(), column->end());
    status.Rows.clear();
    status.RowLines.clear();
}

void TResultSections::CompleteCrossings() {
    TStatus& status = Sections[Index(TSection::Crossings)];
    if (status.State != TState::Read) return;
    const TStatus& thresholds = Sections[Index(TSection::Thresholds)];
    if (thresholds.State == TState::Read) {
        const int64_t interval = ThresholdValues.Interval;
        // Steps divided by the interval, rounded up: 50 steps in intervals of 8 make 6 full
        // intervals and a shorter last one, 7 rows. The division needs an interval of at least 1,
        // which the Read state of the thresholds guarantees; in any other state the row count goes
        // unchecked.
        const int64_t expected = Steps / interval + (Steps % interval != 0 ? 1 : 0);
        if (static_cast<int64_t>(status.Rows.size()) != expected)
            return Malformed(TSection::Crossings, status.Line,
                             "the section holds " + std::to_string(status.Rows.size()) +
                                 " value lines; " + std::to_string(Steps) +
                                 " time steps in intervals of " + std::to_string(interval) +
                                 " make " + std::to_string(expected));
    }
    int64_t sums[2] = {0, 0};
    for (std::size_t r = 0; r < status.Rows.size(); ++r) {
        const std::vector<double>& row = status.Rows[r];
        const int64_t line = status.RowLines[r];
        if (row.size() < 2)
            return Malformed(TSection::Crossings, line,
                             "the line holds " + std::to_string(row.size()) +
                                 " number; the counts of both thresholds are 2");
        int64_t counts[2] = {};
        for (std::size_t i = 0; i < 2; ++i) {
            const std::optional<int64_t> count =
                row[i] >= 0 && row[i] <= 9.0e15 && std::floor(row[i]) == row[i]
                    ? std::optional<int64_t>(static_cast<int64_t>(row[i]))
                    : std::nullopt;
            if (!count)
                return Malformed(TSection::Crossings, line,
                                 "a count of replications is not a whole number of at least 0");
            // A replication counts at most once per threshold, so each column may add up to the
            // number of replications at most. With 1000 replications, the counts 600, 300 and 200
            // fail at the third line with 1100. The stored values stay the counts per interval,
            // not these sums.
            sums[i] += *count;
            if (ReplicationCount && sums[i] > *ReplicationCount)
                return Malformed(TSection::Crossings, line,
                                 "the counts up to this line add up to " + std::to_string(sums[i]) +
                                     ", more than the " + std::to_string(*ReplicationCount) +
                                     " replications");
            counts[i] = *count;
        }
        CrossingValues.QuasiExtinction.push_back(counts[0]);
        CrossingValues.Explosion.push_back(counts[1]);
    }
    status.Rows.clear();
    status.RowLines.clear();
}

// Each accessor calls this first, so a malformed section throws its stored message and is not
// mistaken for one the file lacks, for which the accessor returns nullptr. The pointers returned
// otherwise lead into this record and end with it.
void TResultSections::Check(TSection section) const {
    const TStatus& status = Sections[Index(section)];
    if (status.State == TState::Malformed) throw std::runtime_error(status.Message);
}

const TResultSections::TThresholds* TResultSections::Thresholds() const {
    Check(TSection::Thresholds);
    return Has(TSection::Thresholds) ? &ThresholdValues : nullptr;
}

const TResultSections::TStatistics* TResultSections::Total() const {
    Check(TSection::Total);
    return Has(TSection::Total) ? &TotalValues : nullptr;
}

const TResultSections::TStatistics* TResultSections::Occupancy() const {
    Check(TSection::Occupancy);
    return Has(TSection::Occupancy) ? &OccupancyValues : nullptr;
}

const TResultSections::TDistributions* TResultSections::Distributions() const {
    Check(TSection::Distributions);
    return Has(TSection::Distributions) ? &DistributionValues : nullptr;
}

const TResultSections::TCrossings* TResultSections::Crossings() const {
    Check(TSection::Crossings);
    return Has(TSection::Crossings) ? &CrossingValues : nullptr;
}

std::string TResultSections::MissingWarning(TSection section) const {
    // The thresholds get their own wording because they are header lines and not a titled section.
    if (section == TSection::Thresholds)
        return Name +
               ": the file gives no quasi-extinction and explosion thresholds (the lines "
               "after \"(pop mgmnt)\"): the figures that need them are missing";
    const char* why = State(section) == TState::NotRead ? "was not read" : "is missing";
    return Name + ": the section " + Quoted(SectionName(section)) + " " + why +
           ": the figures that need it are missing";
}

}  // namespace rangelib
