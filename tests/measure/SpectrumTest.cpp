// SpectrumTest.cpp -- the sweep, the tone measurement and the band amplitude on the
// simulated resonator, in virtual time.
#include "MeasureFixture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using SweepTest = MeasureFixture;

std::size_t NearestPoint(const TMessdaten& slot, double frequency)
{
    std::size_t best = 1;
    for (std::int32_t i = 1; i <= slot.Count; ++i)
        if (std::abs(slot.X[i] - frequency) < std::abs(slot.X[best] - frequency))
            best = static_cast<std::size_t>(i);
    return best;
}

double Median(const TMessdaten& slot)
{
    std::vector<double> y(slot.Y.begin() + 1, slot.Y.begin() + 1 + slot.Count);
    std::nth_element(y.begin(), y.begin() + y.size() / 2, y.end());
    return y[y.size() / 2];
}

TEST_F(SweepTest, DefaultSweepGives990PointsAndThePeaksOfTheModes)
{
    Spectrum.SweepState = 2; // as the Measure button leaves it
    Spectrum.MeasureSpectrum();

    const TMessdaten& slot = Spectrum.Spectra[1];
    ASSERT_EQ(slot.Count, 990);
    for (std::int32_t i = 1; i <= slot.Count; ++i)
        ASSERT_EQ(slot.X[i], 100.0 + 10.0 * i) << "point " << i;
    EXPECT_EQ(Spectrum.SweepState, 3);
    EXPECT_TRUE(MyBass.IsStopped());
    // 990 steps of 50 ms; the loop stores its last point when playback has stopped.
    EXPECT_NEAR(Seconds(), 49.5, 0.1);

    // The chart shows the whole slot.
    EXPECT_TRUE(chart->Data[1].Visible);
    ASSERT_EQ(chart->Data[1].Count, 990);
    EXPECT_EQ(chart->Data[1].X[990], 10000.0);
    EXPECT_EQ(chart->Data[1].Y[500], slot.Y[500]);
    EXPECT_EQ(chart->Axis.YUnit, "a.u.");
    EXPECT_FALSE(chart->Axis.YUsePrefix);

    // Every mode of the resonator inside the sweep stands out of the floor.
    const double floor = Median(slot);
    int modesSeen = 0;
    for (const TResonatorMode& mode : simulator->Modes()) {
        if (mode.FrequencyHz < 200 || mode.FrequencyHz > 9900)
            continue;
        SCOPED_TRACE(mode.FrequencyHz);
        const std::size_t at = NearestPoint(slot, mode.FrequencyHz);
        double peak = 0;
        for (std::size_t i = at - 3; i <= at + 3; ++i)
            peak = std::max(peak, slot.Y[i]);
        EXPECT_GT(peak, 5 * floor);
        ++modesSeen;
    }
    EXPECT_GT(modesSeen, 0);
}

TEST_F(SweepTest, ChartIsRedrawnFromTheThirdPointOn)
{
    // An older spectrum in data set 1 must stay until the sweep has three points.
    chart->Data[1].Count = 5;
    chart->Data[1].Visible = true;
    std::vector<std::int32_t> chartCountAt(4, -1);
    TEventHook hook([&] {
        const std::int32_t n = Spectrum.Spectra[1].Count;
        if (n >= 1 && n <= 3 && chartCountAt[n] < 0)
            chartCountAt[n] = chart->Data[1].Count;
        if (n >= 3 && Spectrum.SweepState == 0) {
            Spectrum.SweepState = 3; // what the Stop button does
            Spectrum.StopSweep();
        }
    });
    Spectrum.MeasureSpectrum();
    EXPECT_EQ(chartCountAt[1], 5);
    EXPECT_EQ(chartCountAt[2], 5);
    EXPECT_EQ(chartCountAt[3], 3);
}

TEST_F(SweepTest, StopKeepsThePointsSoFar)
{
    TEventHook hook([&] {
        if (Spectrum.Spectra[1].Count == 50 && Spectrum.SweepState == 0) {
            Spectrum.SweepState = 3;
            Spectrum.StopSweep();
        }
    });
    Spectrum.MeasureSpectrum();
    EXPECT_EQ(Spectrum.Spectra[1].Count, 50);
    EXPECT_EQ(Spectrum.Spectra[1].X[50], 600.0);
    EXPECT_EQ(Spectrum.SweepState, 3);
    EXPECT_TRUE(MyBass.IsStopped());
    EXPECT_LT(Seconds(), 3.0); // stopped at once, not after the whole sweep
}

/// A sweep of 100..2000 Hz in steps of 10 Hz and 50 ms on a fresh rig, whose clock loses
/// `jumpMicros` once at `jumpAtMicros` (a slow redraw, a busy machine). The fixture's own
/// rig is started again afterwards.
struct TLateSweep
{
    std::vector<double> X, Y;
    int Rewinds = 0;
    std::int32_t ChartCount = 0;
};

class LateSweepTest : public MeasureFixture
{
protected:
    TLateSweep Sweep(std::int64_t jumpAtMicros, std::int64_t jumpMicros)
    {
        StopSimulatedRig();
        TLateSweep result;
        {
            TJumpingClock late;
            late.JumpAtMicros = jumpAtMicros;
            late.JumpMicros = jumpMicros;
            StartSimulatedRig(late);
            Spectrum.MainChart = chart;
            Spectrum.OnRewind = [&] { ++result.Rewinds; };
            Spectrum.StopFrequency = 2000;
            Spectrum.MeasureSpectrum();
            const TMessdaten& slot = Spectrum.Spectra[1];
            result.X.assign(slot.X.begin() + 1, slot.X.begin() + 1 + slot.Count);
            result.Y.assign(slot.Y.begin() + 1, slot.Y.begin() + 1 + slot.Count);
            result.ChartCount = chart->Data[1].Count;
            Spectrum.OnRewind = nullptr;
            StopSimulatedRig();
        }
        StartSimulatedRig(clock);
        Spectrum.MainChart = chart;
        return result;
    }
};

TEST_F(LateSweepTest, ALateLoopMeasuresWhatAnOnTimeLoopMeasures)
{
    const TLateSweep onTime = Sweep(-1, 0);
    ASSERT_EQ(onTime.X.size(), 190u);
    EXPECT_EQ(onTime.Rewinds, 0);

    struct Case { const char* name; std::int64_t at, lost; };
    const Case cases[] = {
        {"150 ms lost in step 20 (three steps behind)", 975000, 150000},
        {"2 s lost in step 100 (forty steps behind)", 4990000, 2000000},
        {"1 s lost in the last step: playback ends meanwhile", 9480000, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLateSweep late = Sweep(c.at, c.lost);
        EXPECT_EQ(late.Rewinds, 0);
        ASSERT_EQ(late.X, onTime.X); // every step, none lost
        for (std::size_t i = 0; i < late.Y.size(); ++i)
            ASSERT_NEAR(late.Y[i], onTime.Y[i], 1e-6 * (1 + onTime.Y[i])) << "at " << late.X[i] << " Hz";
        EXPECT_EQ(late.ChartCount, 190); // the chart catches up at the end
    }
}

TEST_F(LateSweepTest, RewindOnlyWhenTheStepsInputIsNoLongerHeld)
{
    // Lost for a second longer than the recording holds.
    const std::int64_t held = static_cast<std::int64_t>(TRecordRing::Capacity) * 1000000 / 44100;
    struct Case { const char* name; std::int64_t at; double missing; };
    const Case cases[] = {
        {"in step 20, playback still running afterwards", 975000, 300},
        {"in step 100, playback has ended meanwhile and starts again", 4975000, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLateSweep late = Sweep(c.at, held + 1000000);
        EXPECT_EQ(late.Rewinds, 1);
        ASSERT_EQ(late.X.size(), 189u);
        int gaps = 0;
        for (std::size_t i = 1; i < late.X.size(); ++i) {
            const double diff = late.X[i] - late.X[i - 1];
            if (diff == 20.0) {
                ++gaps;
                EXPECT_EQ(late.X[i - 1], c.missing - 10); // only the late step is missing
            } else {
                ASSERT_EQ(diff, 10.0) << "at point " << i;
            }
        }
        EXPECT_EQ(gaps, 1);
        EXPECT_EQ(late.X.back(), 2000.0);
        EXPECT_TRUE(MyBass.IsStopped());
    }
}

TEST_F(SweepTest, RefusalsAndGuards)
{
    // A refused sweep (downwards, or with too many points) shows the engine's message and
    // keeps the slot's points, its count and the chart as they were.
    struct Refusal { double start, stop, step, timePerStep; const char* message; };
    const Refusal refusals[] = {
        {5000, 1000, 10, 50, "Sweep longer than an hour"},
        {100, 20100, 0.1, 2, "Too many data points"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        Spectrum.SweepState = 1;
        for (std::int32_t i = 1; i <= 7; ++i) {
            Spectrum.Spectra[1].X[i] = 1000.0 + i;
            Spectrum.Spectra[1].Y[i] = 0.5 * i;
        }
        Spectrum.Spectra[1].Count = 7;
        Spectrum.ShowSpectrum();
        Spectrum.StartFrequency = r.start;
        Spectrum.StopFrequency = r.stop;
        Spectrum.FrequencyStep = r.step;
        Spectrum.TimePerStep = r.timePerStep;
        Spectrum.MeasureSpectrum();
        EXPECT_EQ(Spectrum.SweepState, 3);
        EXPECT_TRUE(dialogs.Script.Showed(r.message));
        ASSERT_EQ(Spectrum.Spectra[1].Count, 7);
        for (std::int32_t i = 1; i <= 7; ++i) {
            EXPECT_EQ(Spectrum.Spectra[1].X[i], 1000.0 + i);
            EXPECT_EQ(Spectrum.Spectra[1].Y[i], 0.5 * i);
        }
        EXPECT_EQ(chart->Data[1].Count, 7);
    }
    EXPECT_EQ(Seconds(), 0.0);
    Spectrum.FrequencyStep = 10;
    Spectrum.TimePerStep = 50;

    // From 3 (finished, not yet reset by the timer) nothing starts.
    Spectrum.StartFrequency = 100;
    Spectrum.StopFrequency = 200;
    Spectrum.Spectra[1].Count = 7;
    Spectrum.MeasureSpectrum();
    EXPECT_EQ(Spectrum.Spectra[1].Count, 7);
    EXPECT_EQ(Seconds(), 0.0);

    // Without audio the sweep resets the state and returns at once.
    MyBass.Ready = false;
    Spectrum.MeasureSpectrum();
    EXPECT_EQ(Spectrum.SweepState, 1);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 7);
    EXPECT_EQ(MyBass.PlayPosition(), 0);
    MyBass.Ready = true;
}

TEST_F(SweepTest, SlotSwitchedDuringTheSweepReceivesTheFollowingPoints)
{
    Spectrum.StopFrequency = 300; // 20 points
    Spectrum.Spectra[2].Count = 0;
    TEventHook hook([&] {
        if (Spectrum.Spectra[1].Count == 5)
            Spectrum.ActiveSpectrum = 2;
    });
    Spectrum.MeasureSpectrum();
    EXPECT_EQ(Spectrum.Spectra[1].Count, 5);
    ASSERT_EQ(Spectrum.Spectra[2].Count, 15);
    EXPECT_EQ(Spectrum.Spectra[2].X[1], 160.0);
}

TEST_F(SweepTest, FullSlotTakesNoMorePointsAndSaysSoOnce)
{
    // Slot 2 holds a long spectrum from a file; the sweep is switched to it midway.
    Spectrum.Spectra[2].Count = SpectrumMaxPoints - 2;
    Spectrum.StopFrequency = 300;
    TEventHook hook([&] {
        if (Spectrum.Spectra[1].Count == 5)
            Spectrum.ActiveSpectrum = 2;
    });
    Spectrum.MeasureSpectrum();
    EXPECT_EQ(Spectrum.Spectra[2].Count, SpectrumMaxPoints);
    EXPECT_EQ(Spectrum.Spectra[2].X[SpectrumMaxPoints], 170.0);
    EXPECT_EQ(chart->Data[2].Count, SpectrumMaxPoints);
    // Said once (the chart may add its own remarks on labels).
    EXPECT_EQ(dialogs.Script.Texts().count(
                  "Spectrum 2 is full with 99999 points: the following points of this sweep are not stored."),
              1);
}

using ToneTest = MeasureFixture;

TEST_F(ToneTest, ReturnsAfterTheWholeToneWithTheAmplitudeOfTheResonator)
{
    const TResonatorMode& mode = simulator->Modes().front();
    const double onMode = Spectrum.MeasureAmplitude(2, mode.FrequencyHz);
    EXPECT_GE(Seconds(), 2.0);
    EXPECT_LT(Seconds(), 2.1);
    EXPECT_EQ(Spectrum.ToneState, 1);
    EXPECT_TRUE(MyBass.IsStopped());

    const double before = Seconds();
    const double offMode = Spectrum.MeasureAmplitude(2, mode.FrequencyHz * 0.6);
    EXPECT_GE(Seconds() - before, 2.0);
    EXPECT_GT(onMode, 10 * offMode);
}

TEST_F(ToneTest, DoesNothingDuringASweepOrATone)
{
    struct Case { const char* name; std::uint8_t sweep, tone; bool ready; };
    const Case cases[] = {
        {"sweep running", 0, 1, true},
        {"sweep starting", 2, 1, true},
        {"sweep finished", 3, 1, true},
        {"tone playing", 1, 0, true},
        {"audio not ready", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spectrum.SweepState = c.sweep;
        Spectrum.ToneState = c.tone;
        MyBass.Ready = c.ready;
        EXPECT_EQ(Spectrum.MeasureAmplitude(10, 3000), 0.0);
        EXPECT_EQ(Seconds(), 0.0);
        EXPECT_EQ(MyBass.PlayPosition(), 0); // nothing was synthesised
        EXPECT_EQ(Spectrum.ToneState, c.tone);
    }
    MyBass.Ready = true;
}

using BandTest = MeasureFixture;

TEST_F(BandTest, SevenBinsOfAnInjectedSine)
{
    // Bin 24 (1033.59 Hz): a Hann-windowed sine centred on a bin gives a/2 there and a/4
    // in both neighbours, so the band is a * sqrt(1/4 + 2/16).
    const double amplitude = 0.1;
    const double frequency = 24 * 44100.0 / 1024;
    simulator->SetInjectedSine(frequency, amplitude);
    clock.SleepMillis(100);
    EXPECT_NEAR(Spectrum.BandAmplitude(frequency), amplitude * std::sqrt(0.375), amplitude * 0.05);
    // Five bins away the sine is out of the band.
    EXPECT_LT(Spectrum.BandAmplitude(frequency + 5 * 44100.0 / 1024), amplitude * 0.01);
}

TEST_F(BandTest, FrequenciesAtTheEdgesReadOnlyExistingBins)
{
    struct Case { const char* name; double inject, ask; bool seen; };
    const Case cases[] = {
        {"bin 1 (43 Hz), band reaches below bin 0", 43.07, 43.07, true},
        {"bin 0", 0.0, 0.0, false}, // nothing injected at 0 Hz; only noise
        {"bin 510, band reaches past bin 511", 21963.9, 21963.9, true},
        {"30000 Hz: no bins at all", 21963.9, 30000.0, false},
        {"negative frequency", 43.07, -500.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator->SetInjectedSine(c.inject, c.inject > 0 ? 0.2 : 0.0);
        clock.SleepMillis(100);
        const double band = Spectrum.BandAmplitude(c.ask);
        EXPECT_TRUE(std::isfinite(band));
        if (c.seen)
            EXPECT_GT(band, 0.05);
        else
            EXPECT_LT(band, 0.01);
    }
    EXPECT_EQ(Spectrum.BandAmplitude(1e300), 0.0);
    EXPECT_EQ(Spectrum.BandAmplitude(std::nan("")), 0.0);
}

} // namespace
