// SweepBench.cpp -- real-time sweeps through the main window (edits filled, Measure pressed,
// the frequencies that reach the slot counted): wall time against the sweep's own length,
// rewinds and missing steps; and what the program costs while it waits with both live views
// open. Runs on the simulated resonator with the steady clock, in real time; with
// WAVELORE_BENCH_SOUND=pulse the sweeps run on the sound server that PULSE_SERVER names
// instead (its default source should be the monitor of its default sink, as on the test
// server of tools/start-test-sound-server).
#include "../support/QtBenchMain.h"
#include "app/Unit1.h"
#include "measure/ui/Unit2.h"
#include "measure/ui/Unit3.h"
#include "audio/UnitMyBass.h"
#include "audio/UnitPulseAudio.h"
#include "audio/UnitSimulatedAudio.h"
#include "common/UnitDialogs.h"
#include "measure/UnitSpectrum.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

bool OnSoundServer()
{
    const char* sound = std::getenv("WAVELORE_BENCH_SOUND");
    return sound != nullptr && std::strcmp(sound, "pulse") == 0;
}

/// The main window on the simulated resonator, or on the sound server when asked for.
std::unique_ptr<TForm1> StartMainWindow(bool serverWanted = false)
{
    if (!serverWanted)
        MyBass.UseBackend(std::make_unique<TSimulatedAudio>());
    auto form = std::make_unique<TForm1>();
    form->show();
    QCoreApplication::processEvents();
    return form;
}

/// Args: stop frequency (Hz) and time per step (ms); start 100 Hz, step 10 Hz.
/// Counters: wall_per_nominal (wall time of Button1Click over steps x time per step), start_s
/// (from the click to the first progress report, which comes within 10 ms of the start of
/// playback: mostly the synthesis of the sweep), end_lag_s (wall - start - nominal: how late
/// the loop finishes after playback), rewinds, missing (steps whose frequency never reached
/// the slot), points stored.
void BM_RealTimeSweep(benchmark::State& state)
{
    const auto stop = state.range(0);
    const auto timePerStep = state.range(1);
    const int steps = static_cast<int>((stop - 100) / 10);
    const double nominal = steps * timePerStep / 1000.0;
    const bool server = OnSoundServer();
    int rewinds = 0, points = 0, missing = 0;
    double wall = 0, start = -1;
    for (auto _ : state) {
        auto form = StartMainWindow(server);
        if (server && dynamic_cast<TPulseAudio*>(MyBass.Layer()) == nullptr) {
            form.reset();
            MyBass.Shutdown();
            state.SkipWithError("WAVELORE_BENCH_SOUND=pulse, but no sound server answered");
            return;
        }
        if (!MyBass.Ready) {
            form.reset();
            MyBass.Shutdown();
            state.SkipWithError("the recording did not start");
            return;
        }
        auto showNotice = Spectrum.OnRewind;
        rewinds = 0;
        Spectrum.OnRewind = [&] {
            ++rewinds;
            showNotice();
        };
        form->Edit1->setText("100");
        form->Edit2->setText(QString::number(stop));
        form->Edit3->setText("10");
        form->Edit4->setText(QString::number(timePerStep));
        const auto begin = std::chrono::steady_clock::now();
        auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
        start = -1;
        auto showProgress = Spectrum.OnProgress;
        Spectrum.OnProgress = [&](const TMeasureProgress& progress) {
            if (start < 0)
                start = elapsed();
            showProgress(progress);
        };
        form->Button1Click(); // returns when the sweep has ended
        wall = elapsed();
        const TMessdaten& slot = Spectrum.Spectra[1];
        points = slot.Count;
        std::set<long> reached;
        for (std::int32_t i = 1; i <= slot.Count; ++i)
            reached.insert(std::lround(slot.X[i]));
        missing = 0;
        for (int k = 1; k <= steps; ++k)
            missing += reached.count(100 + 10L * k) == 0 ? 1 : 0;
        form.reset();
        MyBass.Shutdown();
    }
    state.counters["wall_per_nominal"] = wall / nominal;
    state.counters["start_s"] = start;
    state.counters["end_lag_s"] = wall - start - nominal;
    state.counters["rewinds"] = rewinds;
    state.counters["missing"] = missing;
    state.counters["points"] = points;
    state.counters["sweep_s"] = wall;
}
BENCHMARK(BM_RealTimeSweep)
    ->Args({10000, 50})  // the defaults: 990 steps of 50 ms
    ->Args({20100, 5})   // 2000 steps of 5 ms
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

/// Main window with both live views open, nothing measured, for 20 s of real time.
void BM_IdleWithLiveViews(benchmark::State& state)
{
    double cpuPercent = 0;
    for (auto _ : state) {
        auto form = StartMainWindow();
        TForm2 image;
        TForm3 fft;
        image.show();
        fft.show();
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        const double cpuBefore = CpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        loop.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        cpuPercent = 100.0 * (CpuSeconds() - cpuBefore) / wall;
        form.reset();
        MyBass.Shutdown();
    }
    state.counters["cpu_percent_of_one_core"] = cpuPercent;
}
BENCHMARK(BM_IdleWithLiveViews)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
