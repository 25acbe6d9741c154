\name{compare}
\alias{compare}
\alias{differences}
\title{Scenarios against a baseline: the comparison table and its year-by-year form}
\description{
The tables of \code{RangeMetrics --table comparison --baseline} and
\code{--table differences --baseline}: how the expected minimum abundance, the risks, the last
year's total, occupied patches and minimum convex polygon, and the range's shift of each file
differ from those of a baseline.
}
\usage{
compare(files, start_year = NULL, baseline = NULL, ..., cores = 1)
differences(files, start_year = NULL, baseline = NULL, ..., cores = 1)
}
\arguments{
  \item{files}{the MP files' names, or models made by \code{\link{read_mp}}, as a character
    vector or a list.}
  \item{start_year}{the calendar year of the first time step of the files given by name.}
  \item{baseline}{the baseline: a file name or a model. Its row comes first, compared with
    itself; a file among \code{files} that names it is not repeated, a file given twice is two
    rows.}
  \item{\dots}{the options of \code{\link{range_table}} by name (\code{axis},
    \code{proportion}, \code{clean}, \code{smooth}, \code{window}, \code{alpha}, \code{scale},
    \code{georef}, \code{cell_length}), applied to every file alike with the library's rules;
    the centroid figures are never smoothed.}
  \item{cores}{the number of processes that read the files (\code{parallel::mclapply}; one on
    Windows); the table is the same for any number.}
}
\value{
\code{compare}: one row per file with \code{file}, \code{ema}, \code{ema_change} (the relative
change against the baseline, \eqn{(X - X_b) / X_b}), \code{extinction_risk},
\code{extinction_risk_difference} (\eqn{X - X_b}), \code{quasi_extinction_risk},
\code{quasi_extinction_risk_difference}, \code{last_total}, \code{last_total_change},
\code{last_occupied}, \code{last_occupied_change}, \code{last_mcp_area},
\code{last_mcp_area_change}, \code{centroid_distance} (between the file's and the baseline's
weighted centroids in the last year), \code{shift_x}, \code{shift_y} (the weighted centroid of
the last year minus the first's), \code{shift_per_decade} and
\code{shift_per_decade_difference}.

\code{differences}: \code{file}, \code{year}, \code{total}, \code{total_change},
\code{occupied}, \code{occupied_change}, \code{mcp_area}, \code{mcp_area_change},
\code{centroid_distance}, one row per file and year, the baseline's rows first.

A field \code{RangeMetrics} leaves empty is \code{NA}: a relative change against 0 or a missing
figure, a risk of a file without its sections (with a warning of class \code{rangelib_warning}
naming the file and the section), a year without individuals.
}
\section{Errors}{
A \code{rangelib_error} naming the file when a file cannot be read, or covers other years than
the baseline (the message names both ranges); the first such file in order is named.
}
\seealso{\code{\link{range_table}}, \code{\link{risk_summary}}}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
suppressWarnings(compare(path, 2000, baseline = path))
}
