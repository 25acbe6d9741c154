/*
 * Fills a table column by column and writes it out row by row. Each Add call appends one value and
 * one missing flag to the same column, so a row number finds both. A column must exist before it
 * is filled, and every column needs an entry for a row before AddRow writes that row.
 */
#include <rangelib/TFigureTable.h>

#include <cmath>
#include <limits>
#include <utility>

namespace rangelib {

void TFigureTable::AddColumn(std::string name, TKind kind) {
    TColumn column;
    column.Name = std::move(name);
    column.Kind = kind;
    Table.push_back(std::move(column));
}

// The column's Kind is not checked here; it must be Integer, because AddRow picks the vector to
// read by Kind.
void TFigureTable::AddInteger(std::size_t column, int64_t value) {
    Table[column].Integers.push_back(value);
    Table[column].Missing.push_back(0);
}

void TFigureTable::AddNumber(std::size_t column, double value) {
    Table[column].Numbers.push_back(value);
    Table[column].Missing.push_back(0);
}

void TFigureTable::AddText(std::size_t column, std::string value) {
    Table[column].Texts.push_back(std::move(value));
    Table[column].Missing.push_back(0);
}

// Stores a placeholder beside the flag to keep later rows aligned: 5, missing, 7 is held as 5, 0,
// 7 with flags 0, 1, 0, so row 2 still reads 7.
void TFigureTable::AddMissing(std::size_t column) {
    TColumn& c = Table[column];
    switch (c.Kind) {
        case TKind::Integer:
            c.Integers.push_back(0);
            break;
        case TKind::Number:
            c.Numbers.push_back(std::numeric_limits<double>::quiet_NaN());
            break;
        case TKind::Text:
            c.Texts.emplace_back();
            break;
    }
    c.Missing.push_back(1);
}

void TFigureTable::AddHeader(TTableWriter& writer) const {
    for (const TColumn& column : Table) writer.AddText(column.Name);
}

void TFigureTable::AddRow(TTableWriter& writer, std::size_t row) const {
    for (const TColumn& column : Table) {
        // Tested first so that a placeholder is never written as a figure.
        if (column.IsMissing(row)) {
            writer.AddEmpty();
            continue;
        }
        switch (column.Kind) {
            case TKind::Integer:
                writer.AddInteger(column.Integers[row]);
                break;
            case TKind::Number:
                writer.AddNumber(column.Numbers[row]);
                break;
            case TKind::Text:
                writer.AddText(column.Texts[row]);
                break;
        }
    }
}

}  // namespace rangelib
