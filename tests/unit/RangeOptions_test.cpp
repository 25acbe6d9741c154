// The value rules every front end uses through TRangeRequest (TRangeOptions) and the one way a
// failure becomes a message (TErrorText). The tools' messages are checked byte for byte in
// tests/tools, the packages' in python/tests and r/tests; here the rules themselves.

#include <gtest/gtest.h>
#include <rangelib/TErrorText.h>
#include <rangelib/TFileError.h>
#include <rangelib/TRangeOptions.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace rangelib {
namespace {

// Checks the rules that judge one option value at a time, and how a failure becomes a line of
// text. Read starts from a text and Take from a number with the text to show for it. Both write an
// accepted value into the settings passed in and return "", or return the reason for a refusal
// without the option's name. The column lists follow the same convention, while an unknown option
// name throws. The last tests turn caught exceptions into messages and put a file's name in front
// where it is still lacking.
struct TTextCase {
    std::string_view Option;
    std::string Text;
    std::string Reason;  // "" when the text is taken
};

// Case is ignored for axis, smoothing and "resolution", and a reason repeats the text as typed, so
// "2.0" is not shortened to 2. Form is judged before range: "0.5x" is no number at all, while the
// twenty nines are a whole number and fail only the range. "1e400" is too large for a double and
// is refused as a number, like "nan".
TEST(RangeOptions, ReadsTextsAsTheToolsDo) {
    const std::vector<TTextCase> cases = {
        {TRangeOptions::kAxis, "x", ""},
        {TRangeOptions::kAxis, "Z", "Z not in {X,Y}"},
        {TRangeOptions::kAxis, "", " not in {X,Y}"},
        {TRangeOptions::kSmooth, "MeDiAn", ""},
        {TRangeOptions::kSmooth, "cubic", "cubic not in {none,median,mean,exponential}"},
        {TRangeOptions::kProportion, "1", ""},
        {TRangeOptions::kProportion, "0", "0 lies outside (0, 1]"},
        {TRangeOptions::kProportion, "2.0", "2.0 lies outside (0, 1]"},
        {TRangeOptions::kProportion, "0.5x", "'0.5x' is not a decimal number"},
        {TRangeOptions::kProportion, "nan", "'nan' is not a decimal number"},
        {TRangeOptions::kProportion, "1e400", "'1e400' is not a decimal number"},
        {TRangeOptions::kAlpha, "0", ""},
        {TRangeOptions::kAlpha, "-0.1", "-0.1 lies outside [0, 1]"},
        {TRangeOptions::kClean, "2147483647", ""},
        {TRangeOptions::kClean, "0", "0 lies outside 1 to 2147483647"},
        {TRangeOptions::kWindow, "2.5", "'2.5' is not a whole number"},
        {TRangeOptions::kWindow, "99999999999999999999",
         "99999999999999999999 lies outside 1 to 2147483647"},
        {TRangeOptions::kScale, "RESOLUTION", ""},
        {TRangeOptions::kScale, "2.5", ""},
        {TRangeOptions::kScale, "km", "'km' is neither a decimal number nor 'resolution'"},
        {TRangeOptions::kScale, "inf", "'inf' is neither a decimal number nor 'resolution'"},
        {TRangeOptions::kScale, "-2", "-2 is not above 0"},
    };
    for (const TTextCase& c : cases) {
        // Fresh settings for each case, so a value taken by one row cannot influence the next.
        TRangeSettings settings;
        EXPECT_EQ(TRangeOptions::Read(c.Option, c.Text, settings), c.Reason)
            << c.Option << " " << c.Text;
    }
    // An unknown option throws instead of returning a reason, so it cannot be mistaken for a
    // refused value.
    EXPECT_THROW(
        {
            TRangeSettings settings;
            TRangeOptions::Read("colour", "red", settings);
        },
        std::invalid_argument);
}

// One settings object goes through all the calls, which also shows that storing one option leaves
// the others alone.
TEST(RangeOptions, StoresWhatItTakesAndOnlyThat) {
    TRangeSettings settings;
    EXPECT_EQ(TRangeOptions::Read(TRangeOptions::kAxis, "x", settings), "");
    EXPECT_EQ(TRangeOptions::Read(TRangeOptions::kSmooth, "EXPONENTIAL", settings), "");
    EXPECT_EQ(TRangeOptions::Read(TRangeOptions::kClean, "4", settings), "");
    EXPECT_EQ(TRangeOptions::Read(TRangeOptions::kWindow, "7", settings), "");
    EXPECT_EQ(TRangeOptions::Take(TRangeOptions::kAlpha, 0.25, "0.25", settings), "");
    EXPECT_EQ(TRangeOptions::Read(TRangeOptions::kScale, "Resolution", settings), "");
    // The axis is stored in upper case although "x" was given, so later code can compare with 'X'
    // alone.
    EXPECT_EQ(settings.Axis, 'X');
    EXPECT_EQ(settings.Smoothing, TSmoothing::Exponential);
    EXPECT_EQ(settings.CleanWindow, 4);
    EXPECT_EQ(settings.Window, 7);
    EXPECT_EQ(settings.Alpha, 0.25);
    EXPECT_TRUE(settings.ScaleByResolution);
    // A number for the scale must also clear the flag that "Resolution" set above; otherwise both
    // ways of scaling would be in force.
    EXPECT_EQ(TRangeOptions::Take(TRangeOptions::kScale, 3, "3", settings), "");
    EXPECT_FALSE(settings.ScaleByResolution);
    EXPECT_EQ(settings.Scale, 3);

    // A refused value leaves the setting as it was.
    EXPECT_NE(TRangeOptions::Read(TRangeOptions::kProportion, "2", settings), "");
    EXPECT_NE(TRangeOptions::Take(TRangeOptions::kWindow, 0.5, "0.5", settings), "");
    // No proportion was taken in this test, so 0.1 is the default, while 7 is the window stored
    // above: a refusal neither changes a value nor resets it.
    EXPECT_EQ(settings.Proportion, 0.1);
    EXPECT_EQ(settings.Window, 7);
}

TEST(RangeOptions, TakesNumbersWithTheFrontEndsShownValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        std::string_view Option;
        double Value;
        // Copied into the reason as it stands. Quotes belong to this text, because Take adds none,
        // whereas Read quotes a text that is not a number itself.
        std::string Shown;
        std::string Reason;
    };
    // NaN stands for a value that is no number, and the shown text then tells the user what was
    // given: NaN with "True" reads "True is not a whole number". 3e9 is whole, so it passes that
    // test and fails only the upper limit.
    const std::vector<TCase> cases = {
        {TRangeOptions::kProportion, 0.5, "0.5", ""},
        {TRangeOptions::kProportion, 2, "2", "2 lies outside (0, 1]"},
        {TRangeOptions::kProportion, nan, "'x'", "'x' is not a decimal number"},
        {TRangeOptions::kAlpha, inf, "Inf", "Inf is not a decimal number"},
        {TRangeOptions::kWindow, 3, "3L", ""},
        {TRangeOptions::kWindow, 2.5, "2.5", "2.5 is not a whole number"},
        {TRangeOptions::kClean, 3e9, "3000000000", "3000000000 lies outside 1 to 2147483647"},
        {TRangeOptions::kClean, nan, "True", "True is not a whole number"},
        {TRangeOptions::kScale, 0, "0", "0 is not above 0"},
        {TRangeOptions::kScale, nan, "\"km\"",
         "\"km\" is neither a decimal number nor 'resolution'"},
    };
    for (const TCase& c : cases) {
        TRangeSettings settings;
        EXPECT_EQ(TRangeOptions::Take(c.Option, c.Value, c.Shown, settings), c.Reason)
            << c.Option << " " << c.Shown;
    }
}

TEST(RangeOptions, WindowAndAlphaBelongToTheirSmoothings) {
    EXPECT_TRUE(TRangeOptions::TakesWindow(TSmoothing::Median));
    EXPECT_TRUE(TRangeOptions::TakesWindow(TSmoothing::Mean));
    EXPECT_FALSE(TRangeOptions::TakesWindow(TSmoothing::Exponential));
    EXPECT_TRUE(TRangeOptions::TakesAlpha(TSmoothing::Exponential));
    EXPECT_FALSE(TRangeOptions::TakesAlpha(TSmoothing::None));
}

// The same vector is passed to each call. The three refused lists must leave the two columns of
// the first one in it, even where a valid name such as "year" comes before the bad one.
TEST(RangeOptions, ColumnLists) {
    std::vector<TRangeTable::TColumnId> columns;
    EXPECT_EQ(TRangeOptions::ReadColumns({"shift_y", "year"}, columns), "");
    EXPECT_EQ(columns, (std::vector<TRangeTable::TColumnId>{TRangeTable::TColumnId::ShiftY,
                                                            TRangeTable::TColumnId::Year}));
    EXPECT_EQ(TRangeOptions::ReadColumns({"year", "area"}, columns),
              "'area' is no column; the columns are " + TRangeTable::ColumnNames());
    // The repeats are not neighbours, so comparing each name with the one before it would not be
    // enough.
    EXPECT_EQ(TRangeOptions::ReadColumns({"year", "total", "year"}, columns),
              "'year' is listed twice");
    EXPECT_EQ(TRangeOptions::ReadColumns({}, columns), "no column given");
    EXPECT_EQ(columns.size(), 2u);  // as the last list taken
    // The second argument is an extra name accepted beside the table's own columns, and the
    // message lists it first.
    EXPECT_EQ(TRangeOptions::CheckColumnName("file", "file"), "");
    EXPECT_EQ(TRangeOptions::CheckColumnName("area", "file"),
              "'area' is no column; the columns are file," + TRangeTable::ColumnNames());
}

TEST(ErrorText, DescribesWhatTheLibraryAndOthersThrow) {
    // Throws and catches for real, because std::current_exception gives a null pointer outside a
    // handler.
    const auto described = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return TErrorText::Describe(std::current_exception());
        }
        return std::string("nothing thrown");
    };
    EXPECT_EQ(described([] { throw "Patch does not exist"; }), "Patch does not exist");
    EXPECT_EQ(described([] { throw std::bad_alloc(); }), "Out of memory");
    EXPECT_EQ(described([] { throw std::runtime_error("\"a.mp\": bad"); }), "\"a.mp\": bad");
    EXPECT_EQ(described([] { throw TFileError("Cannot open \"a.mp\": gone", ENOENT, "a.mp"); }),
              "Cannot open \"a.mp\": gone");
    EXPECT_EQ(described([] { throw 42; }), TErrorText::kInternal);
    // A null text must be told apart before a string is made of it, since building a std::string
    // from a null pointer is undefined. It gets the same message as an exception of unknown type
    // and as no exception at all.
    EXPECT_EQ(described([] { throw static_cast<const char*>(nullptr); }), TErrorText::kInternal);
    EXPECT_EQ(TErrorText::Describe(nullptr), TErrorText::kInternal);
}

// The name counts as present only with both its quotes. In the last case b.mp" does occur inside
// "ab.mp", but without an opening quote right before it, so the prefix is still added.
TEST(ErrorText, NamesTheFileOfABatchOnce) {
    EXPECT_EQ(TErrorText::NamingFile("b.mp", "Patch does not exist"),
              "\"b.mp\": Patch does not exist");
    EXPECT_EQ(TErrorText::NamingFile("b.mp", "Cannot open \"b.mp\": No such file or directory"),
              "Cannot open \"b.mp\": No such file or directory");
    // Another file's name, or the name unquoted, is no naming of this one.
    EXPECT_EQ(TErrorText::NamingFile("b.mp", "\"ab.mp\" differs from b.mp"),
              "\"b.mp\": \"ab.mp\" differs from b.mp");
}

}  // namespace
}  // namespace rangelib
