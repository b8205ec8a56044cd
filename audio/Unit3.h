// Unit3.h -- TForm3: the Live FFT window: the FFT of the newest 1024 input samples.
#pragma once

#include <QWidget>

class QTimer;
class TPlotFunction;

class TForm3 : public QWidget
{
    Q_OBJECT
public:
    /// Creates the chart and hands it to Spectrum.LiveFftChart.
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    QWidget* Panel1 = nullptr;
    TPlotFunction* Chart = nullptr;
    QTimer* Timer1 = nullptr;

    /// Spectrum.ShowLiveFft while the window is visible; a hidden view reads nothing.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TForm3* Form3;
