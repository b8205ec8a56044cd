// FitWindowBench.cpp -- the whole fit of a 99,999-point spectrum with eight peaks, started
// with the Fit window's button as a user does (chart redrawn after every step, events
// processed). Reports the longest wait between two moves of the progress bar.
#include "../support/QtBenchMain.h"
#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitDialogs.h"
#include "fit/ui/Unit4.h"
#include "support/ScriptedDialogs.h"
#include "SyntheticSpectrum.h"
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

void BM_FitWindowWholeFit99999Points8Peaks(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    static const auto modes = eightModes();
    static const auto md = spectrum(modes, 100, 0.1, 99999); // 100.1 .. 10099.9 Hz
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
