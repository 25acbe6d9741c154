\name{occupied}
\alias{occupied}
\title{The occupied patches of every year}
\description{
One row per year and patch with an abundance above 0: the rows of
\code{RangeMetrics --table patches}, in the order \code{SiftOccupied} lists them.
}
\usage{
occupied(x, start_year = NULL, scale = 1)
}
\arguments{
  \item{x}{a model made by \code{\link{read_mp}}, or the name of an MP file.}
  \item{start_year}{the calendar year of the first time step: needed with a file name.}
  \item{scale}{a positive factor for the coordinates, or \code{"resolution"} for the file's map
    resolution.}
}
\value{
A data frame with columns \code{year} (integer), \code{patch} (the name), \code{x}, \code{y} and
\code{abundance}, years ascending and patches in byte order of their names within a year.
}
\section{Errors}{
A \code{rangelib_error} with the message of \code{RangeMetrics} for a file without simulation
results or with a patch lacking a year.
}
\seealso{\code{\link{range_table}}, \code{\link{mp_abundance}}}
\examples{
model <- read_mp(system.file("extdata", "southward.mp", package = "rangelib"), 2000)
rows <- occupied(model)
head(rows)
table(rows$year)[1:5]   # occupied patches per year
}
