\name{layers}
\alias{layers}
\title{The range of a model as sf layers}
\description{
The layers \code{RangeExport} writes to a GeoPackage, as a list of \code{sf} objects with the
same fields, field types and geometries for the same options: the patches, the occupied patches
of every year, each year's minimum convex polygon, weighted centroid and edge centroids, and the
track of the weighted centroid.
}
\usage{
layers(x, start_year = NULL, ...)
}
\arguments{
  \item{x}{a model made by \code{\link{read_mp}}, or the name of an MP file.}
  \item{start_year}{the calendar year of the first time step: needed with a file name.}
  \item{\dots}{options by name, as \code{RangeMetrics} takes them (\code{cell_length} for
    \code{--cell-length}); an option left out or \code{NULL} takes the library's default, and
    the library refuses an option that does not apply, with \code{RangeMetrics}'s reason:
    \describe{
      \item{\code{axis}, \code{proportion}, \code{clean}, \code{smooth}, \code{window}, \code{alpha}, \code{scale}, \code{georef}, \code{cell_length}}{as in
        \code{\link{range_table}}.}
    }}
}
\value{
A named list of \code{sf} objects, each with its geometry in the column \code{geom}:
\describe{
  \item{\code{patches}}{one point per patch: \code{patch}.}
  \item{\code{occupied}}{one point per occupied patch and year: \code{year}, \code{date},
    \code{patch}, \code{abundance}.}
  \item{\code{range}}{each year's minimum convex polygon: \code{year}, \code{date}, \code{area}
    (the table's \code{mcp_area}).}
  \item{\code{centroid}}{each year's weighted centroid: \code{year}, \code{date}, \code{total},
    \code{plain_x}, \code{plain_y} (the plain centroid).}
  \item{\code{edges}}{each year's low and high edge centroid: \code{year}, \code{date},
    \code{edge} (\code{"low"} or \code{"high"}).}
  \item{\code{track}}{one line through the weighted centroids in year order:
    \code{first_year}, \code{last_year}.}
}
\code{year}, \code{first_year} and \code{last_year} are integers, \code{date} the first of
January of the year (a \code{Date}, \code{NA} for years outside 1 to 9999, with a warning), the
figures doubles equal to those of \code{\link{range_table}} and \code{\link{occupied}}. A year
without a polygon (fewer than three distinct occupied points) or without a centroid has an empty
geometry. The reference system is the raster's with \code{georef}, and none (\code{NA}) without.
The layers are drawn as the habitat map, north up: without \code{georef} in the file's frame with
y turned, X = x and Y = -y of the tables (which keep the file's coordinates), every figure
computed in that frame, so that the \code{"low"} edge along Y is the southern one.
}
\section{Errors}{
As \code{\link{range_table}}; a \code{rangelib_error} when the package \code{sf} is not
installed.
}
\seealso{\code{\link{range_table}}, \code{\link{occupied}}}
\examples{
if (requireNamespace("sf", quietly = TRUE)) {
  model <- read_mp(system.file("extdata", "southward.mp", package = "rangelib"), 2000)
  map <- layers(model)
  names(map)
  map$centroid
  plot(sf::st_geometry(map$range), border = "grey")
  plot(sf::st_geometry(map$track), add = TRUE)
}
}
