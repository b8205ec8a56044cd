// SimulatedRig.h -- the test rig most layers share: the global MyBass on the simulated
// resonator, virtual time, Spectrum started, and a main chart to draw into. Compiled once
// into wavelore_test_rig, which links the measurement layer and the chart control.
#pragma once

#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitClock.h"
#include "measure/UnitSpectrum.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

/// Puts `clock` in place and hands `backend` (a fresh default simulator when null) to the
/// global MyBass, which owns it from then on; the returned pointer lives until Shutdown.
/// Audio is not started: a main window does that itself.
TSimulatedAudio* UseSimulatedRig(TVirtualClock& clock, std::unique_ptr<TSimulatedAudio> backend = nullptr);

/// UseSimulatedRig, then Spectrum.Init and MyBass.StartAudio. The caller checks MyBass.Ready
/// (an assertion here would not stop the calling test).
TSimulatedAudio* StartSimulatedRig(TVirtualClock& clock, std::unique_ptr<TSimulatedAudio> backend = nullptr);

/// Undoes either of the above: stops the engine, restores the real clock and drops any
/// event still queued (a hook or a timer of a window already gone).
void StopSimulatedRig();

/// A sized host widget with Spectrum's main chart on it, room for 100000 points. Clear
/// Spectrum.MainChart before the host goes: the chart dies with it.
struct TMainChartHost
{
    std::unique_ptr<QWidget> Host;
    TPlotFunction* Chart = nullptr;

    TMainChartHost();
};

/// Runs `Action` every time pending events are processed (it re-posts itself), which is
/// once per sweep step or per tone poll: the way a nested handler sees a running loop.
class TEventHook : public QObject
{
public:
    std::function<void()> Action;
    explicit TEventHook(std::function<void()> action);
    void Post();
    bool event(QEvent* e) override;
};
