#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rangelib {

// Builds the text of a table row by row, as comma-separated values in the form of RFC 4180
// (fields holding a comma, a double quote or a line break are quoted with their quotes doubled;
// records end in CR LF) or as tab-separated values (no quoting, so a field can hold no tab or
// line break; records end in LF). Numbers are written in their shortest round-trip text.
class TTableWriter {
  public:
    enum class TFormat { CommaSeparated, TabSeparated };

    explicit TTableWriter(TFormat format) : Format(format) {}

    // Throws std::invalid_argument for a tab-separated field holding a tab or a line break.
    void AddText(std::string_view text);
    void AddNumber(double value);
    void AddInteger(int64_t value);
    // A missing value: an empty field.
    void AddEmpty();
    void EndRow();

    // The text of the rows ended since the last Clear.
    std::string_view Text() const { return std::string_view(Buffer).substr(0, RowsEnd); }
    // Drops the text of the rows ended so far; a row being built stays.
    void Clear();

  private:
    void BeginField();
    static bool NeedsQuotes(std::string_view text);

    TFormat Format;
    std::string Buffer;
    std::size_t RowsEnd = 0;  // Buffer[0, RowsEnd) holds whole rows
    std::size_t FieldsInRow = 0;
    bool LastFieldEmpty = false;
};

}  // namespace rangelib
