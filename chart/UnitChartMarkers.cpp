// UnitChartMarkers.cpp -- the marker lines of the Cartesian chart, on screen and in EPS.
#include "chart/UnitChartMarkers.h"

#include "chart/UnitAxis.h"
#include "chart/UnitEPS.h"
#include "chart/UnitChartModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

/// Markers inside the x range only: one beyond the axis would be drawn on the frame.
bool insideXRange(double x, const TAxis& axis)
{
    return std::isfinite(x) && x >= axis.XMin && x <= axis.XMax;
}

} // namespace

void DrawChartMarkers(QPainter& painter, const std::vector<TChartMarker>& markers, const TAxis& axis, int left,
                      int top, int pw, int ph)
{
    if (markers.empty() || pw <= 0 || ph <= 0)
        return;
    painter.save();
    painter.setClipRect(QRect(left, top, pw + 1, ph + 1));
    const QColor color = ColorToQColor(MarkerColor);
    painter.setPen(QPen(color, 1, Qt::DashLine));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = painter.fontMetrics();
    const int bottom = top + ph;
    for (const TChartMarker& marker : markers) {
        if (!insideXRange(marker.X, axis))
            continue;
        const int x = left + AxisDataPixel(marker.X, axis.XMin, axis.XMax, axis.XFactor, pw);
        painter.setPen(QPen(color, 1, Qt::DashLine));
        painter.drawLine(x, top, x, bottom);
        if (marker.Label.isEmpty())
            continue;
        // Upwards along the line's left side, ending a few pixels below the top of the frame.
        painter.save();
        painter.translate(x - metrics.descent() - 2, top + 4 + metrics.horizontalAdvance(marker.Label));
        painter.rotate(-90);
        painter.setPen(color);
        painter.drawText(0, 0, marker.Label);
        painter.restore();
    }
    painter.restore();
}

void DrawChartMarkersEps(TEps& eps, const std::vector<TChartMarker>& markers, const TAxis& axis, double left,
                         double bottom, double pw, double ph)
{
    if (markers.empty() || !(pw > 0) || !(ph > 0))
        return;
    const double s = eps.FontSize > 0 ? eps.FontSize : 10;
    eps.ClipRect(left, bottom, pw, ph);
    eps.SetStrokeColor(MarkerColor);
    eps.SetLineWidth(0.5);
    const double range = axis.XMax * axis.XFactor - axis.XMin * axis.XFactor;
    for (const TChartMarker& marker : markers) {
        if (!insideXRange(marker.X, axis) || range == 0 || !std::isfinite(range))
            continue;
        const double x = left + (marker.X * axis.XFactor - axis.XMin * axis.XFactor) * pw / range;
        eps.MoveTo(x, bottom);
        eps.LineTo(x, bottom + ph);
        eps.Stroke();
        // Centred a few font sizes below the top: a label of about seven characters fits.
        if (!marker.Label.isEmpty())
            eps.TextVertical(marker.Label, x - 0.25 * s, bottom + ph - 3 * s);
    }
    eps.ResetClip();
}
