// WaveFunctionOnSimulator.h -- a fixture for wave functions measured on the simulated
// resonator in virtual time, with the store drawing into a polar chart model.
#pragma once

#include "support/ScriptedDialogs.h"
#include "support/SimulatedRig.h"
#include "wavefunction/UnitPolarModel.h"
#include "wavefunction/UnitWaveFunction.h"

#include <gtest/gtest.h>

class WaveFunctionOnSimulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        simulator = StartSimulatedRig(clock);
        ASSERT_TRUE(MyBass.Ready);
        WaveFunction.Init();
        chart.SetCapacity(361);
        WaveFunction.PolarChart = &chart;
    }
    void TearDown() override
    {
        WaveFunction.PolarChart = nullptr;
        StopSimulatedRig();
    }
    /// Frequency of the lowest mode of order l.
    double modeFrequency(int l) const
    {
        double best = 0;
        for (const auto& mode : simulator->Modes())
            if (mode.Order == l && (best == 0 || mode.FrequencyHz < best))
                best = mode.FrequencyHz;
        return best;
    }

    TScopedScriptedDialogs dialogs;
    TVirtualClock clock;
    TSimulatedAudio* simulator = nullptr;
    TPolarModel chart;
};
