# Reading a model. The model object is an external pointer of class "rangelib_model" to the patch
# collection the library read; a finalizer frees the collection when R collects the object.

read_mp <- function(path, start_year, spread = FALSE) {
  call <- sys.call()
  path <- path_argument(path, call)
  year <- start_year_argument(start_year, call)
  if (!is.logical(spread) || length(spread) != 1 || is.na(spread)) {
    fail("spread: give TRUE or FALSE", call)
  }
  checked(.read_mp(path, year, spread), call)
}

print.rangelib_model <- function(x, ...) {
  info <- model_info(x, sys.call())
  years <- if (info$years == 0) {
    "none (the file holds no simulation results)"
  } else {
    sprintf("%d to %d (%s)", info$first_year, info$last_year, format(info$years, big.mark = ","))
  }
  cat("<rangelib model>\n",
      "  file:       ", info$path, "\n",
      "  patches:    ", format(info$patches, big.mark = ","), "\n",
      "  years:      ", years, "\n",
      "  resolution: ", format(info$resolution, digits = 15), "\n",
      sep = "")
  invisible(x)
}

mp_years <- function(m) {
  call <- sys.call()
  checked(.model_years(model_argument(m, call)), call)
}

mp_patches <- function(m) {
  call <- sys.call()
  checked(.model_patches(model_argument(m, call)), call)
}

mp_abundance <- function(m, statistic = c("mean", "sd", "min", "max")) {
  call <- sys.call()
  if (!is.character(statistic) || anyNA(statistic) || length(statistic) == 0 ||
      !all(statistic %in% c("mean", "sd", "min", "max"))) {
    fail("statistic: give \"mean\", \"sd\", \"min\" or \"max\"", call)
  }
  statistic <- statistic[1]
  code <- match(statistic, c("mean", "sd", "min", "max")) - 1L
  checked(.model_abundance(model_argument(m, call), code), call)
}

model_info <- function(m, call) {
  checked(.model_info(model_argument(m, call)), call)
}

# ---------------------------------------------------------------------------------------------
# Arguments. Each check names the argument and what it should be.

path_argument <- function(path, call) {
  if (!is.character(path) || length(path) != 1 || is.na(path)) {
    fail("path: give the MP file's name as one character string", call)
  }
  path.expand(path)
}

# The calendar year of the first time step, as the library takes it: a whole number within the
# 32-bit range.
start_year_argument <- function(start_year, call) {
  checked(.start_year(start_year, shown_value(start_year)), call)
}

model_argument <- function(m, call) {
  if (!inherits(m, "rangelib_model") || typeof(m) != "externalptr") {
    fail("Not a model made by read_mp", call)
  }
  m
}

# A model from a model or a file name: range_table and occupied take either.
model_from <- function(x, start_year, call) {
  if (inherits(x, "rangelib_model")) {
    if (!is.null(start_year)) {
      year <- start_year_argument(start_year, call)
      if (year != model_info(x, call)$start_year) {
        fail(sprintf("start_year: the model was read with start year %s; read it again with read_mp for another",
                     format(model_info(x, call)$start_year, scientific = FALSE)), call)
      }
    }
    return(x)
  }
  if (is.character(x)) {
    if (is.null(start_year)) {
      fail("start_year: give the calendar year of the first time step with a file name", call)
    }
    return(checked(.read_mp(path_argument(x, call), start_year_argument(start_year, call), FALSE),
                   call))
  }
  fail("x: give a model made by read_mp or the name of an MP file", call)
}
