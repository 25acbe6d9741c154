#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TNumberText.h>

#include <stdexcept>

namespace rangelib {

using detail::TNumberText;

void TTableWriter::BeginField() {
    if (FieldsInRow > 0) Buffer += Format == TFormat::CommaSeparated ? ',' : '\t';
    ++FieldsInRow;
    LastFieldEmpty = false;
}

bool TTableWriter::NeedsQuotes(std::string_view text) {
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

void TTableWriter::AddText(std::string_view text) {
    if (Format == TFormat::TabSeparated && text.find_first_of("\t\r\n") != std::string_view::npos)
        throw std::invalid_argument("A tab-separated field cannot hold a tab or a line break");
    BeginField();
    LastFieldEmpty = text.empty();
    if (Format == TFormat::TabSeparated || !NeedsQuotes(text)) {
        Buffer += text;
        return;
    }
    Buffer += '"';
    for (const char c : text) {
        if (c == '"') Buffer += '"';
        Buffer += c;
    }
    Buffer += '"';
}

void TTableWriter::AddNumber(double value) {
    BeginField();
    TNumberText::AppendShortest(Buffer, value);
}

void TTableWriter::AddInteger(int64_t value) {
    BeginField();
    TNumberText::AppendInteger(Buffer, value);
}

void TTableWriter::AddEmpty() {
    BeginField();
    LastFieldEmpty = true;
}

void TTableWriter::EndRow() {
    // A record of one empty field would be an empty line, which readers skip as no record at
    // all: it is written as an explicitly empty quoted field, or as NA where nothing is quoted.
    if (FieldsInRow == 1 && LastFieldEmpty)
        Buffer += Format == TFormat::CommaSeparated ? "\"\"" : "NA";
    Buffer += Format == TFormat::CommaSeparated ? "\r\n" : "\n";
    RowsEnd = Buffer.size();
    FieldsInRow = 0;
    LastFieldEmpty = false;
}

void TTableWriter::Clear() {
    Buffer.erase(0, RowsEnd);
    RowsEnd = 0;
}

}  // namespace rangelib
