\name{report}
\alias{report}
\title{RangeReport's page of a model}
\description{
Writes the HTML page \code{RangeReport} writes, byte for byte for the same request: one file that
opens offline in any browser, with a map of the patches year by year, charts of the yearly
figures, the yearly table and the figures of the replications.
}
\usage{
report(x, start_year = NULL, output = NULL, title = NULL, ...)
}
\arguments{
  \item{x}{the name of an MP file, or a model made by \code{\link{read_mp}} (its file is read
    again).}
  \item{start_year}{the calendar year of the first time step: needed with a file name.}
  \item{output}{the page's file; by default the model's name with \code{.html} in place of its
    extension.}
  \item{title}{the heading of the page; by default the file's name.}
  \item{...}{the options of \code{RangeReport}, named as in \code{\link{range_table}}:
    \code{axis}, \code{proportion}, \code{clean}, \code{smooth}, \code{window},
    \code{alpha}, \code{scale}, \code{georef}, \code{cell_length}, with its defaults and its
    rules.}
}
\value{
The page's file name, invisibly. The page is written to a temporary file beside it and renamed
over it when complete: a failure leaves an existing page as it was.
}
\section{Errors}{
As \code{\link{range_table}}, and a \code{rangelib_error} when the page cannot be written. The
report's warnings are \code{rangelib_warning} conditions, with \code{RangeReport}'s texts.
}
\seealso{\code{\link{range_table}}}
\examples{
page <- report(system.file("extdata", "southward.mp", package = "rangelib"), 2000,
               output = tempfile(fileext = ".html"))
file.size(page) > 0
}
