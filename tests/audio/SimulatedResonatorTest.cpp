// SimulatedResonatorTest.cpp -- the simulated apparatus in virtual time: modes answer,
// gaps between them do not, the hemisphere angle shapes each mode, levels apply, and a
// whole sweep runs in milliseconds.
#include "AudioTestSupport.h"

#include <chrono>

TEST(SphereModes, LowestModesOfAFiveCentimetreSphere)
{
    const auto modes = TSimulatedAudio::SphereModes(0.05, 343.0, 10000.0);
    ASSERT_GE(modes.size(), 8u);
    // f = c z' / (2 pi a) with z'_11 = 2.0816, z'_21 = 3.3421, z'_01 = 4.4934 (tables of j_l').
    const double scale = 343.0 / (2 * std::acos(-1.0) * 0.05);
    EXPECT_NEAR(modes[0].FrequencyHz, 2.0816 * scale, 0.5);
    EXPECT_EQ(modes[0].Order, 1);
    EXPECT_NEAR(modes[1].FrequencyHz, 3.3421 * scale, 0.5);
    EXPECT_EQ(modes[1].Order, 2);
    EXPECT_NEAR(modes[2].FrequencyHz, 4.4934 * scale, 0.5);
    EXPECT_EQ(modes[2].Order, 0);
    for (const auto& m : modes) {
        EXPECT_GT(m.FrequencyHz, 1500.0);
        EXPECT_LE(m.FrequencyHz, 10000.0);
        EXPECT_GE(m.WidthHz, 10.0);
        EXPECT_LE(m.WidthHz, 60.0);
    }
}

TEST_F(SimulatedEngine, AToneOnAModeAnswersFarLouderThanOneBetweenModes)
{
    TSimulatedAudio* sim = Start();
    ASSERT_TRUE(bass.Ready);
    const double mode = sim->Modes()[0].FrequencyHz;                                   // about 2273 Hz
    const double between = 0.5 * (sim->Modes()[0].FrequencyHz + sim->Modes()[1].FrequencyHz); // about 2960 Hz
    const double onMode = BandAmplitude(FftDuringTone(mode), mode);
    const double offMode = BandAmplitude(FftDuringTone(between), between);
    EXPECT_GT(onMode, 1.0);
    EXPECT_GT(onMode, 10 * offMode) << "on " << onMode << " between " << offMode;
    // The steady state agrees with the mode's own gain: 4000/32768 x |response| on a bin-wide band.
    const double expected = 100 * 4000.0 / 32768.0 * std::abs(sim->Response(mode)) * 0.5;
    EXPECT_NEAR(onMode, expected, 0.25 * expected);
}

TEST_F(SimulatedEngine, HemisphereAngleShapesEachModeWithItsLegendrePolynomial)
{
    TSimulatedAudio* sim = Start();
    const TResonatorMode dipole = sim->Modes()[0]; // l = 1
    ASSERT_EQ(dipole.Order, 1);
    const double at0 = BandAmplitude(FftDuringTone(dipole.FrequencyHz), dipole.FrequencyHz);
    bass.SetSimulatedPolarAngle(60); // P_1(cos 60) = 0.5
    EXPECT_EQ(sim->PolarAngle(), 60);
    const double at60 = BandAmplitude(FftDuringTone(dipole.FrequencyHz), dipole.FrequencyHz);
    bass.SetSimulatedPolarAngle(90); // P_1(0) = 0: only the neighbours' tails remain
    const double at90 = BandAmplitude(FftDuringTone(dipole.FrequencyHz), dipole.FrequencyHz);
    EXPECT_NEAR(at60 / at0, 0.5, 0.05);
    EXPECT_LT(at90, 0.1 * at0);
}

TEST_F(SimulatedEngine, ASineAtTheInputPeaksNearBin23)
{
    TSimulatedAudio* sim = Start();
    sim->SetInjectedSine(1000, 0.5);
    clock.SleepMillis(100);
    std::vector<float> fft(kFFTValues);
    ASSERT_TRUE(bass.GetFFT(fft.data()));
    EXPECT_EQ(PeakBin(fft), 23);
    EXPECT_NEAR(fft[2 * 23] + fft[2 * 22] + fft[2 * 24], 0.5, 0.1);
    std::vector<float> samples(kSampleValues);
    ASSERT_TRUE(bass.GetSampleData(samples.data()));
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST_F(SimulatedEngine, OutputVolumeAndInputLevelScaleTheAnswer)
{
    TSimulatedAudio* sim = Start();
    const double f = sim->Modes()[0].FrequencyHz;
    const double full = BandAmplitude(FftDuringTone(f), f);
    bass.SetOutputVolume(0.5);
    EXPECT_DOUBLE_EQ(bass.GetOutputVolume(), 0.5);
    const double halfOut = BandAmplitude(FftDuringTone(f), f);
    bass.SetInputLevel(0, 0.25);
    const double quarterIn = BandAmplitude(FftDuringTone(f), f);
    EXPECT_NEAR(halfOut / full, 0.5, 0.03);
    EXPECT_NEAR(quarterIn / full, 0.125, 0.02);
    // Line-in carries only noise.
    bass.SelectInput(1);
    EXPECT_LT(BandAmplitude(FftDuringTone(f), f), 0.01 * full);
}

TEST_F(SimulatedEngine, AWholeDefaultSweepRunsInVirtualTimeAndFindsTheModes)
{
    TSimulatedAudio* sim = Start();
    ASSERT_TRUE(bass.SynthesizeSweep(100, 10000, 10, 50));
    const auto wallStart = std::chrono::steady_clock::now();
    bass.Play();
    // The sweep engine's loop in short: wait for the end of each step, read, go on.
    double frequency = 100;
    std::vector<std::pair<double, double>> points;
    std::vector<float> fft(kFFTValues);
    while (bass.IsPlaying()) {
        frequency += 10;
        const double target = 44 + 2 * std::nearbyint((frequency - 100) / 10 * 44100 * 50 / 1000);
        std::int32_t position = 0;
        do {
            clock.SleepMillis(2);
            position = bass.PlayPosition();
        } while (!(position > target) && !bass.IsStopped());
        bass.GetFFT(fft.data());
        points.emplace_back(frequency, BandAmplitude(fft, frequency));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_EQ(points.size(), 990u);
    EXPECT_LT(seconds, 20.0); // 49.5 s of sound, computed on demand (well under a second optimised)
    // The strongest point lies within a step width or two of a mode.
    auto best = std::max_element(points.begin(), points.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    double nearest = 1e9;
    for (const auto& m : sim->Modes())
        nearest = std::min(nearest, std::abs(m.FrequencyHz - best->first));
    EXPECT_LT(nearest, 60.0) << "peak at " << best->first;
}
