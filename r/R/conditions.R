# Errors and warnings of the package. The C++ side returns a failure as a character string of
# class "rangelib_failure" rather than raising it, so that the R error below is signalled only
# once every C++ frame of the call has returned.

rangelib_condition <- function(message, call, classes) {
  structure(class = c(classes, "condition"), list(message = message, call = call))
}

# Signals an error of class "rangelib_error" from the user's call.
fail <- function(message, call) {
  stop(rangelib_condition(message, call, c("rangelib_error", "error")))
}

# Returns what the C++ side gave, or raises the failure it reports.
checked <- function(result, call) {
  if (inherits(result, "rangelib_failure")) fail(as.vector(unclass(result)), call)
  result
}

# Turns the library's notes on a table (a smoothing window longer than the series, a resolution
# the file lacks) into warnings of class "rangelib_warning", and drops them from the table.
with_warnings <- function(table, call) {
  notes <- attr(table, "rangelib_warnings", exact = TRUE)
  attr(table, "rangelib_warnings") <- NULL
  for (note in notes) {
    warning(rangelib_condition(note, call, c("rangelib_warning", "warning")))
  }
  table
}
