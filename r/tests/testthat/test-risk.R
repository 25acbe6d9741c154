# risk_summary, risk_curves and crossings give RangeMetrics's tables cell for cell.

tool_table <- function(kind, path, start_year, extra = character()) {
  run <- run_tool("RangeMetrics", c("--table", kind, extra, path, start_year))
  expect_equal(run$status, 0)
  read_tool_csv(run$out)
}

same_cells <- function(frame, expected) {
  expect_identical(names(frame), names(expected))
  expect_identical(nrow(frame), nrow(expected))
  for (name in names(frame)) {
    if (is.character(frame[[name]])) {
      got <- frame[[name]]
      want <- expected[[name]]
      want[!is.na(want) & want == ""] <- NA
      expect_identical(got, as.character(want), info = name)
    } else {
      expect_identical(as.double(frame[[name]]), as.double(expected[[name]]), info = name)
    }
  }
}

test_that("the tables of the real model are RangeMetrics's", {
  path <- real_example()
  same_cells(risk_summary(path, 1), tool_table("summary", path, 1))
  same_cells(crossings(path, 1), tool_table("crossings", path, 1))
  same_cells(risk_curves(path, 1), tool_table("risk", path, 1))
  model <- read_mp(path, 1)
  same_cells(risk_curves(model, thresholds = c(0, 25000.5, 1e6)),
             tool_table("risk", path, 1, c("--thresholds", "0,25000.5,1e6")))
  summary <- risk_summary(model)
  expect_type(summary$replications, "integer")
  expect_identical(summary$replications, 1000L)
})

test_that("missing sections give NA and one warning each; malformed ones an error", {
  path <- shipped_example()
  warned <- character()
  frame <- withCallingHandlers(risk_summary(path, 2000), rangelib_warning = function(w) {
    warned <<- c(warned, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_length(warned, 3)
  expect_match(warned[3], 'the section "Time to cross" is missing', fixed = TRUE)
  expect_true(is.na(frame$ema))
  expect_true(is.na(frame$explosion_risk))
  expect_identical(nrow(suppressWarnings(crossings(path, 2000))), 0L)

  lines <- readLines(real_example(), warn = FALSE)
  at <- which(lines == "Time to cross")
  lines[at + 1] <- "0 x"
  bad <- write_mp(lines)
  expect_error(crossings(bad, 1), 'section "Time to cross", line [0-9]+: "x" is not a number',
               class = "rangelib_error")
  expect_gt(nrow(risk_curves(bad, 1)), 0)
  expect_error(risk_curves(bad, 1, thresholds = "a"), "thresholds", class = "rangelib_error")
})

test_that("the columns of the replications are RangeMetrics's", {
  path <- real_example()
  columns <- c("year", "total", "total_sd", "total_min", "total_max", "occupied_mean",
               "occupied_sd", "occupied_min", "occupied_max")
  run <- run_tool("RangeMetrics", c("--columns", paste(columns, collapse = ","), path, 1990))
  expect_equal(run$status, 0)
  expect_same_table(range_table(read_mp(path, 1990), columns = columns),
                    read_tool_csv(run$out))
  expect_false(any(columns[-(1:2)] %in% names(range_table(path, 1990))))

  # Without "Occupancy": NA and one warning naming the file.
  lacking <- file.path(source_tree(), "tests", "fixtures", "four_patches.mp")
  warned <- character()
  frame <- withCallingHandlers(
    range_table(lacking, 2000, columns = c("year", "occupied_sd")),
    rangelib_warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_true(all(is.na(frame$occupied_sd)))
  expect_length(warned, 1)
  expect_match(warned, "\"Occupancy\" is missing", fixed = TRUE)
  expect_match(warned, lacking, fixed = TRUE)

  # A malformed "Occupancy" fails only its columns.
  lines <- readLines(path)
  at <- which(lines == "Occupancy")
  lines[at + 1] <- "22.00 0 x 22"
  bad <- write_mp(lines)
  expect_error(range_table(bad, 1990, columns = "occupied_min"),
               sprintf("section \"Occupancy\", line %d: \"x\" is not a number", at + 1),
               fixed = TRUE, class = "rangelib_error")
  expect_identical(nrow(range_table(bad, 1990, columns = "total_max")), 100L)
})

test_that("the spread matrices hold the numbers of the file's value lines", {
  path <- real_example()
  plain <- read_mp(path, 1)
  expect_error(mp_abundance(plain, "sd"), "spread = TRUE", class = "rangelib_error")
  model <- read_mp(path, 1, spread = TRUE)
  expect_identical(mp_abundance(model), mp_abundance(plain))
  lines <- readLines(path)
  names <- sub(",.*", "", grep("^Pop [^,]*,", lines, value = TRUE))
  steps <- length(mp_years(model))
  for (k in seq_along(names)) {
    at <- which(lines == sprintf("Pop. %d", k))
    values <- matrix(as.double(unlist(strsplit(lines[at + seq_len(steps)], " +"))), nrow = 4)
    column <- match(names[k], colnames(mp_abundance(model)))
    expect_identical(unname(mp_abundance(model)[, column]), values[1, ])
    expect_identical(unname(mp_abundance(model, "sd")[, column]), values[2, ])
    expect_identical(unname(mp_abundance(model, "min")[, column]), values[3, ])
    expect_identical(unname(mp_abundance(model, "max")[, column]), values[4, ])
  }
  expect_identical(dimnames(mp_abundance(model, "max")), dimnames(mp_abundance(model)))
})

# red_list gives RangeMetrics --table redlist cell for cell: the value's double read exactly,
# the years as integers, the texts as they are, NA where the field is empty.
redlist_csv <- function(path, start_year, options) {
  run <- run_tool("RangeMetrics", c("--table", "redlist", options, path, start_year))
  expect_equal(run$status, 0)
  text <- read.csv(run$out, colClasses = "character", check.names = FALSE,
                   na.strings = character())
  text$value <- rangelib:::.exact_numbers(text$value)
  for (name in c("first_year", "last_year")) text[[name]] <- as.integer(text[[name]])
  for (name in c("criterion", "figure", "unit", "category", "note")) {
    text[[name]][text[[name]] == ""] <- NA
  }
  text
}

test_that("red_list is RangeMetrics's Red List table", {
  path <- real_example()
  cases <- list(
    list(path, 1, list(generation_length = 3.5, scale = 1)),
    list(path, 1, list(generation_length = 40, scale = 0.1)),
    list(path, 1, list(generation_length = 2, scale = 0.5, assessment_year = 30, clean = 3)),
    list(shipped_example(), 2000, list(generation_length = 2.5, scale = 2)))
  for (case in cases) {
    options <- case[[3]]
    arguments <- unlist(lapply(names(options), function(name) {
      c(paste0("--", gsub("_", "-", name)), format(options[[name]], scientific = FALSE))
    }))
    expected <- redlist_csv(case[[1]], case[[2]], arguments)
    frame <- suppressWarnings(do.call(red_list, c(list(case[[1]], case[[2]]), options)))
    expect_same_table(frame, expected)
    model <- read_mp(case[[1]], case[[2]])
    expect_same_table(suppressWarnings(do.call(red_list, c(list(model), options))), expected)
  }
  expect_error(red_list(shipped_example(), 2000, generation_length = 1, scale = 1,
                        assessment_year = 1990),
               "the assessment year 1990 is not among its years", class = "rangelib_error")
})

test_that("range_table gives RangeMetrics's aoo and eoo", {
  path <- shipped_example()
  for (scale in c(1, 0.25)) {
    expected <- rangemetrics_table(path, 2000, c("--scale", scale, "--columns",
                                                 "year,occupied,mcp_area,aoo,eoo"))
    expect_same_table(range_table(path, 2000, scale = scale,
                                  columns = c("year", "occupied", "mcp_area", "aoo", "eoo")),
                      expected)
  }
})
