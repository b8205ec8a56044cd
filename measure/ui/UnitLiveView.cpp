// UnitLiveView.cpp -- TLiveViewWindow: what the two live views (Unit2, Unit3) share.
#include "measure/ui/UnitLiveView.h"

#include "chart/ui/UnitPlotFunction.h"
#include "measure/UnitSpectrum.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

/// The smallest capacity a new chart takes; the first reading resizes the sets.
constexpr std::int32_t LiveViewInitialCapacity = 3;

} // namespace

TLiveViewWindow::TLiveViewWindow(QWidget* parent, const char* title, int width, int height,
                                 TChartSlot chartSlot, TShowLive showLive)
    : QWidget(parent, Qt::Window), FChartSlot(chartSlot), FShowLive(showLive)
{
    setWindowTitle(title);
    resize(width, height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    layout->addWidget(Panel1);

    Chart = new TPlotFunction(Panel1);
    Spectrum.*FChartSlot = Chart;
    // Every reading sizes the sets to its own length (TSpectrum's live views).
    Chart->Initialize(Panel1, LiveViewInitialCapacity);
    Chart->CreatePopupMenu();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

TLiveViewWindow::~TLiveViewWindow()
{
    if (Spectrum.*FChartSlot == Chart)
        Spectrum.*FChartSlot = nullptr;
}

void TLiveViewWindow::Timer1Timer()
{
    if (isVisible())
        (Spectrum.*FShowLive)();
}

void TLiveViewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    (Spectrum.*FShowLive)();
}
