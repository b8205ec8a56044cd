// UnitZoom.h -- the zoom of a chart inside a scroll box, shared by the main window and the
// Fit window: the chart's panel is made a whole multiple of the box's width.
#pragma once

class QScrollArea;
class QString;
class QWidget;

/// The factor of a zoom box's text: "200%" 2, "400%" 4, "800%" 8, anything else 1.
int ChartZoomFactor(const QString& text);

/// Gives `panel` (the widget that `box` scrolls) `factor` times the width and the full height
/// of the box's visible area, kept at the box's scroll position.
void ZoomChartPanel(QScrollArea* box, QWidget* panel, int factor);
