// rangelib._core.report: RangeReport's page, written from Python. The page comes from the
// report's page target (apps/report/), the one RangeReport links: the same request gives the
// same bytes. The Python layer (rangelib.report) checks the arguments and passes them here as
// checked values; they are handed on as the texts the tools read, so that the options listed in
// the page's header are those RangeReport lists for the same values.

#include "report.h"

#include <pybind11/stl.h>
#include <rangelib/TFileError.h>
#include <rangelib/TGeoreference.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TReportPage.h"
#include "TReportWriter.h"

namespace py = pybind11;

namespace {

using rangelib::TFileError;
using rangelib::TGeoreference;
using rangelib::TRangeReport;
using rangelib::report::TReportPage;
using rangelib::report::TReportWriter;

// (the page's file, the report's warnings). The page goes to `output`, else beside the model
// (TReportPage::DefaultOutput), through the tools' output writer.
py::tuple WriteReport(const std::string& path, int32_t startYear,
                      const std::optional<std::string>& output,
                      const std::optional<std::string>& title, const std::string& axis,
                      double proportion, int64_t clean, const std::string& smooth, int64_t window,
                      double alpha, double scale, bool scaleByResolution,
                      const std::optional<std::string>& georef, std::optional<double> cellLength) {
    const TReportPage::TOptionTexts texts =
        TReportWriter::OptionTexts(startYear, axis, proportion, clean, smooth, window, alpha, scale,
                                   scaleByResolution, georef.value_or(""), cellLength.value_or(0));
    TRangeReport::TSettings settings;
    settings.FileName = path;
    settings.Figures = TReportWriter::ReadSettings(texts);
    if (georef && cellLength) {
        std::unique_ptr<TGeoreference> read;
        try {
            read.reset(TGeoreference::Read(*georef, *cellLength));
        } catch (const TFileError& error) {
            if (error.Errno() != 0) throw;
            py::object rasterError = py::module_::import("rangelib._core").attr("RasterError");
            PyObject* message = PyUnicode_DecodeUTF8(
                error.what(), static_cast<Py_ssize_t>(std::strlen(error.what())),
                "surrogateescape");
            if (message == nullptr) throw py::error_already_set();
            PyErr_SetObject(rasterError.ptr(), message);
            Py_DECREF(message);
            throw py::error_already_set();
        }
        settings.Figures.Georef = *read;
    }

    TReportPage::TSettings page;
    page.Title = title.value_or("");
    page.Generator = TReportPage::DefaultGenerator();
    page.Options = TReportPage::ShownOptions(texts, settings.Figures.Smoothing);
    const std::string target = output ? *output : TReportPage::DefaultOutput(path);
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release unlocked;
        TReportWriter::Write(settings, startYear, page, target,
                             [&](const std::string& warning) { warnings.push_back(warning); });
    }
    // Warnings quote the file's contents, which may hold any bytes: undecodable ones travel as
    // surrogate escapes, as in the rest of the module.
    py::list said;
    for (const std::string& warning : warnings) {
        PyObject* decoded = PyUnicode_DecodeUTF8(
            warning.data(), static_cast<Py_ssize_t>(warning.size()), "surrogateescape");
        if (decoded == nullptr) throw py::error_already_set();
        said.append(py::reinterpret_steal<py::str>(decoded));
    }
    return py::make_tuple(py::bytes(target), said);
}

}  // namespace

void BindReport(py::module_& module) {
    module.def("report", &WriteReport, py::arg("path"), py::arg("start_year"), py::arg("output"),
               py::arg("title"), py::arg("axis"), py::arg("proportion"), py::arg("clean"),
               py::arg("smooth"), py::arg("window"), py::arg("alpha"), py::arg("scale"),
               py::arg("scale_by_resolution"), py::arg("georef") = py::none(),
               py::arg("cell_length") = py::none());
}
