\name{red_list}
\alias{red_list}
\title{The figures of the Red List criteria}
\description{
The table of \code{RangeMetrics --table redlist}: one row per figure of the quantitative Red
List criteria that the projection holds (A3, B1, B2, the Bb changes, C1, D, E) with the category
whose threshold it meets and a note saying what only the assessor can add, and a last row
\code{overall}.
}
\usage{
red_list(x, start_year = NULL, generation_length = NULL, ...)
}
\arguments{
  \item{x}{a model made by \code{\link{read_mp}}, or the name of an MP file.}
  \item{start_year}{the calendar year of the first time step: needed with a file name.}
  \item{generation_length}{the generation length in years (required, above 0).}
  \item{\dots}{options by name, as \code{RangeMetrics} takes them: \code{assessment_year} (the
    year the assessment stands at; default the file's first year), \code{scale} or
    \code{georef} with \code{cell_length} (the figures need coordinates in km), \code{clean}.}
}
\value{
A data frame with \code{criterion}, \code{figure}, \code{value}, \code{unit},
\code{first_year}, \code{last_year}, \code{category} and \code{note}; \code{NA} where
\code{RangeMetrics} leaves a field empty.
}
\section{Errors}{
A \code{rangelib_error} with \code{RangeMetrics}'s reason for a request it refuses (no
generation length, coordinates without km), and naming the file and its years for an
assessment year outside them.
}
\seealso{\code{\link{risk_summary}}, \code{\link{range_table}}}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
suppressWarnings(red_list(path, 2000, generation_length = 3, scale = 1))
}
