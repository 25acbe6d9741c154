\name{read_mp}
\alias{read_mp}
\alias{print.rangelib_model}
\title{Read an MP file into a model}
\description{
Reads the patches, their coordinates, the map resolution and the simulated abundances of an MP
file with the library's reader. The model stays in C++ memory and is freed when R collects the
object.
}
\usage{
read_mp(path, start_year, spread = FALSE)

\method{print}{rangelib_model}(x, ...)
}
\arguments{
  \item{path}{the MP file's name (a leading \code{~} is expanded).}
  \item{start_year}{the calendar year of the model's first time step: a whole number from
    -2147483648 to 2147483647.}
  \item{spread}{\code{TRUE} to keep, beside the mean, the standard deviation, minimum and
    maximum across the replications of every value line (\code{mp_abundance(m, "sd")},
    \code{"min"}, \code{"max"}); it takes about four times the memory of the means.}
  \item{x}{a model made by \code{read_mp}.}
  \item{...}{ignored.}
}
\details{
Every file the reader accepts gives a model: a patch without a value for some year shows
\code{NA} there in \code{\link{mp_abundance}}, and a file without simulation results gives a
model without years. \code{\link{range_table}} and \code{\link{occupied}} refuse such models, as
\code{RangeMetrics} refuses the files.

The file is read on a thread of its own while R waits: an interrupt (Ctrl-C) ends the wait at
once and the abandoned read finishes in the background.

A model cannot be saved with \code{saveRDS} or sent to another R process: what arrives holds
nothing, and using it raises an error that says so.
}
\value{
\code{read_mp}: an object of class \code{rangelib_model} (an external pointer).
\code{print} shows the file, the number of patches, the years and the map resolution, and
returns \code{x} invisibly.
}
\section{Errors}{
An error of class \code{rangelib_error} with the message \code{RangeMetrics} prints: for
instance \code{Cannot open "file": No such file or directory}, \code{Patch does not exist} (a
results block names a patch the population list lacks), or that the results section ends early.
}
\seealso{\code{\link{mp_years}}, \code{\link{range_table}}, \code{\link{occupied}}}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
model <- read_mp(path, 2000)
print(model)
}
