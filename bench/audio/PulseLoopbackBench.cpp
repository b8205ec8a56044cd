// PulseLoopbackBench.cpp -- the PulseAudio backend on a real server, in real time: how far
// the input lies from where the heard play position puts it, how fast the position runs,
// and how far the newest recorded frame trails the heard instant. Needs PULSE_SERVER
// (tools/start-test-sound-server: the sink "Lab" looped back through its monitor, which is
// the default source); skips otherwise. Run: build/bench/audio/audio_pulse_bench
#include "audio/UnitPulseAudio.h"
#include "common/UnitMath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::uint32_t kRate = 44100;

/// A mono 16-bit WAV image: `silentFrames` of silence, then `toneFrames` of a 1000 Hz sine
/// at amplitude 4000 that starts at full height, so its first sample is easy to find.
std::vector<std::uint8_t> SilenceThenTone(std::uint32_t silentFrames, std::uint32_t toneFrames)
{
    const std::uint32_t n = silentFrames + toneFrames;
    std::vector<std::uint8_t> image(44 + 2u * n, 0);
    auto u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto u16 = [&](std::size_t at, std::uint16_t v) {
        image[at] = static_cast<std::uint8_t>(v);
        image[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::memcpy(&image[0], "RIFF", 4);
    u32(4, 2u * n + 36u);
    std::memcpy(&image[8], "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, 1);
    u32(24, kRate);
    u32(28, 2u * kRate);
    u16(32, 2);
    u16(34, 16);
    std::memcpy(&image[36], "data", 4);
    u32(40, 2u * n);
    for (std::uint32_t i = 0; i < toneFrames; ++i) {
        const auto sample = static_cast<std::int16_t>(std::lround(4000.0 * std::cos(2.0 * Pi * 1000.0 * i / kRate)));
        u16(44 + 2u * (silentFrames + i), static_cast<std::uint16_t>(sample));
    }
    return image;
}

/// Running number of the first recorded frame from `from` on whose left sample passes
/// `threshold`; 0 when none is held.
std::uint64_t FirstLoudFrame(const TRecordRing& ring, std::uint64_t from, float threshold)
{
    const std::uint64_t newest = ring.FramesWritten();
    if (newest <= from)
        return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(newest - from, TRecordRing::Capacity));
    std::uint64_t found = 0;
    ring.VisitEnding(newest, count, [&](const float* frames, std::size_t n, std::size_t skipped) {
        for (std::size_t i = 0; frames && i < n && found == 0; ++i)
            if (std::abs(frames[2 * i]) > threshold)
                found = newest - count + skipped + i;
    });
    return found;
}

void BM_PulseLoopbackTimeLine(benchmark::State& state)
{
    if (std::getenv("PULSE_SERVER") == nullptr) {
        state.SkipWithError("PULSE_SERVER is not set");
        return;
    }
    TPulseAudio pulse;
    if (!pulse.RecordInit() || !pulse.Init(kRate, nullptr) || pulse.RecordStart(kRate, 2) == 0) {
        state.SkipWithError("no sound server");
        return;
    }
    // The null sink's first block can take 2 s.
    const auto begin = Steady::now();
    while (pulse.Ring().FramesWritten() == 0 && Steady::now() - begin < std::chrono::seconds(4))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const std::uint32_t silent = kRate / 2, tone = kRate;
    const std::vector<std::uint8_t> image = SilenceThenTone(silent, tone);
    const std::int64_t onsetByte = 2 * static_cast<std::int64_t>(silent);
    std::vector<double> offsetsMs, aheadMs, rates;
    for (auto _ : state) {
        const std::uint32_t stream = pulse.StreamCreateMemory(image.data(), image.size());
        const std::uint64_t before = pulse.Ring().FramesWritten();
        pulse.ChannelPlay(stream, false);
        std::vector<std::pair<std::int64_t, std::uint64_t>> snapshots;
        std::int64_t p0 = -1, p1 = -1;
        Steady::time_point t0, t1;
        while (pulse.ChannelIsActive(stream) == kActivePlaying) {
            std::int64_t position = 0;
            std::uint64_t frame = 0;
            if (pulse.ChannelGetPositionAndInputFrame(stream, position, frame)) {
                snapshots.emplace_back(position, frame);
                aheadMs.push_back((static_cast<double>(frame) - static_cast<double>(pulse.Ring().FramesWritten())) * 1000.0 / kRate);
                if (p0 < 0 && position > onsetByte) {
                    p0 = position;
                    t0 = Steady::now();
                }
                if (p0 >= 0) {
                    p1 = position;
                    t1 = Steady::now();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::uint64_t onsetFrame = FirstLoudFrame(pulse.Ring(), before, 0.05f);
        for (const auto& [position, frame] : snapshots) {
            if (position <= onsetByte || onsetFrame == 0)
                continue;
            const double predicted = static_cast<double>(frame) - static_cast<double>(position - onsetByte) / 2.0;
            offsetsMs.push_back((static_cast<double>(onsetFrame) - predicted) * 1000.0 / kRate);
        }
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        if (seconds > 0.5)
            rates.push_back((p1 - p0) / seconds);
        pulse.StreamFree(stream);
        // Let the tone's tail reach the ring before the next run looks for its onset.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    auto low = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
    auto high = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    // Offset: where the tone's first sample really is in the input minus where the heard
    // position put it (positive: the input comes later than the time line says).
    state.counters["offset_ms_mean"] = mean(offsetsMs);
    state.counters["offset_ms_min"] = low(offsetsMs);
    state.counters["offset_ms_max"] = high(offsetsMs);
    // How far the heard instant runs ahead of the newest frame in the ring.
    state.counters["record_lag_ms_mean"] = mean(aheadMs);
    state.counters["record_lag_ms_max"] = high(aheadMs);
    state.counters["position_bytes_per_s"] = mean(rates);
    state.counters["snapshots"] = static_cast<double>(offsetsMs.size());
    pulse.RecordFree();
    pulse.Free();
}
BENCHMARK(BM_PulseLoopbackTimeLine)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
