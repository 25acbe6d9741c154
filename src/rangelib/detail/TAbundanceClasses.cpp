#include <rangelib/detail/TAbundanceClasses.h>

#include <cmath>

namespace rangelib::detail {

TAbundanceClasses::TAbundanceClasses(int count, double smallest, double largest)
    : Count(count), OneClass(!(largest > smallest)) {
    if (OneClass) return;
    Low = std::log(smallest);
    Span = std::log(largest) - Low;
}

}  // namespace rangelib::detail
