# Scenarios against a baseline: the tables of RangeMetrics --table comparison and differences
# --baseline as data frames. Each file's figures are computed by the library (on `cores`
# processes when asked), and the library compares them; the options go to its request as they
# are.

compare <- function(files, start_year = NULL, baseline = NULL, ..., cores = 1) {
  compared("comparison", files, start_year, baseline, list(...), cores, sys.call())
}

differences <- function(files, start_year = NULL, baseline = NULL, ..., cores = 1) {
  compared("differences", files, start_year, baseline, list(...), cores, sys.call())
}

# The name a source's rows carry in the `file` column: the path as given, or the model's.
source_name <- function(x, call) {
  if (inherits(x, "rangelib_model")) return(model_info(x, call)$path)
  path_argument(x, call)
}

compared <- function(kind, files, start_year, baseline, options, cores, call) {
  if (is.character(files)) files <- as.list(files)
  if (inherits(files, "rangelib_model") || !is.list(files)) {
    fail("files: give the MP files' names or models made by read_mp, as a vector or a list",
         call)
  }
  cores <- whole_argument(cores, "cores", call)
  base <- if (is.null(baseline)) NULL else source_name(baseline, call)
  # refused once, before any file is read
  request <- request_options(c(options, list(baseline = base)), kind, call)
  names <- vapply(files, source_name, "", call = call)
  kept <- checked(.scenario_positions(base, names), call)
  sources <- c(list(baseline), files[kept])
  source_names <- c(base, names[kept])

  # Each file's figures, or the condition that stopped it, with the warnings it raised.
  one <- function(i) {
    notes <- list()
    outcome <- withCallingHandlers(
      tryCatch({
        model <- model_from(sources[[i]], start_year, call)
        checked(.scenario(model, kind, request$values, request$shown), call)
      }, error = function(e) e),
      warning = function(w) {
        notes[[length(notes) + 1]] <<- w
        invokeRestart("muffleWarning")
      })
    list(outcome = outcome, notes = notes)
  }
  indices <- seq_along(sources)
  results <- if (cores == 1 || length(sources) < 2 || .Platform$OS.type == "windows") {
    lapply(indices, one)
  } else {
    parallel::mclapply(indices, one, mc.cores = min(cores, length(sources)),
                       mc.preschedule = FALSE)
  }

  # A file that cannot be read, or that covers other years than the baseline, fails naming the
  # file (the first in order); without the baseline there is nothing to compare with.
  failures <- list()
  read <- integer()
  for (i in indices) {
    result <- results[[i]]
    if (inherits(result, "try-error") || is.null(result)) {
      fail(sprintf("\"%s\": the worker process reading it stopped", source_names[[i]]), call)
    }
    for (note in result$notes) {
      warning(rangelib_condition(conditionMessage(note), call, c("rangelib_warning", "warning")))
    }
    if (inherits(result$outcome, "condition")) {
      failures[[length(failures) + 1]] <- list(at = i, message = conditionMessage(result$outcome))
      next
    }
    read <- c(read, i)
    for (note in result$outcome$warnings) {
      warning(rangelib_condition(note, call, c("rangelib_warning", "warning")))
    }
  }
  figures <- lapply(read, function(i) results[[i]]$outcome)
  made <- if (length(read) > 0 && read[[1]] == 1) checked(.compare(kind, figures), call)
  for (k in seq_along(made$position)) {
    failures[[length(failures) + 1]] <- list(at = read[[made$position[[k]]]],
                                             message = made$message[[k]])
  }
  if (length(failures) > 0) {
    first <- failures[[which.min(vapply(failures, function(f) f$at, 0))]]
    fail(checked(.naming_file(source_names[[first$at]], first$message), call), call)
  }
  table <- made$table
  attr(table, "rangelib_warnings") <- NULL
  table
}
