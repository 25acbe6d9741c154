#pragma once

#include <pybind11/pybind11.h>

// Adds report() to the module: RangeReport's page, written from Python.
void BindReport(pybind11::module_& module);
