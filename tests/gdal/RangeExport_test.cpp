// RangeExport as its users meet it: the GeoPackage read back with ogrinfo and with GDAL (layers,
// fields and their types, feature counts, reference system), every geometry and figure equal to
// RangeMetrics's tables for the same options, and every bad raster and option refused with its
// message and status, leaving nothing at the output path.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GdalTestSupport.h"
#include "RunProgram.h"

using runprogram::TRun;
using runprogram::TTempDir;

namespace {

// The example model lies in shared data that may be absent, so the tests on it belong to a fixture
// that skips them when it is. The tests further down use southward.mp or a generated model and
// make no such check.
const std::string kExample = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
const std::string kSouthward = std::string(RANGELIB_EXAMPLES) + "/southward.mp";

// RunOrFail hands back the status and both output streams, and the callers judge the status
// themselves. Where the output goes straight into Table, the row counts asserted afterwards are
// what reveal a run that printed no table.
TRun Tool(const char* program, const std::vector<std::string>& args) {
    return runprogram::RunOrFail(program, args);
}

// A CSV table of RangeMetrics as rows of named fields.
std::vector<std::map<std::string, std::string>> Table(const std::string& csv) {
    // The split is at bare commas with no regard for quotes, so a table read here must hold no
    // comma inside a field. A row maps header names to fields; a row shorter than the header lacks
    // its last names, and row.at() then throws instead of yielding an empty text.
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    std::vector<std::string> header;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF line in place; it would otherwise become
        // part of the last header name and of the last field, and lookups of that column would
        // fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        // getline yields nothing after a final comma: "2000,5," splits into two fields. The empty
        // third one is added here, so that a missing figure in the last column is still present
        // under its name.
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        // The first line with any content becomes the header. A blank line before it gives no
        // fields, leaves the header empty and is passed over.
        if (header.empty()) {
            header = fields;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k)
            row[header[k]] = fields[k];
        rows.push_back(row);
    }
    return rows;
}

// An empty field becomes NaN, which equals nothing, itself included. A figure missing from the
// table therefore fails an equality check instead of passing for 0. The exact comparisons below
// also rely on the tables printing enough digits for stod to return the very double stored in the
// layer.
double Number(const std::string& text) {
    return text.empty() ? NAN : std::stod(text);
}

// The layers' names, geometry types, fields and counts as ogrinfo lists them.
const char* const kSummary[] = {
    "Layer name: patches",
    "Geometry: Point",
    "patch: String",
    "Layer name: occupied",
    "year: Integer",
    "date: Date",
    "abundance: Real",
    "Layer name: range",
    "Geometry: Polygon",
    "area: Real",
    "Layer name: centroid",
    "total: Real",
    "plain_x: Real",
    "plain_y: Real",
    "Layer name: edges",
    "edge: String",
    "Layer name: track",
    "Geometry: Line String",
    "first_year: Integer",
    "last_year: Integer",
    "aoo: Real",
    "eoo: Real",
    "Layer name: aoo_cells",
};

// Skipping in SetUp keeps the test body from running at all. The raster has 25 m cells in a metric
// UTM system; with a cell length of 9.975, a model x of 9.975 falls at 512340 - 12.5 + 25 =
// 512352.5, the middle of the first column.
class RangeExportOfTheRealModel : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kExample))
            GTEST_SKIP() << "the shared example model " << kExample << " is absent";
        gdaltest::WriteGrid(Raster, 512340.0, 5987650.0, 25.0, "EPSG:32633");
    }
    // Dir must stay declared above Raster, whose initializer calls it: members are initialized in
    // the order of their declaration. GoogleTest builds a new fixture object for each test, so the
    // tests do not share these members.
    TTempDir Dir;
    std::string Raster = Dir.File("habitat.tif");
};

TEST_F(RangeExportOfTheRealModel, WritesEveryLayerAsTheTablesGiveIt) {
    // The same placement, axis and proportion go to both programs, since the edges depend on them
    // and are compared for equality. The patches table further down gets the placement options
    // alone: its rows are compared on year, patch, abundance and position.
    const std::vector<std::string> figures = {"--georef", Raster, "--cell-length", "9.975",
                                              "--axis",   "x",    "--proportion",  "0.2"};
    const std::string output = Dir.File("range.gpkg");
    std::vector<std::string> args = {kExample, "2000", "--output", output};
    args.insert(args.end(), figures.begin(), figures.end());
    const TRun run = Tool(RANGELIB_RANGEEXPORT, args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");

    std::vector<std::string> yearArgs = {kExample, "2000"};
    yearArgs.insert(yearArgs.end(), figures.begin(), figures.end());
    const auto years = Table(Tool(RANGELIB_RANGEMETRICS, yearArgs).Out);
    std::vector<std::string> patchArgs = {kExample,   "2000", "--table",       "patches",
                                          "--georef", Raster, "--cell-length", "9.975"};
    const auto occupied = Table(Tool(RANGELIB_RANGEMETRICS, patchArgs).Out);
    ASSERT_EQ(years.size(), 100u);

    const TRun info = Tool("ogrinfo", {"-so", "-al", output});
    ASSERT_EQ(info.Status, 0) << info.Err;
    // A line is sought anywhere in the listing, which covers all layers at once; which layer a
    // field belongs to is settled by the reads through GDAL below.
    for (const char* line : kSummary)
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << "\n" << info.Out;
    EXPECT_NE(info.Out.find("Feature Count: " + std::to_string(occupied.size())),
              std::string::npos);
    EXPECT_NE(info.Out.find("ID[\"EPSG\",32633]"), std::string::npos);

    // The dataset owns its layers, so the OGRLayer pointers below are valid just as long as this
    // handle lives. Features from GetNextFeature belong to the caller instead, hence the
    // unique_ptr around them.
    const gdaltest::TDataset gpkg = gdaltest::OpenVector(output);
    ASSERT_TRUE(gpkg);
    // The seven are patches, occupied, range, centroid, edges, track and aoo_cells.
    EXPECT_EQ(gpkg->GetLayerCount(), 7);
    OGRLayer* patches = gpkg->GetLayerByName("patches");
    EXPECT_EQ(patches->GetFeatureCount(), 263);
    EXPECT_STREQ(patches->GetSpatialRef()->GetAuthorityCode(nullptr), "32633");

    // occupied: the rows of RangeMetrics --table patches, one by one.
    OGRLayer* points = gpkg->GetLayerByName("occupied");
    ASSERT_EQ(points->GetFeatureCount(), static_cast<GIntBig>(occupied.size()));
    // Rows and features are then read in step, so the layer must hold its features in the order of
    // the table's rows. The rewind makes the first feature meet the first row, whatever was read
    // from the layer before.
    points->ResetReading();
    for (const auto& row : occupied) {
        const std::unique_ptr<OGRFeature> feature(points->GetNextFeature());
        ASSERT_EQ(feature->GetFieldAsInteger("year"), std::stoi(row.at("year")));
        // OGR writes a date as year/month/day, so a year's features carry its first of January:
        // 2000 becomes 2000/01/01.
        ASSERT_STREQ(feature->GetFieldAsString("date"), (row.at("year") + "/01/01").c_str());
        ASSERT_EQ(feature->GetFieldAsString("patch"), row.at("patch"));
        ASSERT_EQ(feature->GetFieldAsDouble("abundance"), Number(row.at("abundance")));
        const OGRPoint* point = feature->GetGeometryRef()->toPoint();
        ASSERT_EQ(point->getX(), Number(row.at("x")));
        ASSERT_EQ(point->getY(), Number(row.at("y")));
    }

    // range, centroid, edges: the years table's figures.
    OGRLayer* range = gpkg->GetLayerByName("range");
    OGRLayer* centroid = gpkg->GetLayerByName("centroid");
    OGRLayer* edges = gpkg->GetLayerByName("edges");
    // The model covers 100 years, with one hull and one centroid a year and two edge points, hence
    // 200 edges. The three cursors advance together in the loop below, so a feature left out for
    // some year would shift all later ones; the asserted years would show it.
    ASSERT_EQ(range->GetFeatureCount(), 100);
    ASSERT_EQ(centroid->GetFeatureCount(), 100);
    ASSERT_EQ(edges->GetFeatureCount(), 200);
    for (const auto& row : years) {
        const int year = std::stoi(row.at("year"));
        const std::unique_ptr<OGRFeature> hull(range->GetNextFeature());
        ASSERT_EQ(hull->GetFieldAsInteger("year"), year);
        ASSERT_EQ(hull->GetFieldAsDouble("area"), Number(row.at("mcp_area")));
        // The polygon's own area, in km², is the table's.
        const double polygonArea = hull->GetGeometryRef()->toPolygon()->get_Area() / 1e6;
        // The raster's unit is the metre, so the polygon's area comes in square metres and is
        // divided by 1e6: one cell of 25 m is 625 m², or 0.000625 km². The area is recomputed from
        // the large coordinates of the vertices, so it may differ by rounding; 1e-9 km² allows a
        // thousandth of a square metre.
        ASSERT_NEAR(polygonArea, Number(row.at("mcp_area")), 1e-9) << year;

        // The point of a centroid feature is the weighted centroid; the unweighted one is held in
        // the fields plain_x and plain_y.
        const std::unique_ptr<OGRFeature> weighted(centroid->GetNextFeature());
        ASSERT_EQ(weighted->GetFieldAsDouble("total"), Number(row.at("total")));
        ASSERT_EQ(weighted->GetFieldAsDouble("plain_x"), Number(row.at("centroid_x")));
        ASSERT_EQ(weighted->GetFieldAsDouble("plain_y"), Number(row.at("centroid_y")));
        ASSERT_EQ(weighted->GetGeometryRef()->toPoint()->getX(), Number(row.at("weighted_x")));
        ASSERT_EQ(weighted->GetGeometryRef()->toPoint()->getY(), Number(row.at("weighted_y")));
        // A year's two points come from the one cursor, low before high, and the loop must ask in
        // that order. The name also selects the table's columns: "low" gives low_edge_x and
        // low_edge_y.
        for (const char* edge : {"low", "high"}) {
            const std::unique_ptr<OGRFeature> point(edges->GetNextFeature());
            ASSERT_STREQ(point->GetFieldAsString("edge"), edge);
            ASSERT_EQ(point->GetFieldAsInteger("year"), year);
            const std::string prefix = std::string(edge) + "_edge_";
            ASSERT_EQ(point->GetGeometryRef()->toPoint()->getX(), Number(row.at(prefix + "x")));
            ASSERT_EQ(point->GetGeometryRef()->toPoint()->getY(), Number(row.at(prefix + "y")));
        }
    }

    OGRLayer* track = gpkg->GetLayerByName("track");
    ASSERT_EQ(track->GetFeatureCount(), 1);
    const std::unique_ptr<OGRFeature> line(track->GetNextFeature());
    EXPECT_EQ(line->GetFieldAsInteger("first_year"), 2000);
    EXPECT_EQ(line->GetFieldAsInteger("last_year"), 2099);
    const OGRLineString* path = line->GetGeometryRef()->toLineString();
    // The track has one vertex a year from 2000 to 2099, so vertex 57 is the year 2057 and must
    // match row 57 of the table. An inner vertex is taken because it also shows that the order
    // holds between the ends.
    ASSERT_EQ(path->getNumPoints(), 100);
    EXPECT_EQ(path->getX(57), Number(years[57].at("weighted_x")));
    EXPECT_EQ(path->getY(57), Number(years[57].at("weighted_y")));
}

// The Red List's layers, on the raster in metres and (north up, y turned) in km without one:
// the range layer's aoo and eoo are the years table's, and each year's aoo_cells are squares of
// 2 km, 4 km² each, that hold every patch occupied that year, so that their count gives the aoo.
TEST_F(RangeExportOfTheRealModel, AooCellsHoldTheOccupiedPatchesAndGiveTheAoo) {
    struct TCase {
        std::vector<std::string> Figures;
        double Side;   // of a cell, in the layers' unit
        bool TurnedY;  // the map north up: Y = -y of the tables
    };
    // The cell is the same 2 km in both cases, written as 2000 on the raster in metres and as 2
    // where the scale gives kilometres. The figures come out in km² either way.
    const std::vector<TCase> cases = {
        {{"--georef", Raster, "--cell-length", "9.975"}, 2000, false},
        {{"--scale", "0.1"}, 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Figures[0]);
        // Both cases write to this same path, so the second run replaces the file of the first.
        // The dataset handle is local to the loop body and is gone by then.
        const std::string output = Dir.File("range.gpkg");
        std::vector<std::string> args = {kExample, "2000", "--output", output};
        args.insert(args.end(), c.Figures.begin(), c.Figures.end());
        const TRun run = Tool(RANGELIB_RANGEEXPORT, args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::vector<std::string> yearArgs = {kExample, "2000", "--columns", "year,aoo,eoo"};
        yearArgs.insert(yearArgs.end(), c.Figures.begin(), c.Figures.end());
        const auto years = Table(Tool(RANGELIB_RANGEMETRICS, yearArgs).Out);
        std::vector<std::string> patchArgs = {kExample, "2000", "--table", "patches"};
        patchArgs.insert(patchArgs.end(), c.Figures.begin(), c.Figures.end());
        const auto occupied = Table(Tool(RANGELIB_RANGEMETRICS, patchArgs).Out);
        ASSERT_EQ(years.size(), 100u);

        const gdaltest::TDataset gpkg = gdaltest::OpenVector(output);
        ASSERT_TRUE(gpkg);
        OGRLayer* range = gpkg->GetLayerByName("range");
        std::map<int, double> aoo;
        for (const auto& row : years) {
            const std::unique_ptr<OGRFeature> hull(range->GetNextFeature());
            ASSERT_EQ(hull->GetFieldAsDouble("aoo"), Number(row.at("aoo")));
            ASSERT_EQ(hull->GetFieldAsDouble("eoo"), Number(row.at("eoo")));
            // The areas are kept by year because the cells are read later, in a single pass over
            // all years and with a varying number for a year.
            aoo[std::stoi(row.at("year"))] = Number(row.at("aoo"));
        }

        OGRLayer* cells = gpkg->GetLayerByName("aoo_cells");
        ASSERT_NE(cells, nullptr);
        std::map<int, std::vector<OGREnvelope>> squares;
        for (std::unique_ptr<OGRFeature> cell(cells->GetNextFeature()); cell;
             cell.reset(cells->GetNextFeature())) {
            const int year = cell->GetFieldAsInteger("year");
            ASSERT_STREQ(cell->GetFieldAsString("date"), (std::to_string(year) + "/01/01").c_str());
            const OGRPolygon* square = cell->GetGeometryRef()->toPolygon();
            // The area is compared without tolerance: 2000 x 2000 = 4,000,000 in metres, 2 x 2 = 4
            // in kilometres. The width of the envelope, checked next, rules out a longer and
            // narrower shape of the same area.
            ASSERT_EQ(square->get_Area(), c.Side * c.Side) << year;
            OGREnvelope box;
            square->getEnvelope(&box);
            ASSERT_EQ(box.MaxX - box.MinX, c.Side);
            squares[year].push_back(box);
        }
        // Twelve squares must give an aoo of 48 km². For a year that has no squares, operator[]
        // adds an empty list, so the year counts as 0 and is still compared.
        for (const auto& [year, area] : aoo)
            EXPECT_EQ(4.0 * static_cast<double>(squares[year].size()), area) << year;
        // A patch lies in the cell on the higher side of a line; turned, on the lower one.
        for (const auto& row : occupied) {
            // Cells are half open, so that a patch on a shared line belongs to one cell. Turning y
            // moves the closed side: a patch at y = 4 in a cell from 4 to 6 lands at -4 in the
            // cell from -6 to -4, on its upper edge. That edge must count as inside, while the
            // neighbour from -4 to -2 must not claim the patch.
            const double x = Number(row.at("x"));
            const double y = c.TurnedY ? -Number(row.at("y")) : Number(row.at("y"));
            const std::vector<OGREnvelope>& boxes = squares[std::stoi(row.at("year"))];
            const bool held = std::any_of(boxes.begin(), boxes.end(), [&](const OGREnvelope& box) {
                return box.MinX <= x && x < box.MaxX &&
                       (c.TurnedY ? box.MinY < y && y <= box.MaxY : box.MinY <= y && y < box.MaxY);
            });
            ASSERT_TRUE(held) << row.at("year") << " " << row.at("patch");
        }
    }
}

// Without a georeference the layers are in GeoPackage's undefined Cartesian system (srs_id -1),
// never a geographic one; years below 1 have no date.
TEST(RangeExport, WithoutGeoreferenceUsesTheUndefinedCartesianSystem) {
    TTempDir dir;
    const std::string output = dir.File("plain.gpkg");
    // The first year is set to -3, so that the model's 15 years run from -3 to 11 and cross the
    // limit below which a date cannot be written. The warning about it goes to standard error, and
    // the status remains 0.
    const TRun run = Tool(RANGELIB_RANGEEXPORT, {kSouthward, "-3", "--output", output});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "warning: \"" + kSouthward +
                           "\": years outside 1 to 9999 have no date (a GeoPackage date has a "
                           "year of four digits); their field 'date' is empty\n");
    const gdaltest::TDataset gpkg = gdaltest::OpenVector(output);
    ASSERT_TRUE(gpkg);
    // UNION drops duplicates within and between the two metadata tables, so a single row proves
    // that all their entries name the same system. The result layer belongs to the dataset and has
    // to be handed back with ReleaseResultSet.
    OGRLayer* srs = gpkg->ExecuteSQL(
        "SELECT DISTINCT srs_id FROM gpkg_geometry_columns UNION "
        "SELECT DISTINCT srs_id FROM gpkg_contents",
        nullptr, nullptr);
    ASSERT_NE(srs, nullptr);
    EXPECT_EQ(srs->GetFeatureCount(), 1);
    const std::unique_ptr<OGRFeature> id(srs->GetNextFeature());
    EXPECT_EQ(id->GetFieldAsInteger(0), -1);
    gpkg->ReleaseResultSet(srs);

    OGRLayer* centroid = gpkg->GetLayerByName("centroid");
    for (int year = -3; year <= 11; ++year) {
        const std::unique_ptr<OGRFeature> feature(centroid->GetNextFeature());
        ASSERT_EQ(feature->GetFieldAsInteger("year"), year);
        // The years -3 to 0 must have a null date and the years 1 to 11 a set one; year 0 counts
        // among those without.
        EXPECT_EQ(feature->IsFieldNull(feature->GetFieldIndex("date")), year < 1) << year;
    }
    // Coordinates without km: no aoo or eoo, and no AOO cells.
    const std::unique_ptr<OGRFeature> hull(gpkg->GetLayerByName("range")->GetNextFeature());
    // The test is for null and not for a value, because GetFieldAsDouble returns 0 for a null
    // field, which would look like a true area of zero.
    EXPECT_TRUE(hull->IsFieldNull(hull->GetFieldIndex("aoo")));
    EXPECT_TRUE(hull->IsFieldNull(hull->GetFieldIndex("eoo")));
    EXPECT_EQ(gpkg->GetLayerByName("aoo_cells")->GetFeatureCount(), 0);
    // The first patch of the example, at 189.525, 279.3 in the file.
    const std::unique_ptr<OGRFeature> patch(gpkg->GetLayerByName("patches")->GetNextFeature());
    EXPECT_EQ(patch->GetGeometryRef()->toPoint()->getX(), 189.525);
}

// Without a georeference the layers are drawn as the habitat map, north up: X = x, Y = -y of the
// tables (which keep the file's coordinates), every figure computed in that frame: they are the
// figures RangeMetrics gives for the same model written with every y turned, so the low edge
// along Y is the southern one, and the species of the example, which moves down its habitat map,
// moves south on the layers' map.
TEST(RangeExport, WithoutGeoreferenceDrawsTheHabitatMapNorthUp) {
    TTempDir dir;
    // The example with each patch's y (the third field of its line) turned.
    std::istringstream in(runprogram::ReadFile(kSouthward));
    std::string turned;
    for (std::string line; std::getline(in, line);) {
        // A minus sign goes in after the second comma: "Pop 1,189.525,279.3" becomes "Pop
        // 1,189.525,-279.3". This needs every y in the file to be written without a sign of its
        // own. Lines that do not start with "Pop " pass through unchanged.
        if (line.rfind("Pop ", 0) == 0) {
            const std::size_t x = line.find(',');
            const std::size_t y = line.find(',', x + 1);
            line = line.substr(0, y + 1) + "-" + line.substr(y + 1);
        }
        turned += line + "\n";
    }
    const std::string mirrored = dir.Write("turned.mp", turned);
    const std::string output = dir.File("north.gpkg");
    const TRun run = Tool(RANGELIB_RANGEEXPORT, {kSouthward, "2000", "--output", output});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The yearly figures come from the turned model and are compared as they are, whereas the
    // patches come from the file itself and need their y negated below. Negating the yearly
    // figures would not do, as the edges change places: of y = 10 and y = 30 the low one is 10,
    // but of -10 and -30 it is -30.
    const auto years = Table(Tool(RANGELIB_RANGEMETRICS, {mirrored, "2000"}).Out);
    const auto occupied =
        Table(Tool(RANGELIB_RANGEMETRICS, {kSouthward, "2000", "--table", "patches"}).Out);
    const gdaltest::TDataset gpkg = gdaltest::OpenVector(output);
    ASSERT_TRUE(gpkg);

    OGRLayer* points = gpkg->GetLayerByName("occupied");
    ASSERT_EQ(points->GetFeatureCount(), static_cast<GIntBig>(occupied.size()));
    for (const auto& row : occupied) {
        const std::unique_ptr<OGRFeature> feature(points->GetNextFeature());
        const OGRPoint* point = feature->GetGeometryRef()->toPoint();
        ASSERT_EQ(point->getX(), Number(row.at("x")));
        ASSERT_EQ(point->getY(), -Number(row.at("y")));
    }
    const std::unique_ptr<OGRFeature> patch(gpkg->GetLayerByName("patches")->GetNextFeature());
    EXPECT_EQ(patch->GetGeometryRef()->toPoint()->getY(), -279.3);

    OGRLayer* range = gpkg->GetLayerByName("range");
    OGRLayer* centroid = gpkg->GetLayerByName("centroid");
    OGRLayer* edges = gpkg->GetLayerByName("edges");
    ASSERT_EQ(years.size(), 15u);
    for (const auto& row : years) {
        SCOPED_TRACE(row.at("year"));
        const std::unique_ptr<OGRFeature> hull(range->GetNextFeature());
        EXPECT_EQ(hull->GetFieldAsDouble("area"), Number(row.at("mcp_area")));
        // A year's feature may come without a polygon, so ring and area are checked just where
        // there is one; the field is compared in either case.
        if (const OGRGeometry* polygon = hull->GetGeometryRef()) {
            // Turning y mirrors a ring and reverses its direction: (0,0), (1,0), (0,1) runs
            // counterclockwise, (0,0), (1,0), (0,-1) clockwise. The area check cannot notice this,
            // since get_Area gives a positive area for both directions.
            EXPECT_FALSE(polygon->toPolygon()->getExteriorRing()->isClockwise());
            EXPECT_NEAR(polygon->toPolygon()->get_Area(), Number(row.at("mcp_area")), 1e-9);
        }
        const std::unique_ptr<OGRFeature> weighted(centroid->GetNextFeature());
        EXPECT_EQ(weighted->GetFieldAsDouble("plain_x"), Number(row.at("centroid_x")));
        EXPECT_EQ(weighted->GetFieldAsDouble("plain_y"), Number(row.at("centroid_y")));
        EXPECT_EQ(weighted->GetGeometryRef()->toPoint()->getX(), Number(row.at("weighted_x")));
        EXPECT_EQ(weighted->GetGeometryRef()->toPoint()->getY(), Number(row.at("weighted_y")));
        const std::unique_ptr<OGRFeature> low(edges->GetNextFeature());
        const std::unique_ptr<OGRFeature> high(edges->GetNextFeature());
        ASSERT_STREQ(low->GetFieldAsString("edge"), "low");
        const OGRPoint* south = low->GetGeometryRef()->toPoint();
        const OGRPoint* north = high->GetGeometryRef()->toPoint();
        EXPECT_LT(south->getY(), north->getY()) << "the low edge is the southern one";
        EXPECT_EQ(south->getX(), Number(row.at("low_edge_x")));
        EXPECT_EQ(south->getY(), Number(row.at("low_edge_y")));
        EXPECT_EQ(north->getX(), Number(row.at("high_edge_x")));
        EXPECT_EQ(north->getY(), Number(row.at("high_edge_y")));
    }
    const std::unique_ptr<OGRFeature> line(gpkg->GetLayerByName("track")->GetNextFeature());
    const OGRLineString* path = line->GetGeometryRef()->toLineString();
    EXPECT_LT(path->getY(path->getNumPoints() - 1), path->getY(0)) << "the species moves south";
    // The description stored with the layer is where a reader of the GeoPackage learns that y was
    // turned, so it must state the rule.
    for (const char* name : {"patches", "occupied", "range", "centroid", "edges", "track"}) {
        const std::string description = gpkg->GetLayerByName(name)->GetMetadataItem("DESCRIPTION");
        EXPECT_NE(description.find("the habitat map north up: X = x and Y = -y"), std::string::npos)
            << name << ": " << description;
    }
}

// Every layer's spatial index, written in one pass at the end, is a sound R*Tree (SQLite's own
// check), finds what a scan of the features finds for windows across the map, and stays live:
// a feature added afterwards is indexed by the trigger set back in place.
TEST(RangeExport, SpatialIndexesFindWhatAScanFinds) {
    TTempDir dir;
    const std::string model = dir.File("grid.mp");
    // 40 x 40 patches over 30 years: some 24,000 occupied points, three levels of tree.
    ASSERT_EQ(Tool(RANGELIB_GENERATE, {model, "40", "40", "30", "5", "--scattered"}).Status, 0);
    const std::string output = dir.File("grid.gpkg");
    const TRun run = Tool(RANGELIB_RANGEEXPORT, {model, "2000", "--output", output});
    ASSERT_EQ(run.Status, 0) << run.Err;
    {
        const gdaltest::TDataset gpkg = gdaltest::OpenVector(output);
        ASSERT_TRUE(gpkg);
        for (const char* name : {"patches", "occupied", "range", "centroid", "edges", "track"}) {
            SCOPED_TRACE(name);
            // GeoPackage names the index table rtree_, then the layer, then the geometry column,
            // here geom. rtreecheck answers "ok" for a sound tree, and HasSpatialIndex tells
            // whether GDAL recognizes the index as the layer's own.
            const std::string check = std::string("SELECT rtreecheck('rtree_") + name +
                                      "_geom'), HasSpatialIndex('" + name + "', 'geom')";
            OGRLayer* result = gpkg->ExecuteSQL(check.c_str(), nullptr, nullptr);
            ASSERT_NE(result, nullptr);
            const std::unique_ptr<OGRFeature> row(result->GetNextFeature());
            EXPECT_STREQ(row->GetFieldAsString(0), "ok");
            EXPECT_EQ(row->GetFieldAsInteger(1), 1);
            gpkg->ReleaseResultSet(result);

            OGRLayer* layer = gpkg->GetLayerByName(name);
            OGREnvelope all;
            ASSERT_EQ(layer->GetExtent(&all, TRUE), OGRERR_NONE);
            const double width = all.MaxX - all.MinX, height = all.MaxY - all.MinY;
            // The windows are fractions of the layer's extent, so they suit layers of any size:
            // over an extent from x = 100 to 300, the fractions 0.1 and 0.35 give 120 and 170.
            // They are the whole extent, a middling box, a thin upright strip and a small corner.
            for (const auto& [x0, y0, x1, y1] : {std::array<double, 4>{0, 0, 1, 1},
                                                 {0.1, 0.2, 0.35, 0.5},
                                                 {0.5, 0.5, 0.52, 0.9},
                                                 {0.9, 0.0, 1.0, 0.05}}) {
                OGREnvelope window;
                window.MinX = all.MinX + x0 * width;
                window.MaxX = all.MinX + x1 * width;
                window.MinY = all.MinY + y0 * height;
                window.MaxY = all.MinY + y1 * height;
                // The index holds boxes in floats rounded outward: it finds every feature
                // of the window, and none beyond a margin of that rounding.
                const double margin = 1e-6 * (std::fabs(all.MaxX) + std::fabs(all.MaxY) + 1);
                // Neighbouring floats differ by about 1.2e-7 of their value, well below the factor
                // 1e-6. With largest coordinates of 400 and 0 the margin is about 0.0004, against
                // a float step of 0.00003 at 400. The added 1 keeps the margin above zero when the
                // coordinates are near 0.
                OGREnvelope wider = window;
                wider.MinX -= margin, wider.MaxX += margin;
                wider.MinY -= margin, wider.MaxY += margin;
                GIntBig inside = 0, near = 0;
                layer->ResetReading();
                while (const std::unique_ptr<OGRFeature> feature{layer->GetNextFeature()}) {
                    const OGRGeometry* geometry = feature->GetGeometryRef();
                    // A feature without a geometry, or with an empty one, has no box and no entry
                    // in the index, so counting it would spoil the comparison.
                    if (geometry == nullptr || geometry->IsEmpty()) continue;
                    OGREnvelope box;
                    geometry->getEnvelope(&box);
                    inside += box.Intersects(window);
                    near += box.Intersects(wider);
                }
                std::ostringstream query;
                // Seventeen significant digits carry a double through text unchanged. The default
                // of six would turn 123.456789 into 123.457, and the index would be asked about
                // another window than the scan.
                query.precision(17);
                query << "SELECT count(*) FROM rtree_" << name
                      << "_geom WHERE maxx >= " << window.MinX << " AND minx <= " << window.MaxX
                      << " AND maxy >= " << window.MinY << " AND miny <= " << window.MaxY;
                OGRLayer* indexed = gpkg->ExecuteSQL(query.str().c_str(), nullptr, nullptr);
                ASSERT_NE(indexed, nullptr);
                const std::unique_ptr<OGRFeature> count(indexed->GetNextFeature());
                // The index count must lie between the two scans: at least the boxes that touch
                // the window itself, at most those that touch the widened one. Both the query and
                // Intersects count boxes that merely touch.
                EXPECT_GE(count->GetFieldAsInteger64(0), inside) << x0 << " " << y0;
                EXPECT_LE(count->GetFieldAsInteger64(0), near) << x0 << " " << y0;
                // A narrow window may well hold nothing, and then all three counts are 0 and
                // agree. The window over the whole extent must find something, or the comparison
                // would prove nothing for the layer.
                if (x1 - x0 == 1) {
                    EXPECT_GT(inside, 0);
                }
                gpkg->ReleaseResultSet(indexed);
            }
        }
        // The grid allows 40 x 40 x 30 = 48,000 points at most; this lower bound makes sure that
        // enough patches were occupied for the index to be tested at size.
        EXPECT_GT(gpkg->GetLayerByName("occupied")->GetFeatureCount(), 10000);
    }
    {
        // The file is opened anew for update, in a block of its own after the reading handle has
        // gone out of scope.
        const gdaltest::TDataset gpkg(
            GDALDataset::Open(output.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(gpkg);
        OGRLayer* layer = gpkg->GetLayerByName("patches");
        OGRFeature feature(layer->GetLayerDefn());
        OGRPoint point(-12345.5, 67890.25);
        // SetGeometry stores a copy, so the point can stay a local variable.
        feature.SetGeometry(&point);
        ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
        // The new point's x of -12345.5 lies between the two bounds and is exact in a float. The
        // expected count of 1 therefore means that the insertion reached the index and that no
        // other feature lies in that band.
        OGRLayer* found = gpkg->ExecuteSQL(
            "SELECT count(*) FROM rtree_patches_geom WHERE minx <= -12345 AND maxx >= -12346",
            nullptr, nullptr);
        ASSERT_NE(found, nullptr);
        const std::unique_ptr<OGRFeature> count(found->GetNextFeature());
        EXPECT_EQ(count->GetFieldAsInteger(0), 1);
        gpkg->ReleaseResultSet(found);
    }
}

// ---------------------------------------------------------------------------------------------
// Refusals: message, status, and the output path as it was.

struct TRefusal {
    const char* Name;
    std::vector<std::string> Options;  // "RASTER" stands for the good raster, "DIR" for the folder
    int Status;
    std::string Message;  // the start of standard error; "DIR" and "RASTER" replaced
};

// GoogleTest finds this function through the type's namespace and prints the case by its name;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const TRefusal& c, std::ostream* out) {
    *out << c.Name;
}

class RangeExportRefuses : public ::testing::TestWithParam<TRefusal> {};

TEST_P(RangeExportRefuses, WithItsMessageAndStatusLeavingTheOutputAsItWas) {
    TTempDir dir;
    const std::string raster = dir.File("habitat.tif");
    gdaltest::WriteGrid(raster, 0, 1000, 10, "EPSG:32633");
    // In a GDAL geotransform the third and fifth numbers are the rotation terms. With 1 in both, a
    // step of one column moves 10 in x and also 1 in y, so the rows no longer run due east.
    const std::array<double, 6> rotated = {0, 10, 1, 1000, 1, -10};
    gdaltest::WriteRaster(dir.File("rotated.tif"), rotated.data(), "EPSG:32633");
    dir.Write("notes.txt", "no raster\n");
    // RASTER is replaced before DIR, and each mark until none is left, so a value must not contain
    // its own mark or the search would go on without end. The cases write "DIRabsent.tif" without
    // a separator and so count on File("") ending in one.
    const auto fill = [&](std::string text) {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"RASTER", raster}, {"DIR", dir.File("")}}) {
            for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), value);
        }
        return text;
    };
    // Each case runs twice, first with nothing at the output path and then with a file there: a
    // refusal must neither create an output nor touch an earlier one. The removal gives the first
    // pass an empty path and is harmless when no file exists.
    for (const bool existing : {false, true}) {
        const std::string output = dir.File("out.gpkg");
        std::filesystem::remove(output);
        if (existing) dir.Write("out.gpkg", "the earlier file\n");
        std::vector<std::string> args = {kSouthward, "2000", "--output", output};
        for (const std::string& option : GetParam().Options) args.push_back(fill(option));
        const TRun run = Tool(RANGELIB_RANGEEXPORT, args);
        EXPECT_EQ(run.Status, GetParam().Status);
        // Just the start is compared, as the wording after it may come from GDAL: the case of the
        // text file ends its message at "cannot be read: ". An error text shorter than expected
        // yields a shorter substr and fails the comparison.
        EXPECT_EQ(run.Err.substr(0, fill(GetParam().Message).size()), fill(GetParam().Message))
            << run.Err;
        EXPECT_EQ(std::filesystem::exists(output), existing);
        if (existing) {
            EXPECT_EQ(runprogram::ReadFile(output), "the earlier file\n");
        }
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.File("")))
            ++entries;
        // The folder holds habitat.tif, rotated.tif and notes.txt, and in the second pass out.gpkg
        // as well, hence 3 and 4. A temporary file left by the refused run would raise the count.
        EXPECT_EQ(entries, existing ? 4u : 3u) << "something was left beside the output";
    }
}

// The model is a good one throughout, so the refusal comes from the options. Faults in the options
// themselves give status 1 and a message that begins with the program's name; rasters that cannot
// be used give status 2 and a message that names the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeExportRefuses,
    ::testing::Values(
        TRefusal{"cell length 0",
                 {"--georef", "RASTER", "--cell-length", "0"},
                 1,
                 "RangeExport: --cell-length: 0 lies outside (0, inf)"},
        TRefusal{"cell length not a number",
                 {"--georef", "RASTER", "--cell-length", "ten"},
                 1,
                 "RangeExport: --cell-length: 'ten' is not a decimal number"},
        TRefusal{"georef without cell length",
                 {"--georef", "RASTER"},
                 1,
                 "RangeExport: --georef requires --cell-length"},
        TRefusal{"cell length without georef",
                 {"--cell-length", "2"},
                 1,
                 "RangeExport: --cell-length requires --georef"},
        TRefusal{"scale and georef",
                 {"--georef", "RASTER", "--cell-length", "2", "--scale", "2"},
                 1,
                 "RangeExport: --scale excludes --georef"},
        TRefusal{"raster absent",
                 {"--georef", "DIRabsent.tif", "--cell-length", "2"},
                 2,
                 "The habitat raster \"DIRabsent.tif\" cannot be read: No such file or directory"},
        TRefusal{"no raster",
                 {"--georef", "DIRnotes.txt", "--cell-length", "2"},
                 2,
                 "The habitat raster \"DIRnotes.txt\" cannot be read: "},
        TRefusal{"rotated raster",
                 {"--georef", "DIRrotated.tif", "--cell-length", "2"},
                 2,
                 "The habitat raster \"DIRrotated.tif\" is rotated: its rows do not run east"}));

// The parent folder does not exist, and the program must not create it: the last check looks for
// the folder and not just for the file. The reason after the colon is left open, so the message is
// matched by its beginning.
TEST(RangeExport, UnwritableOutputGivesStatus2AndLeavesNothing) {
    TTempDir dir;
    const std::string output = dir.File("missing-folder/out.gpkg");
    const TRun run = Tool(RANGELIB_RANGEEXPORT, {kSouthward, "2000", "--output", output});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err.rfind("Cannot open \"" + output + "\": ", 0), 0u) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing-folder")));
}

}  // namespace
