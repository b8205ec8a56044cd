// AudioBench.cpp -- speed and memory of the audio engine: the sweep at the one-hour limit
// (158,760,000 samples, 317,520,044 bytes), and the FFT read from the recording ring
// against a bare FFTW transform of the same 2 x 1024 samples.
#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "common/UnitClock.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

/// Resident set now, from /proc (kB).
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_SweepAtTheOneHourLimit(benchmark::State& state)
{
    TVirtualClock clock;
    SetClock(&clock);
    TMyBass bass;
    bass.UseBackend(std::make_unique<TSimulatedAudio>());
    bass.StartAudio();
    const long before = ResidentKb();
    const long peakBefore = PeakKb();
    for (auto _ : state) {
        // 0..3600 Hz, 1 Hz steps of 1 s: exactly 3600 x 44100 samples.
        if (!bass.SynthesizeSweep(0, 3600, 1, 1000))
            state.SkipWithError("sweep refused");
        benchmark::DoNotOptimize(bass.SynthBuffer.data());
    }
    const double imageMiB = bass.SynthBuffer.size() / 1048576.0;
    state.counters["image_bytes"] = static_cast<double>(bass.SynthBuffer.size());
    state.counters["image_MiB"] = imageMiB;
    // Growth of the peak over what the process held before the first sweep: the image plus
    // whatever a second copy or a growing buffer would add.
    state.counters["peak_growth_MiB"] = (std::max(PeakKb(), peakBefore) - std::max(before, 0L)) / 1024.0;
    state.counters["over_image_MiB"] = state.counters["peak_growth_MiB"] - imageMiB;
    bass.Shutdown();
    SetClock(nullptr);
}
BENCHMARK(BM_SweepAtTheOneHourLimit)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FftReadFromRing(benchmark::State& state)
{
    TVirtualClock clock;
    SetClock(&clock);
    TSimulatedAudio sim;
    sim.RecordInit();
    sim.Init(44100, nullptr);
    const std::uint32_t recording = sim.RecordStart(44100, 2);
    sim.SetInjectedSine(1000, 0.5);
    clock.SleepMillis(100);
    std::vector<float> out(kFFTValues);
    sim.ChannelGetData(recording, out.data(), kDataFFT1024Individual); // plan made here, once
    for (auto _ : state) {
        sim.ChannelGetData(recording, out.data(), kDataFFT1024Individual);
        benchmark::DoNotOptimize(out.data());
    }
    SetClock(nullptr);
}
BENCHMARK(BM_FftReadFromRing);

/// The shared part alone (ring -> window -> FFTW -> magnitudes), without a backend around it.
void BM_FftTransformOfRing(benchmark::State& state)
{
    TRecordRing ring;
    std::vector<float> frames(2 * 4096);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
    ring.Write(frames.data(), 4096);
    TFFT1024 fft;
    std::vector<float> out(kFFTValues);
    for (auto _ : state) {
        fft.Transform(ring, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FftTransformOfRing);

void BM_BareFftwTwoChannels(benchmark::State& state)
{
    constexpr int n = 1024;
    double* in = fftw_alloc_real(2 * n);
    fftw_complex* out = fftw_alloc_complex(2 * (n / 2 + 1));
    int size[1] = {n};
    fftw_plan plan = fftw_plan_many_dft_r2c(1, size, 2, in, nullptr, 1, n, out, nullptr, 1, n / 2 + 1, FFTW_MEASURE);
    for (int i = 0; i < 2 * n; ++i)
        in[i] = std::sin(0.1 * i);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_BareFftwTwoChannels);

void BM_BareFftwfTwoChannels(benchmark::State& state)
{
    constexpr int n = 1024;
    float* in = fftwf_alloc_real(2 * n);
    fftwf_complex* out = fftwf_alloc_complex(2 * (n / 2 + 1));
    int size[1] = {n};
    fftwf_plan plan = fftwf_plan_many_dft_r2c(1, size, 2, in, nullptr, 1, n, out, nullptr, 1, n / 2 + 1, FFTW_MEASURE);
    for (int i = 0; i < 2 * n; ++i)
        in[i] = static_cast<float>(std::sin(0.1 * i));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_BareFftwfTwoChannels);

/// The planner's choice for TFFT1024's transform: FFTW_ESTIMATE (arg 0) against FFTW_MEASURE
/// (arg 1). "plan" times making the plan; "execute" one transform with it. Wisdom is
/// forgotten first, so neither plan inherits what the other measured.
unsigned PlannerFlag(const benchmark::State& state) { return state.range(0) == 0 ? FFTW_ESTIMATE : FFTW_MEASURE; }

fftwf_plan PlanTwoChannels(unsigned flag, float* in, fftwf_complex* out)
{
    constexpr int n = kFFTSize;
    int size[1] = {n};
    fftwf_forget_wisdom();
    return fftwf_plan_many_dft_r2c(1, size, 2, in, nullptr, 1, n, out, nullptr, 1, n / 2 + 1, flag);
}

void BM_FftwfPlan(benchmark::State& state)
{
    float* in = fftwf_alloc_real(2 * kFFTSize);
    fftwf_complex* out = fftwf_alloc_complex(2 * (kFFTSize / 2 + 1));
    for (auto _ : state)
        fftwf_destroy_plan(PlanTwoChannels(PlannerFlag(state), in, out));
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_FftwfPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FftwfExecute(benchmark::State& state)
{
    float* in = fftwf_alloc_real(2 * kFFTSize);
    fftwf_complex* out = fftwf_alloc_complex(2 * (kFFTSize / 2 + 1));
    fftwf_plan plan = PlanTwoChannels(PlannerFlag(state), in, out);
    for (int i = 0; i < 2 * kFFTSize; ++i)
        in[i] = static_cast<float>(std::sin(0.1 * i));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_FftwfExecute)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
