# The range table and the occupied-patch table. The library's request (TRangeRequest) takes the
# options as R gives them, decides their defaults and rules and gives every reason; these
# functions pass the options on with the R argument names and turn the library's columns into
# data frames.

range_table <- function(x, start_year = NULL, ...) {
  call <- sys.call()
  options <- request_options(list(...), "years", call)
  model <- model_from(x, start_year, call)
  table <- checked(.range_table(model, options$values, options$shown), call)
  with_crs(with_warnings(table, call))
}

occupied <- function(x, start_year = NULL, ...) {
  call <- sys.call()
  options <- request_options(list(...), "patches", call)
  model <- model_from(x, start_year, call)
  table <- checked(.occupied(model, options$values, options$shown), call)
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
  request_options(options, "years", call)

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
# Options. R converts only: the values as they are, and each as R shows it in a message; the
# library reads them, refuses what it does not take and gives the reason.

# A value as messages show it: a number in full, anything else deparsed.
shown_value <- function(value) {
  if (is.numeric(value) && length(value) == 1 && !is.na(value) && is.finite(value)) {
    if (value == trunc(value)) format(value, digits = 15, scientific = FALSE)
    else format(value, digits = 15)
  } else {
    deparse1(value)
  }
}

# The options of a call for a table of `kind` (or "layers"), checked by the library: list(values,
# shown) for the C++ side.
request_options <- function(options, kind, call) {
  shown <- vapply(options, shown_value, "", USE.NAMES = FALSE)
  if (length(options) > 0 && is.null(names(options))) names(options) <- rep("", length(options))
  checked(.check(kind, options, shown), call)
  list(values = options, shown = shown)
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
