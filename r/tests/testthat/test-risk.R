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
