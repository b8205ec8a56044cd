// Unit2.h -- TForm2: the Live Image window: the newest 1024 input frames as a time trace.
#pragma once

#include <QWidget>

class QTimer;
class TPlotFunction;

class TForm2 : public QWidget
{
    Q_OBJECT
public:
    /// Creates the chart and hands it to Spectrum.LiveSignalChart.
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    QWidget* Panel1 = nullptr;
    TPlotFunction* Chart = nullptr;
    QTimer* Timer1 = nullptr;

    /// Spectrum.ShowLiveSignal while the window is visible; a hidden view reads nothing.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TForm2* Form2;
