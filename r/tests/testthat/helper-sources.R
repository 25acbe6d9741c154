# What the tests compare with: the project's command-line tools, its real example model and its
# fuzz regression inputs, found through RANGELIB_SOURCE_TREE (the root of the project's tree, with
# the tools built in build/, as bash scripts/build.sh leaves them). Tests that need them are
# skipped with a message when they are not there.

source_tree <- function() {
  tree <- Sys.getenv("RANGELIB_SOURCE_TREE")
  if (!nzchar(tree)) skip("RANGELIB_SOURCE_TREE is not set: the project's tree is needed")
  if (!dir.exists(tree)) skip(sprintf("RANGELIB_SOURCE_TREE (%s) is no directory", tree))
  normalizePath(tree)
}

tool_path <- function(name) {
  path <- file.path(source_tree(), "build", name)
  if (!file.exists(path)) skip(sprintf("%s is not built: run bash scripts/build.sh", path))
  path
}

# Runs a tool; its standard output goes to a file.
run_tool <- function(name, args) {
  out <- tempfile(fileext = ".out")
  err <- tempfile(fileext = ".err")
  status <- system2(tool_path(name), shQuote(args), stdout = out, stderr = err)
  list(status = status, out = out, err = readLines(err, warn = FALSE))
}

tool_accepts <- function(name, option) {
  any(grepl(option, readLines(run_tool(name, "--help")$out, warn = FALSE), fixed = TRUE))
}

shipped_example <- function() system.file("extdata", "southward.mp", package = "rangelib")

# The real model, beside the project's tree (RANGELIB_SHARED_DATA names another folder).
real_example <- function() {
  folder <- Sys.getenv("RANGELIB_SHARED_DATA")
  if (!nzchar(folder)) folder <- file.path(dirname(source_tree()), "shared", "data")
  path <- file.path(folder, "example.mp")
  if (!file.exists(path)) skip(sprintf("the real example model %s is absent", path))
  path
}

# A model made by the project's generator: a grid of patches whose occupied band moves south (towards growing y).
generated_model <- function(columns, rows, steps, seed) {
  path <- file.path(tempdir(), sprintf("generated-%d-%d-%d-%d.mp", columns, rows, steps, seed))
  if (!file.exists(path)) {
    status <- system2(tool_path("GenerateMP"), c(shQuote(path), columns, rows, steps, seed),
                      stdout = FALSE)
    if (status != 0) stop("GenerateMP failed")
  }
  path
}

write_mp <- function(lines) {
  path <- tempfile(fileext = ".mp")
  writeLines(lines, path)
  path
}

# Reads a table the tools wrote. R's own number reader rounds some 17-digit texts to a
# neighbouring double, so the numbers are read exactly by the package (an empty field is NA).
read_tool_csv <- function(path) {
  text <- read.csv(path, colClasses = "character", check.names = FALSE, na.strings = character())
  for (name in names(text)) {
    text[[name]] <- if (name %in% c("year", "occupied", "last_occupied")) {
      as.integer(text[[name]])
    } else if (name %in% c("patch", "file", "simulated")) {
      text[[name]]
    } else {
      exact <- rangelib:::.exact_numbers(text[[name]])
      if (inherits(exact, "rangelib_failure")) stop(exact)
      exact
    }
  }
  text
}

# RangeMetrics's table for these options, read exactly.
rangemetrics_table <- function(path, start_year, options) {
  run <- run_tool("RangeMetrics", c(path, start_year, options))
  if (run$status != 0) stop(paste(run$err, collapse = "\n"))
  read_tool_csv(run$out)
}

# Every cell equal: the same doubles, NaN where the table has NaN and NA where it is empty.
expect_same_table <- function(table, expected) {
  expect_identical(names(table), names(expected))
  expect_identical(nrow(table), nrow(expected))
  for (name in names(expected)) {
    expect_identical(table[[name]], expected[[name]], label = sprintf("column %s", name))
  }
}

# The listing SiftOccupied writes, rebuilt from R values: "year:x,y,abundance ..." with "%g".
listing_lines <- function(years, rows) {
  vapply(years, function(year) {
    r <- rows[rows$year == year, ]
    paste0(year, ":", paste0(sprintf("%g,%g,%g ", r$x, r$y, r$abundance), collapse = ""))
  }, "")
}

sift_listing <- function(path, start_year) {
  run <- run_tool("SiftOccupied", c(path, start_year))
  if (run$status != 0) stop(paste(run$err, collapse = "\n"))
  readLines(run$out)
}
