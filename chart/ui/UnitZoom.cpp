// UnitZoom.cpp -- chart zoom inside a scroll box.
#include "chart/ui/UnitZoom.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QWidget>

// Maps a zoom text to a width multiple and sizes the scrolled panel by such a multiple.
int ChartZoomFactor(const QString& text)
{
    if (text == QStringLiteral("200%"))
        return 2;
    if (text == QStringLiteral("400%"))
        return 4;
    if (text == QStringLiteral("800%"))
        return 8;
    return 1;
}

void ZoomChartPanel(QScrollArea* box, QWidget* panel, int factor)
{
    if (box == nullptr || panel == nullptr)
        return;
    const QWidget* client = box->viewport();
    // A scrolled widget sits at minus the bar values: with the horizontal bar at 300, its left
    // edge is at -300.
    panel->move(-box->horizontalScrollBar()->value(), -box->verticalScrollBar()->value());
    panel->resize(client->width() * factor, client->height());
}
