// FitBench.cpp -- cost of whole fits and of single steps, fast evaluation against the
// plain one (65 model evaluations per point). Argument 0: fast (widest vectors), 1: plain,
// 2: fast with SSE2 vectors only, 3: fast without vectors.
#include "SyntheticSpectrum.h"
#include "fit/UnitFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace {

/// Start values a little off, as a user's clicks would be.
void placePeaks(TFit& fit, const std::vector<Mode>& modes)
{
    for (std::size_t i = 0; i < modes.size(); ++i) {
        TPeak& p = fit.Peaks[static_cast<int>(i) + 1];
        p.Frequency = modes[i].f + 0.3 * modes[i].w;
        p.Width = modes[i].w * 1.4;
        p.Amplitude = modes[i].a * 0.8;
        p.Phase = 0;
        p.Active = true;
    }
}

const std::vector<Mode> fourModes = {
    {2000, 25, 1.0, 0.3}, {2900, 30, 0.7, -1.0}, {3800, 20, 1.2, 2.0}, {4700, 35, 0.5, -2.5}};

void useMode(std::int64_t mode)
{
    using P = TMarquardt::TVectorPath;
    Marquardt.PlainEvaluation = mode == 1;
    Marquardt.VectorPath = mode == 2 ? P::Sse2 : (mode == 3 ? P::Scalar : P::Widest);
}

void runWholeFit(benchmark::State& state, const TMessdaten& md, const std::vector<Mode>& modes,
                 double rangeMin, double rangeMax)
{
    auto fit = std::make_unique<TFit>();
    fit->Init();
    fit->SetMeasurement(md);
    useMode(state.range(0));
    int steps = 0;
    for (auto _ : state) {
        fit->ResetPeaks();
        fit->SetMeasurement(md);
        placePeaks(*fit, modes);
        fit->RangeMin = rangeMin;
        fit->RangeMax = rangeMax;
        fit->PrepareFit();
        steps = 0;
        do {
            if (!fit->FitStep())
                break;
            fit->ParametersToPeaks();
            ++steps;
        } while (!fit->FitDone());
        benchmark::DoNotOptimize(fit->Parameters);
    }
    useMode(0);
    state.counters["points"] = fit->PointCount;
    state.counters["steps"] = steps;
    state.counters["chi2"] = fit->ChiSquare;
}

void BM_WholeFit990Points4Peaks(benchmark::State& state)
{
    static const auto md = spectrum(fourModes, 100, 10, 990); // 110 .. 10000 Hz
    runWholeFit(state, *md, fourModes, 1500, 5500);
}
BENCHMARK(BM_WholeFit990Points4Peaks)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_WholeFit200Points1Peak(benchmark::State& state)
{
    static const std::vector<Mode> oneMode = {{1818, 20, 50, 0.7}};
    static const auto md = spectrum(oneMode, 1315, 5, 200); // 1320 .. 2315 Hz
    runWholeFit(state, *md, oneMode, 0, 100000);
}
BENCHMARK(BM_WholeFit200Points1Peak)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_WholeFit4000Points8Peaks(benchmark::State& state)
{
    static const auto modes = eightModes();
    static const auto md = spectrum(modes, 1000, 2.5, 4000); // 1002.5 .. 11000 Hz
    runWholeFit(state, *md, modes, 0, 100000);
}
BENCHMARK(BM_WholeFit4000Points8Peaks)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_Step99999Points8Peaks(benchmark::State& state)
{
    static const auto modes = eightModes();
    static const auto md = spectrum(modes, 100, 0.1, 99999); // 100.1 .. 10099.9 Hz
    auto fit = std::make_unique<TFit>();
    fit->Init();
    fit->SetMeasurement(*md);
    placePeaks(*fit, modes);
    fit->SetDefaultRange();
    fit->PrepareFit();
    useMode(state.range(0));
    fit->FitStep(); // the first call also initialises: time the steps after it
    for (auto _ : state) {
        fit->FitStep();
        benchmark::DoNotOptimize(fit->Parameters);
    }
    useMode(0);
    state.counters["points"] = fit->PointCount;
}
BENCHMARK(BM_Step99999Points8Peaks)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
