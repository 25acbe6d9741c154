# The table of bad requests (tests/fixtures/bad_requests.tsv), which RangeMetrics and the Python
# package run too: each fails with the reason the table gives, the options named as R names
# them, the same reason RangeMetrics prints.

bad_requests_table <- function() {
  path <- file.path(source_tree(), "tests", "fixtures", "bad_requests.tsv")
  if (!file.exists(path)) skip(sprintf("no table of bad requests at %s", path))
  lines <- readLines(path, encoding = "UTF-8")
  lines <- lines[nzchar(lines) & !startsWith(lines, "#")][-1]
  lapply(strsplit(lines, "\t", fixed = TRUE),
         function(fields) list(table = fields[1], options = strsplit(fields[2], " ")[[1]],
                               message = fields[3]))
}

r_functions <- list(years = "range_table", patches = "occupied", summary = "risk_summary",
                    risk = "risk_curves", crossings = "crossings", comparison = "compare",
                    differences = "differences", redlist = "red_list")

r_spelling <- function(message) {
  pattern <- "\\{([a-z_]+)(=([a-z|]+))?\\}"
  repeat {
    found <- regmatches(message, regexec(pattern, message))[[1]]
    if (length(found) == 0) return(message)
    name <- found[2]
    values <- strsplit(found[4], "|", fixed = TRUE)[[1]]
    spelt <- if (!nzchar(found[3])) {
      name
    } else if (name == "table") {
      paste(paste0(unlist(r_functions[values]), "()"), collapse = " and ")
    } else {
      paste0(name, " = ", paste0("\"", values, "\"", collapse = " or "))
    }
    message <- sub(found[1], spelt, message, fixed = TRUE)
  }
}

test_that("the bad requests fail with RangeMetrics's reasons", {
  path <- shipped_example()
  for (request in bad_requests_table()) {
    pairs <- strsplit(request$options, "=", fixed = TRUE)
    values <- lapply(pairs, function(pair) {
      number <- suppressWarnings(as.numeric(pair[2]))
      if (pair[2] == "in.tif") file.path(tempdir(), "in.tif")
      else if (is.na(number)) pair[2] else number
    })
    names(values) <- vapply(pairs, `[`, "", 1)
    start <- if (is.null(values$start)) 2000 else values$start
    values$start <- NULL
    expected <- r_spelling(request$message)
    caught <- tryCatch(do.call(r_functions[[request$table]], c(list(path, start), values)),
                       rangelib_error = conditionMessage)
    expect_identical(caught, expected, label = paste(request$table, request$options))
  }
})
