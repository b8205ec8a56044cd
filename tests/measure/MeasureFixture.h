// MeasureFixture.h -- shared set-up for the measurement tests: virtual time, the simulated
// resonator started through MyBass, Spectrum initialised and a main chart to draw into.
#pragma once

#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "chart/UnitPlotFunction.h"
#include "common/UnitClock.h"
#include "common/UnitDialogs.h"
#include "measure/UnitSpectrum.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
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

/// Runs `Action` every time pending events are processed (it re-posts itself), which is
/// once per sweep step or per tone poll: the way a nested handler sees a running loop.
class TEventHook : public QObject
{
public:
    std::function<void()> Action;
    explicit TEventHook(std::function<void()> action) : Action(std::move(action)) { Post(); }
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (Action)
            Action();
        Post();
        return true;
    }
};

class MeasureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClock(&clock);
        auto backend = std::make_unique<TSimulatedAudio>();
        simulator = backend.get();
        MyBass.UseBackend(std::move(backend));
        Spectrum.Init();
        MyBass.StartAudio(nullptr);
        ASSERT_TRUE(MyBass.Ready);

        host = std::make_unique<QWidget>();
        host->resize(800, 500);
        chart = new TPlotFunction(host.get());
        chart->Initialize(host.get());
        chart->SetCapacity(100000);
        Spectrum.MainChart = chart;
        Spectrum.OnRewind = nullptr;
    }

    void TearDown() override
    {
        Spectrum.MainChart = nullptr;
        Spectrum.OnRewind = nullptr;
        host.reset();
        MyBass.Shutdown();
        SetClock(nullptr);
        // Drop any hook event still queued.
        QCoreApplication::processEvents();
    }

    double Seconds() const { return clock.NowMicros() / 1e6; }

    TScopedScriptedDialogs dialogs;
    TJumpingClock clock;
    TSimulatedAudio* simulator = nullptr;
    std::unique_ptr<QWidget> host;
    TPlotFunction* chart = nullptr;
};
