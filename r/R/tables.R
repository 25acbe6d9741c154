# The range table and the occupied-patch table. The library computes every figure; these
# functions check the options, pass them on and turn the library's columns into data frames.

range_table <- function(x, start_year = NULL, axis = "Y", proportion = 0.1, clean = NULL,
                        smooth = c("none", "median", "mean", "exponential"), window = 3,
                        alpha = 0.5, scale = 1, columns = NULL, georef = NULL,
                        cell_length = NULL) {
  call <- sys.call()
  options <- range_options(axis, proportion, clean, smooth, window, !missing(window), alpha,
                           !missing(alpha), scale, georef, cell_length, call)
  if (is.null(columns)) {
    columns <- character()
  } else if (!is.character(columns) || length(columns) == 0 || anyNA(columns)) {
    fail("columns: give the names of the columns as a character vector", call)
  }
  model <- model_from(x, start_year, call)
  table <- checked(.range_table(model, options$axis, options$proportion, options$clean,
                                options$smooth, options$window, options$alpha, options$scale,
                                options$by_resolution, columns, options$georef,
                                options$cell_length), call)
  with_crs(with_warnings(table, call))
}

occupied <- function(x, start_year = NULL, scale = 1, georef = NULL, cell_length = NULL) {
  call <- sys.call()
  scale_value <- scale_argument(scale, call)
  geo <- georef_argument(georef, cell_length, scale, call)
  model <- model_from(x, start_year, call)
  table <- checked(.occupied(model, scale_value$factor, scale_value$by_resolution, geo$path,
                             geo$cell_length), call)
  with_crs(with_warnings(table, call))
}

# The options of a range table (and of layers), checked as RangeMetrics checks them.
range_options <- function(axis, proportion, clean, smooth, window, window_given, alpha,
                          alpha_given, scale, georef, cell_length, call) {
  smooth <- smooth_argument(smooth, call)
  windowed <- smooth %in% c("median", "mean")
  if (window_given && !windowed) {
    fail("window: applies only to smooth = \"median\" or \"mean\"", call)
  }
  if (alpha_given && smooth != "exponential") {
    fail("alpha: applies only to smooth = \"exponential\"", call)
  }
  scale_value <- scale_argument(scale, call)
  geo <- georef_argument(georef, cell_length, scale, call)
  list(axis = axis_argument(axis, call),
       proportion = decimal_argument(proportion, "proportion", 0, FALSE, 1, "(0, 1]", call),
       clean = if (is.null(clean)) 0L else whole_argument(clean, "clean", call),
       smooth = smooth,
       window = whole_argument(window, "window", call),
       alpha = decimal_argument(alpha, "alpha", 0, TRUE, 1, "[0, 1]", call),
       scale = scale_value$factor, by_resolution = scale_value$by_resolution,
       georef = geo$path, cell_length = geo$cell_length)
}

# The library's reference system of a georeferenced table, as the attribute "crs" (WKT).
with_crs <- function(table) {
  crs <- attr(table, "rangelib_crs", exact = TRUE)
  attr(table, "rangelib_crs") <- NULL
  if (!is.null(crs)) attr(table, "crs") <- crs
  table
}

range_tables <- function(paths, start_year, ..., cores = 1) {
  call <- sys.call()
  if (!is.character(paths) || anyNA(paths)) {
    fail("paths: give the MP files' names as a character vector", call)
  }
  if (!is.numeric(start_year) || !(length(start_year) %in% c(1, length(paths)))) {
    fail("start_year: give one start year, or one for each file", call)
  }
  cores <- whole_argument(cores, "cores", call)
  years <- rep_len(start_year, length(paths))
  options <- list(...)

  # Each file's table, or the condition that stopped it, with the warnings it raised: the same
  # value whichever process computed it, so that the result never depends on `cores`.
  one <- function(i) {
    notes <- list()
    outcome <- withCallingHandlers(
      tryCatch(do.call(range_table, c(list(paths[[i]], years[[i]]), options)),
               error = function(e) e),
      warning = function(w) {
        notes[[length(notes) + 1]] <<- w
        invokeRestart("muffleWarning")
      })
    list(outcome = outcome, notes = notes)
  }
  indices <- seq_along(paths)
  results <- if (cores == 1 || length(paths) < 2) {
    lapply(indices, one)
  } else if (.Platform$OS.type == "windows") {
    cluster <- parallel::makePSOCKcluster(min(cores, length(paths)))
    on.exit(parallel::stopCluster(cluster), add = TRUE)
    parallel::clusterCall(cluster, function() suppressMessages(library(rangelib)))
    parallel::parLapply(cluster, indices, one)
  } else {
    parallel::mclapply(indices, one, mc.cores = min(cores, length(paths)),
                       mc.preschedule = FALSE)
  }

  tables <- vector("list", length(paths))
  for (i in indices) {
    result <- results[[i]]
    if (inherits(result, "try-error") || is.null(result)) {
      fail(sprintf("\"%s\": the worker process reading it stopped", paths[[i]]), call)
    }
    for (note in result$notes) {
      warning(rangelib_condition(conditionMessage(note), call, c("rangelib_warning", "warning")))
    }
    if (inherits(result$outcome, "condition")) {
      fail(conditionMessage(result$outcome), call)
    }
    table <- result$outcome
    tables[[i]] <- cbind(data.frame(file = rep(paths[[i]], nrow(table))), table)
  }
  if (length(tables) == 0) return(data.frame(file = character()))
  combined <- do.call(rbind, tables)
  rownames(combined) <- NULL
  combined
}

# ---------------------------------------------------------------------------------------------
# Options, checked as RangeMetrics checks them, with the R argument's name in the message.

smooth_argument <- function(smooth, call) {
  methods <- c("none", "median", "mean", "exponential")
  if (identical(smooth, methods)) return("none")
  if (!is.character(smooth) || length(smooth) != 1 || is.na(smooth) ||
      !(tolower(smooth) %in% methods)) {
    fail(sprintf("smooth: %s is not one of none, median, mean, exponential",
                 deparse1(smooth)), call)
  }
  tolower(smooth)
}

axis_argument <- function(axis, call) {
  if (!is.character(axis) || length(axis) != 1 || is.na(axis) ||
      !(toupper(axis) %in% c("X", "Y"))) {
    fail(sprintf("axis: %s is not X or Y", deparse1(axis)), call)
  }
  toupper(axis)
}

decimal_argument <- function(value, name, low, low_included, high, range, call) {
  if (!is.numeric(value) || length(value) != 1 || !is.finite(value)) {
    fail(sprintf("%s: %s is not a decimal number", name, deparse1(value)), call)
  }
  above_low <- if (low_included) value >= low else value > low
  if (!above_low || value > high) {
    fail(sprintf("%s: %s lies outside %s", name, format(value, digits = 17), range), call)
  }
  as.double(value)
}

whole_argument <- function(value, name, call) {
  if (!is.numeric(value) || length(value) != 1 || is.na(value) || value != trunc(value)) {
    fail(sprintf("%s: %s is not a whole number", name, deparse1(value)), call)
  }
  if (value < 1 || value > 2147483647) {
    fail(sprintf("%s: %s lies outside 1 to 2147483647", name,
                 format(value, scientific = FALSE)), call)
  }
  as.integer(value)
}

# The habitat raster and the cell length the patches were identified with: list(path, cell_length),
# path "" without a georeference. The library reads the raster.
georef_argument <- function(georef, cell_length, scale, call) {
  if (is.null(georef)) {
    if (!is.null(cell_length)) fail("cell_length: applies only with georef", call)
    return(list(path = "", cell_length = NA_real_))
  }
  if (!is.character(georef) || length(georef) != 1 || is.na(georef) || !nzchar(georef)) {
    fail("georef: give the habitat raster's file name as one character string", call)
  }
  if (!(is.numeric(scale) && length(scale) == 1 && isTRUE(scale == 1))) {
    fail("scale and georef exclude each other: the raster gives the map units", call)
  }
  if (is.null(cell_length)) {
    fail("cell_length: required with georef (the cell length the patches were identified with)",
         call)
  }
  if (!is.numeric(cell_length) || length(cell_length) != 1 || !is.finite(cell_length) ||
      cell_length <= 0) {
    fail(sprintf("cell_length: %s is not a positive number", deparse1(cell_length)), call)
  }
  list(path = path.expand(georef), cell_length = as.double(cell_length))
}

# A positive factor, or "resolution" for the file's map resolution.
scale_argument <- function(scale, call) {
  if (is.character(scale) && length(scale) == 1 && identical(tolower(scale), "resolution")) {
    return(list(factor = 1, by_resolution = TRUE))
  }
  if (!is.numeric(scale) || length(scale) != 1 || !is.finite(scale)) {
    fail(sprintf("scale: %s is neither a decimal number nor 'resolution'", deparse1(scale)), call)
  }
  if (scale <= 0) {
    fail(sprintf("scale: %s is not above 0", format(scale, digits = 17)), call)
  }
  list(factor = as.double(scale), by_resolution = FALSE)
}
