#pragma once

#include <string>
#include <vector>

namespace rangelib::apps {

// The temporary files of the outputs being written, removed when a signal ends the tool before
// it is done: Ctrl-C in a terminal (SIGINT), a run cancelled by the program that started it
// (SIGTERM, as the QGIS plugin and `timeout` send), a closed terminal (SIGHUP). Without this the
// half-written "<name>.tmp-<process>-<n>" files stay beside the targets. The targets themselves
// are never touched: they are replaced only by a complete file.
//
// The tools install the handler when they start (InstallHandler), and only for signals whose
// action is still the default: a signal the caller ignores (nohup) stays ignored, and a program
// that loads the packages, which write through the same writer, keeps its own handling. The
// handler removes the files held, then lets the signal end the process as it would have.
//
// The names live in a fixed table of static storage, so that the handler reads them without
// allocating or locking; a name longer than the table's entries, or a file beyond its size, is
// not held (its output is still all or nothing; only the temporary file may stay after a signal).
class TRemoveOnSignal {
  public:
    TRemoveOnSignal() = delete;

    // Installs the handler for SIGINT, SIGTERM and SIGHUP where their action is the default; once
    // per process, later calls do nothing.
    static void InstallHandler();

    // Holds `name` (and the names `name` + each of `suffixes`, for the files a writer keeps beside
    // it) until Release; returns the entry, or -1 when it cannot be held.
    static int Hold(const std::string& name, const std::vector<std::string>& suffixes = {});
    // Replaces the suffixes of an entry held.
    static void SetSuffixes(int entry, const std::vector<std::string>& suffixes);
    // Gives the entry up (-1 is ignored).
    static void Release(int entry) noexcept;
};

}  // namespace rangelib::apps
