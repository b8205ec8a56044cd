// UnitChartFrame.h -- the frame of the chart windows: a column of controls on the left and
// the chart on the right, side by side in a splitter that gives all new width to the chart.
#pragma once

class QMainWindow;
class QScrollArea;
class QSplitter;
class QWidget;

class TChartFrame
{
public:
    enum TKind {
        Zoomable, ///< controls in a scroll box; the chart's panel in a second box the zoom widens
        Plain     ///< controls and chart panel straight in the splitter
    };

    /// Creates the splitter (a child of `parent`) and the empty control column. Fill
    /// Controls, then call AddChart: the chart side comes after the controls, so the tab order
    /// runs through the controls first.
    TChartFrame(QWidget* parent, TKind kind);
    /// A Zoomable frame as the central widget of `window`.
    explicit TChartFrame(QMainWindow* window);

    /// Puts the filled control column in place, adds the chart side and splits the frame at
    /// `controlsWidth` of `totalWidth`.
    void AddChart(int controlsWidth, int totalWidth);

    TKind Kind;
    QSplitter* Splitter = nullptr;
    QScrollArea* ControlBox = nullptr; ///< Zoomable only
    QWidget* Controls = nullptr;       ///< the control column; give it a layout
    QScrollArea* ChartBox = nullptr;   ///< Zoomable only
    QWidget* ChartPanel = nullptr;     ///< after AddChart: the chart's host
};
