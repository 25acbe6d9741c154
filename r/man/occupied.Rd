\name{occupied}
\alias{occupied}
\title{The occupied patches of every year}
\description{
One row per year and patch with an abundance above 0: the rows of
\code{RangeMetrics --table patches}, in the order \code{SiftOccupied} lists them.
}
\usage{
occupied(x, start_year = NULL, ...)
}
\arguments{
  \item{x}{a model made by \code{\link{read_mp}}, or the name of an MP file.}
  \item{start_year}{the calendar year of the first time step: needed with a file name.}
  \item{\dots}{options by name, as \code{RangeMetrics} takes them (\code{cell_length} for
    \code{--cell-length}); an option left out or \code{NULL} takes the library's default, and
    the library refuses an option that does not apply, with \code{RangeMetrics}'s reason:
    \describe{
      \item{\code{scale}}{a positive factor for the coordinates, or \code{"resolution"} for the file's map
        resolution.}
      \item{\code{georef}}{\code{NULL}, or the file name of the habitat raster the patches were identified
        on (GeoTIFF, ASCII grid: any raster GDAL reads): every coordinate figure is then in the
        raster's reference system, X east and Y north, as \code{RangeMetrics --georef} gives it. A
        patch at \eqn{(x, y)} lies at \eqn{left - c/2 + (c/L) x}, \eqn{top + c/2 - (c/L) y} on a
        raster of west edge \eqn{left}, north edge \eqn{top} and cell size \eqn{c}. Excludes
        \code{scale}.}
      \item{\code{cell_length}}{the cell length \eqn{L} the patches were identified with: needed with
        \code{georef}, and only with it.}
    }}
}
\value{
A data frame with columns \code{year} (integer), \code{patch} (the name), \code{x}, \code{y} and
\code{abundance}, years ascending and patches in byte order of their names within a year. With
\code{georef}, \code{x} and \code{y} are the raster's coordinates and the attribute
\code{"crs"} holds its reference system as WKT.
}
\section{Errors}{
A \code{rangelib_error} with the message of \code{RangeMetrics} for a file without simulation
results or with a patch lacking a year, and naming the raster and the reason for a raster
\code{georef} cannot take.
}
\seealso{\code{\link{range_table}}, \code{\link{mp_abundance}}}
\examples{
model <- read_mp(system.file("extdata", "southward.mp", package = "rangelib"), 2000)
rows <- occupied(model)
head(rows)
table(rows$year)[1:5]   # occupied patches per year
}
