\name{range_tables}
\alias{range_tables}
\title{Range tables of many files}
\description{
\code{\link{range_table}} for each file, bound into one data frame whose first column names the
file; with \code{cores} above 1 the files are read in parallel with R's \pkg{parallel} package.
}
\usage{
range_tables(paths, start_year, ..., cores = 1)
}
\arguments{
  \item{paths}{the MP files' names.}
  \item{start_year}{one start year for all files, or one for each.}
  \item{...}{options of \code{\link{range_table}}, the same for every file.}
  \item{cores}{the number of files read at once: forked processes
    (\code{\link[parallel]{mclapply}}), or a socket cluster on Windows.}
}
\value{
A data frame: a column \code{file} (the name as given), then the columns of
\code{\link{range_table}}, the files' rows in the order of \code{paths}. The result is the same
for any \code{cores}: the same rows, and the first failing file (in the order of \code{paths})
gives the error, its warnings first.
}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
both <- range_tables(c(path, path), c(2000, 2100), columns = c("year", "total"))
both[c(1, 16), ]
}
