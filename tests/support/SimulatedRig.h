// SimulatedRig.h -- the test rig most layers share: the global MyBass on the simulated
// resonator, virtual time, Spectrum started, and a main chart to draw into. Header-only:
// the test support library links only wavelore_common, so everything here is compiled
// into the test program that includes it (which must link the measurement layer).
#pragma once

#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitClock.h"
#include "measure/UnitSpectrum.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

/// Puts `clock` in place and hands `backend` (a fresh default simulator when null) to the
/// global MyBass, which owns it from then on; the returned pointer lives until Shutdown.
/// Audio is not started: a main window does that itself.
inline TSimulatedAudio* UseSimulatedRig(TVirtualClock& clock,
                                        std::unique_ptr<TSimulatedAudio> backend = nullptr)
{
    SetClock(&clock);
    if (!backend)
        backend = std::make_unique<TSimulatedAudio>();
    TSimulatedAudio* simulator = backend.get();
    MyBass.UseBackend(std::move(backend));
    return simulator;
}

/// UseSimulatedRig, then Spectrum.Init and MyBass.StartAudio. The caller checks MyBass.Ready
/// (an assertion here would not stop the calling test).
inline TSimulatedAudio* StartSimulatedRig(TVirtualClock& clock,
                                          std::unique_ptr<TSimulatedAudio> backend = nullptr)
{
    TSimulatedAudio* simulator = UseSimulatedRig(clock, std::move(backend));
    Spectrum.Init();
    MyBass.StartAudio(nullptr);
    return simulator;
}

/// Undoes either of the above: stops the engine, restores the real clock and drops any
/// event still queued (a hook or a timer of a window already gone).
inline void StopSimulatedRig()
{
    MyBass.Shutdown();
    SetClock(nullptr);
    QCoreApplication::processEvents();
}

/// A sized host widget with Spectrum's main chart on it, room for 100000 points. Clear
/// Spectrum.MainChart before the host goes: the chart dies with it.
struct TMainChartHost
{
    std::unique_ptr<QWidget> Host;
    TPlotFunction* Chart = nullptr;

    TMainChartHost()
        : Host(std::make_unique<QWidget>())
    {
        Host->resize(800, 500);
        Chart = new TPlotFunction(Host.get());
        Chart->Initialize(Host.get());
        Chart->SetCapacity(100000);
        Spectrum.MainChart = Chart;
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
