// SweepBench.cpp -- how many rewinds a real-time sweep suffers with the main window drawing
// every point, and what the program costs while it waits with both live views open.
// Runs on the simulated resonator with the steady clock, in real time.
#include "../support/QtBenchMain.h"
#include "app/Unit1.h"
#include "measure/ui/Unit2.h"
#include "measure/ui/Unit3.h"
#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "common/UnitDialogs.h"
#include "measure/UnitSpectrum.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

std::unique_ptr<TForm1> StartMainWindow()
{
    MyBass.UseBackend(std::make_unique<TSimulatedAudio>());
    auto form = std::make_unique<TForm1>();
    form->show();
    QCoreApplication::processEvents();
    return form;
}

/// Args: stop frequency (Hz) and time per step (ms); start 100 Hz, step 10 Hz.
void BM_RealTimeSweep(benchmark::State& state)
{
    const auto stop = state.range(0);
    const auto timePerStep = state.range(1);
    int rewinds = 0, points = 0;
    double wall = 0;
    for (auto _ : state) {
        auto form = StartMainWindow();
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
        form->Button1Click(); // returns when the sweep has ended
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        points = Spectrum.Spectra[1].Count;
        form.reset();
        MyBass.Shutdown();
    }
    state.counters["rewinds"] = rewinds;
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
