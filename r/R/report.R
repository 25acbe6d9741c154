# RangeReport's page, written from R: the library computes the figures and the page, byte for
# byte the page RangeReport writes for the same request. The options go to the library's request
# as they are (see request_options), which decides their defaults and rules and gives every
# reason.

report <- function(x, start_year = NULL, output = NULL, title = NULL, ...) {
  call <- sys.call()
  options <- request_options(list(...), "report", call)
  source <- figure_source(x, start_year, call)
  output <- one_text(output, "output", call)
  title <- one_text(title, "title", call)
  written <- checked(.report(source$path, source$year, path.expand(output), title,
                             options$values, options$shown), call)
  for (note in written$warnings) {
    warning(rangelib_condition(note, call, c("rangelib_warning", "warning")))
  }
  invisible(written$output)
}

# An optional text argument: "" when NULL.
one_text <- function(value, name, call) {
  if (is.null(value)) return("")
  if (!is.character(value) || length(value) != 1 || is.na(value) || !nzchar(value)) {
    fail(sprintf("%s: give one character string", name), call)
  }
  value
}
