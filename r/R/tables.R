# The range table and the occupied-patch table. The library computes every figure and decides
# which option values it takes; these functions pass the options on with the R argument names
# and turn the library's columns into data frames.

range_table <- function(x, start_year = NULL, axis = "Y", proportion = 0.1, clean = NULL,
                        smooth = c("none", "median", "mean", "exponential"), window = 3,
                        alpha = 0.5, scale = 1, columns = NULL, georef = NULL,
                        cell_length = NULL) {
  call <- sys.call()
  options <- table_options(call, axis, proportion, clean, smooth, window, alpha, scale, columns,
                           georef, cell_length, window_given = !missing(window),
                           alpha_given = !missing(alpha))
  model <- model_from(x, start_year, call)
  table <- checked(.range_table(model, options$axis, options$proportion, options$clean,
                                options$smooth, options$window, options$alpha,
                                options$scale$factor, options$scale$by_resolution,
                                options$columns, options$georef$path,
                                options$georef$cell_length), call)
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
  # refused once, before any file is read
  do.call(table_options, c(list(call), options), quote = TRUE)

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
      # The failing file named as RangeMetrics names one of several (the library's rule).
      fail(checked(.naming_file(paths[[i]], conditionMessage(result$outcome)), call), call)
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
# Options, checked by the library's rules (those of RangeMetrics), with the R argument's name in
# the message. R decides only what is R's: a value of the wrong type is passed as NaN (no number)
# or as its deparsed text (no name), so that the library gives the reason.

# The options of range_table, checked; `window` and `alpha` only where the smoothing uses them.
table_options <- function(call, axis = "Y", proportion = 0.1, clean = NULL,
                          smooth = c("none", "median", "mean", "exponential"), window = 3,
                          alpha = 0.5, scale = 1, columns = NULL, georef = NULL,
                          cell_length = NULL, window_given = !missing(window),
                          alpha_given = !missing(alpha)) {
  if (identical(smooth, c("none", "median", "mean", "exponential"))) smooth <- "none"
  options <- list(
    axis = text_option("axis", axis, call),
    proportion = number_option("proportion", proportion, call),
    clean = if (is.null(clean)) 0L else number_option("clean", clean, call, whole = TRUE),
    smooth = text_option("smooth", smooth, call),
    window = number_option("window", window, call, whole = TRUE),
    alpha = number_option("alpha", alpha, call),
    scale = scale_argument(scale, call),
    georef = georef_argument(georef, cell_length, scale, call)
  )
  if (window_given) checked(.check_applies("window", options$smooth), call)
  if (alpha_given) checked(.check_applies("alpha", options$smooth), call)
  options$columns <- if (is.null(columns)) {
    character()
  } else if (!is.character(columns) || anyNA(columns)) {
    fail("columns: give the names of the columns as a character vector", call)
  } else {
    checked(.read_columns(columns), call)
  }
  options
}

# A name option (axis, smooth): the name as the library lists it.
text_option <- function(name, value, call) {
  text <- if (is.character(value) && length(value) == 1 && !is.na(value)) value else deparse1(value)
  checked(.read_option(name, text), call)
}

# A numeric option; what is not one number goes to the library as NaN, shown as R deparses it.
number_option <- function(name, value, call, whole = FALSE) {
  number <- is.numeric(value) && length(value) == 1 && !is.na(value)
  shown <- if (!number) {
    deparse1(value)
  } else if (whole) {
    format(value, digits = 15, scientific = FALSE)
  } else {
    format(value, digits = 15)
  }
  checked(.take_option(name, if (number) as.double(value) else NaN, shown), call)
}

# A positive factor, or "resolution" in any case for the file's map resolution.
scale_argument <- function(scale, call) {
  if (is.character(scale) && length(scale) == 1 && !is.na(scale)) {
    read <- .read_option("scale", scale)
    if (!inherits(read, "rangelib_failure") && identical(read, "resolution")) {
      return(list(factor = 1, by_resolution = TRUE))
    }
  }
  list(factor = number_option("scale", scale, call), by_resolution = FALSE)
}

# A whole number of R's own (cores), from 1.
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
