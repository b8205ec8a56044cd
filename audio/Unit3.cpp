// Unit3.cpp -- TForm3: the Live FFT window: the FFT of the newest 1024 input samples.
#include "audio/Unit3.h"

#include "chart/UnitPlotFunction.h"
#include "measure/UnitSpectrum.h"

#include <QTimer>
#include <QVBoxLayout>

// Displays the input spectrum by lending its chart to Spectrum as LiveFftChart and requesting a
// redraw every second while visible, and also whenever the window is shown.
TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle("Live FFT of Input Signal");
    resize(467, 294);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    layout->addWidget(Panel1);

    Chart = new TPlotFunction(Panel1);
    Spectrum.LiveFftChart = Chart;
    Chart->Initialize(Panel1);
    Chart->CreatePopupMenu();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

TForm3::~TForm3()
{
    // Spectrum must not keep a pointer to a chart that dies with this window, but a different
    // chart registered meanwhile is left alone.
    if (Spectrum.LiveFftChart == Chart)
        Spectrum.LiveFftChart = nullptr;
}

void TForm3::Timer1Timer()
{
    if (isVisible())
        Spectrum.ShowLiveFft();
}

void TForm3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer skips hidden windows, so the picture may be old by now.
    Spectrum.ShowLiveFft();
}
