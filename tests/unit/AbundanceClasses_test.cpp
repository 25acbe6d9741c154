// The map's abundance classes found by look-up among the classes' boundaries are those of the
// formula, for every abundance: at and about each boundary (where the look-up hands over to the
// formula), across the range, outside it, and for extremes from the smallest double to the
// largest and classes narrower than the look-up's margins.

#include <gtest/gtest.h>
#include <rangelib/detail/TAbundanceClasses.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using rangelib::detail::TAbundanceClasses;

namespace {

TEST(AbundanceClasses, LookUpGivesTheFormulasClass) {
    struct TCase {
        int Count;
        double Smallest, Largest;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const TCase& c : std::vector<TCase>{
             {255, 1, 100},
             {255, 1e-6, 1e9},
             {255, 0.37, 0.38},
             {255, 1, 1 + 1e-12},  // classes narrower than the margins: the formula alone
             {255, 5e-324, 1e308},
             {255, 1e300, DBL_MAX},
             {2, 3, 4},
             {7, 1e-3, 1e3},
             {1000, 2, 2e6},
         }) {
        const TAbundanceClasses lookUp(c.Count, c.Smallest, c.Largest, true);
        const TAbundanceClasses formula(c.Count, c.Smallest, c.Largest);
        std::vector<double> abundances{c.Smallest, c.Largest, c.Smallest / 2, c.Largest * 2, inf,
                                       0,          -1,        std::nan("")};
        // About each boundary: the neighbouring doubles, and the edges of the margins.
        const double low = std::log(c.Smallest);
        const double span = std::log(c.Largest) - low;
        for (int k = 1; k < c.Count; ++k) {
            const double at = std::exp(low + span * k / c.Count);
            double below = at, above = at;
            for (int step = 0; step < 4; ++step) {
                abundances.push_back(below = std::nextafter(below, 0.0));
                abundances.push_back(above = std::nextafter(above, inf));
            }
            abundances.push_back(at);
            for (const double m : {0.5, 1.0, 1.5, 2.0, 4.0})
                for (const double sign : {-1.0, 1.0})
                    abundances.push_back(at * (1 + sign * m * TAbundanceClasses::kBoundaryMargin));
        }
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> share(0, 1);
        for (int i = 0; i < 20000; ++i) abundances.push_back(std::exp(low + span * share(random)));
        for (const double abundance : abundances) {
            ASSERT_EQ(lookUp.Of(abundance), formula.Formula(abundance))
                << abundance << " in " << c.Smallest << ".." << c.Largest << ", " << c.Count
                << " classes";
            ASSERT_EQ(formula.Of(abundance), formula.Formula(abundance));
        }
    }
}

}  // namespace
