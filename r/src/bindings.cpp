// The R interface of the range-analysis library. Every function here converts between R values
// and the library's objects: the options of a call fill the library's request (TRangeRequest),
// which decides every default, rule and message; the figures come from the library.
//
// Failures: nothing thrown by the library may cross into R, and R's errors must never jump over a
// C++ frame. Each function runs its work inside Guarded, which turns every C++ failure (the
// library's C-string look-up failures included) into a character string of class
// "rangelib_failure" that the R wrapper raises as a "rangelib_error" condition once every C++
// frame has returned. R objects are made inside Rcpp::unwindProtect, so that an R error while
// making one (memory exhausted) unwinds the C++ frames first; Rcpp's own exceptions for such
// jumps and for interrupts pass through Guarded to the generated wrappers, which resume them after
// the C++ frames are gone.

#include <Rcpp.h>
#include <rangelib/TAooCells.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TErrorText.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeLayers.h>
#include <rangelib/TRangeRequest.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TScenarioComparison.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "TReportPage.h"
#include "TReportWriter.h"

using namespace rangelib;

namespace {

// A model as R holds it: the collection and where it came from.
struct TModel {
    std::string Path;
    int32_t StartYear = 0;
    bool KeepSpread = false;  // read with the standard deviation, minimum and maximum
    std::unique_ptr<TPatches> Patches;
    std::vector<int32_t> Years;
};

// Runs `work`, which returns an R object; a C++ failure becomes a "rangelib_failure" string.
SEXP Failure(const std::string& message);

template <typename Work>
SEXP Guarded(Work&& work) {
    std::string message;
    try {
        return work();
    } catch (Rcpp::LongjumpException&) {
        throw;  // an R error met while making an R object: resumed by the generated wrapper
    } catch (Rcpp::internal::InterruptedException&) {
        throw;  // the user interrupted: turned into an R interrupt by the generated wrapper
    } catch (...) {
        message = TErrorText::Describe(std::current_exception());
    }
    return Failure(message);
}

// Makes an R object with the R API only: an R error inside unwinds as a C++ exception.
SEXP MakeR(const std::function<SEXP()>& make) {
    return Rcpp::unwindProtect(make);
}

// Code run by MakeR may fail only through R: it allocates nothing with C++ and throws nothing,
// since a C++ exception must not pass through R's frames.

// A CHARSXP for a name or message read from a file: R strings cannot hold NUL bytes, so they are
// written as "\0" (in memory R frees when the call ends). Call only inside MakeR.
SEXP Text(std::string_view text) {
    const std::size_t nuls = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0'));
    if (nuls == 0) return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_NATIVE);
    const std::size_t length = text.size() + nuls;
    char* escaped = R_alloc(length, 1);
    std::size_t at = 0;
    for (const char c : text) {
        if (c == '\0') {
            escaped[at++] = '\\';
            escaped[at++] = '0';
        } else {
            escaped[at++] = c;
        }
    }
    return Rf_mkCharLenCE(escaped, static_cast<int>(length), CE_NATIVE);
}

SEXP Failure(const std::string& message) {
    return MakeR([&]() -> SEXP {
        SEXP result = PROTECT(Rf_allocVector(STRSXP, 1));
        SET_STRING_ELT(result, 0, Text(message));
        Rf_setAttrib(result, R_ClassSymbol, Rf_mkString("rangelib_failure"));
        UNPROTECT(1);
        return result;
    });
}

TModel* ModelOf(SEXP pointer) {
    if (TYPEOF(pointer) != EXTPTRSXP) throw std::invalid_argument("Not a model made by read_mp");
    auto* model = static_cast<TModel*>(R_ExternalPtrAddr(pointer));
    if (model == nullptr)
        throw std::runtime_error(
            "The model is no longer in memory (a model saved and restored, or sent to another R "
            "process, holds nothing): read the file again with read_mp");
    return model;
}

void DeleteModel(SEXP pointer) {
    delete static_cast<TModel*>(R_ExternalPtrAddr(pointer));
    R_ClearExternalPtr(pointer);
}

// ---------------------------------------------------------------------------------------------
// Reading. The reader runs on a thread of its own while R's thread waits and watches for an
// interrupt: Ctrl-C ends the wait at once, and the abandoned read finishes in the background and
// frees what it read.

struct TBackgroundRead {
    std::mutex Guard;
    std::condition_variable Finished;
    bool Done = false;
    std::unique_ptr<TPatches> Patches;
    std::string Failure;
    bool Failed = false;
};

void ReadInto(TBackgroundRead& read, const std::string& path, int32_t startYear,
              bool keepSpread) noexcept {
    std::unique_ptr<TPatches> patches;
    std::string failure;
    bool failed = true;
    try {
        try {
            TMPParser::TReading reading;
            reading.KeepSpread = keepSpread;
            patches.reset(TMPParser::LoadMP(path, startYear, reading));
            failed = false;
        } catch (...) {
            failure = TErrorText::Describe(std::current_exception());
        }
    } catch (...) {  // copying a message failed: the waiting side reports a lack of memory
        failure.clear();
    }
    std::lock_guard<std::mutex> lock(read.Guard);
    read.Patches = std::move(patches);
    read.Failure = std::move(failure);
    read.Failed = failed;
    read.Done = true;
    read.Finished.notify_one();
}

std::unique_ptr<TPatches> ReadWatchingInterrupts(const std::string& path, int32_t startYear,
                                                 bool keepSpread) {
    auto read = std::make_shared<TBackgroundRead>();
    std::thread([read, path, startYear, keepSpread] {
        ReadInto(*read, path, startYear, keepSpread);
    }).detach();
    std::unique_lock<std::mutex> lock(read->Guard);
    while (!read->Done) {
        read->Finished.wait_for(lock, std::chrono::milliseconds(50));
        if (read->Done) break;
        lock.unlock();
        Rcpp::checkUserInterrupt();  // throws on Ctrl-C; the reader keeps its own share of `read`
        lock.lock();
    }
    if (read->Failed)
        throw std::runtime_error(read->Failure.empty() ? "Out of memory" : read->Failure);
    return std::move(read->Patches);
}

// ---------------------------------------------------------------------------------------------
// Tables.

const std::vector<std::string_view> kInfoNames = {"path",       "start_year", "patches",   "years",
                                                  "first_year", "last_year",  "resolution"};
const std::vector<std::string_view> kPatchColumns = {"patch", "x", "y"};

// The patches in collection order, taken before MakeR: the collection may build its walk order.
std::vector<const TPatch*> PatchesInOrder(const TPatches* patches) {
    std::vector<const TPatch*> ordered;
    ordered.reserve(static_cast<std::size_t>(patches->GetNumPatches()));
    patches->ForEachPatch([&](const TPatch& patch) { ordered.push_back(&patch); });
    return ordered;
}

// A data.frame from named columns, all of one length. Call only inside MakeR.
SEXP DataFrame(SEXP columns, R_xlen_t rows) {
    SEXP rowNames = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(rowNames)[0] = NA_INTEGER;  // compact row names 1..rows
    INTEGER(rowNames)[1] = -static_cast<int>(rows);
    Rf_setAttrib(columns, R_RowNamesSymbol, rowNames);
    Rf_setAttrib(columns, R_ClassSymbol, Rf_mkString("data.frame"));
    UNPROTECT(1);
    return columns;
}

SEXP Names(const std::vector<std::string_view>& names) {
    SEXP result = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(names.size())));
    for (std::size_t i = 0; i < names.size(); ++i)
        SET_STRING_ELT(result, static_cast<R_xlen_t>(i), Text(names[i]));
    UNPROTECT(1);
    return result;
}

SEXP Strings(const std::vector<std::string>& texts) {
    SEXP result = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(texts.size())));
    for (std::size_t i = 0; i < texts.size(); ++i)
        SET_STRING_ELT(result, static_cast<R_xlen_t>(i), Text(texts[i]));
    UNPROTECT(1);
    return result;
}

// An R integer, or NA for a figure without one or beyond R's integers.
int RInteger(int64_t value) {
    return value > INT_MIN && value <= INT_MAX ? static_cast<int>(value) : NA_INTEGER;
}

using TValue = TRangeRequest::TValue;

// An R value as the library takes it: one string a text, strings a list of texts, one number a
// number, numbers a list of numbers; anything else (NA, a logical, a factor, a list) a value no
// option takes. `shown` is the value as R shows it (deparsed). Reads the vectors only.
TValue ValueOf(SEXP value, std::string shown) {
    const R_xlen_t count = Rf_xlength(value);
    if (TYPEOF(value) == STRSXP) {
        std::vector<std::string> texts;
        for (R_xlen_t i = 0; i < count; ++i) {
            SEXP text = STRING_ELT(value, i);
            if (text == NA_STRING) return TValue::OfOther(std::move(shown));
            texts.emplace_back(CHAR(text), static_cast<std::size_t>(LENGTH(text)));
        }
        if (count == 1) return TValue::OfText(std::move(texts[0]), std::move(shown));
        return TValue::OfTexts(std::move(texts), std::move(shown));
    }
    if ((TYPEOF(value) == REALSXP || TYPEOF(value) == INTSXP) && !Rf_isObject(value)) {
        std::vector<double> numbers;
        for (R_xlen_t i = 0; i < count; ++i) {
            if (TYPEOF(value) == INTSXP) {
                if (INTEGER(value)[i] == NA_INTEGER) return TValue::OfOther(std::move(shown));
                numbers.push_back(INTEGER(value)[i]);
            } else {
                if (ISNA(REAL(value)[i])) return TValue::OfOther(std::move(shown));
                numbers.push_back(REAL(value)[i]);
            }
        }
        if (count == 1) return TValue::OfNumber(numbers[0], std::move(shown));
        return TValue::OfNumbers(std::move(numbers), std::move(shown));
    }
    return TValue::OfOther(std::move(shown));
}

// What a function of the package asks for: a table by the library's name, "layers" or
// "report".
std::unique_ptr<TRangeRequest> MakeRequest(const std::string& kind) {
    if (kind == "layers")
        return std::make_unique<TRangeRequest>(TRangeRequest::RSpelling(),
                                               TRangeRequest::TProduct::Layers);
    if (kind == "report")
        return std::make_unique<TRangeRequest>(TRangeRequest::RSpelling(),
                                               TRangeRequest::TProduct::Report);
    auto request = std::make_unique<TRangeRequest>(TRangeRequest::RSpelling());
    const std::vector<std::string_view>& names = TRangeRequest::TableNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == kind) request->SetTable(static_cast<TRangeRequest::TTable>(i));
    return request;
}

// The request of `kind` with the options of the call (a named list, NULL elements not given)
// and their values as R shows them, checked: fails with the library's message.
std::unique_ptr<TRangeRequest> Checked(const std::string& kind, SEXP options,
                                       const std::vector<std::string>& shown) {
    std::unique_ptr<TRangeRequest> request = MakeRequest(kind);
    if (TYPEOF(options) != VECSXP) throw std::invalid_argument("the options are not a list");
    SEXP names = Rf_getAttrib(options, R_NamesSymbol);
    const R_xlen_t count = Rf_xlength(options);
    for (R_xlen_t i = 0; i < count; ++i) {
        SEXP value = VECTOR_ELT(options, i);
        if (value == R_NilValue) continue;
        const std::string name = names == R_NilValue ? "" : CHAR(STRING_ELT(names, i));
        const auto at = static_cast<std::size_t>(i);
        request->Give(name, ValueOf(value, at < shown.size() ? shown[at] : std::string()));
    }
    request->Check();
    return request;
}

// The checked request of `kind` for a model: its start year the model's, its georeference read.
std::unique_ptr<TRangeRequest> ModelRequest(const TModel& model, const std::string& kind,
                                            SEXP options, const std::vector<std::string>& shown) {
    std::unique_ptr<TRangeRequest> request = Checked(kind, options, shown);
    request->SetStartYear(TValue::OfNumber(model.StartYear, std::to_string(model.StartYear)));
    request->ReadGeoreference();
    return request;
}

// The reference system of the figures as WKT; empty without a georeference.
std::string CrsOf(const TRangeSettings& settings) {
    return settings.Georef ? settings.Georef->Wkt : std::string();
}

// The columns of a range table as a data.frame. Call only inside MakeR.
SEXP RangeTableColumns(const TRangeTable& table) {
    {
        const auto& columns = table.Columns();
        const auto rows = static_cast<R_xlen_t>(table.RowCount());
        SEXP frame = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(columns.size())));
        SEXP names = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(columns.size())));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const TRangeTable::TColumn& column = columns[c];
            SET_STRING_ELT(names, static_cast<R_xlen_t>(c), Text(column.Name));
            SEXP values = Rf_allocVector(column.IsInteger() ? INTSXP : REALSXP, rows);
            SET_VECTOR_ELT(frame, static_cast<R_xlen_t>(c), values);
            for (R_xlen_t r = 0; r < rows; ++r) {
                const auto row = static_cast<std::size_t>(r);
                if (column.IsInteger()) INTEGER(values)
                [r] = column.IsMissing(row) ? NA_INTEGER : RInteger(column.Integers[row]);
                else REAL(values)[r] = column.IsMissing(row) ? NA_REAL : column.Numbers[row];
            }
        }
        Rf_setAttrib(frame, R_NamesSymbol, names);
        DataFrame(frame, rows);
        Rf_setAttrib(frame, Rf_install("rangelib_warnings"), Strings(table.Warnings()));
        UNPROTECT(2);
        return frame;
    }
}

// The reference system as the attribute "rangelib_crs" of a table, when there is one. Call only
// inside MakeR.
void SetCrs(SEXP frame, const std::string& crs) {
    if (!crs.empty()) Rf_setAttrib(frame, Rf_install("rangelib_crs"), Rf_ScalarString(Text(crs)));
}

SEXP RangeTableFrame(const TRangeTable& table, const std::string& crs) {
    return MakeR([&]() -> SEXP {
        SEXP frame = PROTECT(RangeTableColumns(table));
        SetCrs(frame, crs);
        UNPROTECT(1);
        return frame;
    });
}

// The occupied-patch table as a data.frame. Call only inside MakeR, with `columnNames` taken
// before it (TOccupiedTable::ColumnNames).
SEXP OccupiedColumns(const TOccupiedTable& table,
                     const std::vector<std::string_view>& columnNames) {
    {
        const auto rows = static_cast<R_xlen_t>(table.RowCount());
        SEXP frame = PROTECT(Rf_allocVector(VECSXP, 5));
        SEXP patchNames = PROTECT(Strings(table.PatchNames));
        SEXP years = Rf_allocVector(INTSXP, rows);
        SET_VECTOR_ELT(frame, 0, years);
        SEXP patches = Rf_allocVector(STRSXP, rows);
        SET_VECTOR_ELT(frame, 1, patches);
        SEXP xs = Rf_allocVector(REALSXP, rows);
        SET_VECTOR_ELT(frame, 2, xs);
        SEXP ys = Rf_allocVector(REALSXP, rows);
        SET_VECTOR_ELT(frame, 3, ys);
        SEXP abundances = Rf_allocVector(REALSXP, rows);
        SET_VECTOR_ELT(frame, 4, abundances);
        for (R_xlen_t r = 0; r < rows; ++r) {
            const auto row = static_cast<std::size_t>(r);
            INTEGER(years)[r] = table.Years[row];
            SET_STRING_ELT(patches, r, STRING_ELT(patchNames, table.PatchIndex[row]));
            REAL(xs)[r] = table.X[row];
            REAL(ys)[r] = table.Y[row];
            REAL(abundances)[r] = table.Abundance[row];
        }
        Rf_setAttrib(frame, R_NamesSymbol, Names(columnNames));
        DataFrame(frame, rows);
        Rf_setAttrib(frame, Rf_install("rangelib_warnings"), Strings(table.Warnings));
        UNPROTECT(2);
        return frame;
    }
}

SEXP OccupiedFrame(const TOccupiedTable& table, const std::string& crs) {
    const std::vector<std::string_view>& columnNames = TOccupiedTable::ColumnNames();
    return MakeR([&]() -> SEXP {
        SEXP frame = PROTECT(OccupiedColumns(table, columnNames));
        SetCrs(frame, crs);
        UNPROTECT(1);
        return frame;
    });
}

SEXP Numbers(const std::vector<double>& values) {
    SEXP result = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size()));
    std::copy(values.begin(), values.end(), REAL(result));
    return result;
}

}  // namespace

// [[Rcpp::export(name = ".read_mp", rng = false)]]
SEXP ReadModel(std::string path, double startYearValue, bool keepSpread) {
    return Guarded([&]() -> SEXP {
        // read_mp passes a whole number within the 32-bit range
        const auto startYear = static_cast<int32_t>(startYearValue);
        auto model = std::make_unique<TModel>();
        model->Path = path;
        model->StartYear = startYear;
        model->KeepSpread = keepSpread;
        model->Patches = ReadWatchingInterrupts(path, startYear, keepSpread);
        model->Years = TCentroidTools::MakeYearList(model->Patches.get());
        TModel* raw = model.get();
        SEXP pointer = MakeR([&]() -> SEXP {
            SEXP made = PROTECT(R_MakeExternalPtr(raw, R_NilValue, R_NilValue));
            R_RegisterCFinalizerEx(made, DeleteModel, TRUE);
            SEXP classes = PROTECT(Rf_allocVector(STRSXP, 1));
            SET_STRING_ELT(classes, 0, Rf_mkChar("rangelib_model"));
            Rf_setAttrib(made, R_ClassSymbol, classes);
            UNPROTECT(2);
            return made;
        });
        model.release();  // the finalizer owns it now
        return pointer;
    });
}

// [[Rcpp::export(name = ".model_info", rng = false)]]
SEXP ModelInfo(SEXP pointer) {
    return Guarded([&]() -> SEXP {
        const TModel* model = ModelOf(pointer);
        const double patches = model->Patches->GetNumPatches();
        const double years = static_cast<double>(model->Years.size());
        const int first = model->Years.empty() ? NA_INTEGER : model->Years.front();
        const int last = model->Years.empty() ? NA_INTEGER : model->Years.back();
        const double resolution = model->Patches->GetResolution();
        return MakeR([&]() -> SEXP {
            SEXP info = PROTECT(Rf_allocVector(VECSXP, 7));
            SET_VECTOR_ELT(info, 0, Rf_ScalarString(Text(model->Path)));
            SET_VECTOR_ELT(info, 1, Rf_ScalarReal(model->StartYear));
            SET_VECTOR_ELT(info, 2, Rf_ScalarReal(patches));
            SET_VECTOR_ELT(info, 3, Rf_ScalarReal(years));
            SET_VECTOR_ELT(info, 4, Rf_ScalarInteger(first));
            SET_VECTOR_ELT(info, 5, Rf_ScalarInteger(last));
            SET_VECTOR_ELT(info, 6, Rf_ScalarReal(resolution));
            Rf_setAttrib(info, R_NamesSymbol, Names(kInfoNames));
            UNPROTECT(1);
            return info;
        });
    });
}

// [[Rcpp::export(name = ".model_years", rng = false)]]
SEXP ModelYears(SEXP pointer) {
    return Guarded([&]() -> SEXP {
        const std::vector<int32_t>& years = ModelOf(pointer)->Years;
        return MakeR([&]() -> SEXP {
            SEXP result = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(years.size()));
            for (std::size_t i = 0; i < years.size(); ++i) INTEGER(result)[i] = years[i];
            return result;
        });
    });
}

// [[Rcpp::export(name = ".model_patches", rng = false)]]
SEXP ModelPatches(SEXP pointer) {
    return Guarded([&]() -> SEXP {
        const std::vector<const TPatch*> patches = PatchesInOrder(ModelOf(pointer)->Patches.get());
        return MakeR([&]() -> SEXP {
            const auto count = static_cast<R_xlen_t>(patches.size());
            SEXP frame = PROTECT(Rf_allocVector(VECSXP, 3));
            SEXP names = Rf_allocVector(STRSXP, count);
            SET_VECTOR_ELT(frame, 0, names);
            SEXP xs = Rf_allocVector(REALSXP, count);
            SET_VECTOR_ELT(frame, 1, xs);
            SEXP ys = Rf_allocVector(REALSXP, count);
            SET_VECTOR_ELT(frame, 2, ys);
            for (R_xlen_t i = 0; i < count; ++i) {
                const TPatch& patch = *patches[static_cast<std::size_t>(i)];
                SET_STRING_ELT(names, i, Text(patch.Name));
                REAL(xs)[i] = patch.GetX();
                REAL(ys)[i] = patch.GetY();
            }
            Rf_setAttrib(frame, R_NamesSymbol, Names(kPatchColumns));
            DataFrame(frame, count);
            UNPROTECT(1);
            return frame;
        });
    });
}

// The abundance matrix (statistic 0: the mean) or one of the spread's (1: the standard
// deviation, 2: the minimum, 3: the maximum, from a model read with the spread); NA where a
// patch holds no value for a year or its value line no such number.
// [[Rcpp::export(name = ".model_abundance", rng = false)]]
SEXP ModelAbundance(SEXP pointer, int statistic) {
    return Guarded([&]() -> SEXP {
        const TModel* model = ModelOf(pointer);
        if (statistic < 0 || statistic > 3)
            throw std::invalid_argument("statistic: not one of the four statistics");
        if (statistic > 0 && !model->KeepSpread)
            throw std::invalid_argument(
                "the model was read without its spread: read it with read_mp(path, start_year, "
                "spread = TRUE)");
        const std::vector<const TPatch*> patches = PatchesInOrder(model->Patches.get());
        const std::vector<int32_t>& years = model->Years;
        return MakeR([&]() -> SEXP {
            const auto rows = static_cast<R_xlen_t>(years.size());
            const auto columns = static_cast<R_xlen_t>(patches.size());
            SEXP matrix =
                PROTECT(Rf_allocMatrix(REALSXP, static_cast<int>(rows), static_cast<int>(columns)));
            double* cells = REAL(matrix);
            for (R_xlen_t i = 0; i < rows * columns; ++i) cells[i] = NA_REAL;
            SEXP patchNames = PROTECT(Rf_allocVector(STRSXP, columns));
            // The year list runs from the smallest to the largest year of any series, so every
            // stored year has a row.
            const int64_t first = years.empty() ? 0 : years.front();
            for (R_xlen_t column = 0; column < columns; ++column) {
                const TPatch& patch = *patches[static_cast<std::size_t>(column)];
                SET_STRING_ELT(patchNames, column, Text(patch.Name));
                double* cell = cells + column * rows;
                const TPatch::TYearSeries* series = &patch.Years;
                if (statistic > 0) {
                    if (!patch.Spread) continue;
                    series = statistic == 1   ? &patch.Spread->Sd
                             : statistic == 2 ? &patch.Spread->Min
                                              : &patch.Spread->Max;
                }
                series->ForEach([&](int32_t year, double value) {
                    const int64_t row = int64_t{year} - first;
                    if (row >= 0 && row < rows)
                        cell[row] = statistic > 0 && std::isnan(value) ? NA_REAL : value;
                });
            }
            SEXP yearNames = PROTECT(Rf_allocVector(STRSXP, rows));
            for (R_xlen_t r = 0; r < rows; ++r) {
                char year[16];
                std::snprintf(year, sizeof year, "%d",
                              static_cast<int>(years[static_cast<std::size_t>(r)]));
                SET_STRING_ELT(yearNames, r, Rf_mkChar(year));
            }
            SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
            SET_VECTOR_ELT(dimnames, 0, yearNames);
            SET_VECTOR_ELT(dimnames, 1, patchNames);
            Rf_setAttrib(matrix, R_DimNamesSymbol, dimnames);
            UNPROTECT(4);
            return matrix;
        });
    });
}

// [[Rcpp::export(name = ".range_table", rng = false)]]
SEXP RangeTable(SEXP pointer, SEXP options, std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        TModel* model = ModelOf(pointer);
        const std::unique_ptr<TRangeRequest> request =
            ModelRequest(*model, "years", options, shown);
        const std::unique_ptr<TRangeRequest::TResult> result(
            request->Compute(model->Patches.get(), model->Path));
        return RangeTableFrame(*result->Years, CrsOf(request->Settings()));
    });
}

// The options of a call, checked as the library checks them: the names of the table's columns.
// [[Rcpp::export(name = ".check", rng = false)]]
SEXP Check(std::string kind, SEXP options, std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        const std::vector<std::string_view> names = Checked(kind, options, shown)->ColumnNames();
        return MakeR([&]() -> SEXP { return Names(names); });
    });
}

// The start year of a call (a whole number within the 32-bit range), as the library takes it.
// [[Rcpp::export(name = ".start_year", rng = false)]]
SEXP StartYear(SEXP value, std::string shown) {
    return Guarded([&]() -> SEXP {
        TRangeRequest request(TRangeRequest::RSpelling());
        const std::string refused = request.SetStartYear(ValueOf(value, shown));
        if (!refused.empty()) throw std::invalid_argument(refused);
        const double year = request.StartYear();
        return MakeR([&]() -> SEXP { return Rf_ScalarReal(year); });
    });
}

// RangeReport's page of the file, written by the report's page target (the project's
// apps/report/, copied into report/ by scripts/prepare-r-package.sh, the one RangeReport links)
// for the request of the options, so that the same request gives the same bytes: list(output =
// the page's file, warnings = the report's warnings). The page goes to `output`, else ("")
// beside the model (TReportPage::DefaultOutput), through the tools' output writer.
// [[Rcpp::export(name = ".report", rng = false)]]
SEXP Report(std::string path, double startYearValue, std::string output, std::string title,
            SEXP options, std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        const std::unique_ptr<TRangeRequest> request = Checked("report", options, shown);
        // the R layer passes a start year the library has taken
        request->SetStartYear(TValue::OfNumber(startYearValue, ""));
        request->ReadGeoreference();
        std::vector<std::string> warnings;
        const report::TReportWriter::TPage page{title, report::TReportPage::DefaultGenerator(),
                                                output};
        const auto warn = [&](const std::string& warning) { warnings.push_back(warning); };
        // With a baseline the page compares the file with it, as RangeReport --baseline does.
        request->Files = {path};
        const std::string written =
            request->Given("baseline")
                ? report::TReportWriter::WriteComparison(*request, page, warn)
                : report::TReportWriter::Write(*request, path, page, warn);
        const std::vector<std::string_view> names = {"output", "warnings"};
        return MakeR([&]() -> SEXP {
            SEXP result = PROTECT(Rf_allocVector(VECSXP, 2));
            SET_VECTOR_ELT(result, 0, Rf_ScalarString(Text(written)));
            SET_VECTOR_ELT(result, 1, Strings(warnings));
            Rf_setAttrib(result, R_NamesSymbol, Names(names));
            UNPROTECT(1);
            return result;
        });
    });
}

// The message of one file's failure in a batch, as RangeMetrics prints it: the file named in
// front unless the message names it already.
// [[Rcpp::export(name = ".naming_file", rng = false)]]
SEXP NamingFile(std::string file, std::string message) {
    return Guarded([&]() -> SEXP {
        const std::string named = TErrorText::NamingFile(file, message);
        return MakeR([&]() -> SEXP { return Rf_ScalarString(Text(named)); });
    });
}

// [[Rcpp::export(name = ".occupied", rng = false)]]
SEXP Occupied(SEXP pointer, SEXP options, std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        TModel* model = ModelOf(pointer);
        const std::unique_ptr<TRangeRequest> request =
            ModelRequest(*model, "patches", options, shown);
        const std::unique_ptr<TRangeRequest::TResult> result(
            request->Compute(model->Patches.get(), model->Path));
        return OccupiedFrame(*result->Patches, CrsOf(request->Settings()));
    });
}

// The range as map layers (TRangeLayers), for layers() to turn into sf objects: a list of
//   patches   data.frame patch, x, y
//   occupied  the occupied-patch table of the kept collection
//   table     the yearly figures (year, total, centroid_x, ..., high_edge_y)
//   hulls     per year the polygon's corners x0, y0, x1, y1, ... (fewer than 3: none)
//   track     the weighted centroids' line x0, y0, ..., and its first and last year
//   warnings  the library's warnings; crs the reference system as WKT ("" for none)
//   aoo_cells the AOO's cells where the coordinates are in km: year (one per cell) and bounds
//             (x0, y0, x1, y1 per cell)
//   aoo_eoo   the yearly aoo and eoo where the coordinates are in km (else empty)
// [[Rcpp::export(name = ".layers", rng = false)]]
SEXP Layers(SEXP pointer, SEXP options, std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        TModel* model = ModelOf(pointer);
        const std::unique_ptr<TRangeRequest> request =
            ModelRequest(*model, "layers", options, shown);
        const TRangeSettings& settings = request->Settings();
        const std::unique_ptr<TRangeLayers> made(
            request->Layers(model->Patches.get(), model->Path));
        const TRangeLayers& layers = *made;
        const std::vector<std::string_view>& occupiedNames = TOccupiedTable::ColumnNames();
        const std::vector<std::string_view> names = {"patches", "occupied",  "table",
                                                     "hulls",   "track",     "warnings",
                                                     "crs",     "aoo_cells", "aoo_eoo"};
        // The Red List's aoo and eoo where the coordinates are in km (counted as the years table
        // counts them); empty otherwise.
        const bool inKm = layers.AooCells() != nullptr;
        const std::vector<double> aoo =
            inKm ? layers.Column(TRangeTable::TColumnId::Aoo) : std::vector<double>{};
        const std::vector<double> eoo =
            inKm ? layers.Column(TRangeTable::TColumnId::Eoo) : std::vector<double>{};
        const std::vector<std::string_view> aooEooNames = {"aoo", "eoo"};
        // The AOO's cells, where the coordinates are in km: the year of each and its corners
        // x0, y0, x1, y1 in turn.
        std::vector<double> cellYears, cellBounds;
        if (const TAooCells* grid = layers.AooCells())
            for (std::size_t y = 0; y < grid->Years().size(); ++y) {
                const std::vector<double>& bounds = grid->Bounds()[y];
                cellYears.insert(cellYears.end(), bounds.size() / 4, grid->Years()[y]);
                cellBounds.insert(cellBounds.end(), bounds.begin(), bounds.end());
            }
        const std::vector<std::string_view> cellNames = {"year", "bounds"};
        const std::vector<std::string_view> trackNames = {"coordinates", "first_year", "last_year"};
        const std::string crs = CrsOf(settings);
        return MakeR([&]() -> SEXP {
            SEXP out = PROTECT(Rf_allocVector(VECSXP, 9));
            const auto count = static_cast<R_xlen_t>(layers.PatchNames.size());
            SEXP patches = Rf_allocVector(VECSXP, 3);
            SET_VECTOR_ELT(out, 0, patches);
            SET_VECTOR_ELT(patches, 0, Strings(layers.PatchNames));
            SET_VECTOR_ELT(patches, 1, Numbers(layers.PatchX));
            SET_VECTOR_ELT(patches, 2, Numbers(layers.PatchY));
            Rf_setAttrib(patches, R_NamesSymbol, Names(kPatchColumns));
            DataFrame(patches, count);
            SET_VECTOR_ELT(out, 1, OccupiedColumns(layers.Occupied(), occupiedNames));
            SET_VECTOR_ELT(out, 2, RangeTableColumns(layers.Table()));
            SEXP hulls = Rf_allocVector(VECSXP, static_cast<R_xlen_t>(layers.Hulls.size()));
            SET_VECTOR_ELT(out, 3, hulls);
            for (std::size_t i = 0; i < layers.Hulls.size(); ++i)
                SET_VECTOR_ELT(hulls, static_cast<R_xlen_t>(i), Numbers(layers.Hulls[i]));
            SEXP track = Rf_allocVector(VECSXP, 3);
            SET_VECTOR_ELT(out, 4, track);
            SET_VECTOR_ELT(track, 0, Numbers(layers.Track));
            SET_VECTOR_ELT(track, 1, Rf_ScalarInteger(layers.TrackFirstYear));
            SET_VECTOR_ELT(track, 2, Rf_ScalarInteger(layers.TrackLastYear));
            Rf_setAttrib(track, R_NamesSymbol, Names(trackNames));
            SET_VECTOR_ELT(out, 5, Strings(layers.Warnings));
            SET_VECTOR_ELT(out, 6, Rf_ScalarString(Text(crs)));
            SEXP cells = Rf_allocVector(VECSXP, 2);
            SET_VECTOR_ELT(out, 7, cells);
            SET_VECTOR_ELT(cells, 0, Numbers(cellYears));
            SET_VECTOR_ELT(cells, 1, Numbers(cellBounds));
            Rf_setAttrib(cells, R_NamesSymbol, Names(cellNames));
            SEXP figures = Rf_allocVector(VECSXP, 2);
            SET_VECTOR_ELT(out, 8, figures);
            SET_VECTOR_ELT(figures, 0, Numbers(aoo));
            SET_VECTOR_ELT(figures, 1, Numbers(eoo));
            Rf_setAttrib(figures, R_NamesSymbol, Names(aooEooNames));
            Rf_setAttrib(out, R_NamesSymbol, Names(names));
            UNPROTECT(1);
            return out;
        });
    });
}

// A table of the file's replications ("summary", "risk" or "crossings"), or its Red List table
// ("redlist"), as a data.frame: whole
// numbers as integers, numbers as doubles, texts as strings, NA where a figure is missing; the
// warnings in the attribute "rangelib_warnings".
// A table of figures as a data frame (inside MakeR): whole numbers as integers, numbers as
// doubles, texts as strings, NA where a field is missing; its warnings in the attribute
// "rangelib_warnings".
SEXP FigureFrame(const TFigureTable& table) {
    const auto& columns = table.Columns();
    std::vector<std::string_view> names;
    for (const auto& column : columns) names.push_back(column.Name);
    const auto rows = static_cast<R_xlen_t>(table.RowCount());
    SEXP frame = PROTECT(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(columns.size())));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TFigureTable::TColumn& column = columns[c];
        SEXP values = R_NilValue;
        if (column.Kind == TFigureTable::TKind::Integer) {
            values = Rf_allocVector(INTSXP, rows);
            SET_VECTOR_ELT(frame, static_cast<R_xlen_t>(c), values);
            for (R_xlen_t r = 0; r < rows; ++r) {
                const auto row = static_cast<std::size_t>(r);
                INTEGER(values)
                [r] = column.IsMissing(row) ? NA_INTEGER : RInteger(column.Integers[row]);
            }
        } else if (column.Kind == TFigureTable::TKind::Number) {
            values = Rf_allocVector(REALSXP, rows);
            SET_VECTOR_ELT(frame, static_cast<R_xlen_t>(c), values);
            for (R_xlen_t r = 0; r < rows; ++r) {
                const auto row = static_cast<std::size_t>(r);
                REAL(values)[r] = column.IsMissing(row) ? NA_REAL : column.Numbers[row];
            }
        } else {
            values = Rf_allocVector(STRSXP, rows);
            SET_VECTOR_ELT(frame, static_cast<R_xlen_t>(c), values);
            for (R_xlen_t r = 0; r < rows; ++r) {
                const auto row = static_cast<std::size_t>(r);
                SET_STRING_ELT(values, r,
                               column.IsMissing(row) ? NA_STRING : Text(column.Texts[row]));
            }
        }
    }
    Rf_setAttrib(frame, R_NamesSymbol, Names(names));
    DataFrame(frame, rows);
    Rf_setAttrib(frame, Rf_install("rangelib_warnings"), Strings(table.Warnings()));
    UNPROTECT(1);
    return frame;
}

// [[Rcpp::export(name = ".figure_table", rng = false)]]
SEXP FigureTable(std::string path, double startYearValue, std::string kind, SEXP options,
                 std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        const std::unique_ptr<TRangeRequest> request = Checked(kind, options, shown);
        if (!request->FromSections() && request->Table() != TRangeRequest::TTable::RedList)
            throw std::invalid_argument("kind: '" + kind +
                                        "' is none of summary, risk, crossings, redlist");
        // the R layer passes a start year the library has taken
        request->SetStartYear(TValue::OfNumber(startYearValue, ""));
        request->ReadGeoreference();  // the Red List table's map units
        const std::unique_ptr<TRangeRequest::TResult> result(request->Compute(nullptr, path));
        const std::unique_ptr<TFigureTable> table = std::move(result->Figures);
        return MakeR([&]() -> SEXP { return FigureFrame(*table); });
    });
}

// The figures of one file that a comparison draws on (TScenarioComparison::TScenario), for the
// comparison of `kind` with the options (the baseline among them), as a named list that another
// R process can hand back: file, years, total, occupied, mcp_area, weighted_x, weighted_y, ema,
// extinction_risk, quasi_extinction_risk, warnings.
// [[Rcpp::export(name = ".scenario", rng = false)]]
SEXP Scenario(SEXP pointer, std::string kind, SEXP options, std::vector<std::string> shown) {
    return Guarded([&]() -> SEXP {
        TModel* model = ModelOf(pointer);
        const std::unique_ptr<TRangeRequest> request = ModelRequest(*model, kind, options, shown);
        if (!request->Compares())
            throw std::invalid_argument("kind: '" + kind + "' is none of comparison, differences");
        const std::unique_ptr<TRangeRequest::TResult> result(
            request->Compute(model->Patches.get(), model->Path));
        const TScenarioComparison::TScenario& figures = *result->Scenario;
        return MakeR([&]() -> SEXP {
            const char* names[] = {
                "file",       "years",      "total", "occupied",        "mcp_area",
                "weighted_x", "weighted_y", "ema",   "extinction_risk", "quasi_extinction_risk",
                "warnings"};
            SEXP list = PROTECT(Rf_allocVector(VECSXP, 11));
            SET_VECTOR_ELT(list, 0, Rf_ScalarString(Text(figures.File)));
            SEXP years = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(figures.Years.size()));
            SET_VECTOR_ELT(list, 1, years);
            std::copy(figures.Years.begin(), figures.Years.end(), INTEGER(years));
            SET_VECTOR_ELT(list, 2, Numbers(figures.Total));
            // Counts of patches, held exactly in doubles.
            SET_VECTOR_ELT(
                list, 3,
                Numbers(std::vector<double>(figures.Occupied.begin(), figures.Occupied.end())));
            SET_VECTOR_ELT(list, 4, Numbers(figures.McpArea));
            SET_VECTOR_ELT(list, 5, Numbers(figures.WeightedX));
            SET_VECTOR_ELT(list, 6, Numbers(figures.WeightedY));
            SET_VECTOR_ELT(list, 7, Rf_ScalarReal(figures.Ema));
            SET_VECTOR_ELT(list, 8, Rf_ScalarReal(figures.ExtinctionRisk));
            SET_VECTOR_ELT(list, 9, Rf_ScalarReal(figures.QuasiExtinctionRisk));
            SET_VECTOR_ELT(list, 10, Strings(figures.Warnings));
            SEXP listNames = PROTECT(Rf_allocVector(STRSXP, 11));
            for (R_xlen_t i = 0; i < 11; ++i) SET_STRING_ELT(listNames, i, Rf_mkChar(names[i]));
            Rf_setAttrib(list, R_NamesSymbol, listNames);
            UNPROTECT(2);
            return list;
        });
    });
}

namespace {

// An element of a list of Scenario's, by position, checked for its type.
SEXP Element(SEXP list, R_xlen_t at, int type) {
    if (TYPEOF(list) != VECSXP || Rf_xlength(list) < 11)
        throw std::invalid_argument("scenarios: not figures made by the package");
    SEXP value = VECTOR_ELT(list, at);
    if (TYPEOF(value) != type)
        throw std::invalid_argument("scenarios: not figures made by the package");
    return value;
}

std::vector<double> DoublesOf(SEXP list, R_xlen_t at) {
    SEXP value = Element(list, at, REALSXP);
    return std::vector<double>(REAL(value), REAL(value) + Rf_xlength(value));
}

double DoubleOf(SEXP list, R_xlen_t at) {
    const std::vector<double> values = DoublesOf(list, at);
    if (values.size() != 1)
        throw std::invalid_argument("scenarios: not figures made by the package");
    return values[0];
}

TScenarioComparison::TScenario ScenarioOf(SEXP list) {
    TScenarioComparison::TScenario s;
    SEXP file = Element(list, 0, STRSXP);
    if (Rf_xlength(file) != 1)
        throw std::invalid_argument("scenarios: not figures made by the package");
    s.File = Rf_translateCharUTF8(STRING_ELT(file, 0));
    SEXP years = Element(list, 1, INTSXP);
    s.Years.assign(INTEGER(years), INTEGER(years) + Rf_xlength(years));
    s.Total = DoublesOf(list, 2);
    for (const double count : DoublesOf(list, 3)) {
        if (!(count >= 0 && count <= 9e15) || count != std::trunc(count))
            throw std::invalid_argument("scenarios: not figures made by the package");
        s.Occupied.push_back(static_cast<int64_t>(count));
    }
    s.McpArea = DoublesOf(list, 4);
    s.WeightedX = DoublesOf(list, 5);
    s.WeightedY = DoublesOf(list, 6);
    s.Ema = DoubleOf(list, 7);
    s.ExtinctionRisk = DoubleOf(list, 8);
    s.QuasiExtinctionRisk = DoubleOf(list, 9);
    return s;
}

}  // namespace

// list(table, refused): the table of `kind` of the scenarios (a list of .scenario's figures)
// compared with the first, the baseline; a scenario the library refuses (other years than the
// baseline's) is left out, its position in `scenarios` (from 1) in refused$position and the
// library's message in refused$message.
// [[Rcpp::export(name = ".compare", rng = false)]]
SEXP Compare(std::string kind, SEXP scenarios) {
    return Guarded([&]() -> SEXP {
        TRangeRequest request(TRangeRequest::RSpelling());
        const std::vector<std::string_view>& tables = TRangeRequest::TableNames();
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (tables[i] == kind) request.SetTable(static_cast<TRangeRequest::TTable>(i));
        if (!request.Compares() || TYPEOF(scenarios) != VECSXP || Rf_xlength(scenarios) == 0)
            throw std::invalid_argument("kind: '" + kind + "' is none of comparison, differences");
        std::vector<TScenarioComparison::TScenario> figures;
        for (R_xlen_t i = 0; i < Rf_xlength(scenarios); ++i)
            figures.push_back(ScenarioOf(VECTOR_ELT(scenarios, i)));
        TScenarioComparison comparison(&figures[0]);
        std::vector<int> positions;
        std::vector<std::string> messages;
        for (std::size_t k = 1; k < figures.size(); ++k) {
            try {
                comparison.Add(&figures[k]);
            } catch (const std::runtime_error& error) {
                positions.push_back(static_cast<int>(k) + 1);
                messages.push_back(error.what());
            }
        }
        const TFigureTable& table = request.ComparedTable(comparison);
        return MakeR([&]() -> SEXP {
            SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
            SET_VECTOR_ELT(result, 0, FigureFrame(table));
            SEXP at = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(positions.size()));
            SET_VECTOR_ELT(result, 1, at);
            std::copy(positions.begin(), positions.end(), INTEGER(at));
            SET_VECTOR_ELT(result, 2, Strings(messages));
            Rf_setAttrib(result, R_NamesSymbol, Names({"table", "position", "message"}));
            UNPROTECT(1);
            return result;
        });
    });
}

// The positions (from 1) of `files` that get a row of their own after the baseline's (the
// library's rule: a file naming the baseline does not).
// [[Rcpp::export(name = ".scenario_positions", rng = false)]]
SEXP ScenarioPositions(std::string baseline, std::vector<std::string> files) {
    return Guarded([&]() -> SEXP {
        std::vector<int> kept;
        for (std::size_t k = 0; k < files.size(); ++k)
            if (!TScenarioComparison::ScenarioFiles(baseline, {files[k]}).empty())
                kept.push_back(static_cast<int>(k) + 1);
        return MakeR([&]() -> SEXP {
            SEXP result = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(kept.size()));
            std::copy(kept.begin(), kept.end(), INTEGER(result));
            return result;
        });
    });
}

// [[Rcpp::export(name = ".gdal_available", rng = false)]]
bool GdalAvailable() {
    return TGeoreference::Available();
}

// Reads numbers exactly as written (shortest round-trip texts, NaN, Inf, -Inf; "" is NA), for
// the tests: R's own reader rounds some 17-digit texts to a neighbouring double.
// [[Rcpp::export(name = ".exact_numbers", rng = false)]]
SEXP ExactNumbers(std::vector<std::string> texts) {
    return Guarded([&]() -> SEXP {
        std::vector<double> values(texts.size(), 0.0);
        std::vector<unsigned char> missing(texts.size(), 0);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i];
            if (text.empty() || text == "NA") {
                missing[i] = 1;
                continue;
            }
            const char* end = text.data() + text.size();
            const auto read = std::from_chars(text.data(), end, values[i]);
            if (read.ec != std::errc{} || read.ptr != end)
                throw std::invalid_argument("'" + text + "' is not a number");
        }
        return MakeR([&]() -> SEXP {
            SEXP result = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size()));
            for (std::size_t i = 0; i < values.size(); ++i)
                REAL(result)[i] = missing[i] ? NA_REAL : values[i];
            return result;
        });
    });
}
