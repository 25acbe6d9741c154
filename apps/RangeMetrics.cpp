// RangeMetrics: the range statistics of MP files, one row per year, as a table that R, Python
// and spreadsheets read.
//
//   RangeMetrics [options] metapopfile... startyear
//
// Every figure comes from the range-analysis library (TRangeRequest: TRangeTable,
// TOccupiedTable, TRiskFigures, TRedList); this program reads the options, runs the files on a few
// threads, and writes the tables in argument order. Exit statuses: 0 after the table (or --help,
// --version), 1 for a bad option or value, 2 when a file cannot be read or is malformed, or the
// table cannot be written.

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <rangelib/TErrorText.h>
#include <rangelib/TFigureTable.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedRows.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeOptions.h>
#include <rangelib/TRangeRequest.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TScenarioComparison.h>
#include <rangelib/TTableWriter.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "TOutputFile.h"
#include "TRequestOptions.h"
#include "TTableOutput.h"
#include "TToolPlatform.h"
#include "TToolRun.h"

using namespace rangelib;
using namespace rangelib::apps;

#ifndef RANGELIB_VERSION
#define RANGELIB_VERSION "unknown"
#endif

namespace {

// The column that names the file a row comes from.
constexpr std::string_view kFileColumn = TRangeRequest::kFileColumn;

// ---------------------------------------------------------------------------------------------
// The settings.

using TTableKind = TRangeRequest::TTable;

enum class TProgressMode { Auto, On, Off };

// One column of the written table: the file name, or a column of the library's table.
struct TSlot {
    bool IsFile = false;
    TRangeTable::TColumnId Column = TRangeTable::TColumnId::Year;
};

struct TSettings {
    // The files, the start year, the table, its columns and the figures' options.
    TRangeRequest Request{TRangeRequest::ToolSpelling()};
    std::string StartYearText;
    // The columns of the years table in the order written: the request's, with `file` first
    // when there are several files and none are chosen.
    std::vector<TSlot> Slots;
    TTableWriter::TFormat Format = TTableWriter::TFormat::CommaSeparated;
    std::string OutputName;  // empty: standard output
    unsigned Jobs = 1;
    bool KeepGoing = false;
    TProgressMode Progress = TProgressMode::Auto;

    // The files read, in the order of the table: the request's, or for a comparison the
    // baseline and then the files compared with it.
    std::vector<std::string> Inputs;
    const std::vector<std::string>& Files() const { return Inputs; }
    TTableKind Table() const { return Request.Table(); }
};

std::string AllColumnNames() {
    return std::string(kFileColumn) + "," + TRangeTable::ColumnNames();
}

// The texts of the options, read into settings once CLI11 has checked them.
struct TOptionTexts {
    std::vector<std::string> Arguments;  // the files, then the start year
    TRequestOptions Request;
    std::string Format = "csv";
    std::string Jobs;
    bool Progress = false;
    bool NoProgress = false;
};

// CLI11 cannot fill a list of positionals followed by one more; the program takes them as one
// list and names them as its users know them.
class TUsageFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        (void)app;
        return "Usage: " + name + " [OPTIONS] metapopfile... startyear\n";
    }
};

void DeclareOptions(CLI::App& app, TOptionTexts& texts, TSettings& settings) {
    app.formatter(std::make_shared<TUsageFormatter>());
    app.add_option("metapopfile... startyear", texts.Arguments,
                   "The MP files to read, then the calendar year of the first time step (read as "
                   "SiftOccupied reads it). With several files the table gets a first column "
                   "'file'.")
        ->required();
    texts.Request.AddFigureOptions(app);
    texts.Request.AddTable(
        app,
        "years (the range statistics, one row per year), patches (one row per occupied patch and "
        "year: year,patch,x,y,abundance), summary (one row per file: replications, expected "
        "minimum abundance, risks), risk (risk curves, one row per threshold), crossings (one "
        "row per interval of the time to cross the thresholds), comparison (one row per file "
        "against --baseline: the changes of ema, the risks, the last year's total, occupied "
        "patches and MCP area, the range's shift), differences (the same, one row per file and "
        "year) or redlist (the Red List criteria's figures, one row per figure; needs "
        "--generation-length and km)");
    texts.Request.Add(app, "baseline",
                      "The MP file that --table comparison and differences compare every file "
                      "with (its first row); the files must cover the same years",
                      "FILE");
    texts.Request.Add(app, "thresholds",
                      "The abundances at which --table risk gives the probabilities, separated "
                      "by commas (default: every value of the replications' minima, maxima and "
                      "final totals)",
                      "LIST");
    texts.Request.Add(app, TRangeOptions::kColumns,
                      "The columns of the years table to write, in this order, separated by "
                      "commas (default: all up to shift_y; the statistics across the "
                      "replications, total_sd to occupied_max, and the Red List's aoo and eoo in "
                      "km\u00b2, which need --scale or --georef, only when listed): " +
                          AllColumnNames(),
                      "LIST");
    texts.Request.Add(app, "generation_length",
                      "The generation length in years, for --table redlist", "G");
    texts.Request.Add(app, "assessment_year",
                      "The year the Red List assessment stands at (default: the file's first "
                      "year)",
                      "Y");
    app.add_option("--format", texts.Format, "csv (RFC 4180) or tsv")
        ->transform(CLI::IsMember({"csv", "tsv"}, CLI::ignore_case))
        ->type_name("FORMAT")
        ->capture_default_str();
    app.add_option("--output", settings.OutputName,
                   "Write the table to FILE instead of standard output")
        ->type_name("FILE");
    app.add_option("--jobs", texts.Jobs,
                   "Read and compute up to N files at once (default: the number of cores, " +
                       std::to_string(TRangeRequest::DefaultJobs()) +
                       " here); at most N files are in memory")
        ->check(TRequestOptions::WholeFrom(1, TRangeRequest::kMaxJobs))
        ->type_name("N");
    app.add_flag("--keep-going", settings.KeepGoing,
                 "Write the table of the files that could be read even when others fail (the "
                 "exit status is still 2)");
    app.add_flag("--progress", texts.Progress,
                 "Show the progress line on standard error (default: when it is a terminal and "
                 "there are several files)");
    app.add_flag("--no-progress", texts.NoProgress, "Never show the progress line")
        ->excludes("--progress");
    app.set_version_flag("--version", std::string("RangeMetrics ") + RANGELIB_VERSION);
}

// Reads the checked texts into the settings; throws CLI::ValidationError for what depends on more
// than one option or argument.
void ApplyOptionTexts(const CLI::App& app, const TOptionTexts& texts, TSettings& settings) {
    if (texts.Arguments.size() < 2) throw CLI::ValidationError("startyear", "is required");
    TRangeRequest& request = settings.Request;
    request.Files.assign(texts.Arguments.begin(), texts.Arguments.end() - 1);
    settings.StartYearText = texts.Arguments.back();

    settings.Format = texts.Format == "tsv" ? TTableWriter::TFormat::TabSeparated
                                            : TTableWriter::TFormat::CommaSeparated;
    settings.Jobs = TRangeRequest::DefaultJobs();
    long long whole = 0;
    if (!texts.Jobs.empty() &&
        TRangeOptions::ReadWhole(texts.Jobs, whole) == TRangeOptions::TWhole::Read)
        settings.Jobs = static_cast<unsigned>(whole);
    if (texts.Progress) settings.Progress = TProgressMode::On;
    if (texts.NoProgress) settings.Progress = TProgressMode::Off;

    request.AllowFileColumn(true);
    texts.Request.Fill(app, request);
    settings.Inputs = request.Compares() ? request.ComparedFiles() : request.Files;
    if (request.Table() != TTableKind::Years) return;
    if (!request.ColumnsChosen() && request.Files.size() > 1) settings.Slots.push_back(TSlot{true});
    for (const auto& slot : request.ColumnSlots())
        settings.Slots.push_back(slot ? TSlot{false, *slot} : TSlot{true});
}

// ---------------------------------------------------------------------------------------------
// One file: its rows of the table, or the reason it has none.

struct TFileResult {
    std::string Rows;  // the rows as the table writer wrote them
    std::vector<std::string> Warnings;
    // The file's figures, for the comparison tables, which are written once every file is read.
    std::unique_ptr<TScenarioComparison::TScenario> Scenario;
    std::string Failure;  // empty when the file could be read
    bool Failed = false;
};

bool FileFirstThenAll(const std::vector<TSlot>& slots, std::size_t libraryColumns) {
    const std::size_t skip = !slots.empty() && slots[0].IsFile ? 1 : 0;
    return std::none_of(slots.begin() + static_cast<std::ptrdiff_t>(skip), slots.end(),
                        [](const TSlot& s) { return s.IsFile; }) &&
           slots.size() - skip == libraryColumns;
}

void WriteYears(const TRangeTable& table, const std::string& file, const TSettings& settings,
                TTableWriter& writer) {
    const bool fileFirst = !settings.Slots.empty() && settings.Slots[0].IsFile;
    if (FileFirstThenAll(settings.Slots, table.Columns().size())) {
        for (std::size_t row = 0; row < table.RowCount(); ++row) {
            if (fileFirst) writer.AddText(file);
            table.AddRow(writer, row);
            writer.EndRow();
        }
        return;
    }
    // The file column elsewhere than first, or alone: field by field, as AddRow writes them.
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        std::size_t column = 0;
        for (const TSlot& slot : settings.Slots) {
            if (slot.IsFile) {
                writer.AddText(file);
                continue;
            }
            const TRangeTable::TColumn& figures = table.Columns()[column++];
            if (figures.IsMissing(row)) {
                writer.AddEmpty();
            } else if (figures.IsInteger()) {
                writer.AddInteger(figures.Integers[row]);
            } else {
                writer.AddNumber(figures.Numbers[row]);
            }
        }
        writer.EndRow();
    }
}

// The rows of a table with a row writer of its own (the summary, risk and crossings tables), the
// file in front of each row of a table of several files.
void WriteRows(const TFigureTable& table, const std::string& file, bool withFile,
               TTableWriter& writer) {
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        if (withFile) writer.AddText(file);
        table.AddRow(writer, row);
        writer.EndRow();
    }
}

// Thrown through the formatting when the streamed table cannot be written: the output keeps the
// failure and reports it, the file itself did not fail.
struct TOutputStopped {};

// The rows of the patches table: into the result, or (one file) straight into the output as they
// are formatted on every core, since they may be many times the model's size.
void WritePatches(TPatches* patches, const std::string& file, const TSettings& settings,
                  bool withFile, TTableOutput* streamed, TFileResult& result) {
    const TOccupiedRows rows(
        patches, settings.Request.Settings(), settings.Format, file,
        withFile ? std::vector<std::string>{file} : std::vector<std::string>{});
    result.Warnings = rows.Warnings();
    if (streamed == nullptr) {
        rows.Write([&](std::string_view text) { result.Rows += text; }, 1);
        return;
    }
    rows.Write(
        [&](std::string_view text) {
            if (!streamed->Write(text)) throw TOutputStopped{};
        },
        settings.Jobs);
}

// Reads the file and writes its rows (into `streamed` when given, for the patches table); every
// failure becomes the result's reason.
TFileResult RunFile(const std::string& file, const TSettings& settings, TTableOutput* streamed) {
    TFileResult result;
    try {
        // Files read side by side already keep the cores busy: each is then read on one thread.
        TMPParser::TReading reading;
        if (settings.Jobs > 1 && settings.Files().size() > 1) reading.Threads = 1;
        const bool withFile = settings.Files().size() > 1;
        if (settings.Table() == TTableKind::Patches) {
            const std::unique_ptr<TPatches> patches(settings.Request.Load(file, reading));
            WritePatches(patches.get(), file, settings, withFile, streamed, result);
            return result;
        }
        const std::unique_ptr<TRangeRequest::TResult> table(
            settings.Request.Compute(nullptr, file, reading));
        result.Warnings = table->Warnings();
        TTableWriter writer(settings.Format);
        if (table->Scenario) {
            result.Scenario = std::move(table->Scenario);
        } else if (table->Years) {
            WriteYears(*table->Years, file, settings, writer);
        } else {
            WriteRows(*table->Figures, file, withFile, writer);
        }
        result.Rows = std::string(writer.Text());
        return result;
    } catch (const TOutputStopped&) {
        return result;
    } catch (...) {
        result.Failure = TErrorText::Describe(std::current_exception());
    }
    result.Rows.clear();
    result.Warnings.clear();
    result.Failed = true;
    return result;
}

// ---------------------------------------------------------------------------------------------
// The progress line: files done of all, time gone, time left; redrawn in place on standard
// error and wiped at the end, so that nothing of it stays on the screen or reaches the table.

class TProgressLine {
  public:
    TProgressLine(bool enabled, std::size_t total)
        : Enabled(enabled), Total(total), Start(std::chrono::steady_clock::now()) {}

    void Draw(std::size_t done) {
        if (!Enabled) return;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        std::string line = "RangeMetrics: " + std::to_string(done) + " of " +
                           std::to_string(Total) + " files, " + Clock(elapsed) + " elapsed";
        if (done > 0 && done < Total)
            line += ", about " +
                    Clock(elapsed / static_cast<double>(done) * static_cast<double>(Total - done)) +
                    " left";
        const std::size_t width = line.size();
        if (line.size() < Width) line.append(Width - line.size(), ' ');
        Width = width;
        std::fprintf(stderr, "\r%s", line.c_str());
        std::fflush(stderr);
    }

    void Clear() {
        if (!Enabled) return;
        std::fprintf(stderr, "\r%s\r", std::string(Width, ' ').c_str());
        std::fflush(stderr);
    }

  private:
    static std::string Clock(double seconds) {
        const long long whole = std::llround(std::max(seconds, 0.0));
        char text[32];
        if (whole >= 3600) {
            std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                          whole % 60);
        } else {
            std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
        }
        return text;
    }

    bool Enabled;
    std::size_t Total;
    std::chrono::steady_clock::time_point Start;
    std::size_t Width = 0;
};

// Runs every file on up to settings.Jobs threads, each taking the next file not yet taken, so
// that at most that many files are in memory; the results keep argument order. With `streamed`
// the rows of each file go there, in argument order, as soon as the files before it are done,
// and are then dropped; no file is begun more than twice the jobs ahead of the last written, so
// that the rows waiting stay few. A single file of the patches table writes its rows itself.
std::vector<TFileResult> RunFiles(const TSettings& settings, TProgressLine& progress,
                                  TTableOutput* streamed) {
    const std::size_t count = settings.Files().size();
    std::vector<TFileResult> results(count);
    std::vector<char> finished(count, 0);
    std::size_t next = 0;
    std::size_t written = 0;
    const bool inOrder = streamed != nullptr && count > 1;
    const std::size_t window = inOrder ? 2 * std::size_t{settings.Jobs} : count;
    TTableOutput* const own = inOrder ? nullptr : streamed;
    std::mutex mutex;
    std::condition_variable changed;
    std::condition_variable free;
    std::size_t done = 0;

    const auto work = [&] {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                free.wait(lock, [&] { return next >= count || next < written + window; });
                if (next >= count) return;
                k = next++;
            }
            TFileResult result = RunFile(settings.Files()[k], settings, own);
            const std::lock_guard<std::mutex> lock(mutex);
            results[k] = std::move(result);
            finished[k] = 1;
            ++done;
            changed.notify_one();
        }
    };
    // On this thread: the rows of the files done, in order. A failed file without --keep-going
    // fails the table, which is then given up whole: nothing more is written.
    bool stopped = false;
    const auto writeDone = [&](std::unique_lock<std::mutex>& lock) {
        while (inOrder && written < count && finished[written] != 0) {
            TFileResult& result = results[written];
            lock.unlock();
            if (result.Failed && !settings.KeepGoing) stopped = true;
            if (!stopped) streamed->Write(result.Rows);
            std::string().swap(result.Rows);
            lock.lock();
            ++written;
            free.notify_all();
        }
    };

    std::vector<std::thread> threads;
    const std::size_t wanted = std::min<std::size_t>(settings.Jobs, count);
    for (std::size_t t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: those running take every file
        }
    }
    if (threads.empty()) {
        // No thread to read on: the files are read here, each written before the next is begun.
        for (std::size_t k = 0; k < count; ++k) {
            results[k] = RunFile(settings.Files()[k], settings, own);
            finished[k] = 1;
            ++done;
            std::unique_lock<std::mutex> lock(mutex);
            writeDone(lock);
        }
        next = count;
    }

    // The clock moves on even while no file ends: the line is redrawn five times a second.
    for (std::unique_lock<std::mutex> lock(mutex); done < count || (inOrder && written < count);) {
        writeDone(lock);
        const std::size_t now = done;
        lock.unlock();
        progress.Draw(now);
        lock.lock();
        changed.wait_for(lock, std::chrono::milliseconds(200), [&] {
            return done == count || (inOrder && written < count && finished[written] != 0);
        });
    }
    for (std::thread& thread : threads) thread.join();
    progress.Draw(count);
    progress.Clear();
    return results;
}

// ---------------------------------------------------------------------------------------------
// The table.

std::string Header(const TSettings& settings) {
    TTableWriter writer(settings.Format);
    if (settings.Table() == TTableKind::Years) {
        for (const TSlot& slot : settings.Slots)
            writer.AddText(slot.IsFile ? kFileColumn : TRangeTable::ColumnName(slot.Column));
    } else {
        // The comparison tables name each row's file in columns of their own.
        if (settings.Files().size() > 1 && !settings.Request.Compares())
            writer.AddText(kFileColumn);
        for (const std::string_view name : settings.Request.ColumnNames()) writer.AddText(name);
    }
    writer.EndRow();
    return std::string(writer.Text());
}

// Whether the rows go into the output while the files are read: the patches table of one file,
// whatever its size, and the tables of several files written to a file (into the one writer's
// temporary file, which replaces the target only when the table is complete). Several files on
// standard output are written at the end, so that a failing file leaves it empty, as ever.
bool Streamed(const TSettings& settings) {
    if (settings.Request.Compares()) return false;
    if (settings.Files().size() == 1) return settings.Table() == TTableKind::Patches;
    return !settings.OutputName.empty();
}

// Several files in one process: the memory of a file just done serves the next one, rather than
// going back to the system and being faulted in anew (on a run of many small models this halves
// the processor time). Each thread keeps at most the memory of the largest file it has read.
void KeepFreedMemory() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

// The comparison tables, once every file is read: the baseline's figures first, then each file's
// compared with them in argument order. A file that cannot be read, or covers other years than
// the baseline, fails (and only it is left out under --keep-going); without the baseline there
// is nothing to compare with, and no table.
int WriteComparison(const TSettings& settings, std::vector<TFileResult>& results,
                    TTableOutput& output) {
    std::unique_ptr<TScenarioComparison> comparison;
    bool failed = false;
    for (std::size_t k = 0; k < results.size(); ++k) {
        TFileResult& result = results[k];
        for (const std::string& warning : result.Warnings)
            std::fprintf(stderr, "warning: %s\n", warning.c_str());
        if (!result.Failed) {
            try {
                if (k == 0) {
                    comparison = std::make_unique<TScenarioComparison>(result.Scenario.get());
                } else if (comparison) {
                    comparison->Add(result.Scenario.get());
                }
            } catch (...) {
                result.Failure = TErrorText::Describe(std::current_exception());
                result.Failed = true;
            }
        }
        if (result.Failed) {
            failed = true;
            std::fprintf(stderr, "%s\n",
                         TErrorText::NamingFile(settings.Files()[k], result.Failure).c_str());
        }
    }
    if (!comparison || (failed && !settings.KeepGoing)) return TToolRun::kFailed;
    return TToolRun::Catching([&] {
        const TFigureTable& table = settings.Request.ComparedTable(*comparison);
        TTableWriter writer(settings.Format);
        for (std::size_t row = 0; row < table.RowCount(); ++row) {
            table.AddRow(writer, row);
            writer.EndRow();
        }
        output.Write(writer.Text());
        output.Finish();
        return failed ? TToolRun::kFailed : TToolRun::kDone;
    });
}

int Run(const TSettings& settings) {
    if (settings.Files().size() > 1) KeepFreedMemory();
    const bool progressShown = settings.Progress == TProgressMode::On ||
                               (settings.Progress == TProgressMode::Auto &&
                                settings.Files().size() > 1 && ::isatty(STDERR_FILENO) == 1);
    TProgressLine progress(progressShown, settings.Files().size());
    // A run that fails at any point leaves an existing output file as it was.
    TTableOutput output(settings.OutputName, Header(settings));
    const bool streamed = Streamed(settings);
    std::vector<TFileResult> results = RunFiles(settings, progress, streamed ? &output : nullptr);
    if (settings.Request.Compares()) return WriteComparison(settings, results, output);

    const bool several = settings.Files().size() > 1;
    bool failed = false;
    for (std::size_t k = 0; k < results.size(); ++k) {
        for (const std::string& warning : results[k].Warnings)
            std::fprintf(stderr, "warning: %s\n", warning.c_str());
        if (results[k].Failed) {
            failed = true;
            // One of several files is named, unless the reason names it already.
            const std::string& reason = results[k].Failure;
            std::fprintf(stderr, "%s\n",
                         several ? TErrorText::NamingFile(settings.Files()[k], reason).c_str()
                                 : reason.c_str());
        }
    }
    if (failed && !settings.KeepGoing) return TToolRun::kFailed;
    return TToolRun::Catching([&] {
        if (!streamed)
            for (const TFileResult& result : results) output.Write(result.Rows);
        output.Finish();
        return failed ? TToolRun::kFailed : TToolRun::kDone;
    });
}

int RunTool(int argc, char** argv) {
    CLI::App app(
        "Writes the range statistics of MP files, one row per simulated year (or one row per "
        "occupied patch and year), as a CSV or TSV table.",
        "RangeMetrics");
    app.allow_windows_style_options(false);  // "/data/model.mp" is a file on every system
    TOptionTexts texts;
    TSettings settings;
    DeclareOptions(app, texts, settings);
    try {
        app.parse(argc, argv);
        ApplyOptionTexts(app, texts, settings);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "RangeMetrics: %s\nRun with --help for more information.\n",
                     error.what());
        return TToolRun::kBadOption;
    }

    const int read = TToolRun::WithStartYear(
        settings.StartYearText,
        [&](int32_t) {
            settings.Request.SetStartYear(settings.StartYearText);
            settings.Request.ReadGeoreference();
        },
        "RangeMetrics");
    if (read != TToolRun::kDone) return read;
    return Run(settings);
}

}  // namespace

int main(int argc, char** argv) {
    TToolPlatform::PrepareTool(&argc, &argv);
    return TToolRun::Catching([&] { return RunTool(argc, argv); });
}
