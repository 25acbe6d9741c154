# compare and differences give RangeMetrics's --table comparison and differences cell for cell,
# from file names and models, on one process and several.

scenario <- function(name) file.path(source_tree(), "tests", "fixtures", "scenarios", name)

tool_comparison <- function(kind, baseline, files, extra = character()) {
  run <- run_tool("RangeMetrics", c("--table", kind, "--baseline", baseline, extra, files, 2000))
  expect_equal(run$status, 0)
  read_tool_csv(run$out)
}

test_that("the tables are RangeMetrics's, from names, models and several processes", {
  base <- scenario("base.mp")
  files <- c(scenario("warmer.mp"), base, scenario("dry.mp"), scenario("warmer.mp"))
  for (options in list(list(), list(scale = "resolution", clean = 2),
                       list(smooth = "median", window = 3))) {
    extra <- unlist(lapply(names(options), function(name) {
      c(paste0("--", name), as.character(options[[name]]))
    }))
    for (kind in c("comparison", "differences")) {
      f <- if (kind == "comparison") compare else differences
      expected <- tool_comparison(kind, base, files, extra)
      table <- suppressWarnings(do.call(f, c(list(files, 2000, baseline = base), options)))
      expect_same_table(table, expected)
      models <- lapply(files, read_mp, start_year = 2000)
      from_models <- suppressWarnings(do.call(f, c(list(models, baseline = read_mp(base, 2000)),
                                                   options)))
      expect_same_table(from_models, expected)
      expect_same_table(suppressWarnings(do.call(f, c(list(files, 2000, baseline = base,
                                                           cores = 3), options))), expected)
    }
  }
  table <- suppressWarnings(compare(files, 2000, baseline = base))
  expect_identical(table$file, c(base, files[-2]))
  expect_type(table$last_occupied, "integer")
  expect_identical(table$ema_change[1:2], c(0, -1 / 3))
  expect_true(is.na(table$ema[3]))
})

test_that("a file without risk sections warns; one of other years fails naming both ranges", {
  base <- scenario("base.mp")
  warned <- character()
  withCallingHandlers(compare(scenario("dry.mp"), 2000, baseline = base),
                      rangelib_warning = function(w) {
                        warned <<- c(warned, conditionMessage(w))
                        invokeRestart("muffleWarning")
                      })
  expect_length(warned, 2)
  expect_match(warned[1], 'the section "Min.  Max.  Ter." is missing', fixed = TRUE)
  longer <- scenario("longer.mp")
  message <- sprintf(paste0('"%s": the years 2000 to 2003 are not the baseline\'s years, 2000 ',
                            'to 2002 ("%s"): a scenario must cover the same years'), longer, base)
  for (f in list(compare, differences)) {
    expect_error(f(c(scenario("warmer.mp"), longer), 2000, baseline = base), message,
                 fixed = TRUE, class = "rangelib_error")
  }
  expect_error(compare(scenario("warmer.mp"), 2000), "compare() requires baseline",
               fixed = TRUE, class = "rangelib_error")
  expect_error(differences(scenario("warmer.mp"), 2000, baseline = base, columns = "year"),
               "columns: applies only to range_table()", fixed = TRUE, class = "rangelib_error")
  expect_error(range_table(scenario("warmer.mp"), 2000, baseline = base),
               "baseline: applies only to compare() and differences()", fixed = TRUE,
               class = "rangelib_error")
})
