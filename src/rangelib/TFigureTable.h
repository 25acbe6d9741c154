#pragma once

#include <rangelib/TTableWriter.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// A small table of figures, column by column, as the front ends present it: a CSV table, a
// DataFrame, a data frame. A column holds whole numbers, numbers or texts; a field may be
// missing (an empty CSV field, NA or NaN in the packages), which is not the same as a figure
// that is NaN. Warnings say, each in a whole sentence naming the file, why figures are missing.
class TFigureTable {
  public:
    enum class TKind { Integer, Number, Text };

    struct TColumn {
        std::string Name;
        TKind Kind = TKind::Number;
        std::vector<int64_t> Integers;       // Kind Integer
        std::vector<double> Numbers;         // Kind Number
        std::vector<std::string> Texts;      // Kind Text
        std::vector<unsigned char> Missing;  // 1 where the row has no figure

        bool IsMissing(std::size_t row) const { return Missing[row] != 0; }
    };

    TFigureTable() = default;
    TFigureTable(const TFigureTable&) = delete;
    TFigureTable& operator=(const TFigureTable&) = delete;

    // Adds an empty column; its rows are added with the Add calls below, column by column.
    void AddColumn(std::string name, TKind kind);
    void AddInteger(std::size_t column, int64_t value);
    void AddNumber(std::size_t column, double value);
    void AddText(std::size_t column, std::string value);
    void AddMissing(std::size_t column);
    void AddWarning(std::string warning) { WarningTexts.push_back(std::move(warning)); }

    const std::vector<TColumn>& Columns() const { return Table; }
    std::size_t RowCount() const { return Table.empty() ? 0 : Table[0].Missing.size(); }
    const std::vector<std::string>& Warnings() const { return WarningTexts; }

    // The header row and the fields of one row, as the range table writes them: whole numbers as
    // integers, numbers in their shortest round-trip text, a missing figure as an empty field.
    // The caller ends the row, so that it may put fields of its own in front.
    void AddHeader(TTableWriter& writer) const;
    void AddRow(TTableWriter& writer, std::size_t row) const;

  private:
    std::vector<TColumn> Table;
    std::vector<std::string> WarningTexts;
};

}  // namespace rangelib
