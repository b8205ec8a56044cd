// Unit2.cpp -- TForm2: the Live Image window: the newest 1024 input frames as a time trace.
#include "audio/Unit2.h"

#include "chart/UnitPlotFunction.h"
#include "measure/UnitSpectrum.h"

#include <QTimer>
#include <QVBoxLayout>

// Shows the newest input on a chart that Spectrum draws through the shared pointer
// LiveSignalChart: the constructor registers the chart, then a one-second timer and each show
// event ask for a redraw.
TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle("Live Image of Input Signal ");
    resize(605, 217);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    layout->addWidget(Panel1);

    Chart = new TPlotFunction(Panel1);
    Spectrum.LiveSignalChart = Chart;
    Chart->Initialize(Panel1);
    Chart->CreatePopupMenu();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

TForm2::~TForm2()
{
    // Cleared only while it still names this chart, so one registered later keeps its place.
    if (Spectrum.LiveSignalChart == Chart)
        Spectrum.LiveSignalChart = nullptr;
}

void TForm2::Timer1Timer()
{
    if (isVisible())
        Spectrum.ShowLiveSignal();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Draws at once instead of waiting up to a second for the timer.
    Spectrum.ShowLiveSignal();
}
