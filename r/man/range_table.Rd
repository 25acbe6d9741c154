\name{range_table}
\alias{range_table}
\title{Per-year range statistics of a model}
\description{
The table \code{RangeMetrics} writes, as a data frame: one row per year with the total
abundance, the number of occupied patches, the plain and abundance-weighted centroids, the area
of the minimum convex polygon, the edge centroids and the yearly shift of the weighted centroid.
}
\usage{
range_table(x, start_year = NULL, ...)
}
\arguments{
  \item{x}{a model made by \code{\link{read_mp}}, or the name of an MP file.}
  \item{start_year}{the calendar year of the first time step: needed with a file name; with a
    model it may only repeat the year the model was read with.}
  \item{\dots}{options by name, as \code{RangeMetrics} takes them (\code{cell_length} for
    \code{--cell-length}); an option left out or \code{NULL} takes the library's default, and
    the library refuses an option that does not apply, with \code{RangeMetrics}'s reason:
    \describe{
      \item{\code{axis}}{\code{"X"} or \code{"Y"} (either case): the axis along which the edges lie.}
      \item{\code{proportion}}{the share of the year's total abundance in each edge, above 0 and at most
        1.}
      \item{\code{clean}}{\code{NULL}, or a whole number: first drop the patches that never hold
        individuals in this many consecutive years.}
      \item{\code{smooth}}{how the centroid, weighted centroid and edge series (and so the shifts) are
        smoothed: \code{"median"} (running median) or \code{"mean"} (moving average) over
        \code{window} years, or \code{"exponential"} with weight \code{alpha}.}
      \item{\code{window}}{years in a window of \code{"median"} or \code{"mean"}; each window's value goes
        to its middle year (the earlier one for an even window). Give it only with those.}
      \item{\code{alpha}}{the weight of the newest year in \code{"exponential"}, from 0 to 1. Give it only
        with that method.}
      \item{\code{scale}}{a positive factor for every coordinate figure (areas take its square), or
        \code{"resolution"} for the file's map resolution.}
      \item{\code{columns}}{\code{NULL} for the default columns, or the names of the columns wanted, in
        order. Besides those below there are \code{total_sd}, \code{total_min}, \code{total_max}
        (the total's statistics across the replications, from the file's \code{"Pop. ALL"} block) and
        \code{occupied_mean}, \code{occupied_sd}, \code{occupied_min}, \code{occupied_max} (from its
        \code{"Occupancy"} section), only when named: \code{NA} with one warning when the file lacks
        the section, an error naming the file, section and line when it is malformed.}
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
A data frame with the columns \code{year}, \code{total}, \code{occupied}, \code{centroid_x},
\code{centroid_y}, \code{weighted_x}, \code{weighted_y}, \code{mcp_area}, \code{low_edge_x},
\code{low_edge_y}, \code{high_edge_x}, \code{high_edge_y}, \code{shift_x}, \code{shift_y} (or
those chosen). \code{year} and \code{occupied} are integers, the rest doubles equal to the
figures of \code{RangeMetrics} for the same file and options: \code{NaN} where it writes
\code{NaN} (the centroids of a year without individuals), \code{NA} where it leaves the field
empty (the first year of the shifts, the years a smoothing window leaves out). With
\code{georef} the areas are in square kilometres for a reference system in metres and
\code{NaN} for a geographic one (with a warning), and the attribute \code{"crs"} holds the
raster's reference system as WKT.
}
\section{Errors}{
A \code{rangelib_error} for a bad option, and with the message of \code{RangeMetrics} for a file
it refuses: one without simulation results, or one in which a patch lacks a year the file
covers. A \code{rangelib_error} naming the raster and the reason for a raster that cannot be
read, has no geotransform, is rotated or has cells that are not square, or for a package built
without GDAL.
}
\seealso{\code{\link{occupied}}, \code{\link{range_tables}}, \code{\link{layers}}}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
model <- read_mp(path, 2000)
head(range_table(model))
range_table(model, columns = c("year", "weighted_y", "shift_y"),
            smooth = "mean", window = 5)
range_table(path, 2000, axis = "x", proportion = 0.25)[, c("year", "low_edge_x")]
}
