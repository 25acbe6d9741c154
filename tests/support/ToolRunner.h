/*
 * Starts a program as a child process with its output streams sent to files, waits for it to end,
 * then reads the files back. The names of the capture files vary only with the process id, so test
 * processes running side by side keep apart, while calls of RunTool within one process reuse the
 * same names and must not overlap. TempFile keeps a text on disk, under a name built in the same
 * way, for as long as the object lives.
 */
#pragma once

// Runs a built executable with arguments and captures its standard output, standard error and
// exit status, for end-to-end tests.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

struct ToolResult {
    // Stays -1 when the program could not be started.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `stdoutPath` other than "" sends standard output there instead of capturing it.
inline ToolResult RunTool(const std::string& binary, const std::vector<std::string>& args,
                          const std::string& stdoutPath = "") {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    const std::string outPath =
        stdoutPath.empty() ? (dir / ("tool_out_" + tag)).string() : stdoutPath;
    const std::string errPath = (dir / ("tool_err_" + tag)).string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), args.begin(), args.end());
    // These point into the strings of argv, which must be complete before this and stay unchanged
    // until the spawn.
    std::vector<char*> pointers;
    for (auto& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    ToolResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by signal 9 gives 137.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // A file named by the caller is left in place, and out stays empty.
    if (stdoutPath.empty()) {
        result.out = ReadWholeFile(outPath);
        std::filesystem::remove(outPath);
    }
    result.err = ReadWholeFile(errPath);
    std::filesystem::remove(errPath);
    return result;
}

// A file in the temporary directory holding `text`, removed when the object goes.
class TempFile {
  public:
    TempFile(const std::string& name, const std::string& text)
        : Path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        // The unnamed stream is closed at the end of this statement, so the text is written out
        // before the constructor returns.
        std::ofstream(Path, std::ios::binary) << text;
    }
    ~TempFile() { std::filesystem::remove(Path); }
    // A copy's destructor would remove the file while the other object still names it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string path() const { return Path.string(); }

  private:
    std::filesystem::path Path;
};
