# Bad files and options: R errors of class rangelib_error with RangeMetrics's messages, and a
# session that goes on.

population <- c("Pop A,1,2", "Pop B,3,4", "Migration")

# Each bad file: its lines (or a path), where it fails (on reading, or on the tables only) and
# the message; %s stands for the file's name.
bad_files <- list(
  list(name = "missing file", path = file.path(tempdir(), "no-such.mp"), at = "read",
       message = "Cannot open \"%s\": No such file or directory"),
  list(name = "directory", path = tempdir(), at = "read",
       message = "Cannot read \"%s\": Is a directory"),
  list(name = "block of an unknown patch", at = "read", message = "Patch does not exist",
       lines = c(population, "Pop. ALL", "10", "10", "Pop. 1", "10", "10", "Pop. 7", "10", "10")),
  list(name = "truncated results", at = "read",
       message = "\"%s\": the results section ends early: the block \"Pop. 2\" holds 1 of its 2 values",
       lines = c(population, "Pop. ALL", "10", "10", "Pop. 1", "10", "10", "Pop. 2", "10")),
  list(name = "missing blocks", at = "read",
       message = "\"%s\": the results section ends early: 1 of the 2 population blocks are present",
       lines = c(population, "Pop. ALL", "10", "10", "Pop. 1", "10", "10")),
  list(name = "last year beyond 32 bits", at = "read", start_year = 2147483647,
       message = paste0("\"%s\": the last year, 2147483647 + 2 time steps - 1 = 2147483648, ",
                        "lies beyond the largest year, 2147483647"),
       lines = c(population, "Pop. ALL", "10", "10", "Pop. 1", "10", "10", "Pop. 2", "10", "10")),
  list(name = "repeated block", at = "table",
       message = paste0("\"%s\": patch \"Pop B\" has no abundance for 2000 ",
                        "(its results block is missing or repeated)"),
       lines = c(population, "Pop. ALL", "10", "10", "Pop. 1", "10", "10", "Pop. 1", "10", "10")),
  list(name = "no results", at = "table",
       message = "\"%s\": the file holds no simulation results", lines = population)
)

test_that("each kind of bad file gives a rangelib_error with RangeMetrics's message", {
  good <- shipped_example()
  for (bad in bad_files) {
    path <- if (is.null(bad$lines)) bad$path else write_mp(bad$lines)
    year <- if (is.null(bad$start_year)) 2000 else bad$start_year
    message <- gsub("%s", path, bad$message, fixed = TRUE)
    if (bad$at == "read") {
      expect_error(read_mp(path, year), message, fixed = TRUE, class = "rangelib_error",
                   label = bad$name)
    } else {
      model <- read_mp(path, year)
      expect_error(range_table(model), message, fixed = TRUE, class = "rangelib_error",
                   label = bad$name)
      expect_error(occupied(model), message, fixed = TRUE, class = "rangelib_error",
                   label = bad$name)
    }
    expect_error(range_table(path, year), message, fixed = TRUE, class = "rangelib_error")
    # the session goes on
    expect_identical(nrow(range_table(good, 2000)), 15L)
  }
})

test_that("RangeMetrics prints the same messages for the bad files", {
  tool_path("RangeMetrics")
  for (bad in bad_files) {
    path <- if (is.null(bad$lines)) bad$path else write_mp(bad$lines)
    year <- if (is.null(bad$start_year)) 2000 else bad$start_year
    run <- run_tool("RangeMetrics", c(path, year))
    if (bad$at == "table" && run$status == 0) next  # a RangeMetrics that takes such files
    expect_identical(run$status, 2L, label = bad$name)
    caught <- tryCatch(range_table(path, year), rangelib_error = conditionMessage)
    expect_identical(caught, run$err[1], label = bad$name)
  }
})

test_that("a start year outside 32 bits and bad arguments are refused", {
  path <- shipped_example()
  model <- read_mp(path, 2000)
  cases <- list(
    list(quote(read_mp(path, 3e9)),
         "The start year 3000000000 lies outside the range of years, -2147483648 to 2147483647"),
    list(quote(read_mp(path, 2000.5)), "start_year: 2000.5 is not a whole number"),
    list(quote(read_mp(path, "2000")), "start_year: \"2000\" is not a whole number"),
    list(quote(read_mp(c(path, path), 2000)), "path: give the MP file's name"),
    list(quote(range_table(path)), "start_year: give the calendar year of the first time step"),
    list(quote(range_table(model, 1999)), "the model was read with start year 2000"),
    list(quote(range_table(model, proportion = 2)), "proportion: 2 lies outside (0, 1]"),
    list(quote(range_table(model, proportion = "x")), "proportion: \"x\" is not a decimal number"),
    list(quote(range_table(model, clean = 0)), "clean: 0 lies outside 1 to 2147483647"),
    list(quote(range_table(model, window = 2)), "window: applies only to smooth = \"median\" or \"mean\""),
    list(quote(range_table(model, alpha = 0.2)), "alpha: applies only to smooth = \"exponential\""),
    list(quote(range_table(model, smooth = "exponential", alpha = 3)), "alpha: 3 lies outside [0, 1]"),
    list(quote(range_table(model, smooth = "spline")),
         "smooth: spline not in {none,median,mean,exponential}"),
    list(quote(range_table(model, axis = "Z")), "axis: Z not in {X,Y}"),
    list(quote(range_table(model, axis = 1)), "axis: 1 not in {X,Y}"),
    list(quote(range_table(model, window = 2.5, smooth = "mean")), "window: 2.5 is not a whole number"),
    list(quote(range_table(model, columns = character())), "columns: no column given"),
    list(quote(range_tables(path, 2000, proportion = 0)), "proportion: 0 lies outside (0, 1]"),
    list(quote(range_table(model, columns = c("year", "foo"))),
         "columns: 'foo' is no column; the columns are year,total,occupied,"),
    list(quote(range_table(model, columns = c("year", "year"))), "columns: 'year' is listed twice"),
    list(quote(occupied(model, smooth = "mean")), "smooth: applies only to range_table()"),
    list(quote(risk_summary(path, 2000, columns = "year")), "columns: applies only to range_table()"),
    list(quote(range_table(model, thresholds = 1)), "thresholds: applies only to risk_curves()"),
    list(quote(range_table(model, colour = "red")), "colour: no such option; the options are axis,"),
    list(quote(range_table(model, georef = "r.tif")), "georef requires cell_length"),
    list(quote(range_table(model, scale = 2, georef = "r.tif", cell_length = 1)),
         "scale excludes georef"),
    list(quote(range_table(model, scale = 0)), "scale: 0 is not above 0"),
    list(quote(occupied(model, scale = "km")), "scale: \"km\" is neither a decimal number nor 'resolution'"),
    list(quote(range_tables(path, 2000, cores = 0)), "cores: 0 lies outside 1 to 2147483647")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, class = "rangelib_error",
                 label = deparse1(case[[1]]))
  }
})

test_that("bad option values are refused with RangeMetrics's reasons", {
  tool_path("RangeMetrics")
  path <- shipped_example()
  # The option as R takes it and as RangeMetrics takes it: the reasons are the library's.
  cases <- list(
    list(r = list(axis = "z"), cli = c("--axis", "z")),
    list(r = list(proportion = 2), cli = c("--proportion", "2")),
    list(r = list(proportion = 0), cli = c("--proportion", "0")),
    list(r = list(clean = 0), cli = c("--clean", "0")),
    list(r = list(smooth = "cubic"), cli = c("--smooth", "cubic")),
    list(r = list(smooth = "mean", window = 0), cli = c("--smooth", "mean", "--window", "0")),
    list(r = list(smooth = "exponential", alpha = 2), cli = c("--smooth", "exponential", "--alpha", "2")),
    list(r = list(scale = 0), cli = c("--scale", "0")),
    list(r = list(scale = -2), cli = c("--scale", "-2")),
    list(r = list(columns = c("year", "total", "year")), cli = c("--columns", "year,total,year"))
  )
  for (case in cases) {
    run <- run_tool("RangeMetrics", c(path, "2000", case$cli))
    expect_identical(run$status, 1L)
    caught <- tryCatch(do.call(range_table, c(list(path, 2000), case$r)),
                       rangelib_error = conditionMessage)
    expect_identical(caught, sub("^RangeMetrics: --", "", run$err[1]),
                     label = paste(case$cli, collapse = " "))
  }
})

test_that("the fuzz regression inputs and hostile bytes do not crash R", {
  regressions <- file.path(source_tree(), "fuzz", "regressions")
  inputs <- list.files(regressions, full.names = TRUE)
  if (length(inputs) == 0) skip(sprintf("no fuzz regression inputs in %s", regressions))
  # A regression input: four bytes of start year (little-endian), then the MP text.
  cases <- lapply(inputs, function(input) {
    bytes <- readBin(input, "raw", file.size(input))
    year <- if (length(bytes) >= 4) readBin(bytes[1:4], "integer", size = 4, endian = "little") else 0L
    list(year = if (is.na(year)) -2147483648 else year, bytes = bytes[-(1:min(4, length(bytes)))])
  })
  set.seed(11)
  for (i in 1:20) {
    text <- c(charToRaw("Pop A,1,2\nPop\001"), as.raw(0), charToRaw("B,3,4\nMigration\nPop. ALL\n"),
              as.raw(sample(c(0:255, rep(c(10, 44, 46, 48:57), 20)), 400, replace = TRUE)))
    cases[[length(cases) + 1]] <- list(year = sample(c(-2147483648, 0, 2000, 2147483647), 1),
                                       bytes = text)
  }
  outcomes <- character()
  for (case in cases) {
    path <- tempfile(fileext = ".mp")
    writeBin(case$bytes, path)
    outcome <- tryCatch({
      model <- read_mp(path, case$year)
      capture.output(print(model))
      mp_abundance(model)
      mp_patches(model)
      suppressWarnings(range_table(model, smooth = "median"))
      occupied(model)
      "tables"
    }, rangelib_error = function(e) "rangelib_error")
    outcomes <- c(outcomes, outcome)
  }
  expect_true(all(outcomes %in% c("tables", "rangelib_error")))
  expect_identical(nrow(range_table(shipped_example(), 2000)), 15L)
})

test_that("names with NUL bytes are shown escaped", {
  path <- tempfile(fileext = ".mp")
  writeBin(c(charToRaw("Pop A"), as.raw(0), charToRaw("1,1,2\nMigration\n")), path)
  expect_identical(mp_patches(read_mp(path, 2000))$patch, "Pop A\\01")
})

test_that("an interrupt ends a read at once and leaves the session usable", {
  skip_on_os("windows")
  # A read from a named pipe that nobody writes to waits for ever: only an interrupt ends it.
  pipe <- tempfile()
  if (system2("mkfifo", pipe) != 0) skip("mkfifo is not available")
  system(sprintf("(sleep 1; kill -INT %d) >/dev/null 2>&1 &", Sys.getpid()))
  outcome <- tryCatch(read_mp(pipe, 2000), interrupt = function(e) "interrupted")
  expect_identical(outcome, "interrupted")
  # The abandoned read gets its input and ends in the background.
  writer <- fifo(pipe, "w", blocking = TRUE)
  writeLines(c("Pop A,1,2", "Migration"), writer)
  close(writer)
  expect_identical(nrow(range_table(shipped_example(), 2000)), 15L)
})

test_that("a file too large for the memory is an error naming it and what it needs", {
  skip_on_os(c("windows", "mac", "solaris"))
  prlimit <- Sys.which("prlimit")
  if (!nzchar(prlimit) || !file.exists("/proc/self/status")) skip("needs prlimit and /proc")
  # 4000 patches of 5000 time steps: 20 million values (160 MB once read) in 60 MB of text.
  path <- tempfile(fileext = ".mp")
  block <- paste0(rep("10\n", 5000), collapse = "")
  out <- file(path, "w")
  cat("Metapopulation input file (5.1)\nToo large for the limit\n1.0\n", file = out)
  cat(sprintf("Pop %d,%d,%d\n", 1:4000, 1:4000 %% 64, 1:4000 %/% 64), sep = "", file = out)
  cat("Migration\nPop. ALL\n", block, sep = "", file = out)
  for (p in 1:4000) cat("Pop. ", p, "\n", block, sep = "", file = out)
  close(out)
  on.exit(unlink(path))
  # A child R whose address space is limited to 32 MB more than it holds once the package is
  # loaded; one arena of the C library's allocator, so that where the limit is met does not
  # depend on the threads' timing.
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(rangelib)",
    "path <- commandArgs(TRUE)[1]",
    "status <- grep('^VmSize:', readLines('/proc/self/status'), value = TRUE)",
    "held <- as.numeric(regmatches(status, regexpr('[0-9]+', status)))",
    "limit <- sprintf('--as=%.0f:', (held + 32 * 1024) * 1024)",
    sprintf("if (system2('%s', c(paste0('--pid=', Sys.getpid()), limit)) != 0) quit(status = 3)",
            prlimit),
    "for (call in list(function() read_mp(path, 2000), function() range_table(path, 2000)))",
    "  cat(tryCatch({ call(); 'read' }, rangelib_error = function(e) conditionMessage(e)), '\\n',",
    "      sep = '')"), script)
  output <- system2(file.path(R.home("bin"), "Rscript"), c(shQuote(script), shQuote(path)),
                    stdout = TRUE, stderr = TRUE,
                    env = c(paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep)),
                            "MALLOC_ARENA_MAX=1"))
  expect_null(attr(output, "status"))
  expect_length(output, 2)
  expected <- paste0("^\\Q\"", path, "\": not enough memory to read the file (it needs about ",
                     "\\E1[5-9]0 MB\\)$")
  for (line in output) expect_match(line, expected, perl = TRUE)
})
