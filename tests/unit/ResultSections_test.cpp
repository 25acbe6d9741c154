// The result sections after the population blocks, and the figures of the replications computed
// from them: on the real model, checked against numbers the test reads from the file's lines by
// itself, and on small hand-made files with sections missing, short and malformed.

#include <gtest/gtest.h>
#include <rangelib/TFigureTable.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rangelib;
using TSection = TResultSections::TSection;
using TState = TResultSections::TState;

namespace {

// The stream dies when this returns, so the record has to stand without it. Errors raised on such
// a record name their source as "the MP input", since a stream has no path.
std::unique_ptr<TResultSections> ReadText(const std::string& text, int32_t startYear = 2000) {
    std::istringstream input(text);
    return std::unique_ptr<TResultSections>(TResultSections::Read(input, startYear));
}

// Takes over the raw table that the TRiskFigures calls return. Written as a statement of its own,
// Own(...) deletes the table at once, which suits the tests that only ask whether a call throws.
std::unique_ptr<TFigureTable> Own(TFigureTable* table) {
    return std::unique_ptr<TFigureTable>(table);
}

// The reference points into the table, so the table must outlive it. A misspelt column name throws
// logic_error, which the tests' handlers for runtime_error let through, so it cannot pass for an
// expected refusal.
const TFigureTable::TColumn& Column(const TFigureTable& table, const std::string& name) {
    for (const auto& column : table.Columns())
        if (column.Name == name) return column;
    throw std::logic_error("no column " + name);
}

double Number(const TFigureTable& table, const std::string& name, std::size_t row = 0) {
    const auto& column = Column(table, name);
    // A missing field becomes NaN, which equals nothing, so an EXPECT_EQ on it fails instead of
    // comparing whatever number is stored beside the missing mark.
    return column.IsMissing(row) ? NAN : column.Numbers[row];
}

// The parts of a small model: 2 patches, 5 time steps, 4 replications; each part can be
// replaced or left out by a test.
struct Model {
    // The lines after the title are the quasi-extinction threshold 10.5, the explosion threshold
    // 90 and the interval of 2 time steps. The interval fixes how many lines Crossings must have.
    std::string Management = "0 (pop mgmnt)\n10.5\n90\n2\n";
    std::string Simulated = "Simulation results 3/4/2021 09:08:07\n4 replications\n";
    // One line per time step: mean, standard deviation, minimum, maximum. The means run from 100
    // to 80, from which the tests expect a total change of (80 - 100) / 100 = -0.2.
    std::string Total =
        "Pop. ALL\n100 10 80 120\n110 11 85 130\n90 12 70 115\n95 13 0 125\n80 14 0 118\n";
    std::string Occupancy = "Occupancy\n2 0 2 2\n2.0 0 2 2\n1.5 0.5 1 2\n1.25 0.5 0 2\n1 0.8 0 2\n";
    // One line per replication: its minimum, maximum and final total. The minima 0, 0, 12 and 70
    // add up to 82, and two of the four are 0, which gives the extinction risk of 0.5.
    std::string Distributions = "Min.  Max.  Ter.\n0 118 0\n0 125 7\n12 130 60\n70 131 80\n";
    // One line per interval, quasi-extinctions before explosions. 5 time steps in intervals of 2
    // make 3 lines, the last covering one step. Neither column may add up to more than the 4
    // replications.
    std::string Crossings = "Time to cross\n0 3\n1 0\n1 0\n";

    std::string Text() const {
        std::string blocks;
        // Patch p has the means 10p to 10p + 4, so "Pop. 1" holds 10 to 14 and "Pop. 2" holds 20
        // to 24. The reader tests search for some of these lines by their text, so changing the
        // pattern breaks them.
        for (int p = 1; p <= 2; ++p) {
            blocks += "Pop. " + std::to_string(p) + "\n";
            for (int k = 0; k < 5; ++k) blocks += std::to_string(10 * p + k) + " 1 0 20\n";
        }
        // Puts the parts together in file order. The malformed cases below expect exact line
        // numbers in the messages, so a line added or removed here shifts them all. "Local
        // Occupancy" stands between two parts and must not be taken for "Occupancy".
        return "Metapopulation input file (5.1)\nA small model\n1.0\nPop 1,1,2\nPop 2,3,4\n"
               "Migration\n" +
               Management + Simulated + " Mean  StDev Min Max\n" + Total + blocks + Occupancy +
               "Local Occupancy\n0.5 0.5 0 1\n0.5 0.5 0 1\n" + Distributions + Crossings +
               "Final stage abundances\n1 2 3 4\n-End of file-\n";
    }
};

}  // namespace

// Reads the unchanged model once and works out each figure by hand from its parts, so a failure
// here points at the basic reading or arithmetic and not at the treatment of damaged input.
TEST(ResultSections, ReadsTheFactsAndEverySectionOfASmallModel) {
    const auto sections = ReadText(Model().Text());
    EXPECT_EQ(sections->Title(), "A small model");
    EXPECT_EQ(sections->Simulated(), "3/4/2021 09:08:07");
    EXPECT_EQ(sections->Replications(), 4);
    EXPECT_EQ(sections->TimeSteps(), 5);
    EXPECT_EQ(sections->Thresholds()->QuasiExtinction, 10.5);
    EXPECT_EQ(sections->Thresholds()->Explosion, 90);
    EXPECT_EQ(sections->Thresholds()->Interval, 2);
    EXPECT_EQ(sections->Total()->Max, (std::vector<double>{120, 130, 115, 125, 118}));
    EXPECT_EQ(sections->Occupancy()->Sd, (std::vector<double>{0, 0, 0.5, 0.5, 0.8}));
    EXPECT_EQ(sections->Distributions()->Finals, (std::vector<double>{0, 7, 60, 80}));
    EXPECT_EQ(sections->Crossings()->Explosion, (std::vector<int64_t>{3, 0, 0}));

    const auto summary = Own(TRiskFigures::Summary(sections.get()));
    EXPECT_TRUE(summary->Warnings().empty());
    EXPECT_EQ(Column(*summary, "first_year").Integers[0], 2000);
    EXPECT_EQ(Column(*summary, "last_year").Integers[0], 2004);
    // The mean of the replications' minima: (0 + 0 + 12 + 70) / 4 = 20.5.
    EXPECT_EQ(Number(*summary, "ema"), 82.0 / 4);
    EXPECT_EQ(Number(*summary, "extinction_risk"), 0.5);
    EXPECT_EQ(Number(*summary, "quasi_extinction_risk"), 0.5);
    // The explosion counts 3, 0 and 0 add up to 3 of 4 replications.
    EXPECT_EQ(Number(*summary, "explosion_risk"), 0.75);
    EXPECT_EQ(Number(*summary, "final_total_sd"), 14);
    EXPECT_EQ(Number(*summary, "total_change"), -0.2);

    const auto crossings = Own(TRiskFigures::Crossings(sections.get()));
    // Intervals of 2 steps from 2000 end in 2001 and 2003; the third is cut by the end of the run
    // and holds 2004 alone.
    EXPECT_EQ(Column(*crossings, "last_year").Integers, (std::vector<int64_t>{2001, 2003, 2004}));
    EXPECT_EQ(Column(*crossings, "quasi_extinction_cumulative").Numbers,
              (std::vector<double>{0, 0.25, 0.5}));  // each interval counted once

    // The thresholds need not occur in the data. The bounds are inclusive: at 118 all four maxima
    // (118, 125, 130, 131) count as at least 118, while at 125.5 only 130 and 131 are left, which
    // gives 0.5.
    const std::vector<double> at = {0, 118, 125.5};
    const auto risk = Own(TRiskFigures::RiskCurves(sections.get(), &at));
    EXPECT_EQ(Column(*risk, "p_min_at_most").Numbers, (std::vector<double>{0.5, 1, 1}));
    EXPECT_EQ(Column(*risk, "p_final_at_most").Numbers, (std::vector<double>{0.25, 1, 1}));
    EXPECT_EQ(Column(*risk, "p_max_at_least").Numbers, (std::vector<double>{1, 1, 0.5}));
    // Without given thresholds the curves take every distinct value among the minima, maxima and
    // finals, in ascending order. The twelve values hold 0 three times, so ten rows remain.
    const auto curves = Own(TRiskFigures::RiskCurves(sections.get()));
    EXPECT_EQ(Column(*curves, "threshold").Numbers,
              (std::vector<double>{0, 7, 12, 60, 70, 80, 118, 125, 130, 131}));
}

// A section the file lacks leaves only its own figures missing, with one warning naming it.
TEST(ResultSections, AMissingSectionLeavesItsFiguresMissing) {
    // Part is a pointer to a member of Model, so one loop can blank a different section for each
    // case. Warned is the piece of the warning that names the section.
    struct Case {
        const char* Name;
        std::string Model::*Part;
        std::vector<std::string> MissingFigures;
        std::string Warned;
    };
    const std::vector<Case> cases = {
        {"distributions",
         &Model::Distributions,
         {"ema", "ema_sd", "extinction_risk"},
         "\"Min.  Max.  Ter.\""},
        {"crossings",
         &Model::Crossings,
         {"quasi_extinction_risk", "explosion_risk"},
         "\"Time to cross\""},
        {"thresholds",
         &Model::Management,
         {"quasi_extinction_threshold", "explosion_threshold"},
         "(pop mgmnt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Model model;
        // An empty part removes the title along with its lines, so the section is missing and not
        // malformed, and no error is expected from the summary.
        model.*c.Part = "";
        const auto sections = ReadText(model.Text());
        const auto summary = Own(TRiskFigures::Summary(sections.get()));
        for (const std::string& name : c.MissingFigures)
            EXPECT_TRUE(Column(*summary, name).IsMissing(0)) << name;
        // The number of replications comes from the header, so it stays whichever of these
        // sections is gone.
        EXPECT_FALSE(Column(*summary, "replications").IsMissing(0));
        // Exactly one warning, although up to three figures are missing: it is given per section
        // and not per figure.
        ASSERT_EQ(summary->Warnings().size(), 1u);
        EXPECT_NE(summary->Warnings()[0].find("the MP input"), std::string::npos);
        EXPECT_NE(summary->Warnings()[0].find(c.Warned), std::string::npos)
            << summary->Warnings()[0];
    }
    // Without "Pop. ALL" the file holds no results: refused, as the range table refuses it.
    Model none;
    // Only the total is taken out. The header facts are still read, and the refusal comes when
    // figures are asked for, not while reading.
    none.Total = "";
    const auto header = ReadText(none.Text());
    EXPECT_EQ(header->Simulated(), "3/4/2021 09:08:07");
    try {
        Own(TRiskFigures::Summary(header.get()));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the MP input: the file holds no simulation results");
    }

    Model model;
    // This removes the date and the "4 replications" line together, so both facts are empty.
    model.Simulated = "";
    const auto bare = ReadText(model.Text());
    EXPECT_FALSE(bare->Simulated());
    EXPECT_FALSE(bare->Replications());
    const auto summary = Own(TRiskFigures::Summary(bare.get()));
    EXPECT_TRUE(Column(*summary, "simulated").IsMissing(0));
    EXPECT_EQ(Number(*summary, "ema"), 82.0 / 4);  // shares of the distributions' lines
    // The crossing counts are still there, but without the number of replications there is nothing
    // to divide them by, so the risk is missing. The mean above can do with the number of
    // distribution lines.
    EXPECT_TRUE(Column(*summary, "quasi_extinction_risk").IsMissing(0));
}

// A malformed section is an error that names the file, the section and the line, thrown only by
// the figures that need it; the others stay as they are.
TEST(ResultSections, AMalformedSectionFailsOnlyTheFiguresThatNeedIt) {
    // Text replaces the part named by Part, Section is the one that must turn malformed, and
    // Message is a piece of the expected error. A wrong number of lines is reported at the
    // section's title, a bad field at its own line: the "x" in the fourth value-bearing line below
    // title 32 cannot be found at 32 itself.
    struct Case {
        const char* Name;
        std::string Model::*Part;
        std::string Text;
        TSection Section;
        std::string Message;
    };
    // The sections of Model().Text() start at these lines: "Pop. ALL" 14, "Occupancy" 32,
    // "Min.  Max.  Ter." 41, "Time to cross" 46; "(pop mgmnt)" 7.
    const std::vector<Case> cases = {
        {"short occupancy", &Model::Occupancy, "Occupancy\n2 0 2 2\n2 0 2 2\n", TSection::Occupancy,
         "section \"Occupancy\", line 32: the section holds 2 value lines, one per time step is 5"},
        {"field", &Model::Occupancy, "Occupancy\n2 0 2 2\n2 0 2 2\n1.5 x 1 2\n1 0 0 2\n1 0 0 2\n",
         TSection::Occupancy, "section \"Occupancy\", line 35: \"x\" is not a number"},
        {"long distributions", &Model::Distributions,
         "Min.  Max.  Ter.\n0 1 0\n0 1 0\n0 1 0\n0 1 0\n0 1 0\n", TSection::Distributions,
         "section \"Min.  Max.  Ter.\", line 41: the section holds 5 value lines, one per "
         "replication is 4"},
        {"two columns", &Model::Distributions, "Min.  Max.  Ter.\n0 1 0\n0 1\n0 1 0\n0 1 0\n",
         TSection::Distributions, "line 43: the line holds 2 numbers"},
        {"counts above R", &Model::Crossings, "Time to cross\n0 3\n1 2\n1 0\n", TSection::Crossings,
         "line 48: the counts up to this line add up to 5, more than the 4"},
        {"fractional count", &Model::Crossings, "Time to cross\n0 3\n0.5 0\n1 0\n",
         TSection::Crossings, "line 48: a count of replications is not a whole number"},
        {"interval lines", &Model::Crossings, "Time to cross\n0 3\n1 0\n", TSection::Crossings,
         "line 46: the section holds 2 value lines; 5 time steps in intervals of 2 make 3"},
        {"interval", &Model::Management, "0 (pop mgmnt)\n10.5\n90\n0\n", TSection::Thresholds,
         "section \"(pop mgmnt)\", line 10: the interval"},
        {"total field", &Model::Total,
         "Pop. ALL\n100 10 80 120\n110 11 85 130\n90 - 70 115\n95 13 0 125\n80 14 0 118\n",
         TSection::Total, "section \"Pop. ALL\", line 17: \"-\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Model model;
        model.*c.Part = c.Text;
        const auto sections = ReadText(model.Text());
        // Reading has already finished without throwing: the fault is kept as a state, and the
        // error comes only when the section is asked for.
        EXPECT_EQ(sections->State(c.Section), TState::Malformed);
        // The other four must still be there. This holds even for the interval of 0, where the
        // thresholds are malformed but the crossings, whose number of lines depends on the
        // interval, still count as present.
        for (const TSection other : {TSection::Thresholds, TSection::Total, TSection::Occupancy,
                                     TSection::Distributions, TSection::Crossings})
            if (other != c.Section) {
                EXPECT_TRUE(sections->Has(other));
            }
        // Calls the one accessor that belongs to the case's section, since that call is what
        // throws the stored error. A new section in the cases needs its own branch here, or
        // nothing is asked and the test reports "no error".
        const auto ask = [&] {
            switch (c.Section) {
                case TSection::Thresholds:
                    sections->Thresholds();
                    break;
                case TSection::Total:
                    sections->Total();
                    break;
                case TSection::Occupancy:
                    sections->Occupancy();
                    break;
                case TSection::Distributions:
                    sections->Distributions();
                    break;
                case TSection::Crossings:
                    sections->Crossings();
                    break;
            }
        };
        try {
            ask();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the source's name.
            EXPECT_EQ(message.rfind("the MP input: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        }
        // The summary needs every section but the occupancy.
        if (c.Section == TSection::Occupancy) {
            EXPECT_NO_THROW(Own(TRiskFigures::Summary(sections.get())));
        } else {
            EXPECT_THROW(Own(TRiskFigures::Summary(sections.get())), std::runtime_error);
        }
    }
    // The risk curves need the distributions alone: a bad "Time to cross" leaves them be.
    Model model;
    model.Crossings = "Time to cross\nx 0\n";
    const auto sections = ReadText(model.Text());
    // The same ten thresholds as for the intact model, since the distributions are unchanged.
    EXPECT_EQ(Own(TRiskFigures::RiskCurves(sections.get()))->RowCount(), 10u);
    EXPECT_THROW(Own(TRiskFigures::Crossings(sections.get())), std::runtime_error);
}

// Value lines of one number (files of other programs) leave the spread missing, not wrong: an
// empty field, never a NaN figure; a blank last line leaves the final total and the change
// missing too.
TEST(ResultSections, OneNumberPerLineLeavesTheSpreadMissing) {
    // Each line keeps its mean only. The number of lines is still right, so the sections are read
    // and not malformed.
    Model model;
    model.Total = "Pop. ALL\n100\n110\n90\n95\n80\n";
    model.Occupancy = "Occupancy\n2\n2\n1.5\n1.25\n1\n";
    const auto sections = ReadText(model.Text());
    EXPECT_EQ(sections->Total()->Mean[4], 80);
    // In the section's vectors a value the line does not give is NaN; in the table the same value
    // is a missing field. Both forms are checked because callers see both.
    EXPECT_TRUE(std::isnan(sections->Total()->Sd[4]));
    EXPECT_TRUE(std::isnan(sections->Occupancy()->Max[0]));
    const auto summary = Own(TRiskFigures::Summary(sections.get()));
    EXPECT_EQ(Number(*summary, "final_total"), 80);
    EXPECT_TRUE(Column(*summary, "final_total_sd").IsMissing(0));
    // The change needs only the first and last means, so it survives the loss of the spread.
    EXPECT_EQ(Number(*summary, "total_change"), -0.2);

    // The fifth line is blank but present, so it still counts as a time step, only one without
    // numbers.
    model.Total = "Pop. ALL\n100 10 80 120\n110 11 85 130\n90 12 70 115\n95 13 0 125\n\n";
    // The sections are a temporary that is destroyed at the end of this statement, while the table
    // is read afterwards, so a table must not refer back to the sections it was made from.
    const auto blank = Own(TRiskFigures::Summary(ReadText(model.Text()).get()));
    for (const char* name : {"final_total", "final_total_sd", "total_change"})
        EXPECT_TRUE(Column(*blank, name).IsMissing(0)) << name;
}

// Inputs that end anywhere, or hold nothing of the results, read without failing.
TEST(ResultSections, TruncatedInputsReadWithoutFailing) {
    const std::string text = Model().Text();
    // The cuts start with empty input and move on by 7 characters, so they fall inside titles,
    // numbers and dates as well as at line ends.
    for (std::size_t size = 0; size <= text.size(); size += 7) {
        const auto sections = ReadText(text.substr(0, size));
        // Only runtime_error is accepted, such as the refusal of a file without results; an
        // exception of another type leaves the block and fails the test. The first call that
        // throws ends the attempt for that prefix.
        EXPECT_NO_FATAL_FAILURE({
            try {
                Own(TRiskFigures::Summary(sections.get()));
                Own(TRiskFigures::RiskCurves(sections.get()));
                Own(TRiskFigures::Crossings(sections.get()));
            } catch (const std::runtime_error&) {
            }
        });
    }
}

// The real model: every figure equals the one the test computes from the file's lines itself.
TEST(ResultSections, RealModelFiguresEqualTheFileNumbers) {
    const std::string path = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    std::ifstream file(path);
    if (!file) GTEST_SKIP() << "the real model file " << path << " is absent";
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // Titles are compared as whole lines below, so a carriage return left at the end would
        // keep them from being found.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Gives the index, counted from 0, of the first line equal to the title. Comparing whole lines
    // keeps "Local Occupancy" from matching "Occupancy".
    const auto at = [&](const std::string& title) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == title) return i;
        throw std::logic_error("no " + title);
    };
    // Reads numbers up to the first field that is not one, separately from the library's parser,
    // so that a fault in that parser cannot hide in the expected values.
    const auto numbers = [&](std::size_t line) {
        std::istringstream text(lines[line]);
        std::vector<double> values;
        for (double v; text >> v;) values.push_back(v);
        return values;
    };
    const std::size_t all = at("Pop. ALL"), extremes = at("Min.  Max.  Ter."),
                      cross = at("Time to cross"), occupancy = at("Occupancy");
    std::vector<double> minima, finals;
    int64_t zeros = 0, quasi = 0, explosion = 0;
    // The model has 1000 replications, one line each; column 0 is the minimum and column 2 the
    // final total. A minimum of 0 marks a replication that died out.
    for (std::size_t i = extremes + 1; i <= extremes + 1000; ++i) {
        minima.push_back(numbers(i)[0]);
        finals.push_back(numbers(i)[2]);
        zeros += numbers(i)[0] == 0;
    }
    // 100 time steps in intervals of 2 give 50 lines. Each replication is counted once, so the
    // plain sums are the numbers that crossed at some time.
    for (std::size_t i = cross + 1; i <= cross + 50; ++i) {
        quasi += static_cast<int64_t>(numbers(i)[0]);
        explosion += static_cast<int64_t>(numbers(i)[1]);
    }
    // The minima are added in file order and divided once, and the mean is later compared exactly;
    // another order of summing could differ in the last bits.
    double sum = 0, squares = 0;
    for (const double m : minima) sum += m;
    const double ema = sum / 1000;
    for (const double m : minima) squares += (m - ema) * (m - ema);

    const auto sections = std::unique_ptr<TResultSections>(TResultSections::Read(path, 1900));
    const auto summary = Own(TRiskFigures::Summary(sections.get()));
    EXPECT_TRUE(summary->Warnings().empty());
    EXPECT_EQ(Column(*summary, "replications").Integers[0], 1000);
    EXPECT_EQ(Column(*summary, "time_steps").Integers[0], 100);
    EXPECT_EQ(Column(*summary, "last_year").Integers[0], 1999);
    // The line with the date stands three lines above "Pop. ALL", before the number of
    // replications and the column titles. "Simulation results " has 19 characters, so substr(19)
    // leaves the date and time.
    EXPECT_EQ(Column(*summary, "simulated").Texts[0], lines[all - 3].substr(19));
    EXPECT_EQ(Number(*summary, "ema"), ema);
    // The sample standard deviation: the divisor is 1000 - 1. The comparison allows for rounding
    // in the last places, unlike the exact ones around it.
    EXPECT_DOUBLE_EQ(Number(*summary, "ema_sd"), std::sqrt(squares / 999));
    EXPECT_EQ(Number(*summary, "extinction_risk"), static_cast<double>(zeros) / 1000);
    EXPECT_EQ(Number(*summary, "quasi_extinction_threshold"), 0);
    EXPECT_EQ(Number(*summary, "quasi_extinction_risk"), static_cast<double>(quasi) / 1000);
    EXPECT_EQ(Number(*summary, "explosion_risk"), static_cast<double>(explosion) / 1000);
    // The value lines of "Pop. ALL" are all + 1 to all + 100, so all + 100 is the last time step
    // and all + 1 the first.
    EXPECT_EQ(Number(*summary, "final_total"), numbers(all + 100)[0]);
    EXPECT_EQ(Number(*summary, "final_total_sd"), numbers(all + 100)[1]);
    EXPECT_EQ(Number(*summary, "total_change"),
              (numbers(all + 100)[0] - numbers(all + 1)[0]) / numbers(all + 1)[0]);
    for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(sections->Total()->Min[k], numbers(all + 1 + k)[2]);
        EXPECT_EQ(sections->Occupancy()->Sd[k], numbers(occupancy + 1 + k)[1]);
    }

    // The mean minimum serves as a threshold that need not be one of the file's values; the counts
    // below use <= to match the inclusive curves.
    const std::vector<double> thresholds = {ema};
    const auto risk = Own(TRiskFigures::RiskCurves(sections.get(), &thresholds));
    int64_t below = 0, finalBelow = 0;
    for (std::size_t r = 0; r < 1000; ++r) {
        below += minima[r] <= ema;
        finalBelow += finals[r] <= ema;
    }
    EXPECT_EQ(Number(*risk, "p_min_at_most"), static_cast<double>(below) / 1000);
    EXPECT_EQ(Number(*risk, "p_final_at_most"), static_cast<double>(finalBelow) / 1000);
    const auto crossings = Own(TRiskFigures::Crossings(sections.get()));
    ASSERT_EQ(crossings->RowCount(), 50u);
    EXPECT_EQ(Column(*crossings, "last_year").Integers[49], 1999);
    EXPECT_EQ(Column(*crossings, "explosion_cumulative").Numbers[49],
              static_cast<double>(explosion) / 1000);
}

// ---------------------------------------------------------------------------------------------
// The reader: the header facts and "Pop. ALL" always, the spread of every value line on request.

namespace {

// Every patch's spread, year by year, as text; "none" for a patch without one.
std::string SpreadOf(const TPatches& patches) {
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // numbers. NaN is written as text too, which lets missing values compare equal where comparing
    // the numbers themselves would fail.
    std::ostringstream text;
    text.precision(17);
    patches.ForEachPatch([&](const TPatch& patch) {
        text << patch.Name << ':';
        if (!patch.Spread) {
            text << "none;";
            return;
        }
        // The order is fixed as Sd, Min, Max, and the literal text expected in the first reader
        // test depends on it.
        for (const TPatch::TYearSeries* series :
             {&patch.Spread->Sd, &patch.Spread->Min, &patch.Spread->Max})
            series->ForEach(
                [&](int32_t year, double value) { text << year << '=' << value << ','; });
        text << ';';
    });
    return text.str();
}

// The yearly means alone, without patch names. It is used to show that keeping the spread, or
// reading in pieces, leaves the collection's values unchanged.
std::string MeansOf(const TPatches& patches) {
    std::ostringstream text;
    text.precision(17);
    patches.ForEachPatch([&](const TPatch& patch) {
        patch.Years.ForEach(
            [&](int32_t year, double value) { text << year << '=' << value << ','; });
    });
    return text.str();
}

}  // namespace

// Takes the reading on one thread as the reference, checks part of it against a text written by
// hand, then requires the same text from two threads with several piece sizes.
TEST(ResultSectionsReader, KeepsTheSpreadOnlyWhenAskedAndTheSameOnEveryThreadCount) {
    Model model;
    model.Total = "Pop. ALL\n100 10 80 120\n110 11 85 130\n90\n95 13 0 125\n80 14 0 118\n";
    std::string text = model.Text();
    // The 9 characters are the whole third value line of "Pop. 1", the year 2002. The new line has
    // a mean and a deviation, so that year keeps 1.5 but gets NaN as minimum and maximum.
    text.replace(text.find("12 1 0 20"), 9, "12 1.5");  // a line of two numbers
    const auto load = [&](TMPParser::TReading reading) {
        std::istringstream input(text);
        return std::unique_ptr<TPatches>(TMPParser::LoadMP(input, 2000, reading));
    };
    const auto plain = load({});
    // By default no spread is stored at all, not even an empty one: the patch's Spread is unset.
    EXPECT_EQ(SpreadOf(*plain), "Pop 1:none;Pop 2:none;");
    // The collection owns these facts, so the pointer is good only while plain lives and must not
    // be deleted.
    const TResultSections* facts = plain->GetResults();
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->Title(), "A small model");
    EXPECT_EQ(facts->Replications(), 4);
    EXPECT_EQ(facts->Simulated(), "3/4/2021 09:08:07");
    EXPECT_EQ(facts->Thresholds()->Interval, 2);
    EXPECT_EQ(facts->Total()->Sd[1], 11);
    EXPECT_TRUE(std::isnan(facts->Total()->Sd[2]));
    // NotRead is a state of its own: the section is in the text, but this reading did not ask for
    // it.
    EXPECT_EQ(facts->State(TSection::Occupancy), TState::NotRead);

    TMPParser::TReading keep;
    keep.KeepSpread = true;
    const auto one = load([&] {
        TMPParser::TReading r = keep;
        r.Threads = 1;
        return r;
    }());
    const std::string spread = SpreadOf(*one);
    // Sd, then Min, then Max of each patch; the line "12 1.5" holds no minimum and maximum.
    EXPECT_EQ(spread.substr(0, spread.find(';')),
              "Pop 1:2000=1,2001=1,2002=1.5,2003=1,2004=1,2000=0,2001=0,2002=nan,2003=0,2004=0,"
              "2000=20,2001=20,2002=nan,2003=20,2004=20,");
    EXPECT_EQ(MeansOf(*one), MeansOf(*plain));
    // A value line such as "10 1 0 20" takes 10 bytes with its line feed, so pieces of 1 and 7
    // bytes are shorter than a line, while 40 and 100 span several. Where the cuts fall must not
    // change the result.
    for (const std::size_t pieceBytes : {1, 7, 40, 100}) {
        TMPParser::TReading parallel = keep;
        parallel.Threads = 2;
        parallel.PieceBytes = pieceBytes;
        parallel.ParallelFrom = 0;
        const auto many = load(parallel);
        EXPECT_EQ(SpreadOf(*many), spread) << pieceBytes;
        EXPECT_EQ(MeansOf(*many), MeansOf(*plain)) << pieceBytes;
    }
}

TEST(ResultSectionsReader, SpreadOfTheRealModelIsTheFilesNumbers) {
    const std::string path = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    std::ifstream file(path);
    if (!file) GTEST_SKIP() << "the real model file " << path << " is absent";
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    TMPParser::TReading keep;
    keep.KeepSpread = true;
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 1900, keep));
    // The block "Pop. 7" starts at line 1605 (counted from 1); its value lines follow.
    std::size_t header = 0;
    while (lines[header] != "Pop. 7") ++header;
    int checked = 0;
    // The seventh patch of the population list is the patch of "Pop. 7".
    std::vector<std::string> names;
    // The lines of the population list begin with "Pop" and hold a comma; block titles such as
    // "Pop. 7" have none, so the comma keeps them out.
    for (const std::string& line : lines)
        if (line.rfind("Pop", 0) == 0 && line.find(',') != std::string::npos)
            names.push_back(line.substr(0, line.find(',')));
    const TPatch* seventh = patches->GetPatch(names.at(6));
    for (int k = 0; k < 100; ++k) {
        std::istringstream values(lines[header + 1 + k]);
        double mean, sd, min, max;
        values >> mean >> sd >> min >> max;
        // Both sides turn the same decimal text into a double, so exact equality is right here and
        // a tolerance would only hide a misplaced column or year.
        EXPECT_EQ(*seventh->Years.Find(1900 + k), mean);
        EXPECT_EQ(*seventh->Spread->Sd.Find(1900 + k), sd);
        EXPECT_EQ(*seventh->Spread->Min.Find(1900 + k), min);
        EXPECT_EQ(*seventh->Spread->Max.Find(1900 + k), max);
        ++checked;
    }
    // Guards against a loop that compares nothing.
    EXPECT_EQ(checked, 100);
    // The facts the reader keeps are those the sections' own reading gives.
    const std::unique_ptr<TResultSections> read(TResultSections::Read(path, 1900));
    EXPECT_EQ(patches->GetResults()->Total()->Max, read->Total()->Max);
    EXPECT_EQ(patches->GetResults()->Simulated(), read->Simulated());
}

// Generated models carry every section, consistent with their means: the figures come without
// warnings, the curves never fall, and the crossings add up to the summary's risks.
TEST(ResultSections, GeneratedModelsCarryConsistentSections) {
    const std::string path = ::testing::TempDir() + "/sections-generated.mp";
    // Of the arguments after the path, 25 is the number of time steps that the loops below rely
    // on.
    const std::string command = std::string(RANGELIB_GENERATE) + " " + path + " 12 9 25 3";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::unique_ptr<TResultSections> sections(TResultSections::Read(path, 2000));
    for (const TSection section : {TSection::Thresholds, TSection::Total, TSection::Occupancy,
                                   TSection::Distributions, TSection::Crossings})
        EXPECT_TRUE(sections->Has(section));
    TMPParser::TReading keep;
    keep.KeepSpread = true;
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 2000, keep));
    for (std::size_t k = 0; k < 25; ++k) {  // occupied patches: those with a mean above 0
        int occupied = 0;
        patches->ForEachPatch([&](const TPatch& patch) {
            // The comparison adds 1 for each patch with a mean above 0, and the file's mean
            // occupancy must equal that count exactly.
            occupied += *patch.Years.Find(static_cast<int32_t>(2000 + k)) > 0;
            EXPECT_LE(*patch.Spread->Min.Find(static_cast<int32_t>(2000 + k)),
                      *patch.Years.Find(static_cast<int32_t>(2000 + k)));
        });
        EXPECT_EQ(sections->Occupancy()->Mean[k], occupied);
    }
    const auto summary = Own(TRiskFigures::Summary(sections.get()));
    EXPECT_TRUE(summary->Warnings().empty());
    const auto crossings = Own(TRiskFigures::Crossings(sections.get()));
    // 25 steps in 13 intervals means 2 steps each, with the last interval holding a single step.
    EXPECT_EQ(crossings->RowCount(), 13u);
    // The last cumulative share covers the whole run, so it must be the summary's risk, computed
    // from the same counts.
    EXPECT_EQ(Column(*crossings, "quasi_extinction_cumulative").Numbers.back(),
              Number(*summary, "quasi_extinction_risk"));
    const auto curves = Own(TRiskFigures::RiskCurves(sections.get()));
    const auto& atMost = Column(*curves, "p_min_at_most").Numbers;
    // is_sorted accepts equal neighbours, so flat stretches of the curve pass and only a fall
    // fails.
    EXPECT_TRUE(std::is_sorted(atMost.begin(), atMost.end()));
    // The largest threshold is at least as high as every minimum, so the curve must end at exactly
    // 1.
    EXPECT_EQ(atMost.back(), 1);
}

namespace {

// Everything a record holds, as text: each section's state, its malformed message or its
// numbers, and the facts of the header; two records that give the same text are the same.
std::string Everything(const TResultSections& sections) {
    // As text, NaN fields compare equal, so records with missing values can be compared whole.
    std::ostringstream text;
    text.precision(17);
    const auto numbers = [&](const std::vector<double>& values) {
        for (const double value : values) text << value << ',';
        text << ';';
    };
    // Absent facts are written as "-" and -1, so a missing number of replications differs from any
    // real one.
    text << sections.Source() << '|' << sections.Title() << '|'
         << sections.Simulated().value_or("-") << '|' << sections.Replications().value_or(-1) << '|'
         << sections.FirstYear() << '|' << sections.TimeSteps() << '\n';
    for (const TSection section : {TSection::Thresholds, TSection::Total, TSection::Occupancy,
                                   TSection::Distributions, TSection::Crossings}) {
        // The state is written first, so a section that is missing and one that was not read
        // differ even though neither adds numbers.
        text << static_cast<int>(sections.State(section)) << ':';
        try {
            if (section == TSection::Thresholds && sections.Thresholds()) {
                const auto* t = sections.Thresholds();
                text << t->QuasiExtinction << ',' << t->Explosion << ',' << t->Interval;
            } else if (section == TSection::Total || section == TSection::Occupancy) {
                const auto* s =
                    section == TSection::Total ? sections.Total() : sections.Occupancy();
                if (s) {
                    for (const auto* v : {&s->Mean, &s->Sd, &s->Min, &s->Max}) numbers(*v);
                }
            } else if (section == TSection::Distributions && sections.Distributions()) {
                const auto* d = sections.Distributions();
                for (const auto* v : {&d->Minima, &d->Maxima, &d->Finals}) numbers(*v);
            } else if (section == TSection::Crossings && sections.Crossings()) {
                for (const int64_t n : sections.Crossings()->QuasiExtinction) text << n << ',';
                for (const int64_t n : sections.Crossings()->Explosion) text << n << ',';
            }
        } catch (const std::runtime_error& error) {
            // The message contains the line number, so two readings that count lines differently
            // give different texts.
            text << error.what();
        }
        text << '\n';
    }
    return text.str();
}

}  // namespace

// The sections that the MP file reader reads where its blocks end are those that the sections'
// own reading gives, on one thread and in parallel pieces cut anywhere, line numbers of the
// messages included; the collection is the one read without them.
TEST(ResultSectionsReader, SectionsReadWithTheCollectionAreThoseReadApart) {
    struct Case {
        const char* Name;
        std::string Text;
    };
    const std::string text = Model().Text();
    // Changes the first occurrence only. If the searched text is absent, find gives npos and
    // replace throws, so a change to Model cannot silently turn a case into a copy of the whole
    // model.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    Model malformed;  // a message that gives the line of the section
    malformed.Occupancy = "Occupancy\n2 0 2 2\n2.0 0 2 2\n1.5 x 1 2\n1.25 0.5 0 2\n1 0.8 0 2\n";
    Model shortCrossings;
    // One value line where 5 steps in intervals of 2 need three.
    shortCrossings.Crossings = "Time to cross\n0 3\n";
    // The extra blocks go in right after the first value line of "Pop. 2", so its other lines, 21
    // to 24, end up below "Pop. 4".
    const std::string lastBlock = "Pop. 2\n20 1 0 20\n";
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<Case> cases = {
        {"whole model", text},
        {"malformed section", malformed.Text()},
        {"section of too few lines", shortCrossings.Text()},
        // Lines that are no time step inside the blocks shift the lines of the sections.
        {"blank and short lines in the blocks",
         replaced("Pop. 1\n10 1 0 20\n", "Pop. 1\n\n10 1 0 20\nx\n\n")},
        {"more blocks than patches", replaced(lastBlock, lastBlock + "Pop. 3\n1 0\n2 0\n\n3 0\n"
                                                                     "4 0\n5 0\nPop. 4\n1\n")},
        {"no sections", text.substr(0, text.find("Occupancy"))},
        {"no line feed at the end", text.substr(0, text.size() - 1)},
        {"carriage returns", crlf},
        {"no results", text.substr(0, text.find("Pop. ALL"))},
        {"no patches", replaced("Pop 1,1,2\nPop 2,3,4\n", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The reference: the sections' own reader on the same text. Both sides read from a stream,
        // so the source name in the comparison agrees as well.
        const std::string apart = Everything(*ReadText(c.Text));
        const auto load = [&](TMPParser::TReading reading) {
            std::istringstream input(c.Text);
            return std::unique_ptr<TPatches>(TMPParser::LoadMP(input, 2000, reading));
        };
        const std::string means = MeansOf(*load({}));
        // The braces fill Threads, PieceBytes, ParallelFrom and KeepSpread in that order, so
        // reordering the fields of TReading would change these cases. Five piece sizes with and
        // without the spread, plus the two plain readings, make 12 per text.
        std::vector<TMPParser::TReading> readings;
        for (const unsigned threads : {0u, 1u}) readings.push_back({threads});
        for (const std::size_t pieceBytes : {1, 7, 40, 100, 1000})
            for (const bool spread : {false, true}) readings.push_back({2, pieceBytes, 0, spread});
        for (TMPParser::TReading reading : readings) {
            SCOPED_TRACE(std::to_string(reading.Threads) + " threads, pieces of " +
                         std::to_string(reading.PieceBytes));
            // The loop variable is a copy, so the flag is set for this load only.
            reading.ReadSections = true;
            const auto patches = load(reading);
            // The record is expected even for the text without results or without patches, where
            // the collection itself has little or nothing to hold.
            EXPECT_EQ(Everything(*patches->GetResults()), apart);
            EXPECT_EQ(MeansOf(*patches), means);
        }
    }
}

// On the real model and on generated ones read in parallel, too.
TEST(ResultSectionsReader, SectionsOfLargeModelsReadWithTheCollectionAreThoseReadApart) {
    std::vector<std::string> paths;
    const std::string real = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    // Without the real model the test still runs on the generated one instead of being skipped.
    if (std::ifstream(real)) paths.push_back(real);
    const std::string generated = ::testing::TempDir() + "/sections-together.mp";
    const std::string command =
        std::string(RANGELIB_GENERATE) + " " + generated + " 40 30 60 5 --spread";
    ASSERT_EQ(std::system(command.c_str()), 0);
    paths.push_back(generated);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::unique_ptr<TResultSections> apart(TResultSections::Read(path, 1900));
        for (const unsigned threads : {1u, 4u}) {
            // Pieces of 4096 bytes, so a larger file is cut at many places.
            TMPParser::TReading reading{threads, 4096, 0};
            reading.ReadSections = true;
            const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(path, 1900, reading));
            EXPECT_EQ(Everything(*patches->GetResults()), Everything(*apart));
            // Equal texts alone could also come from two records that both lack the section, so
            // its presence is checked separately.
            EXPECT_TRUE(patches->GetResults()->Has(TSection::Occupancy));
        }
    }
}
