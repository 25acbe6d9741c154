# The figures of a model's replications, from the result sections after the population blocks:
# the tables of RangeMetrics --table summary, risk and crossings, as data frames; and the Red
# List table (--table redlist), which reads the population blocks as well.

# The file and start year of a model or a file name.
figure_source <- function(x, start_year, call) {
  if (inherits(x, "rangelib_model")) {
    info <- model_info(x, call)
    if (!is.null(start_year) && start_year_argument(start_year, call) != info$start_year) {
      fail("start_year: the model was read with another start year", call)
    }
    return(list(path = info$path, year = info$start_year))
  }
  if (is.character(x)) {
    if (is.null(start_year)) {
      fail("start_year: give the calendar year of the first time step with a file name", call)
    }
    return(list(path = path_argument(x, call), year = start_year_argument(start_year, call)))
  }
  fail("x: give a model made by read_mp or the name of an MP file", call)
}

figure_table <- function(x, start_year, kind, options, call) {
  options <- request_options(options, kind, call)
  source <- figure_source(x, start_year, call)
  table <- checked(.figure_table(source$path, source$year, kind, options$values, options$shown),
                   call)
  with_warnings(table, call)
}

risk_summary <- function(x, start_year = NULL, ...) {
  figure_table(x, start_year, "summary", list(...), sys.call())
}

risk_curves <- function(x, start_year = NULL, ...) {
  figure_table(x, start_year, "risk", list(...), sys.call())
}

crossings <- function(x, start_year = NULL, ...) {
  figure_table(x, start_year, "crossings", list(...), sys.call())
}

# The Red List criteria's figures (RangeMetrics --table redlist --generation-length G): the
# generation length is the library's option, required by it; the others as range_table's.
red_list <- function(x, start_year = NULL, generation_length = NULL, ...) {
  figure_table(x, start_year, "redlist", c(list(generation_length = generation_length), list(...)),
               sys.call())
}
