// Writes a synthetic MP file: patches on a grid whose occupied band moves south (towards growing y,
// down the map) over the years.
//
//   GenerateMP output.mp columns rows steps [seed] [--scattered] [--occupied SHARE] [--few SHARE]
//              [--spread]
//
// --scattered places the patches at random points of the grid's extent instead of its cells (a
// patch's abundance follows the row its point falls in). --occupied sets the share of the rows
// that the band covers in a step, and so about the share of patch-years that hold individuals
// (default 0.5); every other value line is written "0 0 0 0". --few makes only a random SHARE of
// the patches habitat at all (the others stay empty): with --scattered, few occupied patches
// spread over the whole map. --spread gives the value lines the replicate spread of a real run
// also where the mean rounds to 0: a patch within the band's width beyond its edge was reached
// in some replications, and its lines read "0 SD 0 MAX" instead of "0 0 0 0", so that nearly
// every line holds four numbers that need reading.
//
// The file has the layout models write: a header, the population list ("Pop N,x,y,...") ended by
// "Migration", further settings, then the results: the "Pop. ALL" block of regional totals and
// one "Pop. N" block per patch, each line holding mean, standard deviation, minimum and maximum
// abundance over the replications, then the sections that describe the replications
// ("Occupancy", "Min.  Max.  Ter.", "Time to cross", with the thresholds after "(pop mgmnt)").
// Output is the same for the same arguments on every machine.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// SplitMix64: small, fast and the same everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : State(seed) {}
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  private:
    uint64_t State;
};

constexpr double kSpacing = 9.975;
constexpr double kOriginX = 189.525;
constexpr double kOriginY = 279.3;

struct Grid {
    int Columns;
    int Rows;
    int Steps;
    double Occupied = 0.5;  // the share of the rows in the band
    bool Scattered = false;
    double Habitat = 1.0;  // the share of the patches that can hold individuals
    bool Spread = false;
};

// Mean abundance of a patch in a row at a time step: a band Occupied of the grid deep, centred on
// a row that moves from a quarter to three quarters of the way down the map (growing y) over the
// run.
double MeanAbundance(const Grid& grid, int row, int step, double capacity, Random& random) {
    const double progress = grid.Steps > 1 ? static_cast<double>(step) / (grid.Steps - 1) : 0.0;
    const double centre = grid.Rows * (0.25 + 0.5 * progress);
    const double distance = std::fabs(row + 0.5 - centre) / (grid.Rows * grid.Occupied * 0.5);
    if (distance >= 1.0) return 0.0;
    const double suitability = 1.0 - distance * distance;
    return std::floor(capacity * suitability * (0.8 + 0.4 * random.Uniform()));
}

// The largest abundance a replication reached in a patch whose mean is 0, when --spread is on:
// up to a twentieth of the capacity just beyond the band's edge, falling to 0 a band's depth
// further out.
double ShadowMaximum(const Grid& grid, int row, int step, double capacity, Random& random) {
    const double progress = grid.Steps > 1 ? static_cast<double>(step) / (grid.Steps - 1) : 0.0;
    const double centre = grid.Rows * (0.25 + 0.5 * progress);
    const double distance = std::fabs(row + 0.5 - centre) / (grid.Rows * grid.Occupied * 0.5);
    if (distance >= 2.0) return 0.0;
    return std::floor(capacity * 0.05 * (2.0 - distance) * random.Uniform());
}

void WriteHeader(std::FILE* out, const Grid& grid) {
    std::fprintf(
        out,
        "Metapopulation input file (5.1) map=synthetic grid\n"
        "Synthetic landscape: a band of suitable habitat moving south (towards growing y)\n"
        "Generated for testing and benchmarking\n\n\n\n"
        "1000\n%d\nTRUE\n1 FALSE\nnone\n0\nRegional\nVital Rates\nnot spread\n"
        "0.0000\n0.0000,0.0000,0.0000,0.0000\ncount in total\n1 (F, S, K correlated)\n"
        "No\nAllStages\nNo\nCE\n\n1\nyears\nOnlyFemale\n1\nMonogamous\n2.0\n2.0\n"
        "0.0000\n0\n",
        grid.Steps);
}

// Every patch's row, for its abundance, and its capacity.
struct Patches {
    std::vector<int> Rows;
    std::vector<double> Capacities;
    std::vector<bool> Habitat;
};

// Scattered points come from a generator of their own, so that the abundances stay those of the
// grid with the same seed.
void WritePopulationList(std::FILE* out, const Grid& grid, Patches& patches, Random& random,
                         Random& places, Random& habitat) {
    int number = 0;
    for (int row = 0; row < grid.Rows; ++row) {
        for (int column = 0; column < grid.Columns; ++column) {
            ++number;
            const double capacity = std::floor(200 + 4800 * random.Uniform());
            double x = kOriginX + column * kSpacing;
            double y = kOriginY + row * kSpacing;
            int patchRow = row;
            if (grid.Scattered) {
                // Rounded to the three decimals written, so that the row follows the file's y.
                x = std::round((kOriginX + places.Uniform() * grid.Columns * kSpacing) * 1000) /
                    1000;
                const double across = places.Uniform() * grid.Rows;
                y = std::round((kOriginY + across * kSpacing) * 1000) / 1000;
                patchRow = std::min(grid.Rows - 1, static_cast<int>(across));
            }
            patches.Capacities.push_back(capacity);
            patches.Rows.push_back(patchRow);
            patches.Habitat.push_back(grid.Habitat >= 1.0 || habitat.Uniform() < grid.Habitat);
            std::fprintf(out,
                         "Pop %d,%.3f,%.3f,0,EX,1.000,%.0f,,,habitat%d.kch,,1.000,0.0000,TRUE,1,"
                         "1.000,1.000,0,1.000,0.0000,1,1,0,0,1.0,1,1,\n",
                         number, x, y, capacity, number);
        }
    }
    std::fprintf(out,
                 "Migration\nFALSE\n1.000,0.10000,0.50000,10.00000\nCorrelation\n"
                 "1.000,0.50000,1\nStages\n1 Adult\n");
}

// `shadow`: the largest abundance of a replication where the mean is 0 (--spread).
void WriteLine(std::FILE* out, double mean, Random& random, double shadow = 0) {
    if (mean <= 0 && shadow >= 1) {
        std::fprintf(out, "0 %.0f 0 %.0f\n", std::floor(shadow / 4), shadow);
        return;
    }
    if (mean <= 0) {
        std::fputs("0 0 0 0\n", out);
        return;
    }
    const double sd = std::floor(mean * (0.05 + 0.15 * random.Uniform()));
    std::fprintf(out, "%.0f %.0f %.0f %.0f\n", mean, sd, std::floor(mean - 2 * sd),
                 std::floor(mean + 2 * sd));
}

constexpr int kReplications = 1000;
constexpr int kInterval = 2;  // time steps per line of "Time to cross"

// The sections after the population blocks, consistent with the means written: the occupied
// patches of each step, the replications' minimum, maximum and final totals around the mean
// total's extremes and last value (each column sorted on its own), and the replications that
// first cross the thresholds, one line per interval. They draw on a generator of their own, so
// that the blocks stay what they were.
void WriteSections(std::FILE* out, const Grid& grid, const std::vector<double>& totals,
                   const std::vector<int>& occupied, double quasiThreshold,
                   double explosionThreshold, Random& random) {
    std::fputs("Occupancy\n", out);
    for (int step = 0; step < grid.Steps; ++step) {
        const double count = occupied[static_cast<std::size_t>(step)];
        const double sd = std::floor(count * 0.05 * random.Uniform());
        std::fprintf(out, "%.2f %.0f %.0f %.0f\n", count, sd, std::max(0.0, count - 2 * sd),
                     count + 2 * sd);
    }
    const double low = *std::min_element(totals.begin(), totals.end());
    const double high = *std::max_element(totals.begin(), totals.end());
    std::vector<double> minima, maxima, finals;
    for (int r = 0; r < kReplications; ++r) {
        minima.push_back(std::floor(low * (0.7 + 0.3 * random.Uniform())));
        maxima.push_back(std::floor(high * (1.0 + 0.2 * random.Uniform())));
        finals.push_back(std::floor(totals.back() * (0.8 + 0.4 * random.Uniform())));
    }
    const std::size_t lines = static_cast<std::size_t>((grid.Steps + kInterval - 1) / kInterval);
    std::vector<int> quasi(lines, 0), explosion(lines, 0);
    for (int r = 0; r < kReplications; ++r) {
        const auto interval = [&] {
            return std::min(lines - 1, static_cast<std::size_t>(random.Uniform() * lines));
        };
        if (minima[static_cast<std::size_t>(r)] < quasiThreshold) ++quasi[interval()];
        if (maxima[static_cast<std::size_t>(r)] > explosionThreshold) ++explosion[interval()];
    }
    for (std::vector<double>* column : {&minima, &maxima, &finals})
        std::sort(column->begin(), column->end());
    std::fputs("Local Occupancy\n", out);
    std::fputs("Min.  Max.  Ter.\n", out);
    for (int r = 0; r < kReplications; ++r) {
        const auto k = static_cast<std::size_t>(r);
        std::fprintf(out, "%.0f %.0f %.0f\n", minima[k], maxima[k], finals[k]);
    }
    std::fputs("Time to cross\n", out);
    for (std::size_t line = 0; line < lines; ++line)
        std::fprintf(out, "%d %d\n", quasi[line], explosion[line]);
    std::fputs("Final stage abundances\n", out);
}

void WriteResults(std::FILE* out, const Grid& grid, const Patches& patches, Random& random,
                  Random& sections, Random& shadows) {
    // Every patch's mean abundances first, so that "Pop. ALL" holds their sums, as a real run's
    // totals are.
    const auto steps = static_cast<std::size_t>(grid.Steps);
    std::vector<double> means(patches.Rows.size() * steps);
    std::vector<double> shadowMaxima(grid.Spread ? means.size() : 0);
    std::vector<double> totals(steps, 0.0);
    std::vector<int> occupied(steps, 0);
    for (std::size_t patch = 0; patch < patches.Rows.size(); ++patch) {
        for (std::size_t step = 0; step < steps; ++step) {
            // The draws are made for every patch, so that --few leaves the others' values alone.
            const int at = static_cast<int>(step);
            double mean =
                MeanAbundance(grid, patches.Rows[patch], at, patches.Capacities[patch], random);
            if (!patches.Habitat[patch]) mean = 0;
            if (grid.Spread && mean <= 0 && patches.Habitat[patch])
                shadowMaxima[patch * steps + step] = ShadowMaximum(
                    grid, patches.Rows[patch], at, patches.Capacities[patch], shadows);
            if (mean > 0) ++occupied[step];
            means[patch * steps + step] = mean;
            totals[step] += mean;
        }
    }
    // The thresholds: about half of the replications fall below the first, a tenth rise above
    // the second.
    const double low = *std::min_element(totals.begin(), totals.end());
    const double high = *std::max_element(totals.begin(), totals.end());
    const double quasiThreshold = std::floor(low * 0.85);
    const double explosionThreshold = std::floor(high * 1.18);
    std::fprintf(out,
                 "0 (pop mgmnt)\n%.1f\n%.1f\n%d\n"
                 "Simulation results 1/1/2026 00:00:00\n%d replications\n"
                 " Mean  StDev Min Max\nPop. ALL\n",
                 quasiThreshold, explosionThreshold, kInterval, kReplications);
    for (const double total : totals) WriteLine(out, total, random);
    for (std::size_t patch = 0; patch < patches.Rows.size(); ++patch) {
        std::fprintf(out, "Pop. %zu\n", patch + 1);
        for (std::size_t step = 0; step < steps; ++step)
            WriteLine(out, means[patch * steps + step], random,
                      grid.Spread ? shadowMaxima[patch * steps + step] : 0.0);
    }
    WriteSections(out, grid, totals, occupied, quasiThreshold, explosionThreshold, sections);
    std::fputs("-End of file-\n", out);
}

}  // namespace

constexpr const char* kUsage =
    "Usage: GenerateMP output.mp columns rows steps [seed] [--scattered] [--occupied SHARE]\n"
    "       [--few SHARE] [--spread]\n";

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    Grid grid{0, 0, 0};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--scattered") {
            grid.Scattered = true;
        } else if (argument == "--occupied" && i + 1 < argc) {
            grid.Occupied = std::atof(argv[++i]);
        } else if (argument == "--few" && i + 1 < argc) {
            grid.Habitat = std::atof(argv[++i]);
        } else if (argument == "--spread") {
            grid.Spread = true;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() < 4 || positional.size() > 5) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    grid.Columns = std::atoi(positional[1].c_str());
    grid.Rows = std::atoi(positional[2].c_str());
    grid.Steps = std::atoi(positional[3].c_str());
    if (grid.Columns < 1 || grid.Rows < 1 || grid.Steps < 1) {
        std::fprintf(stderr, "columns, rows and steps must be positive\n");
        return 1;
    }
    if (!(grid.Occupied > 0 && grid.Occupied <= 1)) {
        std::fprintf(stderr, "the occupied share must lie in (0, 1]\n");
        return 1;
    }
    if (!(grid.Habitat > 0 && grid.Habitat <= 1)) {
        std::fprintf(stderr, "the share of --few must lie in (0, 1]\n");
        return 1;
    }
    const uint64_t seed =
        positional.size() == 5 ? std::strtoull(positional[4].c_str(), nullptr, 10) : 2026;
    Random random(seed);
    Random places(seed ^ 0x5CA77E2EDULL);
    Random sections(seed ^ 0x5EC710A5ULL);
    Random habitat(seed ^ 0xFE3A7ULL);
    Random shadows(seed ^ 0x5AD0ULL);
    std::FILE* out = std::fopen(positional[0].c_str(), "wb");
    if (out == nullptr) {
        std::perror(positional[0].c_str());
        return 1;
    }
    Patches patches;
    WriteHeader(out, grid);
    WritePopulationList(out, grid, patches, random, places, habitat);
    WriteResults(out, grid, patches, random, sections, shadows);
    if (std::fclose(out) != 0) {
        std::perror(positional[0].c_str());
        return 1;
    }
    return 0;
}
