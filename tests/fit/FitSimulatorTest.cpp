// FitSimulatorTest.cpp -- a spectrum swept on the simulated resonator in virtual time,
// then fitted: the fitted frequency of a mode must lie within a fraction of its width.
#include "support/SimulatedRig.h"
#include "support/ScriptedDialogs.h"
#include "fit/UnitFit.h"
#include "SweptModeFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

TEST(FitOnSimulator, RecoversTheModeFrequencies)
{
    TScopedScriptedDialogs dialogs;
    TVirtualClock clock;
    TSimulatedAudio* simulator = StartSimulatedRig(clock);
    ASSERT_TRUE(MyBass.Ready);
    auto mainChart = std::make_unique<TMainChartHost>();

    std::vector<TResonatorMode> modes = simulator->Modes();
    std::sort(modes.begin(), modes.end(),
              [](const TResonatorMode& p, const TResonatorMode& q) { return p.FrequencyHz < q.FrequencyHz; });
    ASSERT_GE(modes.size(), 2u);
    int fitted = 0;
    for (std::size_t m = 0; m < 2; ++m) {
        const TResonatorMode& mode = modes[m];
        SCOPED_TRACE(mode.FrequencyHz);
        // A tenth of the width a step.
        const TMessdaten& slot = SweepAcrossMode(mode, std::max(1.0, std::round(mode.WidthHz / 10)));
        ASSERT_GT(slot.Count, 20);

        TFit fit;
        const double top = HighestAmplitude(slot);
        ASSERT_TRUE(FitOnePeak(fit, slot, mode.FrequencyHz + 0.3 * mode.WidthHz, 1.5 * mode.WidthHz, 0.8 * top));
        // The swept spectrum itself peaks about 0.3 widths above the mode (the points
        // lag the steady-state response), so the bound is half a width (full width at
        // half power), still far below the spacing of the modes.
        EXPECT_NEAR(fit.Peaks[1].Frequency, mode.FrequencyHz, 0.5 * mode.WidthHz);
        EXPECT_GT(fit.Peaks[1].Amplitude, 0.5 * top);
        ++fitted;
        Spectrum.SweepState = SweepIdle;
    }
    EXPECT_EQ(fitted, 2);

    Spectrum.MainChart = nullptr;
    mainChart.reset();
    StopSimulatedRig();
}
