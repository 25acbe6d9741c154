// A file that does not fit in memory: the reader's TOutOfMemory names it and about how much it
// needs, whether an allocation failed or a reading thread could not start; provoked here by a
// stream that fails with that exception at a chosen byte.

#include <gtest/gtest.h>
#include <rangelib/TErrorText.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOutOfMemory.h>
#include <rangelib/TPatches.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <system_error>

using namespace rangelib;

namespace {

// Serves the text a byte at a time and throws `fail()` when asked for the byte at `failAt`.
class FailingBuffer : public std::streambuf {
  public:
    FailingBuffer(std::string text, std::size_t failAt, std::function<void()> fail)
        : Text(std::move(text)), FailAt(failAt), Fail(std::move(fail)) {}

  protected:
    int_type underflow() override {
        if (At == FailAt) Fail();
        if (At >= Text.size()) return traits_type::eof();
        Current = Text[At++];
        setg(&Current, &Current, &Current + 1);
        return traits_type::to_int_type(Current);
    }

  private:
    std::string Text;
    std::size_t FailAt;
    std::function<void()> Fail;
    std::size_t At = 0;
    char Current = 0;
};

// A model that announces `patches` patches of `steps` time steps and holds the first block.
std::string Announcing(int patches, int steps) {
    std::string text = "Metapopulation input file (5.1)\nannounced\n1.0\n";
    for (int p = 1; p <= patches; ++p) text += "Pop " + std::to_string(p) + ",1,2\n";
    text += "Migration\nPop. ALL\n";
    for (int k = 0; k < steps; ++k) text += "10\n";
    text += "Pop. 1\n";
    for (int k = 0; k < steps; ++k) text += "1\n";
    return text;
}

// The exception the load of the text throws when the stream fails at `failAt` with `fail`.
std::exception_ptr LoadFailing(const std::string& text, std::size_t failAt,
                               const std::function<void()>& fail,
                               TMPParser::TReading reading = {1}) {
    FailingBuffer buffer(text, failAt, fail);
    std::istream input(&buffer);
    input.exceptions(std::ios::badbit);  // the stream's failure reaches the reader as it is
    try {
        std::unique_ptr<TPatches>(TMPParser::LoadMP(input, 2000, reading));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

TEST(OutOfMemory, NamesTheInputAndAboutWhatItsAnnouncedSizeNeeds) {
    const std::string text = Announcing(1000, 100000);  // 1e8 values
    const std::size_t inBlock = text.size() - 1000;     // inside the first block
    TMPParser::TReading spread{1};
    spread.KeepSpread = true;
    struct Case {
        const char* Name;
        std::size_t FailAt;
        std::function<void()> Fail;
        TMPParser::TReading Reading;
        std::string Message;
    };
    const auto noMemory = [] { throw std::bad_alloc(); };
    const auto noThread = [] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const Case cases[] = {
        {"allocation",
         inBlock,
         noMemory,
         {1},
         "the MP input: not enough memory to read the file (it needs about 800 MB)"},
        {"with the spread", inBlock, noMemory, spread,
         "the MP input: not enough memory to read the file (it needs about 3.2 GB)"},
        {"thread",
         inBlock,
         noThread,
         {1},
         "the MP input: not enough memory to read the file (it needs about 800 MB)"},
        // Before the file has announced its size: no figure.
        {"in the header", 10, noMemory, {1}, "the MP input: not enough memory to read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::exception_ptr thrown = LoadFailing(text, c.FailAt, c.Fail, c.Reading);
        ASSERT_TRUE(thrown);
        try {
            std::rethrow_exception(thrown);
        } catch (const TOutOfMemory& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
            EXPECT_EQ(error.FileName(), "");
        } catch (...) {
            ADD_FAILURE() << "not TOutOfMemory: " << TErrorText::Describe(thrown);
        }
        // Every front end shows the message as it is.
        EXPECT_EQ(TErrorText::Describe(thrown), c.Message);
    }
    // Other failures of the system pass as they are.
    const std::exception_ptr other = LoadFailing(text, inBlock, [] {
        throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    });
    EXPECT_THROW(std::rethrow_exception(other), std::system_error);
    EXPECT_EQ(TErrorText::Describe(std::make_exception_ptr(std::bad_alloc())), "Out of memory");
}

TEST(OutOfMemory, WritesAmountsToTwoFigures) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0 bytes"},         {999, "999 bytes"},      {1000, "1.0 kB"},    {1049, "1.0 kB"},
        {1050, "1.1 kB"},       {12345, "12 kB"},        {349999, "350 kB"},  {999999, "1.0 MB"},
        {1234567890, "1.2 GB"}, {99500000000, "100 GB"}, {SIZE_MAX, "18 EB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(TOutOfMemory::Amount(bytes), text) << bytes;
}

TEST(OutOfMemory, IsABadAllocThatCopiesWithItsTexts) {
    const TOutOfMemory error("\"big.mp\"", "big.mp", 1200000000);
    const TOutOfMemory copy = error;
    const std::bad_alloc& base = copy;
    EXPECT_STREQ(base.what(),
                 "\"big.mp\": not enough memory to read the file (it needs about 1.2 GB)");
    EXPECT_EQ(copy.FileName(), "big.mp");
    EXPECT_EQ(copy.NeededBytes(), 1200000000u);
}
