# The georeference and the layers: layers() equals RangeExport's GeoPackage read back with
# sf::st_read, the georeferenced tables equal RangeMetrics --georef, and a raster the library
# refuses is a rangelib_error with RangeMetrics's message.

# A UTM raster: west edge, north edge, cell size in metres; the cell length of the patches.
left <- 500000
top <- 5100000
cell <- 100
cell_length <- 9.975

# WGS 84 / UTM zone 33N as an ASCII grid's .prj gives it.
utm_prj <- paste0(
  'PROJCS["WGS_1984_UTM_Zone_33N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",',
  'SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],',
  'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],',
  'PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],',
  'PARAMETER["Central_Meridian",15.0],PARAMETER["Scale_Factor",0.9996],',
  'PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]')

# An ASCII grid of 4 x 4 cells with west edge `x0`, north edge `y0` and cells `dx` by `dy`, and
# its reference system in a .prj beside it.
write_grid <- function(name, x0, y0, dx, dy = dx, prj = utm_prj) {
  path <- file.path(tempdir(), name)
  size <- if (dx == dy) sprintf("cellsize %.17g", dx) else
    c(sprintf("dx %.17g", dx), sprintf("dy %.17g", dy))
  writeLines(c("ncols 4", "nrows 4", sprintf("xllcorner %.17g", x0),
               sprintf("yllcorner %.17g", y0 - 4 * dy), size, rep("1 1 1 1", 4)), path)
  if (!is.null(prj)) writeLines(prj, sub("[.]asc$", ".prj", path))
  path
}

utm_grid <- function() write_grid("utm.asc", left, top, cell)

needs_gdal <- function() {
  if (!rangelib:::.gdal_available()) skip("the package was built without GDAL")
}

export_gpkg <- function(path, start_year, args = character()) {
  output <- tempfile(fileext = ".gpkg")
  run <- run_tool("RangeExport", c(path, start_year, args, "--output", output))
  if (run$status != 0) stop(paste(run$err, collapse = "\n"))
  output
}

# The geometry's coordinates, NULL for an empty geometry.
coordinates_of <- function(geometry) {
  lapply(geometry, function(g) if (sf::st_is_empty(g)) NULL else unclass(sf::st_coordinates(g)))
}

# The layer holds the GeoPackage layer: the same fields in the same order and of the same types,
# the same values, the same geometries coordinate for coordinate, the same reference system.
expect_layer_as_gpkg <- function(layer, gpkg, name, georeferenced) {
  read <- sf::st_read(gpkg, layer = name, quiet = TRUE)
  fields <- setdiff(names(read), attr(read, "sf_column"))
  expect_identical(names(layer), c(fields, "geom"), label = name)
  expect_identical(nrow(layer), nrow(read), label = name)
  for (field in fields) {
    expect_identical(class(layer[[field]]), class(read[[field]]), label = paste(name, field))
    expected <- read[[field]]
    if (is.double(expected)) expected[is.na(expected)] <- NaN
    got <- layer[[field]]
    if (is.double(got)) got[is.na(got)] <- NaN
    expect_identical(got, expected, label = paste(name, field))
  }
  expect_identical(coordinates_of(sf::st_geometry(layer)),
                   coordinates_of(sf::st_geometry(read)), label = name)
  if (georeferenced) {
    expect_true(sf::st_crs(layer) == sf::st_crs(read), label = name)
    expect_false(is.na(sf::st_crs(layer)))
  } else {
    # RangeExport's undefined Cartesian system (srs_id -1); the layer has no system
    expect_true(is.na(sf::st_crs(layer)))
    expect_match(sf::st_crs(read)$input, "Undefined Cartesian")
  }
}

layer_names <- c("patches", "occupied", "range", "centroid", "edges", "track", "aoo_cells")

test_that("layers equal the GeoPackage of RangeExport", {
  skip_if_not_installed("sf")
  model <- generated_model(30, 20, 40, 11)
  sets <- list(
    list(r = list(), cli = character()),
    list(r = list(axis = "X", proportion = 0.25, clean = 3),
         cli = c("--axis", "X", "--proportion", "0.25", "--clean", "3")),
    list(r = list(smooth = "median", window = 5), cli = c("--smooth", "median", "--window", "5")),
    list(r = list(scale = 2.5), cli = c("--scale", "2.5")))
  for (set in sets) {
    gpkg <- export_gpkg(model, 1950, set$cli)
    map <- do.call(layers, c(list(model, 1950), set$r))
    expect_identical(names(map), layer_names)
    for (name in layer_names) expect_layer_as_gpkg(map[[name]], gpkg, name, FALSE)
  }
})

test_that("georeferenced layers equal the GeoPackage of RangeExport", {
  skip_if_not_installed("sf")
  needs_gdal()
  raster <- utm_grid()
  gpkg <- export_gpkg(shipped_example(), 2000,
                      c("--georef", raster, "--cell-length", cell_length))
  map <- layers(shipped_example(), 2000, georef = raster, cell_length = cell_length)
  for (name in layer_names) expect_layer_as_gpkg(map[[name]], gpkg, name, TRUE)
})

test_that("years below 1 have no date, with one warning, as in the GeoPackage", {
  skip_if_not_installed("sf")
  model <- generated_model(6, 5, 12, 7)
  gpkg <- export_gpkg(model, -3)
  expect_warning(map <- layers(model, -3), "years outside 1 to 9999 have no date",
                 class = "rangelib_warning")
  expect_true(all(is.na(map$occupied$date[map$occupied$year < 1])))
  expect_identical(map$range$date[map$range$year == 1], as.Date("0001-01-01"))
  for (name in layer_names) expect_layer_as_gpkg(map[[name]], gpkg, name, FALSE)
})

test_that("the layers' figures are the tables'", {
  skip_if_not_installed("sf")
  needs_gdal()
  raster <- utm_grid()
  path <- shipped_example()
  map <- layers(path, 2000, georef = raster, cell_length = cell_length, axis = "X")
  table <- range_table(path, 2000, georef = raster, cell_length = cell_length, axis = "X")
  rows <- occupied(path, 2000, georef = raster, cell_length = cell_length)
  xy <- function(layer) {
    coordinates <- t(vapply(sf::st_geometry(layer), function(g) {
      if (sf::st_is_empty(g)) c(NaN, NaN) else as.vector(sf::st_coordinates(g))
    }, c(0, 0)))
    list(x = coordinates[, 1], y = coordinates[, 2])
  }
  centroid <- xy(map$centroid)
  expect_identical(centroid$x, table$weighted_x)
  expect_identical(centroid$y, table$weighted_y)
  expect_identical(map$centroid$plain_x, table$centroid_x)
  expect_identical(map$centroid$total, table$total)
  expect_identical(map$range$area, table$mcp_area)
  edges <- xy(map$edges)
  expect_identical(edges$y[c(TRUE, FALSE)], table$low_edge_y)
  expect_identical(edges$x[c(FALSE, TRUE)], table$high_edge_x)
  points <- xy(map$occupied)
  expect_identical(points$x, rows$x)
  expect_identical(points$y, rows$y)
  expect_identical(map$occupied$patch, rows$patch)
  line <- sf::st_coordinates(map$track)
  expect_identical(unname(line[, "X"]), table$weighted_x[is.finite(table$weighted_x)])
})

test_that("without georef the layers are the habitat map north up, the low edge southern", {
  skip_if_not_installed("sf")
  # The layers are X = x, Y = -y of the tables, every figure computed in that frame: those of
  # the model written with every y turned.
  path <- shipped_example()
  lines <- readLines(path)
  patch <- startsWith(lines, "Pop ")
  lines[patch] <- vapply(strsplit(lines[patch], ",", fixed = TRUE), function(fields) {
    fields[3] <- paste0("-", fields[3])
    paste(fields, collapse = ",")
  }, "")
  turned <- tempfile(fileext = ".mp")
  on.exit(unlink(turned))
  writeLines(lines, turned)
  map <- layers(path, 2000)
  table <- range_table(turned, 2000)
  rows <- occupied(path, 2000)
  xy <- function(layer) {
    coordinates <- t(vapply(sf::st_geometry(layer), function(g) {
      if (sf::st_is_empty(g)) c(NaN, NaN) else as.vector(sf::st_coordinates(g))
    }, c(0, 0)))
    list(x = coordinates[, 1], y = coordinates[, 2])
  }
  points <- xy(map$occupied)
  expect_identical(points$x, rows$x)
  expect_identical(points$y, -rows$y)
  centroid <- xy(map$centroid)
  expect_identical(centroid$x, table$weighted_x)
  expect_identical(centroid$y, table$weighted_y)
  expect_identical(map$range$area, table$mcp_area)
  edges <- xy(map$edges)
  expect_identical(map$edges$edge[1:2], c("low", "high"))
  low <- c(TRUE, FALSE)
  expect_identical(edges$x[low], table$low_edge_x)
  expect_identical(edges$y[low], table$low_edge_y)
  expect_identical(edges$y[!low], table$high_edge_y)
  expect_true(all(edges$y[low] < edges$y[!low]))
  line <- sf::st_coordinates(map$track)
  expect_lt(line[nrow(line), "Y"], line[1, "Y"])
})

test_that("georeferenced tables equal RangeMetrics --georef", {
  needs_gdal()
  raster <- utm_grid()
  model <- generated_model(30, 20, 40, 11)
  georef <- c("--georef", raster, "--cell-length", cell_length)
  for (columns in list(NULL, c("year", "centroid_x", "low_edge_y", "mcp_area", "shift_y"))) {
    cli <- if (is.null(columns)) georef else c(georef, paste0("--columns=", paste(columns, collapse = ",")))
    table <- range_table(model, 1950, georef = raster, cell_length = cell_length,
                         columns = columns)
    expected <- rangemetrics_table(model, 1950, cli)
    expect_same_table(table, expected)
    expect_match(attr(table, "crs"), "UTM")
    many <- range_tables(model, 1950, georef = raster, cell_length = cell_length,
                         columns = columns)
    expect_same_table(many[, -1, drop = FALSE], expected)
  }
  expect_same_table(occupied(model, 1950, georef = raster, cell_length = cell_length),
                    rangemetrics_table(model, 1950, c("--table", "patches", georef)))
})

test_that("every patch of the real model lies where the raster's grid puts it", {
  skip_if_not_installed("sf")
  needs_gdal()
  path <- real_example()
  raster <- utm_grid()
  map <- layers(path, 1, georef = raster, cell_length = cell_length)
  patches <- mp_patches(read_mp(path, 1))
  got <- sf::st_coordinates(map$patches)
  expect_lt(max(abs(got[, "X"] - (left - cell / 2 + (cell / cell_length) * patches$x))), 1e-6)
  expect_lt(max(abs(got[, "Y"] - (top + cell / 2 - (cell / cell_length) * patches$y))), 1e-6)
  gpkg <- export_gpkg(path, 1, c("--georef", raster, "--cell-length", cell_length))
  for (name in layer_names) expect_layer_as_gpkg(map[[name]], gpkg, name, TRUE)
})

test_that("rasters the library refuses are rangelib errors with RangeMetrics's message", {
  needs_gdal()
  garbage <- file.path(tempdir(), "garbage.asc")
  writeLines("not a raster", garbage)
  rasters <- list(garbage, write_grid("oblong.asc", left, top, cell, 2 * cell),
                  file.path(tempdir(), "absent.tif"))
  for (raster in rasters) {
    run <- run_tool("RangeMetrics", c(shipped_example(), 2000, "--georef", raster,
                                      "--cell-length", cell_length))
    expect_identical(run$status, 2L)
    calls <- list(function() range_table(shipped_example(), 2000, georef = raster,
                                         cell_length = cell_length),
                  function() occupied(shipped_example(), 2000, georef = raster,
                                      cell_length = cell_length))
    if (requireNamespace("sf", quietly = TRUE)) {
      calls <- c(calls, function() layers(shipped_example(), 2000, georef = raster,
                                          cell_length = cell_length))
    }
    for (call in calls) {
      error <- expect_error(call(), class = "rangelib_error")
      expect_identical(conditionMessage(error), paste(run$err, collapse = "\n"))
    }
    # a batch names the model file in front, as RangeMetrics does for each file of many
    error <- expect_error(range_tables(shipped_example(), 2000, georef = raster,
                                       cell_length = cell_length), class = "rangelib_error")
    expect_identical(conditionMessage(error),
                     sprintf("\"%s\": %s", shipped_example(), paste(run$err, collapse = "\n")))
  }
})

test_that("georeference options the package refuses", {
  path <- shipped_example()
  cases <- list(
    list(args = list(georef = "r.asc"), message = "georef requires cell_length"),
    list(args = list(cell_length = 10), message = "cell_length requires georef"),
    list(args = list(georef = "r.asc", cell_length = 0),
         message = "cell_length: 0 lies outside (0, inf)"),
    list(args = list(georef = "r.asc", cell_length = "9"),
         message = "cell_length: \"9\" is not a decimal number"),
    list(args = list(georef = "r.asc", cell_length = 10, scale = 2),
         message = "scale excludes georef"),
    list(args = list(georef = "r.asc", cell_length = 10, scale = "resolution"),
         message = "scale excludes georef"),
    list(args = list(georef = NA_character_, cell_length = 10),
         message = "georef: NA_character_ is not a file name"))
  functions <- list(range_table, occupied)
  if (requireNamespace("sf", quietly = TRUE)) functions <- c(functions, layers)
  for (case in cases) {
    for (f in functions) {
      expect_error(do.call(f, c(list(path, 2000), case$args)), case$message, fixed = TRUE,
                   class = "rangelib_error")
    }
  }
})
