library(testthat)
library(rangelib)

test_check("rangelib")
