// rangelib._core: the range-analysis library seen from Python. This layer only converts: it
// fills the library's request (TRangeRequest) with the options as the Python layer converts them,
// reads files and computes tables with the library, with the GIL released, and hands the
// results over as numpy arrays; the package's Python layer builds the pandas and geopandas
// frames. The library decides every default, rule and message; every exception of the library
// leaves here as a Python exception.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <rangelib/TAooCells.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TErrorText.h>
#include <rangelib/TFileError.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeLayers.h>
#include <rangelib/TRangeRequest.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/TScenarioComparison.h>
#include <rangelib/TYearBlock.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TReportPage.h"
#include "TReportWriter.h"

using namespace rangelib;

namespace py = pybind11;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// rangelib.MPFileError and rangelib.RasterError, created when the module is loaded.
PyObject* MPFileError = nullptr;
PyObject* RasterError = nullptr;

// Text from the library (patch names, messages quoting file contents) may hold any bytes:
// undecodable ones travel as surrogate escapes, as Python's own file names do.
py::str Text(std::string_view text) {
    PyObject* decoded =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

// A numpy array that takes over the storage of a vector, without copying it.
template <typename T>
py::array_t<T> ToArray(std::vector<T>&& values) {
    auto owned = std::make_unique<std::vector<T>>(std::move(values));
    std::vector<T>* raw = owned.get();
    py::capsule owner(raw, [](void* held) { delete static_cast<std::vector<T>*>(held); });
    owned.release();  // the capsule owns it now
    return py::array_t<T>(static_cast<py::ssize_t>(raw->size()), raw->data(), owner);
}

// One loaded MP file: the patch collection and the name that messages give the file (the path
// as the caller wrote it, as RangeMetrics quotes its argument). The collection is only read
// after loading, so several threads may use one model at once.
class TModel {
  public:
    TModel(std::unique_ptr<TPatches> patches, std::string source, int32_t startYear)
        : Collection(std::move(patches)), Source(std::move(source)), Year(startYear) {}
    TModel(const TModel&) = delete;
    TModel& operator=(const TModel&) = delete;

    TPatches* Patches() const { return Collection.get(); }
    const std::string& Name() const { return Source; }
    int32_t StartYear() const { return Year; }

  private:
    std::unique_ptr<TPatches> Collection;
    std::string Source;
    int32_t Year;
};

using TValue = TRangeRequest::TValue;

// A value as the Python layer converts it: (form, payload, shown), the form one of "text"
// (bytes), "number" (float), "texts" (bytes each), "numbers" (floats) and "other" (a value no
// option takes); `shown` is its repr, as messages show it.
TValue ValueOf(const py::tuple& value) {
    const std::string form = value[0].cast<std::string>();
    std::string shown = value[2].cast<std::string>();
    if (form == "text") return TValue::OfText(value[1].cast<std::string>(), std::move(shown));
    if (form == "number") return TValue::OfNumber(value[1].cast<double>(), std::move(shown));
    if (form == "texts")
        return TValue::OfTexts(value[1].cast<std::vector<std::string>>(), std::move(shown));
    if (form == "numbers")
        return TValue::OfNumbers(value[1].cast<std::vector<double>>(), std::move(shown));
    return TValue::OfOther(std::move(shown));
}

// What a function of the package asks for: a table by the library's name, "layers" or
// "report".
std::unique_ptr<TRangeRequest> MakeRequest(const std::string& kind) {
    if (kind == "layers")
        return std::make_unique<TRangeRequest>(TRangeRequest::PythonSpelling(),
                                               TRangeRequest::TProduct::Layers);
    if (kind == "report")
        return std::make_unique<TRangeRequest>(TRangeRequest::PythonSpelling(),
                                               TRangeRequest::TProduct::Report);
    auto request = std::make_unique<TRangeRequest>(TRangeRequest::PythonSpelling());
    const std::vector<std::string_view>& names = TRangeRequest::TableNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == kind) request->SetTable(static_cast<TRangeRequest::TTable>(i));
    return request;
}

// The request of `kind` with the options [(name, form, payload, shown)], checked: ValueError
// with the library's message for a request it refuses.
std::unique_ptr<TRangeRequest> Checked(const std::string& kind, const py::list& options) {
    std::unique_ptr<TRangeRequest> request = MakeRequest(kind);
    for (const py::handle item : options) {
        const py::tuple option = py::reinterpret_borrow<py::tuple>(item);
        request->Give(option[0].cast<std::string>(),
                      ValueOf(py::make_tuple(option[1], option[2], option[3])));
    }
    request->Check();
    return request;
}

// The start year from its converted value: ValueError with the library's message when it is
// refused.
int32_t StartYearOf(TRangeRequest& request, const py::tuple& value) {
    const std::string refused = request.SetStartYear(ValueOf(value));
    if (!refused.empty()) throw std::invalid_argument(refused);
    return request.StartYear();
}

// A path holding a null byte would name another file to the system.
void CheckPath(const std::string& path, std::string_view name = "path") {
    if (path.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string(name) + ": the path holds a null byte");
}

std::unique_ptr<TModel> Load(const std::string& path, const py::tuple& startYearValue,
                             bool keepSpread) {
    CheckPath(path);
    TRangeRequest request(TRangeRequest::PythonSpelling());
    StartYearOf(request, startYearValue);
    std::unique_ptr<TPatches> patches;
    {
        py::gil_scoped_release unlocked;
        TMPParser::TReading reading;
        reading.KeepSpread = keepSpread;
        patches.reset(request.Load(path, reading));
    }
    return std::make_unique<TModel>(std::move(patches), path, request.StartYear());
}

std::vector<const TPatch*> PatchList(const TPatches& patches) {
    std::vector<const TPatch*> list;
    list.reserve(static_cast<std::size_t>(patches.GetNumPatches()));
    patches.ForEachPatch([&](const TPatch& patch) { list.push_back(&patch); });
    return list;
}

py::array_t<int32_t> Years(const TModel& model) {
    std::vector<int32_t> years;
    {
        py::gil_scoped_release unlocked;
        years = TCentroidTools::MakeYearList(model.Patches());
    }
    return ToArray(std::move(years));
}

// (names, x, y) of every patch in collection order.
py::tuple PatchTable(const TModel& model) {
    const std::vector<const TPatch*> list = PatchList(*model.Patches());
    py::list names(list.size());
    std::vector<double> x(list.size()), y(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        names[i] = Text(list[i]->Name);
        x[i] = list[i]->GetX();
        y[i] = list[i]->GetY();
    }
    return py::make_tuple(names, ToArray(std::move(x)), ToArray(std::move(y)));
}

// Years x patches, NaN where a patch holds no value for a year. The values are copied a block of
// years at a time, laid out year by year, so that both the series and the rows are read and
// written in sequence.
py::array_t<double> Abundance(const TModel& model) {
    const std::vector<const TPatch*> list = PatchList(*model.Patches());
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(model.Patches());
    const std::size_t width = list.size();
    py::array_t<double> matrix(
        {static_cast<py::ssize_t>(years.size()), static_cast<py::ssize_t>(width)});
    double* cells = matrix.mutable_data();
    if (years.empty() || width == 0) return matrix;
    {
        py::gil_scoped_release unlocked;
        TYearBlock block(list);
        block.ForEachYear(years.front(), years.size(),
                          [&](std::size_t row, const TYearBlock::TColumn& column) {
                              double* out = cells + row * width;
                              for (std::size_t p = 0; p < width; ++p) {
                                  const double* value = column.Find(p);
                                  out[p] = value != nullptr ? *value : kNaN;
                              }
                          });
    }
    return matrix;
}

// (sd, min, max): years x patches each, as Abundance lays them out; None when the model was
// loaded without its spread.
py::object Spread(const TModel& model) {
    const std::vector<const TPatch*> list = PatchList(*model.Patches());
    for (const TPatch* patch : list)
        if (!patch->Spread) return py::none();
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(model.Patches());
    const std::size_t width = list.size();
    py::tuple out(3);
    for (int part = 0; part < 3; ++part) {
        py::array_t<double> matrix(
            {static_cast<py::ssize_t>(years.size()), static_cast<py::ssize_t>(width)});
        double* cells = matrix.mutable_data();
        {
            py::gil_scoped_release unlocked;
            for (std::size_t p = 0; p < width; ++p) {
                const TPatch::TSpread& spread = *list[p]->Spread;
                const TPatch::TYearSeries& series = part == 0   ? spread.Sd
                                                    : part == 1 ? spread.Min
                                                                : spread.Max;
                for (std::size_t row = 0; row < years.size(); ++row) {
                    const double* value = series.Find(years[row]);
                    cells[row * width + p] = value != nullptr ? *value : kNaN;
                }
            }
        }
        out[static_cast<std::size_t>(part)] = matrix;
    }
    return out;
}

// The georeference of a checked request, read by the library with GDAL (with the GIL held: only
// the raster's header is read). A raster the library refuses (unreadable, rotated, cells not
// square, or a build without GDAL) raises RasterError with the library's message; a raster that
// cannot be opened at all raises the OSError of its system error.
void ReadGeoreference(TRangeRequest& request) {
    try {
        request.ReadGeoreference();
    } catch (const TFileError& error) {
        if (error.Errno() != 0) throw;
        PyErr_SetObject(RasterError, Text(error.what()).ptr());
        throw py::error_already_set();
    }
}

// [(name, kind, values, missing)] of a table of figures: whole-number columns as int64 arrays,
// numbers as float64 arrays (NaN where missing), texts as lists.
py::list FigureColumns(const TFigureTable& table) {
    py::list columns;
    for (const TFigureTable::TColumn& column : table.Columns()) {
        py::object values;
        const char* kindName = "number";
        if (column.Kind == TFigureTable::TKind::Integer) {
            kindName = "integer";
            values = py::array_t<int64_t>(static_cast<py::ssize_t>(column.Integers.size()),
                                          column.Integers.data());
        } else if (column.Kind == TFigureTable::TKind::Number) {
            values = py::array_t<double>(static_cast<py::ssize_t>(column.Numbers.size()),
                                         column.Numbers.data());
        } else {
            kindName = "text";
            py::list texts;
            for (const std::string& text : column.Texts) texts.append(Text(text));
            values = texts;
        }
        py::array_t<bool> flags(static_cast<py::ssize_t>(column.Missing.size()));
        bool* cells = flags.mutable_data();
        for (std::size_t row = 0; row < column.Missing.size(); ++row)
            cells[row] = column.Missing[row] != 0;
        columns.append(py::make_tuple(Text(column.Name), kindName, values, flags));
    }
    return columns;
}

// ([(name, kind, values, missing or None)], warnings): a table of the file's replications
// ("summary", "risk" or "crossings"), read from its result sections, or its Red List table
// ("redlist", from the file read whole) (FigureColumns).
py::tuple FigureTable(const std::string& path, const py::tuple& startYear, const std::string& kind,
                      const py::list& options) {
    CheckPath(path);
    const std::unique_ptr<TRangeRequest> request = Checked(kind, options);
    if (!request->FromSections() && request->Table() != TRangeRequest::TTable::RedList)
        throw std::invalid_argument("kind: '" + kind +
                                    "' is none of summary, risk, crossings, redlist");
    StartYearOf(*request, startYear);
    ReadGeoreference(*request);  // the Red List table's map units
    std::unique_ptr<TRangeRequest::TResult> result;
    {
        py::gil_scoped_release unlocked;
        result.reset(request->Compute(nullptr, path));
    }
    const TFigureTable* table = result->Figures.get();
    py::list warnings;
    for (const std::string& text : table->Warnings()) warnings.append(Text(text));
    return py::make_tuple(FigureColumns(*table), warnings);
}

py::list Texts(const std::vector<std::string>& texts) {
    py::list list;
    for (const std::string& text : texts) list.append(Text(text));
    return list;
}

// The checked request of `kind` for a model: its start year the model's, its georeference read.
std::unique_ptr<TRangeRequest> ModelRequest(const TModel& model, const std::string& kind,
                                            const py::list& options) {
    std::unique_ptr<TRangeRequest> request = Checked(kind, options);
    request->SetStartYear(TValue::OfNumber(model.StartYear(), std::to_string(model.StartYear())));
    ReadGeoreference(*request);
    return request;
}

// The reference system of the figures: its WKT, or None without a georeference or when the
// raster names none.
py::object CrsOf(const TRangeSettings& settings) {
    if (!settings.Georef || settings.Georef->Wkt.empty()) return py::none();
    return Text(settings.Georef->Wkt);
}

// ([(name, values, missing or None)], warnings, applied scale, reference system). Whole-number
// columns come as int64 arrays, the others as float64 arrays with NaN where a figure is missing;
// `missing` is a bool array, given when some figure of the column is missing.
py::tuple RangeTable(const TModel& model, const py::list& options) {
    const std::unique_ptr<TRangeRequest> request = ModelRequest(model, "years", options);
    const TRangeSettings& settings = request->Settings();
    std::unique_ptr<TRangeRequest::TResult> result;
    {
        py::gil_scoped_release unlocked;
        result.reset(request->Compute(model.Patches(), model.Name()));
    }
    const TRangeTable* table = result->Years.get();
    py::list out;
    for (const TRangeTable::TColumn& column : table->Columns()) {
        py::object values;
        if (column.IsInteger())
            values = py::array_t<int64_t>(static_cast<py::ssize_t>(column.Integers.size()),
                                          column.Integers.data());
        else
            values = py::array_t<double>(static_cast<py::ssize_t>(column.Numbers.size()),
                                         column.Numbers.data());
        py::object missing = py::none();
        bool anyMissing = false;
        for (unsigned char flag : column.Missing) anyMissing = anyMissing || flag != 0;
        if (anyMissing) {
            py::array_t<bool> flags(static_cast<py::ssize_t>(column.Missing.size()));
            bool* cells = flags.mutable_data();
            for (std::size_t row = 0; row < column.Missing.size(); ++row)
                cells[row] = column.Missing[row] != 0;
            missing = flags;
        }
        out.append(py::make_tuple(Text(column.Name), values, missing));
    }
    return py::make_tuple(out, Texts(table->Warnings()), table->Scale(), CrsOf(settings));
}

// (years, patch positions, x, y, abundance, patch names, warnings, applied scale, reference
// system).
py::tuple OccupiedTable(const TModel& model, const py::list& options) {
    const std::unique_ptr<TRangeRequest> request = ModelRequest(model, "patches", options);
    const TRangeSettings& settings = request->Settings();
    std::unique_ptr<TRangeRequest::TResult> result;
    {
        py::gil_scoped_release unlocked;
        result.reset(request->Compute(model.Patches(), model.Name()));
    }
    TOccupiedTable* table = result->Patches.get();
    return py::make_tuple(ToArray(std::move(table->Years)), ToArray(std::move(table->PatchIndex)),
                          ToArray(std::move(table->X)), ToArray(std::move(table->Y)),
                          ToArray(std::move(table->Abundance)), Texts(table->PatchNames),
                          Texts(table->Warnings), table->Scale, CrsOf(settings));
}

std::vector<double> Copy(const std::vector<double>& values) {
    return values;
}

// The range as map layers (TRangeLayers), as a dict of arrays the Python layer turns into
// GeoDataFrames:
//   patches   (names, x, y)
//   occupied  (years, patch positions, x, y, abundance, patch names)
//   table     {column name: float64 array} of the yearly figures, and "year" as int32
//   hulls     [float64 array x0, y0, x1, y1, ...] per year (fewer than 3 corners: no polygon)
//   track     (float64 array x0, y0, ..., first year, last year)
//   aoo_cells [(year, float64 array x0, y0, x1, y1, ... of its cells)] (empty without km)
//   warnings, crs (WKT or None)
py::dict Layers(const TModel& model, const py::list& options) {
    const std::unique_ptr<TRangeRequest> request = ModelRequest(model, "layers", options);
    const TRangeSettings& settings = request->Settings();
    std::unique_ptr<TRangeLayers> layers;
    {
        py::gil_scoped_release unlocked;
        layers.reset(request->Layers(model.Patches(), model.Name()));
    }
    py::dict out;
    py::list patchNames;
    for (const std::string& name : layers->PatchNames) patchNames.append(Text(name));
    out["patches"] = py::make_tuple(patchNames, ToArray(std::move(layers->PatchX)),
                                    ToArray(std::move(layers->PatchY)));
    const TOccupiedTable& occupied = layers->Occupied();
    out["occupied"] = py::make_tuple(ToArray(std::vector<int32_t>(occupied.Years)),
                                     ToArray(std::vector<int32_t>(occupied.PatchIndex)),
                                     ToArray(Copy(occupied.X)), ToArray(Copy(occupied.Y)),
                                     ToArray(Copy(occupied.Abundance)), Texts(occupied.PatchNames));
    py::dict table;
    table["year"] = ToArray(std::vector<int32_t>(layers->Table().Years()));
    for (const TRangeTable::TColumn& column : layers->Table().Columns())
        if (!column.IsInteger()) table[Text(column.Name)] = ToArray(Copy(column.Numbers));
    // The Red List's aoo and eoo, where the coordinates are in km (counted as the years table
    // counts them).
    if (layers->AooCells() != nullptr)
        for (const TRangeTable::TColumnId id :
             {TRangeTable::TColumnId::Aoo, TRangeTable::TColumnId::Eoo})
            table[Text(TRangeTable::ColumnName(id))] = ToArray(Copy(layers->Column(id)));
    out["table"] = table;
    py::list hulls;
    for (std::vector<double>& corners : layers->Hulls) hulls.append(ToArray(std::move(corners)));
    out["hulls"] = hulls;
    out["track"] = py::make_tuple(ToArray(std::move(layers->Track)), layers->TrackFirstYear,
                                  layers->TrackLastYear);
    // The AOO's cells, where the coordinates are in km: each year's (x0, y0, x1, y1, ...).
    py::list cells;
    if (const TAooCells* grid = layers->AooCells())
        for (std::size_t y = 0; y < grid->Years().size(); ++y)
            cells.append(py::make_tuple(grid->Years()[y], ToArray(Copy(grid->Bounds()[y]))));
    out["aoo_cells"] = cells;
    out["warnings"] = Texts(layers->Warnings);
    out["crs"] = CrsOf(settings);
    return out;
}

// The default table's columns, or with `every` all there are.
// (the page's file, the report's warnings): RangeReport's page of the file, written by the
// report's page target (apps/report/, the one RangeReport links) for the request of the
// options, so that the same request gives the same bytes. The page goes to `output`, else
// beside the model (TReportPage::DefaultOutput), through the tools' output writer.
py::tuple Report(const std::string& path, const py::tuple& startYear,
                 const std::optional<std::string>& output, const std::optional<std::string>& title,
                 const py::list& options) {
    CheckPath(path);
    if (output) CheckPath(*output, "output");
    const std::unique_ptr<TRangeRequest> request = Checked("report", options);
    StartYearOf(*request, startYear);
    ReadGeoreference(*request);
    const report::TReportWriter::TPage page{
        title.value_or(""), report::TReportPage::DefaultGenerator(), output.value_or("")};
    std::string written;
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release unlocked;
        const auto warn = [&](const std::string& warning) { warnings.push_back(warning); };
        // With a baseline the page compares the file with it, as RangeReport --baseline does.
        request->Files = {path};
        written = request->Given("baseline")
                      ? report::TReportWriter::WriteComparison(*request, page, warn)
                      : report::TReportWriter::Write(*request, path, page, warn);
    }
    return py::make_tuple(py::bytes(written), Texts(warnings));
}

// The figures of one file that a comparison draws on (TScenarioComparison::TScenario), for
// the comparison of `kind` ("comparison" or "differences") with the options (the baseline among
// them), as a dict of numpy arrays and floats that pickles, so that they can be computed on
// other processes (a Dask cluster's workers) and compared here.
py::dict Scenario(const TModel& model, const std::string& kind, const py::list& options) {
    const std::unique_ptr<TRangeRequest> request = ModelRequest(model, kind, options);
    if (!request->Compares())
        throw std::invalid_argument("kind: '" + kind + "' is none of comparison, differences");
    std::unique_ptr<TRangeRequest::TResult> result;
    {
        py::gil_scoped_release unlocked;
        result.reset(request->Compute(model.Patches(), model.Name()));
    }
    TScenarioComparison::TScenario& s = *result->Scenario;
    py::dict figures;
    figures["file"] = Text(s.File);
    figures["years"] = ToArray(std::move(s.Years));
    figures["total"] = ToArray(std::move(s.Total));
    figures["occupied"] = ToArray(std::move(s.Occupied));
    figures["mcp_area"] = ToArray(std::move(s.McpArea));
    figures["weighted_x"] = ToArray(std::move(s.WeightedX));
    figures["weighted_y"] = ToArray(std::move(s.WeightedY));
    figures["ema"] = s.Ema;
    figures["extinction_risk"] = s.ExtinctionRisk;
    figures["quasi_extinction_risk"] = s.QuasiExtinctionRisk;
    figures["warnings"] = Texts(s.Warnings);
    return figures;
}

// A text of Python's back as the library's bytes, surrogate escapes as the bytes they stand for.
std::string BytesOf(const py::handle& text) {
    PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (encoded == nullptr) throw py::error_already_set();
    const py::bytes bytes = py::reinterpret_steal<py::bytes>(encoded);
    return bytes.cast<std::string>();
}

// A dict of Scenario back as the library's figures.
TScenarioComparison::TScenario ScenarioOf(const py::dict& figures) {
    TScenarioComparison::TScenario s;
    s.File = BytesOf(figures["file"]);
    s.Years = figures["years"].cast<std::vector<int32_t>>();
    s.Total = figures["total"].cast<std::vector<double>>();
    s.Occupied = figures["occupied"].cast<std::vector<int64_t>>();
    s.McpArea = figures["mcp_area"].cast<std::vector<double>>();
    s.WeightedX = figures["weighted_x"].cast<std::vector<double>>();
    s.WeightedY = figures["weighted_y"].cast<std::vector<double>>();
    s.Ema = figures["ema"].cast<double>();
    s.ExtinctionRisk = figures["extinction_risk"].cast<double>();
    s.QuasiExtinctionRisk = figures["quasi_extinction_risk"].cast<double>();
    return s;
}

// (columns as FigureColumns gives them, [(position, message)]): the table of `kind` of the
// scenarios compared with the first, the baseline. A scenario the library refuses (other
// years than the baseline's) is left out, its position in `scenarios` and the library's
// message listed.
py::tuple Compare(const std::string& kind, const py::list& scenarios) {
    TRangeRequest request(TRangeRequest::PythonSpelling());
    const std::vector<std::string_view>& names = TRangeRequest::TableNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == kind) request.SetTable(static_cast<TRangeRequest::TTable>(i));
    if (!request.Compares() || scenarios.empty())
        throw std::invalid_argument("kind: '" + kind + "' is none of comparison, differences");
    std::vector<TScenarioComparison::TScenario> figures;
    for (const py::handle item : scenarios)
        figures.push_back(ScenarioOf(py::reinterpret_borrow<py::dict>(item)));
    TScenarioComparison comparison(&figures[0]);
    py::list refused;
    for (std::size_t k = 1; k < figures.size(); ++k) {
        try {
            comparison.Add(&figures[k]);
        } catch (const std::runtime_error& error) {
            refused.append(py::make_tuple(k, Text(error.what())));
        }
    }
    return py::make_tuple(FigureColumns(request.ComparedTable(comparison)), refused);
}

// The positions of `files` that get a row of their own after the baseline's (the library's
// rule: a file naming the baseline does not).
py::list ScenarioPositions(const std::string& baseline, const std::vector<std::string>& files) {
    py::list kept;
    for (std::size_t k = 0; k < files.size(); ++k)
        if (!TScenarioComparison::ScenarioFiles(baseline, {files[k]}).empty()) kept.append(k);
    return kept;
}

py::list ColumnNames(bool every) {
    py::list names;
    for (TRangeTable::TColumnId id :
         every ? TRangeTable::EveryColumn() : TRangeTable::DefaultColumns())
        names.append(Text(TRangeTable::ColumnName(id)));
    return names;
}

void RaiseFileError(const TFileError& error) {
    py::str name = Text(error.FileName());
    errno = error.Errno();
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, name.ptr());
}

// Every exception leaves as a Python exception, with the message the library gives it
// (TErrorText), the message the command-line tools print: a file that cannot be opened or read
// as OSError (FileNotFoundError, PermissionError...), a malformed file as MPFileError, a lack of
// memory as MemoryError, a refused argument as ValueError, anything else as RuntimeError.
void TranslateExceptions(std::exception_ptr thrown) {
    if (!thrown) return;
    try {
        std::rethrow_exception(thrown);
    } catch (const py::builtin_exception&) {
        throw;  // pybind11's own errors: its default translation applies
    } catch (const py::error_already_set&) {
        throw;  // a Python error met on the way: raised as it is
    } catch (const TFileError& error) {
        RaiseFileError(error);
    } catch (const std::bad_alloc&) {
        PyErr_SetString(PyExc_MemoryError, TErrorText::Describe(thrown).c_str());
    } catch (const std::invalid_argument&) {
        PyErr_SetObject(PyExc_ValueError, Text(TErrorText::Describe(thrown)).ptr());
    } catch (const char*) {
        PyErr_SetObject(MPFileError, Text(TErrorText::Describe(thrown)).ptr());
    } catch (const std::runtime_error&) {
        PyErr_SetObject(MPFileError, Text(TErrorText::Describe(thrown)).ptr());
    } catch (...) {
        PyErr_SetObject(PyExc_RuntimeError, Text(TErrorText::Describe(thrown)).ptr());
    }
}

// The message of one file's failure in a batch, as RangeMetrics prints it.
py::str NamingFile(const std::string& file, const std::string& message) {
    return Text(TErrorText::NamingFile(file, message));
}

}  // namespace

PYBIND11_MODULE(_core, module) {
    module.doc() = "The range-analysis library: MP files and range tables as numpy arrays.";

    MPFileError = PyErr_NewExceptionWithDoc(
        "rangelib.MPFileError",
        "An MP file the library cannot take: malformed, truncated, or lacking what a table needs. "
        "The message is the one the command-line tools print.",
        PyExc_ValueError, nullptr);
    if (MPFileError == nullptr) throw py::error_already_set();
    module.add_object("MPFileError", py::handle(MPFileError));
    RasterError = PyErr_NewExceptionWithDoc(
        "rangelib.RasterError",
        "A habitat raster the library cannot take as the georeference: one GDAL cannot read, "
        "without a geotransform, rotated, with cells that are not square or rows that run "
        "northward; or a package built without GDAL. The message names the file and the reason.",
        PyExc_ValueError, nullptr);
    if (RasterError == nullptr) throw py::error_already_set();
    module.add_object("RasterError", py::handle(RasterError));
    py::register_exception_translator(&TranslateExceptions);

    py::class_<TModel>(module, "Model")
        .def_property_readonly("source", [](const TModel& model) { return Text(model.Name()); })
        .def_property_readonly("resolution",
                               [](const TModel& model) { return model.Patches()->GetResolution(); })
        .def_property_readonly("patch_count",
                               [](const TModel& model) { return model.Patches()->GetNumPatches(); })
        .def("years", &Years)
        .def("patches", &PatchTable)
        .def("abundance", &Abundance)
        .def("spread", &Spread);

    module.def("load", &Load, py::arg("path"), py::arg("start_year"),
               py::arg("keep_spread") = false);
    module.def(
        "start_year",
        [](const py::tuple& value) {
            TRangeRequest request(TRangeRequest::PythonSpelling());
            return StartYearOf(request, value);
        },
        py::arg("value"));
    module.def(
        "check",
        [](const std::string& kind, const py::list& options) {
            py::list names;
            for (const std::string_view name : Checked(kind, options)->ColumnNames())
                names.append(Text(name));
            return names;
        },
        py::arg("kind"), py::arg("options"));
    module.def("figure_table", &FigureTable, py::arg("path"), py::arg("start_year"),
               py::arg("kind"), py::arg("options"));
    module.def("range_table", &RangeTable, py::arg("model"), py::arg("options"));
    module.def("scenario", &Scenario, py::arg("model"), py::arg("kind"), py::arg("options"));
    module.def("compare", &Compare, py::arg("kind"), py::arg("scenarios"));
    module.def("scenario_positions", &ScenarioPositions, py::arg("baseline"), py::arg("files"));
    module.def("occupied", &OccupiedTable, py::arg("model"), py::arg("options"));
    module.def("layers", &Layers, py::arg("model"), py::arg("options"));
    module.def("gdal_available", &TGeoreference::Available);
    module.def("column_names", &ColumnNames, py::arg("every") = false);
    module.def("naming_file", &NamingFile, py::arg("file"), py::arg("message"));
    module.def("report", &Report, py::arg("path"), py::arg("start_year"), py::arg("output"),
               py::arg("title"), py::arg("options"));
}
