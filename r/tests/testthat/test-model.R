# read_mp and what a model shows: years, patches, abundances, print.

# The rows of the occupied patches, rebuilt from the model's patches and abundance matrix.
occupied_from_matrix <- function(model) {
  abundance <- mp_abundance(model)
  patches <- mp_patches(model)
  years <- mp_years(model)
  cells <- which(!is.na(abundance) & abundance > 0, arr.ind = TRUE)
  cells <- cells[order(cells[, "row"], cells[, "col"]), , drop = FALSE]
  data.frame(year = years[cells[, "row"]], patch = patches$patch[cells[, "col"]],
             x = patches$x[cells[, "col"]], y = patches$y[cells[, "col"]],
             abundance = abundance[cells])
}

test_that("the shipped example reads into a model with its years, patches and resolution", {
  model <- read_mp(shipped_example(), 2000)
  expect_s3_class(model, "rangelib_model")
  expect_identical(typeof(model), "externalptr")
  expect_identical(mp_years(model), 2000:2014)
  patches <- mp_patches(model)
  expect_identical(names(patches), c("patch", "x", "y"))
  expect_identical(nrow(patches), 40L)
  # byte order of the names: "Pop 1", "Pop 10", ..., "Pop 19", "Pop 2", ...
  expect_identical(patches$patch[1:3], c("Pop 1", "Pop 10", "Pop 11"))
  expect_identical(patches$patch, sort(patches$patch, method = "radix"))
  abundance <- mp_abundance(model)
  expect_identical(dim(abundance), c(15L, 40L))
  expect_identical(dimnames(abundance), list(as.character(2000:2014), patches$patch))
  expect_false(anyNA(abundance))
  printed <- capture.output(print(model))
  expect_match(printed, "southward.mp", fixed = TRUE, all = FALSE)
  expect_match(printed, "patches: +40$", all = FALSE)
  expect_match(printed, "years: +2000 to 2014 \\(15\\)$", all = FALSE)
  expect_match(printed, "resolution: +1$", all = FALSE)
})

test_that("abundances agree with SiftOccupied's listing", {
  for (case in list(list(shipped_example(), 2000), list(generated_model(9, 7, 25, 3), 1850),
                    list(generated_model(30, 12, 40, 8), -20))) {
    model <- read_mp(case[[1]], case[[2]])
    rows <- occupied_from_matrix(model)
    expect_identical(listing_lines(mp_years(model), rows), sift_listing(case[[1]], case[[2]]),
                     label = basename(case[[1]]))
  }
})

test_that("abundances agree with SiftOccupied's listing on the real example", {
  path <- real_example()
  model <- read_mp(path, 1990)
  expect_identical(listing_lines(mp_years(model), occupied_from_matrix(model)),
                   sift_listing(path, 1990))
})

test_that("a patch without a value for a year is NA there, and only there", {
  # Patch A's results block is there twice and patch B's not at all.
  path <- write_mp(c("Map 1.5 km", "Pop A,1,2", "Pop B,3,4", "Pop C,5,6", "Migration",
                     "Pop. ALL", "9.0", "9.0", "9.0", "Pop. 1", "4.0", "0.0", "2.5",
                     "Pop. 3", "1.0", "7.0", "0.0", "Pop. 1", "4.0", "0.0", "2.5"))
  model <- read_mp(path, 1990)
  expected <- matrix(c(4, 0, 2.5, NA, NA, NA, 1, 7, 0), nrow = 3,
                     dimnames = list(c("1990", "1991", "1992"), c("Pop A", "Pop B", "Pop C")))
  expect_identical(mp_abundance(model), expected)
  expect_output(print(model), "resolution: 1.5")
})

test_that("a file without simulation results gives a model without years", {
  model <- read_mp(write_mp(c("Pop A,1,2", "Pop B,3,4", "Migration")), 2000)
  expect_identical(mp_years(model), integer())
  expect_identical(nrow(mp_patches(model)), 2L)
  expect_identical(dim(mp_abundance(model)), c(0L, 2L))
  expect_output(print(model), "years: +none")
})

test_that("a model restored from a file, or dropped, fails cleanly or is freed", {
  model <- read_mp(shipped_example(), 2000)
  saved <- tempfile(fileext = ".rds")
  saveRDS(model, saved)
  restored <- readRDS(saved)
  for (use in list(mp_years, mp_patches, mp_abundance, print, range_table, occupied)) {
    expect_error(use(restored), "no longer in memory", class = "rangelib_error")
  }
  rm(model)
  for (i in 1:20) read_mp(shipped_example(), 2000)
  expect_silent(gc())
  expect_identical(mp_years(read_mp(shipped_example(), 2000))[1], 2000L)
})

test_that("accessors refuse what is not a model", {
  for (not_model in list(NULL, 1, "file.mp", structure(list(), class = "rangelib_model"))) {
    expect_error(mp_years(not_model), "Not a model made by read_mp", class = "rangelib_error")
  }
})
