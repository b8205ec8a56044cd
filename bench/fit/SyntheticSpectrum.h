// SyntheticSpectrum.h -- spectra the fit benchmarks share: resonances of known parameters
// on an evenly spaced frequency grid, with a little reproducible noise. Header-only.
#pragma once

#include "fit/UnitFit.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

struct Mode
{
    double f, w, a, phase;
};

/// Eight well separated modes, 1500 .. 8500 Hz.
inline std::vector<Mode> eightModes()
{
    std::vector<Mode> modes;
    for (int i = 0; i < 8; ++i)
        modes.push_back({1500 + 1000.0 * i, 20 + 3.0 * i, 0.5 + 0.1 * i, -3 + 0.7 * i});
    return modes;
}

/// `n` points from `from` in steps of `step`, the model of `modes` plus a little noise.
inline std::unique_ptr<TMessdaten> spectrum(const std::vector<Mode>& modes, double from, double step, int n)
{
    auto md = std::make_unique<TMessdaten>();
    md->X.assign(100001, 0.0);
    md->Y.assign(100001, 0.0);
    md->Count = n;
    TParamVector a{};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const int b = static_cast<int>(i) + 1;
        a[4 * b - 3] = modes[i].f;
        a[4 * b - 2] = modes[i].w;
        a[4 * b - 1] = modes[i].a * std::cos(modes[i].phase);
        a[4 * b] = modes[i].a * std::sin(modes[i].phase);
    }
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.01);
    TMarquardt m;
    for (int i = 1; i <= n; ++i) {
        md->X[i] = from + step * i;
        md->Y[i] = m.ModelValue(a, md->X[i]) + noise(rng);
    }
    return md;
}
