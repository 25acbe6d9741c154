#pragma once

// Runs a program as a child process and captures what it writes and how it ends, for tests that
// exercise the built executables from the outside: the one way the tests start programs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace runprogram {

struct TRun {
    int Status = -1;  // the exit status; 128 + the signal number when a signal ended it
    std::string Out;
    std::string Err;
};

// A directory of its own under the system's temporary directory, removed with its contents.
class TTempDir {
  public:
    TTempDir() {
        static std::atomic<int> counter{0};
        Path =
            std::filesystem::temp_directory_path() /
            ("rangemetrics-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(Path);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string File(const std::string& name) const { return (Path / name).string(); }
    // The names of the files in the directory, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes `text` to a file of that name in the directory and returns its path.
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }

  private:
    std::filesystem::path Path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `program` (looked up in PATH when it holds no slash) with the arguments, standard output
// and standard error going to files that are read back once it has ended; `stdoutPath` other
// than "" sends standard output there instead (Out stays empty). Standard input is /dev/null.
// nullopt when the program cannot be started at all.
// Standard error without the lines that warn about result sections a model lacks (RangeReport
// warns about each section of the replications that a small fixture does not hold).
inline std::string WithoutSectionWarnings(const std::string& err) {
    std::string kept;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(at, end - at);
        if (line.find(": the figures that need") == std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

inline std::optional<TRun> Run(const std::string& program, const std::vector<std::string>& args,
                               const std::string& stdoutPath = "") {
    TTempDir dir;
    const std::string out = stdoutPath.empty() ? dir.File("stdout") : stdoutPath;
    const std::string err = dir.File("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     stdoutPath.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    TRun run;
    run.Status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (stdoutPath.empty()) run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    return run;
}

// Run, for a program the test cannot do without: one that cannot be started fails the test and
// gives an empty run.
inline TRun RunOrFail(const std::string& program, const std::vector<std::string>& args,
                      const std::string& stdoutPath = "") {
    const std::optional<TRun> run = Run(program, args, stdoutPath);
    if (!run) ADD_FAILURE() << "cannot start " << program;
    return run.value_or(TRun{});
}

}  // namespace runprogram
