\name{risk_summary}
\alias{risk_summary}
\alias{risk_curves}
\alias{crossings}
\title{The figures of a model's replications: summary, risk curves, crossings}
\description{
The tables of \code{RangeMetrics --table summary}, \code{--table risk} and
\code{--table crossings}, read from the result sections after the population blocks: the
expected minimum abundance, the extinction risk, the probabilities of falling below and rising
above the thresholds.
}
\usage{
risk_summary(x, start_year = NULL, ...)
risk_curves(x, start_year = NULL, ...)
crossings(x, start_year = NULL, ...)
}
\arguments{
  \item{x}{a model made by \code{\link{read_mp}}, or the name of an MP file.}
  \item{start_year}{the calendar year of the first time step: needed with a file name.}
  \item{\dots}{options by name, as \code{RangeMetrics} takes them: for \code{risk_curves},
    \code{thresholds}, the abundances at which to give the risk curves (left out or \code{NULL}:
    every distinct value of the replications' minima, maxima and final totals, ascending); the
    library refuses an option that does not apply, with \code{RangeMetrics}'s reason.}
}
\value{
\code{risk_summary}: one row with \code{replications}, \code{time_steps}, \code{first_year},
\code{last_year}, \code{simulated} (the date and time as the file writes them), \code{ema}
(the mean of the replications' minima), \code{ema_sd}, \code{extinction_risk},
\code{quasi_extinction_threshold}, \code{quasi_extinction_risk}, \code{explosion_threshold},
\code{explosion_risk}, \code{final_total}, \code{final_total_sd}, \code{total_change}.

\code{risk_curves}: \code{threshold}, \code{p_min_at_most}, \code{p_final_at_most},
\code{p_max_at_least}, one row per threshold.

\code{crossings}: \code{interval}, \code{last_year}, \code{quasi_extinction},
\code{quasi_extinction_cumulative}, \code{explosion}, \code{explosion_cumulative}, one row per
interval of the file's "Time to cross" section (each interval counted once).

A figure whose section the file lacks is \code{NA}, with one warning of class
\code{rangelib_warning} naming the file and the section.
}
\section{Errors}{
A \code{rangelib_error} naming the file, the section and the line when a section the table needs
is malformed (a wrong number of lines, a field that is not a number, counts above the
replications).
}
\seealso{\code{\link{range_table}}}
\examples{
path <- system.file("extdata", "southward.mp", package = "rangelib")
suppressWarnings(risk_summary(path, 2000))
}
