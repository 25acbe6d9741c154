# RangeReport's page, written from R: the library computes the figures and the page, byte for
# byte the page RangeReport writes for the same request.

report <- function(x, start_year = NULL, output = NULL, title = NULL, axis = "Y",
                   proportion = 0.1, clean = NULL,
                   smooth = c("none", "median", "mean", "exponential"), window = 3, alpha = 0.5,
                   scale = 1, georef = NULL, cell_length = NULL) {
  call <- sys.call()
  options <- table_options(call, axis, proportion, clean, smooth, window, alpha, scale,
                           NULL, georef, cell_length, window_given = !missing(window),
                           alpha_given = !missing(alpha))
  source <- report_source(x, start_year, call)
  output <- one_text(output, "output", call)
  title <- one_text(title, "title", call)
  written <- checked(.report(source$path, source$start_year, path.expand(output), title,
                             options$axis, options$proportion, options$clean, options$smooth,
                             options$window, options$alpha, options$scale$factor,
                             options$scale$by_resolution, options$georef$path,
                             options$georef$cell_length), call)
  for (note in written$warnings) {
    warning(rangelib_condition(note, call, c("rangelib_warning", "warning")))
  }
  invisible(written$output)
}

# The file a report reads: a path with its start year, or a model read with read_mp (whose file
# is read again: the report reads the result sections too).
report_source <- function(x, start_year, call) {
  if (inherits(x, "rangelib_model")) {
    model <- model_from(x, start_year, call)
    info <- model_info(model, call)
    return(list(path = info$path, start_year = info$start_year))
  }
  if (!is.character(x)) fail("x: give a model made by read_mp or the name of an MP file", call)
  if (is.null(start_year)) {
    fail("start_year: give the calendar year of the first time step with a file name", call)
  }
  list(path = path_argument(x, call), start_year = start_year_argument(start_year, call))
}

# An optional text argument: "" when NULL.
one_text <- function(value, name, call) {
  if (is.null(value)) return("")
  if (!is.character(value) || length(value) != 1 || is.na(value) || !nzchar(value)) {
    fail(sprintf("%s: give one character string", name), call)
  }
  value
}
