/*
 * Turns a caught exception into message text and puts a file name in front of a message where it
 * is lacking. Both functions keep no state.
 */
#include <rangelib/TErrorText.h>
#include <rangelib/TOutOfMemory.h>

#include <new>

namespace rangelib {

std::string TErrorText::Describe(std::exception_ptr thrown) {
    if (!thrown) return std::string(kInternal);
    try {
        std::rethrow_exception(thrown);
    } catch (const char* message) {
        return message != nullptr ? std::string(message) : std::string(kInternal);
    } catch (const TOutOfMemory& error) {
        // Must stand before the std::bad_alloc handler, its base class, which would otherwise
        // catch it and lose the file's name.
        return error.what();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return std::string(kInternal);
    }
}

std::string TErrorText::NamingFile(std::string_view file, std::string_view message) {
    std::string named = "\"";
    named += file;
    named += '"';
    // Only the quoted name counts as naming the file; a bare a.csv in the message still gets
    // "a.csv" in front.
    if (message.find(named) != std::string_view::npos) return std::string(message);
    named += ": ";
    named += message;
    return named;
}

}  // namespace rangelib
