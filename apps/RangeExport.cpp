// RangeExport: an MP file's range as a GeoPackage for a GIS: the patches, the occupied patches
// of every year, each year's minimum convex polygon, weighted centroid and edge centroids, the
// track of the weighted centroid, and (coordinates in km) the cells of each year's AOO.
//
//   RangeExport [options] metapopfile startyear --output FILE.gpkg
//
// Every figure comes from the range-analysis library (TRangeLayers, with the same options as
// RangeMetrics's tables); this program writes them with GDAL. The GeoPackage is written beside
// the output under a temporary name and renamed over it when complete, so that a failure leaves
// nothing half-written. Exit statuses as RangeMetrics: 0 after the file (or --help, --version),
// 1 for a bad option or value, 2 when a file cannot be read or is malformed, or the GeoPackage
// cannot be written.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <rangelib/TAooCells.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeLayers.h>
#include <rangelib/TRangeRequest.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/detail/TGdalModule.h>
#include <rangelib/detail/TGdalRaster.h>
#include <rangelib/detail/TGdalScope.h>
#include <sqlite3.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "TOutputFile.h"
#include "TRequestOptions.h"
#include "TSpatialIndex.h"
#include "TToolPlatform.h"
#include "TToolRun.h"

using rangelib::detail::TGdalModule;
using rangelib::detail::TGdalRaster;
using rangelib::detail::TGdalScope;

using namespace rangelib;
using namespace rangelib::apps;

#ifndef RANGELIB_VERSION
#define RANGELIB_VERSION "unknown"
#endif

namespace {

using TColumnId = TRangeTable::TColumnId;

struct TOptionTexts {
    std::string FileName;
    std::string StartYear;
    std::string Output;
    TRequestOptions Request;
};

void DeclareOptions(CLI::App& app, TOptionTexts& texts) {
    app.add_option("metapopfile", texts.FileName, "The MP file to read")->required();
    app.add_option("startyear", texts.StartYear,
                   "The calendar year of the first time step, read as SiftOccupied reads it")
        ->required();
    app.add_option("--output", texts.Output, "The GeoPackage to write (replaced when it exists)")
        ->type_name("FILE.gpkg")
        ->required();
    texts.Request.AddFigureOptions(app);
    app.set_version_flag("--version", std::string("RangeExport ") + RANGELIB_VERSION);
}

// ---------------------------------------------------------------------------------------------
// The GeoPackage.

// Written for speed: the file is private until it is renamed over the output, so SQLite keeps
// no journal and does not wait for the disk; features go in by large transactions; and each
// layer's spatial index is made empty with the layer (GDAL's own SQL, so that its tables,
// triggers and extension entry are GDAL's), its insert trigger set aside while the features go
// in, and the index written at the end in one pass (TSpatialIndex), the trigger then restored.
class TGeoPackage {
  public:
    TGeoPackage(const std::string& path, const std::string& output, const TGeoreference* georef)
        : Path(path), Output(output) {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        if (driver == nullptr) Fail("GDAL has no GeoPackage driver");
        CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", "OFF");
        CPLSetThreadLocalConfigOption("OGR_SQLITE_SYNCHRONOUS", "OFF");
        Dataset.reset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!Dataset) Fail("");
        Georeferenced = georef != nullptr;
        if (georef != nullptr && !georef->Wkt.empty()) {
            Srs = std::make_unique<OGRSpatialReference>();
            Srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            if (Srs->importFromWkt(georef->Wkt.c_str()) != OGRERR_NONE)
                Fail("the raster's reference system cannot be written");
        }
        if (Dataset->StartTransaction() != OGRERR_NONE) Fail("");
    }
    ~TGeoPackage() {
        CPLSetThreadLocalConfigOption("OGR_SQLITE_JOURNAL", nullptr);
        CPLSetThreadLocalConfigOption("OGR_SQLITE_SYNCHRONOUS", nullptr);
    }

    // A new layer with its fields; the current layer until the next.
    // Its description (the GeoPackage's, which a GIS shows) is `what` and the frame.
    void Layer(const char* name, OGRwkbGeometryType type,
               const std::vector<std::pair<const char*, OGRFieldType>>& fields,
               const std::string& what) {
        const std::string description =
            "DESCRIPTION=" + what +
            (Georeferenced ? "; on the habitat raster (X east, Y north)"
                           : "; the habitat map north up: X = x and Y = -y of the file's "
                             "coordinates (times the scale), which the CSV tables keep");
        const char* options[] = {"SPATIAL_INDEX=NO", description.c_str(), nullptr};
        Current = Dataset->CreateLayer(name, Srs.get(), type, const_cast<char**>(options));
        if (Current == nullptr) Fail("");
        for (const auto& [field, kind] : fields) {
            OGRFieldDefn definition(field, kind);
            if (Current->CreateField(&definition) != OGRERR_NONE) Fail("");
        }
        Feature = std::make_unique<OGRFeature>(Current->GetLayerDefn());
        const std::string column = Current->GetGeometryColumn();
        Indexes.emplace_back(name, column);
        TDeferred& index = Indexes.back();
        Sql("SELECT CreateSpatialIndex('" + std::string(name) + "', '" + column + "')");
        const std::string trigger = index.Tree.Name() + "_insert";
        index.Trigger = Text("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '" +
                             trigger + "'");
        if (index.Trigger.empty()) Fail("GDAL made no spatial index trigger " + trigger);
        Sql("DROP TRIGGER \"" + trigger + "\"");
    }

    OGRFeature& Next() {
        Feature->Reset();
        return *Feature;
    }
    void Add(OGRGeometry* geometry) {
        if (geometry != nullptr) Feature->SetGeometry(geometry);
        Feature->SetFID(OGRNullFID);
        if (Current->CreateFeature(Feature.get()) != OGRERR_NONE) Fail("");
        if (geometry != nullptr && !geometry->IsEmpty()) {
            OGREnvelope box;
            geometry->getEnvelope(&box);
            Indexes.back().Tree.Add(Feature->GetFID(), box.MinX, box.MaxX, box.MinY, box.MaxY);
        }
        ++Added;
        // SQLite holds a transaction's pages in memory: commit every so often.
        if (Added % 1000000 == 0 && (Dataset->CommitTransaction() != OGRERR_NONE ||
                                     Dataset->StartTransaction() != OGRERR_NONE))
            Fail("");
    }

    // Commits, marks a layer without a reference system as in the undefined Cartesian one
    // (srs_id -1), never a geographic one, closes the file, and writes the spatial indexes.
    void Close() {
        if (Dataset->CommitTransaction() != OGRERR_NONE) Fail("");
        if (!Srs) {
            for (const char* table : {"gpkg_contents", "gpkg_geometry_columns"})
                Sql(std::string("UPDATE ") + table + " SET srs_id = -1");
        }
        Feature.reset();
        CPLErrorReset();
        GDALClose(Dataset.release());
        if (CPLGetLastErrorType() >= CE_Failure) Fail("");
        WriteIndexes();
    }

  private:
    struct TDeferred {
        TDeferred(const char* table, const std::string& column) : Tree(table, column) {}
        TSpatialIndex Tree;
        std::string Trigger;  // the insert trigger's SQL, restored after the index is written
    };

    [[noreturn]] void Fail(const std::string& what) const {
        std::string reason = what.empty() ? CPLGetLastErrorMsg() : what;
        if (reason.empty()) reason = "GDAL gives no reason";
        throw std::runtime_error("Cannot write \"" + Output + "\": " + reason);
    }

    void Sql(const std::string& sql) {
        CPLErrorReset();
        OGRLayer* result = Dataset->ExecuteSQL(sql.c_str(), nullptr, nullptr);
        if (result != nullptr) Dataset->ReleaseResultSet(result);
        if (CPLGetLastErrorType() >= CE_Failure) Fail("");
    }

    std::string Text(const std::string& sql) {
        CPLErrorReset();
        OGRLayer* result = Dataset->ExecuteSQL(sql.c_str(), nullptr, nullptr);
        std::string text;
        if (result != nullptr) {
            if (const std::unique_ptr<OGRFeature> row(result->GetNextFeature()); row)
                text = row->GetFieldAsString(0);
            Dataset->ReleaseResultSet(result);
        }
        if (CPLGetLastErrorType() >= CE_Failure) Fail("");
        return text;
    }

    // The spatial indexes, with SQLite itself: GDAL has closed the file.
    void WriteIndexes() {
        struct TCloser {
            void operator()(sqlite3* db) const { sqlite3_close(db); }
        };
        sqlite3* opened = nullptr;
        const int status = sqlite3_open_v2(Path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
        const std::unique_ptr<sqlite3, TCloser> db(opened);
        auto check = [&](int code) {
            if (code != SQLITE_OK)
                Fail(db ? sqlite3_errmsg(db.get()) : "SQLite cannot open the file");
        };
        check(status);
        check(sqlite3_exec(db.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN",
                           nullptr, nullptr, nullptr));
        for (TDeferred& index : Indexes) {
            try {
                index.Tree.Write(db.get());
            } catch (const std::runtime_error& error) {
                Fail(error.what());
            }
            check(sqlite3_exec(db.get(), index.Trigger.c_str(), nullptr, nullptr, nullptr));
        }
        check(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr));
    }

    std::string Path;
    std::string Output;
    std::unique_ptr<GDALDataset, TGdalScope::TDatasetCloser> Dataset;
    std::unique_ptr<OGRSpatialReference> Srs;
    bool Georeferenced = false;
    OGRLayer* Current = nullptr;
    std::unique_ptr<OGRFeature> Feature;
    std::vector<TDeferred> Indexes;
    std::size_t Added = 0;
};

bool Finite(double x, double y) {
    return std::isfinite(x) && std::isfinite(y);
}

// The year and its first of January. A GeoPackage date has four digits: years outside 1 to
// 9999 leave the date empty.
class TYearFields {
  public:
    explicit TYearFields(const OGRFeatureDefn& definition)
        : Year(definition.GetFieldIndex("year")), Date(definition.GetFieldIndex("date")) {}
    void Set(OGRFeature& feature, int32_t year, bool& undated) const {
        feature.SetField(Year, year);
        if (year >= 1 && year <= 9999) {
            feature.SetField(Date, year, 1, 1);
        } else {
            feature.SetFieldNull(Date);
            undated = true;
        }
    }

  private:
    int Year;
    int Date;
};

// The aoo_cells layer: one square per AOO cell and year, at the origin of the year's least
// count; empty where the coordinates are not in km.
void WriteAooCells(TGeoPackage& gpkg, const TAooCells* cells, bool& undated) {
    gpkg.Layer("aoo_cells", wkbPolygon, {{"year", OFTInteger}, {"date", OFTDate}},
               "The 2 km grid cells of each year's area of occupancy (AOO), at the grid origin of "
               "the least count (empty unless the coordinates are in km)");
    if (cells == nullptr) return;
    const TYearFields fields(*gpkg.Next().GetDefnRef());
    for (std::size_t y = 0; y < cells->Years().size(); ++y) {
        const std::vector<double>& bounds = cells->Bounds()[y];
        for (std::size_t k = 0; k + 3 < bounds.size(); k += 4) {
            OGRFeature& feature = gpkg.Next();
            fields.Set(feature, cells->Years()[y], undated);
            const double x0 = bounds[k], y0 = bounds[k + 1], x1 = bounds[k + 2], y1 = bounds[k + 3];
            OGRLinearRing ring;  // counterclockwise
            ring.addPoint(x0, y0);
            ring.addPoint(x1, y0);
            ring.addPoint(x1, y1);
            ring.addPoint(x0, y1);
            ring.closeRings();
            OGRPolygon square;
            square.addRing(&ring);
            gpkg.Add(&square);
        }
    }
}

void WriteLayers(const TRangeLayers& layers, const TGeoreference* georef, const std::string& path,
                 const std::string& output, bool& undated) {
    TGeoPackage gpkg(path, output, georef);
    OGRPoint point;

    gpkg.Layer("patches", wkbPoint, {{"patch", OFTString}}, "Every patch of the MP file");
    for (std::size_t i = 0; i < layers.PatchNames.size(); ++i) {
        OGRFeature& feature = gpkg.Next();
        feature.SetField(0, layers.PatchNames[i].c_str());
        point.setX(layers.PatchX[i]);
        point.setY(layers.PatchY[i]);
        gpkg.Add(Finite(layers.PatchX[i], layers.PatchY[i]) ? &point : nullptr);
    }

    const std::vector<std::pair<const char*, OGRFieldType>> dated = {{"year", OFTInteger},
                                                                     {"date", OFTDate}};
    auto withDate = [&](std::vector<std::pair<const char*, OGRFieldType>> more) {
        more.insert(more.begin(), dated.begin(), dated.end());
        return more;
    };

    const TOccupiedTable& occupied = layers.Occupied();
    gpkg.Layer("occupied", wkbPoint, withDate({{"patch", OFTString}, {"abundance", OFTReal}}),
               "The occupied patches, a point per patch and year, with the abundance");
    {
        OGRFeature& probe = gpkg.Next();
        const TYearFields years(*probe.GetDefnRef());
        for (std::size_t row = 0; row < occupied.RowCount(); ++row) {
            OGRFeature& feature = gpkg.Next();
            years.Set(feature, occupied.Years[row], undated);
            feature.SetField(
                2, occupied.PatchNames[static_cast<std::size_t>(occupied.PatchIndex[row])].c_str());
            feature.SetField(3, occupied.Abundance[row]);
            point.setX(occupied.X[row]);
            point.setY(occupied.Y[row]);
            gpkg.Add(Finite(occupied.X[row], occupied.Y[row]) ? &point : nullptr);
        }
    }

    const std::vector<int32_t>& years = layers.Table().Years();
    const std::vector<double>& area = layers.Column(TColumnId::McpArea);
    // The Red List's aoo and eoo, where the coordinates are in km; else empty fields.
    const TAooCells* cells = layers.AooCells();
    const std::vector<double>* aoo = cells ? &layers.Column(TColumnId::Aoo) : nullptr;
    const std::vector<double>* eoo = cells ? &layers.Column(TColumnId::Eoo) : nullptr;
    gpkg.Layer("range", wkbPolygon,
               withDate({{"area", OFTReal}, {"aoo", OFTReal}, {"eoo", OFTReal}}),
               "Each year's minimum convex polygon of the occupied patches, with its area and "
               "the Red List's AOO and EOO in km\u00b2 (empty unless the coordinates are in km)");
    {
        const TYearFields fields(*gpkg.Next().GetDefnRef());
        for (std::size_t row = 0; row < years.size(); ++row) {
            OGRFeature& feature = gpkg.Next();
            fields.Set(feature, years[row], undated);
            if (std::isnan(area[row]))
                feature.SetFieldNull(2);
            else
                feature.SetField(2, area[row]);
            for (const auto& [field, figures] : {std::pair{3, aoo}, std::pair{4, eoo}}) {
                if (figures == nullptr || std::isnan((*figures)[row]))
                    feature.SetFieldNull(field);
                else
                    feature.SetField(field, (*figures)[row]);
            }
            const std::vector<double>& corners = layers.Hulls[row];
            OGRPolygon polygon;
            if (corners.size() >= 6) {
                OGRLinearRing ring;
                for (std::size_t k = 0; k + 1 < corners.size(); k += 2)
                    ring.addPoint(corners[k], corners[k + 1]);
                ring.closeRings();
                polygon.addRing(&ring);
            }
            gpkg.Add(corners.size() >= 6 ? &polygon : nullptr);
        }
    }

    const std::vector<double>& total = layers.Column(TColumnId::Total);
    const std::vector<double>& plainX = layers.Column(TColumnId::CentroidX);
    const std::vector<double>& plainY = layers.Column(TColumnId::CentroidY);
    const std::vector<double>& weightedX = layers.Column(TColumnId::WeightedX);
    const std::vector<double>& weightedY = layers.Column(TColumnId::WeightedY);
    auto setNumber = [](OGRFeature& feature, int field, double value) {
        if (std::isnan(value))
            feature.SetFieldNull(field);
        else
            feature.SetField(field, value);
    };
    gpkg.Layer("centroid", wkbPoint,
               withDate({{"total", OFTReal}, {"plain_x", OFTReal}, {"plain_y", OFTReal}}),
               "Each year's weighted centroid, with the total and the plain centroid");
    {
        const TYearFields fields(*gpkg.Next().GetDefnRef());
        for (std::size_t row = 0; row < years.size(); ++row) {
            OGRFeature& feature = gpkg.Next();
            fields.Set(feature, years[row], undated);
            setNumber(feature, 2, total[row]);
            setNumber(feature, 3, plainX[row]);
            setNumber(feature, 4, plainY[row]);
            point.setX(weightedX[row]);
            point.setY(weightedY[row]);
            gpkg.Add(Finite(weightedX[row], weightedY[row]) ? &point : nullptr);
        }
    }

    gpkg.Layer("edges", wkbPoint, withDate({{"edge", OFTString}}),
               "Each year's low and high edge centroids along the axis (along Y the low edge is "
               "the southern one)");
    {
        const TYearFields fields(*gpkg.Next().GetDefnRef());
        const struct {
            const char* Name;
            TColumnId X, Y;
        } edges[] = {{"low", TColumnId::LowEdgeX, TColumnId::LowEdgeY},
                     {"high", TColumnId::HighEdgeX, TColumnId::HighEdgeY}};
        for (std::size_t row = 0; row < years.size(); ++row) {
            for (const auto& edge : edges) {
                OGRFeature& feature = gpkg.Next();
                fields.Set(feature, years[row], undated);
                feature.SetField(2, edge.Name);
                const double x = layers.Column(edge.X)[row];
                const double y = layers.Column(edge.Y)[row];
                point.setX(x);
                point.setY(y);
                gpkg.Add(Finite(x, y) ? &point : nullptr);
            }
        }
    }

    gpkg.Layer("track", wkbLineString, {{"first_year", OFTInteger}, {"last_year", OFTInteger}},
               "The weighted centroid's track in year order");
    if (layers.Track.size() >= 4) {
        OGRFeature& feature = gpkg.Next();
        feature.SetField(0, layers.TrackFirstYear);
        feature.SetField(1, layers.TrackLastYear);
        OGRLineString line;
        for (std::size_t k = 0; k + 1 < layers.Track.size(); k += 2)
            line.addPoint(layers.Track[k], layers.Track[k + 1]);
        gpkg.Add(&line);
    }

    WriteAooCells(gpkg, cells, undated);
    gpkg.Close();
}

void Run(const TOptionTexts& texts, TRangeRequest& request) {
    request.SetStartYear(texts.StartYear);
    request.ReadGeoreference();
    const TRangeSettings& settings = request.Settings();
    const std::unique_ptr<TPatches> patches(request.Load(texts.FileName));
    const std::unique_ptr<TRangeLayers> made(request.Layers(patches.get(), texts.FileName));
    const TRangeLayers& layers = *made;
    for (const std::string& warning : layers.Warnings)
        std::fprintf(stderr, "warning: %s\n", warning.c_str());

    const TGdalScope gdal;
    bool undated = false;
    const TGeoreference* georef = settings.Georef ? &*settings.Georef : nullptr;
    // Through the tools' output writer: GDAL makes the GeoPackage at the temporary name, which
    // replaces the output only once it is complete.
    TOutputFile output(texts.Output, TOutputFile::TUse::Path);
    output.RemoveWithTemporary({"-journal", "-wal", "-shm"});
    WriteLayers(layers, georef, output.TemporaryPath(), texts.Output, undated);
    output.Commit();
    if (undated)
        std::fprintf(stderr,
                     "warning: \"%s\": years outside 1 to 9999 have no date (a GeoPackage date "
                     "has a year of four digits); their field 'date' is empty\n",
                     texts.FileName.c_str());
}

int RunTool(int argc, char** argv) {
    CLI::App app(
        "Writes the range of an MP file as a GeoPackage: the patches, the occupied patches of "
        "every year, each year's minimum convex polygon, weighted centroid and edge centroids, "
        "and the track of the weighted centroid.",
        "RangeExport");
    app.allow_windows_style_options(false);
    TOptionTexts texts;
    DeclareOptions(app, texts);
    TRangeRequest request(TRangeRequest::ToolSpelling(), TRangeRequest::TProduct::Layers);
    try {
        app.parse(argc, argv);
        texts.Request.Fill(app, request);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "RangeExport: %s\nRun with --help for more information.\n",
                     error.what());
        return TToolRun::kBadOption;
    }
    return TToolRun::WithStartYear(texts.StartYear, [&](int32_t) { Run(texts, request); });
}

}  // namespace

int main(int argc, char** argv) {
    TToolPlatform::PrepareTool(&argc, &argv);
    // This program links GDAL to write: --georef reads with the same, not through the module.
    TGdalModule::UseLinked(TGdalRaster::Parts());
    return TToolRun::Catching([&] { return RunTool(argc, argv); });
}
