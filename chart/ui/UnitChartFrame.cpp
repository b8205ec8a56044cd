// UnitChartFrame.cpp -- controls on the left, chart on the right.
#include "chart/ui/UnitChartFrame.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QSplitter>

// Builds a window frame in two phases: the constructor makes the splitter and an empty control
// column, and AddChart, called once that column is filled, adds the chart side.
TChartFrame::TChartFrame(QWidget* parent, TKind kind) : Kind(kind)
{
    Splitter = new QSplitter(Qt::Horizontal, parent);
    if (Kind == Zoomable) {
        ControlBox = new QScrollArea(Splitter);
        ControlBox->setWidgetResizable(true);
        Controls = new QWidget;
    } else {
        Controls = new QWidget(Splitter);
    }
}

TChartFrame::TChartFrame(QMainWindow* window) : TChartFrame(window, Zoomable)
{
    window->setCentralWidget(Splitter);
}

void TChartFrame::AddChart(int controlsWidth, int totalWidth)
{
    if (Kind == Zoomable) {
        // Until here a Zoomable frame's Controls has no parent; the scroll box takes ownership of
        // it now.
        ControlBox->setWidget(Controls);
        ChartBox = new QScrollArea(Splitter);
        ChartBox->setWidgetResizable(false);
        ChartPanel = new QWidget;
        ChartBox->setWidget(ChartPanel);
        // Adding a widget the splitter already holds moves it to the end, which fixes the order as
        // controls, then chart.
        Splitter->addWidget(ControlBox);
        Splitter->addWidget(ChartBox);
    } else {
        ChartPanel = new QWidget(Splitter);
        Splitter->addWidget(Controls);
        Splitter->addWidget(ChartPanel);
    }
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({controlsWidth, totalWidth - controlsWidth});
}
