// AudioTestSupport.h -- shared helpers for the audio tests: an engine on the simulated
// resonator in virtual time, and the band amplitude the sweep engine computes.
#pragma once

#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "common/UnitClock.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/// 100 x the band amplitude as the sweep engine takes it: root-sum-square of bins h-3..h+3,
/// mean of both channels.
inline double BandAmplitude(const std::vector<float>& fft, double frequency)
{
    const int h = static_cast<int>(std::nearbyint(frequency / 44100.0 * 1024.0));
    double left = 0, right = 0;
    for (int k = std::max(0, h - 3); k <= std::min(511, h + 3); ++k) {
        left += fft[2 * k] * fft[2 * k];
        right += fft[2 * k + 1] * fft[2 * k + 1];
    }
    return 100.0 * (std::sqrt(left) + std::sqrt(right)) * 0.5;
}

/// Bin with the largest mean magnitude of both channels, bin 0 left out.
inline int PeakBin(const std::vector<float>& fft)
{
    int best = 1;
    for (int k = 1; k < 512; ++k)
        if (fft[2 * k] + fft[2 * k + 1] > fft[2 * best] + fft[2 * best + 1])
            best = k;
    return best;
}

/// An engine of its own on a TSimulatedAudio, virtual clock, scripted dialogs and an exit
/// hook that only counts.
class SimulatedEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClock(&clock);
        bass.ExitProgram = [this] { ++exits; };
    }
    void TearDown() override
    {
        bass.Shutdown();
        SetClock(nullptr);
    }
    /// Starts the engine on `sim` (a fresh default simulator when null).
    TSimulatedAudio* Start(std::unique_ptr<TSimulatedAudio> sim = nullptr)
    {
        if (!sim)
            sim = std::make_unique<TSimulatedAudio>();
        TSimulatedAudio* raw = sim.get();
        bass.UseBackend(std::move(sim));
        bass.StartAudio();
        return raw;
    }
    /// Plays a tone, waits one virtual second, reads the FFT (as the tone measurement does).
    std::vector<float> FftDuringTone(double frequency)
    {
        EXPECT_TRUE(bass.SynthesizeTone(2.0, frequency));
        bass.Play();
        clock.SleepMillis(1000);
        std::vector<float> fft(kFFTValues);
        EXPECT_TRUE(bass.GetFFT(fft.data()));
        bass.StopPlayback();
        clock.SleepMillis(200); // let the resonator ring out before the next tone
        return fft;
    }

    TVirtualClock clock;
    TScopedScriptedDialogs dialogs;
    TMyBass bass;
    int exits = 0;
};
