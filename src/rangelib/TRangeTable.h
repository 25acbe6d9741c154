#pragma once

#include <rangelib/TGeoreference.h>
#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>
#include <rangelib/TTableWriter.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// How the centroid and edge series are smoothed before they are tabled.
enum class TSmoothing { None, Median, Mean, Exponential };

// What the figures of a range table depend on besides the collection.
struct TRangeSettings {
    char Axis = 'Y';          // 'X' or 'Y': the axis along which the edges are cut
    double Proportion = 0.1;  // the share of a year's total that makes up each edge, in (0, 1]
    int32_t CleanWindow = 0;  // 0: no cleaning; else drop the patches without this many
                              // consecutive non-zero abundances first
    TSmoothing Smoothing = TSmoothing::None;
    long Window = 3;     // years in a window of Median or Mean smoothing
    double Alpha = 0.5;  // weight of the newest year in Exponential smoothing
    // Map units: every coordinate figure is multiplied by Scale and the areas by its square.
    // With ScaleByResolution, Scale is taken from the file's map resolution instead (1, with a
    // warning, when the file gives none).
    double Scale = 1.0;
    bool ScaleByResolution = false;
    // Whether a scale was asked for (a factor, 1 included, or the resolution): the coordinates
    // it gives are then taken to be km, as the Red List columns need (TRangeTable::CheckUnits).
    // The request (TRangeRequest::Check) sets it when the scale is given; a factor left at its
    // default is no unit.
    bool ScaleGiven = false;
    // The habitat raster the patches lie on: when set, every figure is computed on the patches'
    // places in the raster's reference system (X east, Y north) and the areas are in km² for a
    // metre system (none for a geographic one). It excludes Scale and ScaleByResolution, which are
    // then ignored.
    std::optional<TGeoreference> Georef;
    // Without Georef: whether the patches are placed with y turned (X = x, Y = -y, the habitat
    // map north up) before every figure, so that the low edge along Y is the southern one. The
    // map layers (TRangeLayers) set it; the tables keep the file's coordinates.
    bool NorthUp = false;
};

// The per-year range statistics of one model: one row per year of the file's year list, one
// column per figure. Every figure comes from the toolkit (TCentroidTools); the table chooses,
// aligns and scales them, and computes only the series its columns need. The front ends (the
// command-line tools, the report, the bindings) all take their figures from here.
class TRangeTable {
  public:
    // Every column: those of the default table in its order, then the statistics across the
    // replications that a table has only when they are asked for.
    enum class TColumnId {
        Year,
        Total,
        Occupied,
        CentroidX,
        CentroidY,
        WeightedX,
        WeightedY,
        McpArea,
        LowEdgeX,
        LowEdgeY,
        HighEdgeX,
        HighEdgeY,
        ShiftX,
        ShiftY,
        // From "Pop. ALL": the standard deviation, minimum and maximum of the total across the
        // replications.
        TotalSd,
        TotalMin,
        TotalMax,
        // From "Occupancy": the statistics of the number of occupied patches across the
        // replications.
        OccupiedMean,
        OccupiedSd,
        OccupiedMin,
        OccupiedMax,
        // The Red List's area of occupancy and extent of occurrence, in km² (TRedList,
        // TAreaOfOccupancy): they need coordinates in km (CheckUnits).
        Aoo,
        Eoo,
    };

    // How the frame (TMapFrame) turns a column's figures into its units: not at all (counts,
    // abundances, years), as a coordinate, as a difference of coordinates, as an area in the
    // frame's unit; SquareKm: an area computed in km² whatever the frame's area unit (the frame
    // leaves it as it is).
    enum class TUnit { None, Coordinate, Shift, Area, SquareKm };

    // What a column is. Every column is described once, and its header, formatting, scaling and
    // the figures the table computes for it follow from the description.
    struct TColumnDescription {
        TColumnId Id;
        std::string_view Name;
        TUnit Unit = TUnit::None;
        bool Integer = false;  // whole numbers (Integers), else Numbers
        bool Default = true;   // in the default table, else only when asked for
    };

    // The figures of one column, one per row: whole numbers fill Integers (Integer is set),
    // every other column fills Numbers. Missing[row] is 1 where the column has no figure for the
    // year (the first year of the shifts, the years a smoothing window leaves out, a statistic
    // the file does not give): an empty field in a CSV table; Numbers holds NaN there. A NaN
    // figure that is not missing is a real NaN (a centroid of a year without individuals).
    struct TColumn {
        TColumnId Id;
        std::string_view Name;
        std::vector<int64_t> Integers;
        std::vector<double> Numbers;
        std::vector<unsigned char> Missing;
        TUnit Unit = TUnit::None;
        bool Integer = false;

        bool IsInteger() const { return Integer; }
        bool IsMissing(std::size_t row) const { return !Missing.empty() && Missing[row] != 0; }
    };

    static const TColumnDescription& Describe(TColumnId id);
    static std::string_view ColumnName(TColumnId id);
    static std::optional<TColumnId> FindColumn(std::string_view name);
    // The columns of the default table, in its order (all but those of the replications).
    static const std::vector<TColumnId>& DefaultColumns();
    // Every column there is: the default table's, then those of the replications.
    static const std::vector<TColumnId>& EveryColumn();
    // "year,total,occupied,...": the names of every column, the default table's first, for
    // messages and help texts.
    static std::string ColumnNames();
    // Whether the columns need the sections after the population blocks ("Occupancy"), which
    // the reader of the collection does not keep: the caller then reads them
    // (TResultSections::Read) and hands them to the table.
    static bool NeedsSections(const std::vector<TColumnId>& columns);

    // Whether the columns need coordinates in km (aoo, eoo).
    static bool NeedsKilometres(const std::vector<TColumnId>& columns);
    // The reason the settings cannot give the columns ("" when they can, or when no column needs
    // km): the Red List columns need a scale (ScaleGiven or ScaleByResolution) or a georeference
    // in a projected system in metres (TRedList::Units). The options are named as `prefix` and
    // `separator` spell them ("--", '-' for the tools; "", '_' for the packages). The request
    // (TRangeRequest) checks it for every front end once the raster is read; the table throws
    // the same reason (std::invalid_argument) when it was not checked.
    static std::string CheckUnits(const std::vector<TColumnId>& columns,
                                  const TRangeSettings& settings, std::string_view prefix,
                                  char separator = '-');

    // Whether the collection's figures are in km with these settings: CheckUnits takes them, and
    // a scale taken from the file's resolution finds a usable one there.
    static bool InKilometres(const TPatches& patches, const TRangeSettings& settings);
    // The side of the AOO grid's cells in the coordinates of the figures (TRedList::Units): 2 for
    // a scale, 2000 m in the raster's unit for a georeference; 0 where they are not in km.
    static double AooCellSide(const TRangeSettings& settings);

    // Refuses a collection whose figures would be silently wrong, with a std::runtime_error
    // whose message names `source` (a file name, quoted in the message):
    //   "<source>": the file holds no simulation results      (no year at all)
    //   "<source>": patch "<name>" has no abundance for <year> (its results block is missing or
    //   repeated)                                              (a patch lacking a year)
    static void CheckComplete(TPatches* patches, std::string_view source);

    // The factor the settings ask for: Scale, or the collection's resolution with
    // ScaleByResolution (1 when it has none or an unusable one, with a warning added).
    static double ScaleFor(const TPatches& patches, const TRangeSettings& settings,
                           std::string_view source, std::vector<std::string>& warnings);

    // The map from the file's coordinates to the figures' that the settings ask for: the
    // georeference, or ScaleFor's factor. Adds a warning for a geographic georeference when
    // `areas` are asked for (they are refused).
    static TMapFrame FrameFor(const TPatches& patches, const TRangeSettings& settings,
                              std::string_view source, std::vector<std::string>& warnings,
                              bool areas = false);

    // Computes the chosen columns (the default table's when `columns` is empty) for the years of
    // the collection as loaded; cleaning happens inside, and never removes a year. Throws as
    // CheckComplete does, as CheckUnits refuses, and (std::runtime_error naming `source`) for
    // aoo or eoo with the scale taken from a file that gives no usable resolution. The collection
    // is only read. Every figure is computed on the patches placed in the settings' frame
    // (FrameFor, TMapFrame): with a georeference, on the raster's coordinates, so that the low edge
    // along Y is the southern one.
    //
    // The columns of the replications come from the file's result sections: `sections` when
    // given (the whole file, as TResultSections::Read gives it), else the collection's
    // (GetResults, which hold "Pop. ALL" but not the sections after the blocks). A section the
    // file lacks (or that was not read) leaves its columns empty, with one warning naming the
    // file and the section, as do value lines without the statistic; a malformed one makes the
    // table throw its message (naming the file, the section and the line). Cleaning and
    // smoothing do not apply to them: they are the file's figures.
    //
    // With `mapClasses` above 0, the same walk over the years also gives a map of each year's
    // occupied patches (OccupiedMaps), their abundances in that many classes.
    TRangeTable(TPatches* patches, const TRangeSettings& settings,
                std::vector<TColumnId> columns = {}, std::string source = "",
                const TResultSections* sections = nullptr, int mapClasses = 0);
    TRangeTable(const TRangeTable&) = delete;
    TRangeTable& operator=(const TRangeTable&) = delete;
    TRangeTable(TRangeTable&&) = default;
    TRangeTable& operator=(TRangeTable&&) = default;

    const std::vector<int32_t>& Years() const { return YearList; }
    std::size_t RowCount() const { return YearList.size(); }
    const std::vector<TColumn>& Columns() const { return Table; }
    // The factor the coordinate figures were multiplied by (the frame's length factor).
    double Scale() const { return Frame.LengthFactor(); }
    // The map from the file's coordinates to the figures'.
    const TMapFrame& MapFrame() const { return Frame; }
    // With an mcp_area column, per row: the corners of the year's minimum convex polygon whose
    // area the column gives, in the figures' frame as every coordinate figure is, x0, y0, x1,
    // y1, ... in the order TPointTools::FindConvexHull gives them for the patches placed in the
    // frame (counterclockwise in the frame's coordinates, also where it turns y round). Empty
    // for a year with nothing occupied or with an occupied patch that has no finite location;
    // no rows at all for a table without mcp_area.
    const std::vector<std::vector<double>>& Corners() const { return CornerList; }
    // What a user should hear about, each a whole sentence naming the source (a smoothing window
    // longer than the series, a resolution asked for that the file lacks); empty normally.
    const std::vector<std::string>& Warnings() const { return WarningTexts; }
    // The patches the figures were computed on: those left after cleaning, all without it.
    std::size_t KeptPatches() const { return Kept; }

    // With map classes asked for, per row: a bit mask of the year's occupied patches (abundance
    // above 0, as SiftOccupied takes them) among every patch of the collection given, the
    // cleaned ones never set (bit i % 8 of byte i / 8 for the patch i in collection order), then
    // the class of each occupied patch's abundance, one byte each, in collection order. The
    // classes, 1 to mapClasses, are evenly spaced in the logarithm of the abundance from
    // SmallestAbundance to LargestAbundance; the top class when those are equal, or for an
    // infinite abundance. No rows at all without map classes.
    const std::vector<std::string>& OccupiedMaps() const { return MapList; }
    // The extremes of the occupied abundances over every kept patch and year: 0 when nothing is
    // occupied, HUGE_VAL when only infinite abundances are.
    double SmallestAbundance() const { return Smallest; }
    double LargestAbundance() const { return Largest; }

    // The fields of the header row (the column names), and of one row of figures, as a table
    // writer writes them: whole numbers as integers, missing figures as empty fields, every other
    // figure in its shortest round-trip text (NaN, Inf, -Inf). The caller ends the row, so that
    // it may put fields of its own in front (the file of a table of many files).
    void AddHeader(TTableWriter& writer) const;
    void AddRow(TTableWriter& writer, std::size_t row) const;

  private:
    std::vector<int32_t> YearList;
    std::vector<TColumn> Table;
    TMapFrame Frame;
    std::vector<std::string> WarningTexts;
    std::vector<std::vector<double>> CornerList;
    std::size_t Kept = 0;
    std::vector<std::string> MapList;
    double Smallest = 0;
    double Largest = 0;
};

}  // namespace rangelib
