// The report's abundance classes placed among precomputed bounds are the formula's classes, for
// every abundance: at the bounds and a few units in the last place beside them, far inside and
// outside the span, and for spans from nearly empty to the whole range of doubles.

#include <gtest/gtest.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/detail/TAbundanceClasses.h>

#include <cmath>
#include <random>
#include <vector>

using namespace rangelib;

namespace {

struct TSpan {
    double Smallest;
    double Largest;
};

std::vector<double> AbundancesToTry(const TSpan& span, std::mt19937_64& random) {
    std::vector<double> values = {span.Smallest,    span.Largest, span.Smallest / 2,
                                  span.Largest * 2, HUGE_VAL,     1.0};
    const double low = std::log(span.Smallest);
    const double range = std::log(span.Largest) - low;
    const int classes = TRangeReport::kAbundanceClasses;
    for (int k = 1; k < classes; ++k) {
        double bound = std::exp(low + range * k / classes);
        for (int step = 0; step < 4; ++step) bound = std::nextafter(bound, 0.0);
        for (int step = 0; step < 9; ++step, bound = std::nextafter(bound, HUGE_VAL))
            values.push_back(bound);
    }
    std::uniform_real_distribution<double> position(-0.1, 1.1);
    for (int i = 0; i < 20000; ++i) values.push_back(std::exp(low + range * position(random)));
    return values;
}

TEST(AbundanceClasses, AreTheFormulasClassesForEveryAbundance) {
    const std::vector<TSpan> spans = {
        {1, 1000},       {0.001, 1e6}, {3.5, 3.5000001}, {1, 1 + 1e-12},
        {1e-300, 1e300}, {7, 7},       {0.25, 0.5},      {1, HUGE_VAL},
    };
    std::mt19937_64 random(2026);
    for (const TSpan& span : spans) {
        const TAbundanceClasses classes(span.Smallest, span.Largest,
                                        TRangeReport::kAbundanceClasses,
                                        &TRangeReport::AbundanceClass);
        for (double value : AbundancesToTry(span, random))
            ASSERT_EQ(classes.Of(value),
                      TRangeReport::AbundanceClass(value, span.Smallest, span.Largest))
                << value << " in [" << span.Smallest << ", " << span.Largest << "]";
    }
}

}  // namespace
