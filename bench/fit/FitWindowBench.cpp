// FitWindowBench.cpp -- the whole fit of a 99,999-point spectrum with eight peaks, started
// with the Fit window's button as a user does (chart redrawn after every step, events
// processed). Reports the longest wait between two moves of the progress bar.
#include "../support/QtBenchMain.h"
#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitDialogs.h"
#include "fit/ui/Unit4.h"
#include "support/ScriptedDialogs.h"
#include "fit/UnitFit.h"

#include <benchmark/benchmark.h>

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace {

struct Mode
{
    double f, w, a, phase;
};

std::vector<Mode> eightModes()
{
    std::vector<Mode> modes;
    for (int i = 0; i < 8; ++i)
        modes.push_back({1500 + 1000.0 * i, 20 + 3.0 * i, 0.5 + 0.1 * i, -3 + 0.7 * i});
    return modes;
}

/// 100.1 .. 10099.9 Hz in steps of 0.1 Hz: the model of `modes` plus a little noise.
std::unique_ptr<TMessdaten> spectrum99999(const std::vector<Mode>& modes)
{
    auto md = std::make_unique<TMessdaten>();
    md->X.assign(100001, 0.0);
    md->Y.assign(100001, 0.0);
    md->Count = 99999;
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
    for (int i = 1; i <= 99999; ++i) {
        md->X[i] = 100 + 0.1 * i;
        md->Y[i] = m.ModelValue(a, md->X[i]) + noise(rng);
    }
    return md;
}

void BM_FitWindowWholeFit99999Points8Peaks(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    static const auto modes = eightModes();
    static const auto md = spectrum99999(modes);
    TScopedScriptedDialogs dialogs;
    auto form = std::make_unique<TForm4>();
    Form4 = form.get();
    double longestGapMs = 0;
    double steps = 0;
    Clock::time_point last;
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        const Clock::time_point now = Clock::now();
        if (value > 0) // 0 is the reset when the button is clicked
            longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    for (auto _ : state) {
        state.PauseTiming();
        form->OpenWithSpectrum(*md);
        for (std::size_t i = 0; i < modes.size(); ++i) {
            form->SetRadioGroup1ItemIndex(static_cast<int>(i));
            double x = modes[i].f + 0.3 * modes[i].w;
            double y = modes[i].a * 0.8;
            form->Chart->OnPlotClick(x, y);
        }
        state.ResumeTiming();
        last = Clock::now();
        form->Button1->click(); // returns when the fit has ended
        steps = Fit.Iteration;
    }
    state.counters["steps"] = steps;
    state.counters["longest_progress_gap_ms"] = longestGapMs;
    state.counters["errors"] = static_cast<double>(dialogs.Script.Messages.size());
    Form4 = nullptr;
}
BENCHMARK(BM_FitWindowWholeFit99999Points8Peaks)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
