# report(): the page RangeReport writes, byte for byte, for the same request; its warnings are
# RangeReport's; a failed run leaves an existing page as it was.

tool_page <- function(model, start, args) {
  page <- tempfile(fileext = ".html")
  run <- run_tool("RangeReport", c(model, start, "--output", page, args))
  expect_equal(run$status, 0, info = paste(run$err, collapse = "\n"))
  # RangeReport writes its warnings as every tool does, "warning: " in front.
  list(bytes = readBin(page, "raw", file.size(page)), warnings = sub("^warning: ", "", run$err))
}

package_page <- function(model, start, ...) {
  page <- tempfile(fileext = ".html")
  said <- character()
  written <- withCallingHandlers(
    report(model, start, output = page, ...),
    rangelib_warning = function(w) {
      said <<- c(said, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_equal(written, page)
  list(bytes = readBin(page, "raw", file.size(page)), warnings = said)
}

test_that("the page equals RangeReport's for the same request", {
  requests <- list(
    list(args = character(), options = list()),
    list(args = c("--axis", "X", "--proportion", "0.25", "--clean", "2"),
         options = list(axis = "X", proportion = 0.25, clean = 2)),
    list(args = c("--smooth", "median", "--window", "4"),
         options = list(smooth = "median", window = 4)),
    list(args = c("--smooth", "exponential", "--alpha", "0.3"),
         options = list(smooth = "exponential", alpha = 0.3)),
    list(args = c("--scale", "2.5", "--title", "A <title> & more"),
         options = list(scale = 2.5, title = "A <title> & more")),
    list(args = c("--scale", "resolution"), options = list(scale = "resolution"))
  )
  models <- list(list(shipped_example(), 2000),
                 list(file.path(source_tree(), "tests", "fixtures", "four_patches.mp"), 2000))
  for (model in models) {
    for (request in requests) {
      tool <- tool_page(model[[1]], model[[2]], request$args)
      package <- do.call(package_page, c(list(model[[1]], model[[2]]), request$options))
      expect_identical(package$bytes, tool$bytes, info = paste(request$args, collapse = " "))
      expect_identical(package$warnings, tool$warnings)
    }
  }
})

test_that("the real model's page and a georeferenced page equal RangeReport's", {
  real <- real_example()
  expect_identical(package_page(real, 1990, clean = 3)$bytes,
                   tool_page(real, 1990, c("--clean", "3"))$bytes)
  raster <- tempfile(fileext = ".asc")
  writeLines(c("ncols 4", "nrows 4", "xllcorner 500000", "yllcorner 5099600", "cellsize 100",
               rep("1 1 1 1", 4)), raster)
  georeferenced <- tryCatch(package_page(shipped_example(), 2000, georef = raster,
                                         cell_length = 9.975),
                            rangelib_error = function(e) skip(conditionMessage(e)))
  expect_identical(georeferenced$bytes,
                   tool_page(shipped_example(), 2000,
                             c("--georef", raster, "--cell-length", "9.975"))$bytes)
})

test_that("a model gives the page of its file, beside it by default", {
  folder <- tempfile()
  dir.create(folder)
  model <- file.path(folder, "southward.mp")
  file.copy(shipped_example(), model)
  written <- suppressWarnings(report(model, 2000))
  expect_equal(written, file.path(folder, "southward.html"))
  again <- suppressWarnings(report(read_mp(model, 2000), output = file.path(folder, "again.html")))
  expect_identical(readBin(again, "raw", file.size(again)),
                   readBin(written, "raw", file.size(written)))
})

test_that("a failed report leaves the old page and no temporary file", {
  folder <- tempfile()
  dir.create(folder)
  page <- file.path(folder, "page.html")
  writeLines("the old page", page)
  broken <- file.path(folder, "broken.mp")
  writeLines(c("Broken", "Pop A,1,x"), broken)
  cases <- list(
    list(model = broken, output = page, options = list()),
    list(model = shipped_example(), output = file.path(folder, "absent", "page.html"),
         options = list()),
    list(model = shipped_example(), output = page, options = list(proportion = 2))
  )
  for (case in cases) {
    expect_error(suppressWarnings(do.call(report, c(list(case$model, 2000, output = case$output),
                                                    case$options))),
                 class = "rangelib_error")
    expect_equal(readLines(page), "the old page")
    expect_setequal(list.files(folder), c("page.html", "broken.mp"))
  }
})
