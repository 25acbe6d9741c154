# The range of a model as sf objects: the layers RangeExport writes to a GeoPackage. The library
# computes every coordinate and figure (TRangeLayers); this turns them into simple features.

layers <- function(x, start_year = NULL, ...) {
  call <- sys.call()
  if (!requireNamespace("sf", quietly = TRUE)) {
    fail("layers: needs the package sf (Debian: r-cran-sf)", call)
  }
  options <- request_options(list(...), "layers", call)
  model <- model_from(x, start_year, call)
  data <- checked(.layers(model, options$values, options$shown), call)
  crs <- if (nzchar(data$crs)) sf::st_crs(data$crs) else sf::NA_crs_
  notes <- data$warnings
  undated <- FALSE

  # The first of January of each year; NA outside 1 to 9999 (a GeoPackage date has a year of
  # four digits).
  dates <- function(years) {
    kept <- !is.na(years) & years >= 1 & years <= 9999
    if (!all(kept)) undated <<- TRUE
    out <- rep(as.Date(NA), length(years))
    out[kept] <- as.Date(sprintf("%04d-01-01", years[kept]))
    out
  }
  # Points; an empty point where a coordinate is not finite (RangeExport writes no geometry).
  points <- function(px, py) {
    kept <- is.finite(px) & is.finite(py)
    px[!kept] <- NA_real_
    py[!kept] <- NA_real_
    sf::st_geometry(sf::st_as_sf(data.frame(x = px, y = py), coords = c("x", "y"), crs = crs,
                                 na.fail = FALSE))
  }
  layer <- function(fields, geometry) {
    sf::st_sf(fields, geom = geometry, crs = crs, stringsAsFactors = FALSE)
  }

  patches <- data$patches
  occupied <- data$occupied
  table <- data$table
  years <- table$year
  edge_years <- rep(years, each = 2)
  corners <- function(values) {
    if (length(values) < 6) return(sf::st_polygon())
    ring <- matrix(values, ncol = 2, byrow = TRUE)
    sf::st_polygon(list(rbind(ring, ring[1, ])))
  }
  # The Red List's aoo and eoo where the coordinates are in km; else NA, as RangeExport leaves
  # the fields empty.
  lacking <- function(values) if (length(values) == 0) rep(NA_real_, length(years)) else values
  bounds <- matrix(data$aoo_cells$bounds, ncol = 4, byrow = TRUE)
  squares <- lapply(seq_len(nrow(bounds)), function(k) {
    b <- bounds[k, ]
    sf::st_polygon(list(rbind(c(b[1], b[2]), c(b[3], b[2]), c(b[3], b[4]), c(b[1], b[4]),
                              c(b[1], b[2]))))
  })
  cell_years <- as.integer(data$aoo_cells$year)
  line <- data$track$coordinates
  track <- if (length(line) >= 4) {
    layer(data.frame(first_year = data$track$first_year, last_year = data$track$last_year),
          sf::st_sfc(sf::st_linestring(matrix(line, ncol = 2, byrow = TRUE)), crs = crs))
  } else {
    layer(data.frame(first_year = integer(), last_year = integer()),
          sf::st_sfc(sf::st_linestring(), crs = crs)[0])
  }

  result <- list(
    patches = layer(data.frame(patch = patches$patch, stringsAsFactors = FALSE),
                    points(patches$x, patches$y)),
    occupied = layer(data.frame(year = occupied$year, date = dates(occupied$year),
                                patch = occupied$patch, abundance = occupied$abundance,
                                stringsAsFactors = FALSE),
                     points(occupied$x, occupied$y)),
    range = layer(data.frame(year = years, date = dates(years), area = table$mcp_area,
                             aoo = lacking(data$aoo_eoo$aoo), eoo = lacking(data$aoo_eoo$eoo)),
                  sf::st_sfc(lapply(data$hulls, corners), crs = crs)),
    centroid = layer(data.frame(year = years, date = dates(years), total = table$total,
                                plain_x = table$centroid_x, plain_y = table$centroid_y),
                     points(table$weighted_x, table$weighted_y)),
    edges = layer(data.frame(year = edge_years, date = dates(edge_years),
                             edge = rep(c("low", "high"), length(years)),
                             stringsAsFactors = FALSE),
                  points(as.vector(rbind(table$low_edge_x, table$high_edge_x)),
                         as.vector(rbind(table$low_edge_y, table$high_edge_y)))),
    track = track,
    aoo_cells = layer(data.frame(year = cell_years, date = dates(cell_years)),
                      if (length(squares) > 0) sf::st_sfc(squares, crs = crs)
                      else sf::st_sfc(sf::st_polygon(), crs = crs)[0]))
  if (undated) {
    notes <- c(notes, sprintf(paste0("\"%s\": years outside 1 to 9999 have no date (a GeoPackage ",
                                     "date has a year of four digits); their field 'date' is ",
                                     "empty"), model_info(model, call)$path))
  }
  for (note in notes) {
    warning(rangelib_condition(note, call, c("rangelib_warning", "warning")))
  }
  result
}
