/*
 * Streams a table's text to a file or to standard output, starting late and holding the first
 * failure back. Write goes through Begin, which opens the file and puts the header out once.
 * Finish calls Begin too, so that a table without rows still gets its header, and then throws what
 * was kept or completes the output.
 */
#include "TTableOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace rangelib::apps {

namespace {

void WriteStandardOutput(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw std::runtime_error(std::string("Cannot write the table: ") + std::strerror(errno));
}

}  // namespace

TTableOutput::TTableOutput(std::string target, std::string header)
    : Target(std::move(target)), Header(std::move(header)) {}

TTableOutput::~TTableOutput() = default;

bool TTableOutput::Begin() noexcept {
    if (Failure) return false;
    if (Begun) return true;
    Begun = true;
    try {
        if (Target.empty()) {
            WriteStandardOutput(Header);
        } else {
            File = std::make_unique<TOutputFile>(Target);
            File->Write(Header);
        }
    } catch (...) {
        Failure = std::current_exception();
        File.reset();
        return false;
    }
    return true;
}

bool TTableOutput::Write(std::string_view text) noexcept {
    if (!Begin()) return false;
    try {
        if (File) {
            File->Write(text);
        } else {
            WriteStandardOutput(text);
        }
    } catch (...) {
        Failure = std::current_exception();
        File.reset();  // gives the temporary file up
        return false;
    }
    return true;
}

void TTableOutput::Finish() {
    // The result can be dropped: a false one means that Failure is set, which the next line
    // throws.
    Begin();
    if (Failure) std::rethrow_exception(Failure);
    if (File) {
        File->Commit();
        return;
    }
    // Buffered text may reach the device only here, so a full disk can show up this late.
    if (std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("Cannot write the table: ") + std::strerror(errno));
}

}  // namespace rangelib::apps
