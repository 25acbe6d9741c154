# The southward shift of the shipped example model, drawn with ggplot2: the occupied patches of
# four years (point size: abundance), the abundance-weighted centroid (cross) and the low and
# high edges along y (dashed lines) that range_table computes.
#
#   Rscript examples/range_shift.R [output.png]     (default: docs/range-shift.png)
library(rangelib)
library(ggplot2)

args <- commandArgs(trailingOnly = TRUE)
output <- if (length(args) > 0) args[[1]] else file.path("docs", "range-shift.png")

model <- read_mp(system.file("extdata", "southward.mp", package = "rangelib"), 2000)
shown <- c(2000, 2005, 2010, 2014)
patches <- subset(occupied(model), year %in% shown)
ranges <- subset(range_table(model), year %in% shown)

picture <- ggplot(patches, aes(x, y)) +
  geom_point(aes(size = abundance), colour = "steelblue", alpha = 0.7) +
  geom_hline(data = ranges, aes(yintercept = low_edge_y), linetype = "dashed") +
  geom_hline(data = ranges, aes(yintercept = high_edge_y), linetype = "dashed") +
  geom_point(data = ranges, aes(weighted_x, weighted_y), shape = 4, size = 4, stroke = 1.5,
             colour = "firebrick") +
  facet_wrap(~year, nrow = 1) +
  scale_x_continuous(breaks = c(190, 210, 230)) +
  # y grows downward on the habitat map (rows from its top edge): drawn so, as the modeller
  # knows the map, the band moving down it.
  scale_y_reverse() +
  coord_equal() +
  labs(title = "Occupied patches of southward.mp",
       subtitle = "cross: abundance-weighted centroid; dashed: low and high edges (10 % of the total each)",
       x = "x", y = "y (growing downward)", size = "abundance") +
  theme_bw() +
  theme(panel.spacing = grid::unit(1.2, "lines"))  # keeps the x labels of neighbouring years apart

ggsave(output, picture, width = 8.5, height = 3.8, dpi = 100)
cat("wrote", output, "\n")
