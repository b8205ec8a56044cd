// SimulatedRig.cpp -- the shared simulator rig of the tests.
#include "support/SimulatedRig.h"

#include <QCoreApplication>
#include <utility>

// Puts the global MyBass and Spectrum on a simulated backend in virtual time and takes them off
// again. Starting installs the clock and the backend first, then Spectrum, then the audio.
// Stopping shuts the engine down before the clock is taken away.
TSimulatedAudio* UseSimulatedRig(TVirtualClock& clock, std::unique_ptr<TSimulatedAudio> backend)
{
    SetClock(&clock);
    if (!backend)
        backend = std::make_unique<TSimulatedAudio>();
    // Read before the move below, which leaves backend null.
    TSimulatedAudio* simulator = backend.get();
    MyBass.UseBackend(std::move(backend));
    return simulator;
}

TSimulatedAudio* StartSimulatedRig(TVirtualClock& clock, std::unique_ptr<TSimulatedAudio> backend)
{
    TSimulatedAudio* simulator = UseSimulatedRig(clock, std::move(backend));
    Spectrum.Init();
    MyBass.StartAudio(nullptr);
    return simulator;
}

void StopSimulatedRig()
{
    MyBass.Shutdown();
    SetClock(nullptr);
    QCoreApplication::processEvents();
}

TMainChartHost::TMainChartHost()
    : Host(std::make_unique<QWidget>())
{
    Host->resize(800, 500);
    Chart = new TPlotFunction(Host.get());
    Chart->Initialize(Host.get());
    Chart->SetCapacity(100000);
    Spectrum.MainChart = Chart;
}

TEventHook::TEventHook(std::function<void()> action) : Action(std::move(action)) { Post(); }

void TEventHook::Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

bool TEventHook::event(QEvent* e)
{
    if (e->type() != QEvent::User)
        return QObject::event(e);
    // An empty Action is allowed: the hook then only keeps itself posted.
    if (Action)
        Action();
    // Each event is used up by its delivery, so without this the hook would run once.
    Post();
    return true;
}
