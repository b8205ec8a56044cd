// MeasureFixture.h -- shared set-up for the measurement tests: virtual time, the simulated
// resonator started through MyBass, Spectrum initialised and a main chart to draw into.
#pragma once

#include "support/SimulatedRig.h"
#include "support/ScriptedDialogs.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

/// Virtual clock that jumps ahead once, the first time its time reaches `JumpAtMicros`:
/// what a slow redraw does to the sweep loop.
class TJumpingClock : public TVirtualClock
{
public:
    std::int64_t JumpAtMicros = -1;
    std::int64_t JumpMicros = 0;
    void SleepMillis(int ms) override
    {
        TVirtualClock::SleepMillis(ms);
        if (JumpAtMicros >= 0 && NowMicros() >= JumpAtMicros) {
            JumpAtMicros = -1;
            Advance(JumpMicros);
        }
    }
};

class MeasureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        simulator = StartSimulatedRig(clock);
        ASSERT_TRUE(MyBass.Ready);
        mainChart = std::make_unique<TMainChartHost>();
        chart = mainChart->Chart;
        Spectrum.OnRewind = nullptr;
    }

    void TearDown() override
    {
        Spectrum.MainChart = nullptr;
        Spectrum.OnRewind = nullptr;
        mainChart.reset();
        StopSimulatedRig(); // also drops any hook event still queued
    }

    double Seconds() const { return clock.NowMicros() / 1e6; }

    TScopedScriptedDialogs dialogs;
    TJumpingClock clock;
    TSimulatedAudio* simulator = nullptr;
    std::unique_ptr<TMainChartHost> mainChart;
    TPlotFunction* chart = nullptr;
};
