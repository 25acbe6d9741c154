#pragma once

// A table of the library as CSV text, as RangeMetrics writes it: the header row, then every row.

#include <rangelib/TTableWriter.h>

#include <cstddef>
#include <string>

namespace tabletext {

template <typename Table>
std::string CsvText(const Table& table) {
    rangelib::TTableWriter writer(rangelib::TTableWriter::TFormat::CommaSeparated);
    table.AddHeader(writer);
    writer.EndRow();
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        table.AddRow(writer, row);
        writer.EndRow();
    }
    return std::string(writer.Text());
}

}  // namespace tabletext
