// UnitLiveView.h -- TLiveViewWindow: what the two live views (Unit2, Unit3) share: one chart
// that Spectrum fills, refreshed once a second while the window is visible.
#pragma once

#include <QWidget>

class QTimer;
class TPlotFunction;
class TChartModel;
class TSpectrum;

class TLiveViewWindow : public QWidget
{
    Q_OBJECT
public:
    /// Spectrum's chart slot this view fills, and the Spectrum call that fills it.
    using TChartSlot = TChartModel* TSpectrum::*;
    using TShowLive = void (TSpectrum::*)();

    /// Creates the chart and hands it to Spectrum.*chartSlot; the slot is cleared again on
    /// destruction only while it still points at this window's chart.
    TLiveViewWindow(QWidget* parent, const char* title, int width, int height, TChartSlot chartSlot,
                    TShowLive showLive);
    ~TLiveViewWindow() override;

    QWidget* Panel1 = nullptr;
    TPlotFunction* Chart = nullptr;
    QTimer* Timer1 = nullptr;

    /// Calls the Spectrum.ShowLive* of this view while it is visible; a hidden view reads nothing.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TChartSlot FChartSlot;
    TShowLive FShowLive;
};
