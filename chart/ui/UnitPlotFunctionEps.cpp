// UnitPlotFunctionEps.cpp -- TPlotFunction::SaveAsEps and DrawEps: the chart redrawn through
// its EPS writer. Same layout as the screen drawing (margins measured in the chart font on the
// screen bitmap, one pixel = one point), but real coordinates with y upwards, data clipped to
// the plot area instead of painted over, and Helvetica at 1.5 x the chart font's size.
#include "chart/ui/UnitPlotFunction.h"

#include "chart/UnitAxis.h"
#include "chart/UnitEPS.h"
#include "common/UnitDialogs.h"

#include <algorithm>
#include <cmath>

namespace {

/// Position along one axis in points, with the data formula of the chart
/// (v*f - min*f) * extent / (max*f - min*f). As on screen, a zero or non-finite denominator
/// (a range Rescale could not widen) puts every value in the middle. False for a value
/// without a position (NaN).
struct TEpsAxisMap
{
    double Min, Max, Factor, Extent;
    bool Degenerate;

    TEpsAxisMap(double min, double max, double factor, double extent)
        : Min(min), Max(max), Factor(factor), Extent(extent)
    {
        const double denominator = max * factor - min * factor;
        Degenerate = denominator == 0 || !std::isfinite(denominator);
    }
    bool Map(double v, double& offset) const
    {
        if (Degenerate) {
            offset = Extent / 2;
            return std::isfinite(v);
        }
        offset = EpsCoordinate(AxisOffset(v, Min, Max, Factor, Extent));
        return !std::isnan(offset);
    }
};

void drawSetEps(TEps& eps, const TData& set, const TAxis& axis, double left, double bottom, double pw, double ph)
{
    const std::int32_t count = ReadableCount(set);
    eps.ClipRect(left, bottom, pw, ph);
    eps.SetStrokeColor(set.Color);
    eps.SetLineWidth(set.LineWidth);
    eps.SetPointCount(count + 2);

    const TEpsAxisMap xMap(axis.XMin, axis.XMax, axis.XFactor, pw);
    const TEpsAxisMap yMap(axis.YMin, axis.YMax, axis.YFactor, ph);
    const double size = set.PointSize;

    // Points without a position (NaN) are left out, as on screen: a line is broken there and
    // a polygon joins its neighbours. Without such points the commands are exactly one
    // MoveTo, Count - 1 LineTo and one Stroke (a single point only moves).
    std::int32_t pathPoints = 0;
    std::int32_t corner = 0;
    double lastX = 0;
    for (std::int32_t j = 1; j <= count; ++j) {
        double dx = 0;
        double dy = 0;
        const bool placed = xMap.Map(set.X[static_cast<std::size_t>(j)], dx) &&
                            yMap.Map(set.Y[static_cast<std::size_t>(j)], dy);
        if (!placed) {
            if (set.Style == psLine) {
                if (pathPoints >= 2)
                    eps.Stroke();
                pathPoints = 0;
            }
            continue;
        }
        const double x = left + dx;
        const double y = bottom + dy;
        switch (set.Style) {
        case psLine:
            if (pathPoints == 0)
                eps.MoveTo(x, y);
            else
                eps.LineTo(x, y);
            ++pathPoints;
            break;
        case psEmptyCircles:
        case psFilledCircles:
        case psSquares:
            DrawEpsMarker(eps, set.Style, set.Color, x, y, size);
            break;
        case psFilledPolygon:
            if (corner == 0)
                eps.Points[static_cast<std::size_t>(++corner)] = {x, bottom};
            eps.Points[static_cast<std::size_t>(++corner)] = {x, y};
            lastX = x;
            break;
        default:
            break; // an unknown style draws nothing
        }
    }
    if (set.Style == psLine && pathPoints >= 2)
        eps.Stroke();
    if (set.Style == psFilledPolygon && corner > 0) {
        eps.Points[static_cast<std::size_t>(++corner)] = {lastX, bottom};
        eps.SetPointCount(corner); // Count + 2 unless points were left out
        eps.SetFillColor(set.Color);
        eps.Polygon();
    }
    eps.ResetClip();
}

/// Position of tick t along an axis of `extent` points: (t - min) * extent / (max - min).
double tickOffset(double t, double min, double max, double extent)
{
    const double range = max - min;
    if (range == 0 || !std::isfinite(range))
        return extent / 2;
    return EpsCoordinate(AxisOffset(t, min, max, 1, extent));
}

void drawFrameEps(TEps& eps, std::int32_t axisWidth, double left, double bottom, double pw, double ph)
{
    eps.SetStrokeColor(clBlack);
    eps.SetLineWidth(axisWidth);
    eps.MoveTo(left, bottom);
    eps.LineTo(left + pw, bottom);
    eps.LineTo(left + pw, bottom + ph);
    eps.LineTo(left, bottom + ph);
    eps.LineTo(left, bottom);
    eps.Stroke();
}

/// Label baselines 1.5 S below the axis, marks S/2 long (S the font size). Tells whether
/// the tick limit was reached.
bool drawXTicksEps(TEps& eps, const TAxis& axis, double left, double bottom, double pw, double s)
{
    const TTickSequence ticks = AxisTicks(axis.XMin, axis.XMax, axis.XStep);
    for (double t : ticks.Ticks) {
        const double xt = left + tickOffset(t, axis.XMin, axis.XMax, pw);
        eps.TextCentered(AxisLabelText(t, axis.XFactor, axis.XDecimals), xt, bottom - 1.5 * s);
        eps.MoveTo(xt, bottom);
        eps.LineTo(xt, bottom + s / 2);
        eps.Stroke();
    }
    return ticks.LimitReached;
}

/// Labels ending on the frame line, baselines 0.25 S below their ticks. Tells whether
/// the tick limit was reached.
bool drawYTicksEps(TEps& eps, const TAxis& axis, double left, double bottom, double ph, double s)
{
    const TTickSequence ticks = AxisTicks(axis.YMin, axis.YMax, axis.YStep);
    for (double t : ticks.Ticks) {
        const double yt = bottom + tickOffset(t, axis.YMin, axis.YMax, ph);
        eps.TextRight(AxisLabelText(t, axis.YFactor, axis.YDecimals) + QStringLiteral("  "), left, yt - 0.25 * s);
        eps.MoveTo(left, yt);
        eps.LineTo(left + s / 2, yt);
        eps.Stroke();
    }
    return ticks.LimitReached;
}

void drawCaptionsEps(TEps& eps, const TAxis& axis, double left, double bottom, double pw, double ph, double s)
{
    eps.TextCentered(AxisCaptionText(axis.XCaption, axis.XUsePrefix, axis.XPrefix, axis.XUnit), left + pw / 2,
                     0.5 * s);
    eps.TextVertical(AxisCaptionText(axis.YCaption, axis.YUsePrefix, axis.YPrefix, axis.YUnit), 1.5 * s,
                     bottom + ph / 2);
}

} // namespace

void TPlotFunction::SaveAsEps()
{
    if (!Eps)
        return; // not initialised: there is no writer (and no host for its dialog)
    Eps->BeginDocument(width(), height());
    DrawEps();
    Eps->EndDocument();
}

void TPlotFunction::DrawEps()
{
    if (!Eps)
        return;
    TEps& eps = *Eps;

    // The font of the screen's labels as PostScript knows it: Helvetica in the chart
    // font's bold and italic, 1.5 x its size.
    eps.SetFont(QStringLiteral("Helvetica"), Axis.Font.bold(), Axis.Font.italic(), EpsFontPointSize(Axis.Font) * 1.5);
    const double s = eps.FontSize;

    // The screen layout in points, so the file looks like the chart on screen.
    ApplyLayout();
    const double left = LeftMargin;
    const double bottom = BottomMargin;
    const double pw = static_cast<double>(width()) - LeftMargin - RightMargin;
    const double ph = static_cast<double>(height()) - BottomMargin - TopMargin;

    for (std::size_t i = 1; i <= 4; ++i)
        if (Data[i].Visible)
            drawSetEps(eps, Data[i], Axis, left, bottom, pw, ph);
    DrawChartMarkersEps(eps, Markers, Axis, left, bottom, pw, ph);
    drawFrameEps(eps, Axis.AxisWidth, left, bottom, pw, ph);
    if (drawXTicksEps(eps, Axis, left, bottom, pw, s))
        Dialogs().Message(QStringLiteral("Zu viele x-Labels"));
    if (drawYTicksEps(eps, Axis, left, bottom, ph, s))
        Dialogs().Message(QStringLiteral("Zu viele y-Labels"));
    drawCaptionsEps(eps, Axis, left, bottom, pw, ph, s);
}
