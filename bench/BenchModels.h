// The benchmark model of the library benchmarks: 20,000 patches on a grid with spacing 9.975,
// 500 years, each patch occupied in about half of the years (the same seed in every benchmark,
// so that they time the same patches).

#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace rangelib::bench {

inline constexpr int kColumns = 200;
inline constexpr int kRows = 100;  // 20,000 patches
inline constexpr int32_t kFirstYear = 2000;
inline constexpr int kYears = 500;
inline constexpr double kSpacing = 9.975;
inline constexpr double kOffsetX = 189.525;
inline constexpr double kOffsetY = 289.275;

inline std::unique_ptr<TPatches> MakeModel() {
    std::mt19937_64 random(2024);
    std::bernoulli_distribution occupied(0.5);
    std::uniform_real_distribution<double> abundance(1, 5000);
    auto patches = std::make_unique<TPatches>();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            std::string name = "Pop ";
            name += std::to_string(row * kColumns + column + 1);
            auto patch = std::make_unique<TPatch>(name, "", kOffsetX + column * kSpacing,
                                                  kOffsetY + row * kSpacing);
            patch->Years.Reserve(kYears);
            for (int year = 0; year < kYears; ++year) {
                patch->SetYear(kFirstYear + year, occupied(random) ? abundance(random) : 0.0);
            }
            patches->AddPatch(patch.release());
        }
    }
    return patches;
}

// The model, made once on first use and kept for the program's life.
inline TPatches* Model() {
    static const std::unique_ptr<TPatches> model = MakeModel();
    return model.get();
}

}  // namespace rangelib::bench
