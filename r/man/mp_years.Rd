\name{mp_years}
\alias{mp_years}
\alias{mp_patches}
\alias{mp_abundance}
\title{What a model holds: years, patches and abundances}
\description{
The years a model covers, its patches with their coordinates, and the abundance of every patch
in every year.
}
\usage{
mp_years(m)
mp_patches(m)
mp_abundance(m, statistic = c("mean", "sd", "min", "max"))
}
\arguments{
  \item{m}{a model made by \code{\link{read_mp}}.}
  \item{statistic}{which statistic across the replications of every value line:
    \code{"mean"} (the abundance), or the standard deviation (\code{"sd"}), minimum
    (\code{"min"}) or maximum (\code{"max"}) of a model read with \code{spread = TRUE}.}
}
\value{
\code{mp_years}: an integer vector, the consecutive years from the first to the last year of any
patch's series; empty for a file without simulation results.

\code{mp_patches}: a data frame with columns \code{patch} (the name), \code{x} and \code{y}, one
row per patch in the order \code{SiftOccupied} lists them (the byte order of the names).

\code{mp_abundance}: a numeric matrix with one row per year and one column per patch, in the
orders above, named by year and patch; \code{NA} where a patch holds no value for the year (and,
for the spread, where the file's value line holds no such number).
}
\examples{
model <- read_mp(system.file("extdata", "southward.mp", package = "rangelib"), 2000)
range(mp_years(model))
head(mp_patches(model))
abundance <- mp_abundance(model)
abundance[1:3, 1:4]
colSums(abundance > 0)[1:4]   # years in which each patch is occupied
}
