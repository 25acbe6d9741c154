# range_table, occupied and range_tables against RangeMetrics and SiftOccupied.

# Option sets: the arguments of range_table and the same options of RangeMetrics.
option_sets <- list(
  list(r = list(), cli = character()),
  list(r = list(axis = "x", proportion = 0.25), cli = c("--axis", "x", "--proportion", "0.25")),
  list(r = list(clean = 3, smooth = "median", window = 4),
       cli = c("--clean", "3", "--smooth", "median", "--window", "4")),
  list(r = list(smooth = "mean", window = 5, columns = c("year", "occupied", "weighted_y", "shift_y")),
       cli = c("--smooth", "mean", "--window", "5", "--columns=year,occupied,weighted_y,shift_y")),
  list(r = list(smooth = "exponential", alpha = 0.3, columns = c("shift_x", "year", "mcp_area")),
       cli = c("--smooth", "exponential", "--alpha", "0.3", "--columns=shift_x,year,mcp_area")),
  list(r = list(axis = "X", proportion = 1, clean = 1, columns = "low_edge_x"),
       cli = c("--axis", "X", "--proportion", "1", "--clean", "1", "--columns=low_edge_x"))
)

# Options that only a newer RangeMetrics has are compared when it has them.
scale_sets <- list(
  list(r = list(scale = 2.5), cli = c("--scale", "2.5")),
  list(r = list(scale = "Resolution", smooth = "median", window = 3),
       cli = c("--scale", "resolution", "--smooth", "median", "--window", "3")),
  list(r = list(scale = 0.001, clean = 2, columns = c("mcp_area", "low_edge_y", "shift_y")),
       cli = c("--scale", "0.001", "--clean", "2", "--columns=mcp_area,low_edge_y,shift_y"))
)

expect_as_rangemetrics <- function(path, start_year, sets) {
  model <- read_mp(path, start_year)
  for (set in sets) {
    table <- suppressWarnings(do.call(range_table, c(list(model), set$r)))
    expect_same_table(table, rangemetrics_table(path, start_year, set$cli))
    expect_type(table[[1]], if (names(table)[1] == "year") "integer" else "double")
  }
}

test_that("range tables equal RangeMetrics's on the shipped and generated models", {
  expect_as_rangemetrics(shipped_example(), 2000, option_sets)
  expect_as_rangemetrics(generated_model(9, 7, 25, 3), 1850, option_sets)
  expect_as_rangemetrics(generated_model(40, 15, 60, 21), -5, option_sets)
})

test_that("range tables equal RangeMetrics's on the real example", {
  expect_as_rangemetrics(real_example(), 1990, option_sets)
})

test_that("map scales equal RangeMetrics's", {
  skip_if_not(tool_accepts("RangeMetrics", "--scale"), "this RangeMetrics has no --scale")
  expect_as_rangemetrics(shipped_example(), 2000, scale_sets)
  expect_as_rangemetrics(generated_model(9, 7, 25, 3), 1850, scale_sets)
})

test_that("map scales by the file's resolution equal RangeMetrics's", {
  skip_if_not(tool_accepts("RangeMetrics", "--scale"), "this RangeMetrics has no --scale")
  path <- write_mp(c("Map resolution 2.5 km", "Pop A,1.0,2.0", "Pop B,3.0,5.0", "Pop C,4.0,1.0",
                     "Migration", "Pop. ALL", "10", "10", "Pop. 1", "10", "20", "Pop. 2", "30",
                     "00", "Pop. 3", "12", "15"))
  expect_as_rangemetrics(path, 2000, scale_sets)
  rows <- occupied(path, 2000, scale = "resolution")
  expect_identical(rows$x, c(1, 3, 4, 1, 4) * 2.5)
})

test_that("NaN and NA are told apart, and year and occupied are integers", {
  # Year 2001 holds no individuals: NaN centroids; the first shift and the years a smoothing
  # window leaves out are NA.
  path <- write_mp(c("Pop A,1.0,2.0", "Pop B,3.0,5.0", "Migration", "Pop. ALL",
                     "10", "10", "10", "Pop. 1", "10", "00", "20", "Pop. 2", "30", "00", "10"))
  table <- range_table(path, 2000)
  expect_type(table$year, "integer")
  expect_type(table$occupied, "integer")
  expect_identical(table$occupied, c(2L, 0L, 2L))
  expect_identical(is.nan(table$centroid_x), c(FALSE, TRUE, FALSE))
  expect_identical(is.na(table$shift_x) & !is.nan(table$shift_x), c(TRUE, FALSE, FALSE))
  smoothed <- range_table(path, 2000, smooth = "mean", window = 3, columns = "weighted_y")
  expect_identical(is.na(smoothed$weighted_y) & !is.nan(smoothed$weighted_y),
                   c(TRUE, FALSE, TRUE))
  expect_same_table(table, rangemetrics_table(path, 2000, character()))
})

test_that("a file name and a start year stand for the model", {
  path <- shipped_example()
  expect_identical(range_table(path, 2000), range_table(read_mp(path, 2000)))
  expect_identical(occupied(path, 2000), occupied(read_mp(path, 2000)))
  expect_identical(range_table(read_mp(path, 2000), 2000), range_table(path, 2000))
})

test_that("occupied rows agree with SiftOccupied's listing and the abundance matrix", {
  for (case in list(list(shipped_example(), 2000), list(generated_model(30, 12, 40, 8), -20))) {
    model <- read_mp(case[[1]], case[[2]])
    rows <- occupied(model)
    expect_identical(names(rows), c("year", "patch", "x", "y", "abundance"))
    expect_type(rows$year, "integer")
    expect_identical(listing_lines(mp_years(model), rows), sift_listing(case[[1]], case[[2]]))
    abundance <- mp_abundance(model)
    cells <- cbind(as.character(rows$year), rows$patch)
    expect_identical(rows$abundance, unname(abundance[cells]))
    patches <- mp_patches(model)
    expect_identical(rows$x, patches$x[match(rows$patch, patches$patch)])
    scaled <- occupied(model, scale = 0.5)
    expect_identical(scaled$y, rows$y * 0.5)
  }
})

test_that("occupied rows equal those of RangeMetrics --table patches", {
  skip_if_not(tool_accepts("RangeMetrics", "--table"), "this RangeMetrics has no --table")
  for (case in list(list(shipped_example(), 2000, list(), character()),
                    list(generated_model(9, 7, 25, 3), 1850, list(scale = 3), c("--scale", "3")))) {
    rows <- do.call(occupied, c(list(read_mp(case[[1]], case[[2]])), case[[3]]))
    expected <- rangemetrics_table(case[[1]], case[[2]], c("--table", "patches", case[[4]]))
    expect_same_table(rows, expected)
  }
})

test_that("the library's notes become warnings of class rangelib_warning", {
  model <- read_mp(shipped_example(), 2000)
  expect_warning(table <- range_table(model, smooth = "median", window = 99),
                 "smoothing window of 99 years is longer than its 15 years",
                 class = "rangelib_warning")
  expect_true(all(is.na(table$centroid_x)))
  expect_null(attr(table, "rangelib_warnings"))
  expect_warning(range_table(model, scale = "resolution"), "no map resolution",
                 class = "rangelib_warning")
  expect_warning(occupied(model, scale = "resolution"), "no map resolution",
                 class = "rangelib_warning")
})

test_that("the warnings are those RangeMetrics prints", {
  skip_if_not(tool_accepts("RangeMetrics", "--scale"), "this RangeMetrics prints no warnings")
  path <- shipped_example()
  for (set in list(list(r = list(smooth = "mean", window = 40),
                        cli = c("--smooth", "mean", "--window", "40")),
                   list(r = list(scale = "resolution"), cli = c("--scale", "resolution")))) {
    notes <- character()
    withCallingHandlers(do.call(range_table, c(list(path, 2000), set$r)),
                        rangelib_warning = function(w) {
                          notes <<- c(notes, conditionMessage(w))
                          invokeRestart("muffleWarning")
                        })
    run <- run_tool("RangeMetrics", c(path, 2000, set$cli))
    expect_identical(run$status, 0L)
    expect_identical(paste("warning:", notes), run$err)
  }
})

test_that("range_tables binds the files' tables and gives the same result on any number of cores", {
  paths <- c(shipped_example(), generated_model(9, 7, 25, 3), shipped_example())
  years <- c(2000, 1850, 2100)
  one_core <- range_tables(paths, years, smooth = "mean", window = 3)
  expect_identical(names(one_core)[1:2], c("file", "year"))
  expect_identical(one_core$file, rep(paths, c(15, 25, 15)))
  separate <- lapply(seq_along(paths), function(i) {
    range_table(paths[i], years[i], smooth = "mean", window = 3)
  })
  expect_identical(one_core[, -1], `rownames<-`(do.call(rbind, separate), NULL))
  expect_identical(range_tables(paths, years, smooth = "mean", window = 3, cores = 2), one_core)
  expect_identical(range_tables(paths[1:2], 2000, columns = "year")$year,
                   c(2000:2014, 2000:2024))
})

test_that("range_tables equals RangeMetrics's table of many files", {
  skip_if_not(tool_accepts("RangeMetrics", "--jobs"), "this RangeMetrics reads one file at a time")
  paths <- c(shipped_example(), generated_model(9, 7, 25, 3))
  for (set in option_sets[1:3]) {
    expected <- rangemetrics_table(paths, 2000, set$cli)
    table <- do.call(range_tables, c(list(paths, 2000), set$r, cores = 2))
    expect_same_table(table, expected)
  }
})

test_that("range_tables stops at the first failing file, whatever the cores", {
  paths <- c(shipped_example(), "no-such-file.mp", file.path(tempdir(), "missing-too.mp"))
  for (cores in 1:2) {
    expect_error(range_tables(paths, 2000, cores = cores),
                 "Cannot open \"no-such-file.mp\": No such file or directory",
                 fixed = TRUE, class = "rangelib_error")
    expect_warning(range_tables(shipped_example(), 2000, smooth = "mean", window = 40,
                                cores = cores),
                   "longer than its 15 years", class = "rangelib_warning")
  }
})

test_that("range_tables names a failing file as RangeMetrics names one of several", {
  tool_path("RangeMetrics")
  # A block header naming a patch the list does not give: the reader's message names no file.
  bad <- write_mp(c("Pop A,1,2", "Migration", "Pop. ALL", "10", "10", "Pop. 7", "10", "10"))
  paths <- c(shipped_example(), bad)
  run <- run_tool("RangeMetrics", c(paths, "2000"))
  expect_identical(run$status, 2L)
  expect_identical(run$err, sprintf("\"%s\": Patch does not exist", bad))
  for (cores in 1:2) {
    caught <- tryCatch(range_tables(paths, 2000, cores = cores), rangelib_error = conditionMessage)
    expect_identical(caught, run$err)
  }
  # A message that names its file already is left as it is.
  empty <- write_mp(c("Pop A,1,2", "Migration"))
  caught <- tryCatch(range_tables(c(shipped_example(), empty), 2000),
                     rangelib_error = conditionMessage)
  expect_identical(caught, sprintf("\"%s\": the file holds no simulation results", empty))
})
