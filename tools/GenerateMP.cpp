// Writes a synthetic MP file: a grid of patches whose occupied band moves north over the years.
//
//   GenerateMP output.mp columns rows steps [seed]
//
// The file has the layout models write: a header, the population list ("Pop N,x,y,...") ended by
// "Migration", further settings, then the results: the "Pop. ALL" block of regional totals and
// one "Pop. N" block per patch, each line holding mean, standard deviation, minimum and maximum
// abundance over the replications. Output is the same for the same arguments on every machine.

#include <cmath>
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
};

// Mean abundance of a patch in a row at a time step: a band half the grid deep, centred on a
// latitude that moves from a quarter to three quarters of the way north over the run.
double MeanAbundance(const Grid& grid, int row, int step, double capacity, Random& random) {
    const double progress = grid.Steps > 1 ? static_cast<double>(step) / (grid.Steps - 1) : 0.0;
    const double centre = grid.Rows * (0.25 + 0.5 * progress);
    const double distance = std::fabs(row + 0.5 - centre) / (grid.Rows * 0.25);
    if (distance >= 1.0) return 0.0;
    const double suitability = 1.0 - distance * distance;
    return std::floor(capacity * suitability * (0.8 + 0.4 * random.Uniform()));
}

void WriteHeader(std::FILE* out, const Grid& grid) {
    std::fprintf(out,
                 "Metapopulation input file (5.1) map=synthetic grid\n"
                 "Synthetic landscape: a band of suitable habitat moving north\n"
                 "Generated for testing and benchmarking\n\n\n\n"
                 "1000\n%d\nTRUE\n1 FALSE\nnone\n0\nRegional\nVital Rates\nnot spread\n"
                 "0.0000\n0.0000,0.0000,0.0000,0.0000\ncount in total\n1 (F, S, K correlated)\n"
                 "No\nAllStages\nNo\nCE\n\n1\nyears\nOnlyFemale\n1\nMonogamous\n2.0\n2.0\n"
                 "0.0000\n0\n",
                 grid.Steps);
}

void WritePopulationList(std::FILE* out, const Grid& grid, std::vector<double>& capacities,
                         Random& random) {
    int number = 0;
    for (int row = 0; row < grid.Rows; ++row) {
        for (int column = 0; column < grid.Columns; ++column) {
            ++number;
            const double capacity = std::floor(200 + 4800 * random.Uniform());
            capacities.push_back(capacity);
            std::fprintf(out,
                         "Pop %d,%.3f,%.3f,0,EX,1.000,%.0f,,,habitat%d.kch,,1.000,0.0000,TRUE,1,"
                         "1.000,1.000,0,1.000,0.0000,1,1,0,0,1.0,1,1,\n",
                         number, kOriginX + column * kSpacing, kOriginY + row * kSpacing, capacity,
                         number);
        }
    }
    std::fprintf(out,
                 "Migration\nFALSE\n1.000,0.10000,0.50000,10.00000\nCorrelation\n"
                 "1.000,0.50000,1\nStages\n1 Adult\n");
}

void WriteLine(std::FILE* out, double mean, Random& random) {
    if (mean <= 0) {
        std::fputs("0 0 0 0\n", out);
        return;
    }
    const double sd = std::floor(mean * (0.05 + 0.15 * random.Uniform()));
    std::fprintf(out, "%.0f %.0f %.0f %.0f\n", mean, sd, std::floor(mean - 2 * sd),
                 std::floor(mean + 2 * sd));
}

void WriteResults(std::FILE* out, const Grid& grid, const std::vector<double>& capacities,
                  Random& random) {
    std::fprintf(out,
                 "Simulation results 1/1/2026 00:00:00\n1000 replications\n"
                 " Mean  StDev Min Max\nPop. ALL\n");
    for (int step = 0; step < grid.Steps; ++step) {
        double total = 0;
        for (int row = 0; row < grid.Rows; ++row) {
            const double share = MeanAbundance(grid, row, step, 1000.0, random);
            total += share * grid.Columns;
        }
        WriteLine(out, total, random);
    }
    for (int row = 0, patch = 0; row < grid.Rows; ++row) {
        for (int column = 0; column < grid.Columns; ++column, ++patch) {
            std::fprintf(out, "Pop. %d\n", patch + 1);
            for (int step = 0; step < grid.Steps; ++step)
                WriteLine(out, MeanAbundance(grid, row, step, capacities[patch], random), random);
        }
    }
    std::fputs("Occupancy\n", out);
    for (int step = 0; step < grid.Steps; ++step) std::fputs("1.00 0 1 1\n", out);
    std::fputs("-End of file-\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "Usage: GenerateMP output.mp columns rows steps [seed]\n");
        return 1;
    }
    const Grid grid{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    if (grid.Columns < 1 || grid.Rows < 1 || grid.Steps < 1) {
        std::fprintf(stderr, "columns, rows and steps must be positive\n");
        return 1;
    }
    Random random(argc == 6 ? std::strtoull(argv[5], nullptr, 10) : 2026);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<double> capacities;
    WriteHeader(out, grid);
    WritePopulationList(out, grid, capacities, random);
    WriteResults(out, grid, capacities, random);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
