#pragma once

#include <rangelib/TFigureTable.h>
#include <rangelib/TResultSections.h>

#include <vector>

namespace rangelib {

// The figures of a model's replications that the file's result sections give (see
// TResultSections): a summary of the file, risk curves and the probabilities of crossing the
// thresholds, each as a table that every front end presents as it is.
//
// Each call reads only the sections its figures need. A section the file lacks leaves its
// figures missing, with one warning naming the file and the section; a malformed one makes the
// call throw the section's message (std::runtime_error naming the file, the section and the
// line); a file without results (no "Pop. ALL" block) makes every call throw "<file>: the file
// holds no simulation results". Shares are of the file's replications (of the lines of "Min.  Max.
// Ter." when the file gives no replications line).
class TRiskFigures {
  public:
    TRiskFigures() = delete;

    // One row: replications, time_steps, first_year, last_year, simulated (the date and time as
    // the file writes them), ema (expected minimum abundance: the mean of the replications'
    // minima), ema_sd (their standard deviation, n - 1), extinction_risk (the share of minima that
    // are 0), quasi_extinction_threshold, quasi_extinction_risk (the share of replications whose
    // total fell below it by the last year), explosion_threshold, explosion_risk (likewise above
    // it), final_total, final_total_sd (the last line of "Pop. ALL"; missing where the line does
    // not give the statistic), total_change ((last mean total - first) / first; missing where
    // either line gives no mean).
    static TFigureTable* Summary(const TResultSections* sections);
    static const std::vector<const char*>& SummaryColumns();

    // threshold, p_min_at_most, p_final_at_most, p_max_at_least: for each threshold N the share
    // of replications whose minimum is at most N, whose final total is at most N, whose maximum
    // is at least N. The thresholds are `thresholds` in the order given, or, when it is nullptr,
    // every distinct value of the three distributions, ascending.
    static TFigureTable* RiskCurves(const TResultSections* sections,
                                    const std::vector<double>* thresholds = nullptr);
    static const std::vector<const char*>& RiskColumns();

    // interval, last_year, quasi_extinction, quasi_extinction_cumulative, explosion,
    // explosion_cumulative: one row per interval of the "Time to cross" section; last_year is
    // the first year + min(interval * K, time steps) - 1; each interval's share of the
    // replications that first crossed the threshold in it, and the shares summed up to it.
    static TFigureTable* Crossings(const TResultSections* sections);
    static const std::vector<const char*>& CrossingColumns();

    // The mean and the standard deviation (n - 1; NaN for fewer than two values) of values.
    static double Mean(const std::vector<double>& values);
    static double StandardDeviation(const std::vector<double>& values);
};

}  // namespace rangelib
