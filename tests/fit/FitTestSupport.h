// FitTestSupport.h -- small helpers the fit tests share.
#pragma once

#include "common/UnitMath.h"
#include "fit/UnitFit.h"

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

/// Frequency, width, amplitude, phase -- in the order people quote a resonance.
inline TPeak MakePeak(double f, double w, double a, double phase, bool active)
{
    TPeak p;
    p.Frequency = f;
    p.Width = w;
    p.Amplitude = a;
    p.Phase = phase;
    p.Active = active;
    return p;
}

/// A resonance a synthetic spectrum is made of: frequency, width, amplitude, phase.
struct Truth
{
    double f, w, a, phase;
};

/// `n` points of the solver's model with parameters `a` at from, from + step, ..., plus
/// Gaussian noise of that deviation (none for 0) drawn from a generator seeded with `seed`.
inline TMessdaten ModelSpectrumOfParameters(const TParamVector& a, double from, double step, int n,
                                            double noise = 0, unsigned seed = 1)
{
    TMessdaten md;
    md.X.assign(100001, 0.0);
    md.Y.assign(100001, 0.0);
    md.Count = n;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0, noise);
    TMarquardt m;
    for (int i = 1; i <= n; ++i) {
        md.X[i] = from + step * (i - 1);
        md.Y[i] = m.ModelValue(a, md.X[i]) + (noise > 0 ? gauss(rng) : 0.0);
    }
    return md;
}

/// The same with the peaks given as resonances (C = amplitude at that phase).
inline TMessdaten ModelSpectrum(const std::vector<Truth>& peaks, double from, double step, int n, double noise = 0,
                                unsigned seed = 1)
{
    TParamVector a{};
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const int b = static_cast<int>(i) + 1;
        a[4 * b - 3] = peaks[i].f;
        a[4 * b - 2] = peaks[i].w;
        a[4 * b - 1] = peaks[i].a * std::cos(peaks[i].phase);
        a[4 * b] = peaks[i].a * std::sin(peaks[i].phase);
    }
    return ModelSpectrumOfParameters(a, from, step, n, noise, seed);
}

/// Two overlapping peaks, 1000 Hz (width 8) and 1040 Hz (width 12), with different phases.
inline TParamVector TwoPeakParameters()
{
    TParamVector a{};
    a[1] = 1000, a[2] = 8, a[3] = 1.0, a[4] = 0.2;
    a[5] = 1040, a[6] = 12, a[7] = -0.4, a[8] = 0.5;
    return a;
}

/// Steps a prepared fit until FitDone and copies the parameters to the peaks; false when a
/// step failed (the peaks then hold the parameters reached).
inline bool StepUntilDone(TFit& fit)
{
    bool stepped = true;
    do {
        stepped = fit.FitStep();
    } while (stepped && !fit.FitDone());
    fit.ParametersToPeaks();
    return stepped;
}
