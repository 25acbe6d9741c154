\name{rangelib-package}
\alias{rangelib-package}
\alias{rangelib}
\alias{rangelib_error}
\alias{rangelib_warning}
\docType{package}
\title{Range statistics of metapopulation model files}
\description{
Reads MP files (the text files in which a metapopulation model keeps its patches, their map
coordinates and the simulated abundance of every patch at every time step) with the project's C++
range-analysis library, and returns the per-year range statistics and the occupied patches as
data frames. The figures are those of the command-line tool \code{RangeMetrics}, double for
double.

\code{\link{read_mp}} reads a file into a model; \code{\link{mp_years}}, \code{\link{mp_patches}}
and \code{\link{mp_abundance}} show what it holds; \code{\link{range_table}} and
\code{\link{occupied}} compute the tables; \code{\link{range_tables}} does it for many files at
once.
}
\section{Conditions}{
Every failure of the library (a file that cannot be read or is malformed, a model the tables
refuse) and every bad argument is signalled as an error of class \code{rangelib_error}, with the
message \code{RangeMetrics} prints for the same file. Notes on a table (a smoothing window longer
than the series, a resolution asked for that the file lacks) are warnings of class
\code{rangelib_warning}.
}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
model <- read_mp(path, 2000)
model
head(range_table(model))
tryCatch(read_mp("no-such-file.mp", 2000),
         rangelib_error = function(e) conditionMessage(e))
}
\keyword{package}
