// UnitAxis.cpp -- axis ranges, 1-2-5 steps, prefixes, tick sequences and texts.
#include "chart/UnitAxis.h"

#include "chart/UnitChartModel.h"
#include "common/NumberText.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int maxTickCandidates = 100;
constexpr double pixelLimit = 16777216.0; // 2^24: far outside any bitmap, safe for the rasteriser

} // namespace

double AxisStep(double range)
{
    // The multiplications are the behaviour: 0.1 comes out as 0.10000000000000006 and
    // hosts (and tests) see that exact value. A NaN range compares false everywhere and
    // keeps 1e-18; an infinite one stops at the 1e15 bound.
    double step = 1e-18;
    do {
        if (range / step > 10)
            step *= 2;
        if (range / step > 10)
            step *= 2.5;
        if (range / step > 10)
            step *= 2;
    } while (range / step > 10 && step <= 1e15);
    return step;
}

void AxisPrefix(double m, QString& prefix, double& factor)
{
    struct Row { double Below; const char16_t* Prefix; double Factor; };
    static const Row rows[] = {
        {1e-15, u"a", 1e18}, {1e-12, u"f", 1e15}, {1e-9, u"p", 1e12}, {1e-6, u"n", 1e9},
        {1e-3, u"\u00B5", 1e6}, {1, u"m", 1e3}, {1000, u"", 1}, {1e6, u"K", 1e-3},
        {1e9, u"M", 1e-6}, {1e12, u"G", 1e-9},
    };
    for (const Row& row : rows) {
        if (m < row.Below) {
            prefix = QString::fromUtf16(row.Prefix);
            factor = row.Factor;
            return;
        }
    }
    prefix = QStringLiteral("T");
    factor = 1e-12;
}

std::int32_t AxisDecimals(double step, double factor)
{
    const double labelled = step * factor;
    if (labelled >= 1)
        return 0;
    // A NaN or non-positive labelled step has no sensible digit count; 0 keeps the
    // label formatting bounded.
    if (!(labelled > 0) || !std::isfinite(labelled))
        return 0;
    const double digits = std::trunc(std::log(1.5 * labelled) / std::log(0.1));
    return static_cast<std::int32_t>(std::clamp(digits, 0.0, 60.0)) + 1;
}

TAxisRange RescaleAxisRange(const std::vector<TAxisValues>& sets, bool usePrefix)
{
    TAxisRange axis;
    double lo = 1e100;
    double hi = -1e100;
    bool anyPoint = false;
    for (const TAxisValues& set : sets) {
        if (set.Values == nullptr || set.Count <= 0)
            continue;
        const auto available = static_cast<std::int64_t>(set.Values->size()) - 1;
        const std::int64_t count = std::min<std::int64_t>(set.Count, available);
        for (std::int64_t i = 1; i <= count; ++i) {
            anyPoint = true;
            const double v = (*set.Values)[static_cast<std::size_t>(i)];
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
    }
    if (!anyPoint) {
        lo = 0;
        hi = 1;
    }
    if (hi == lo)
        hi = static_cast<double>(static_cast<long double>(lo) + 1e-18L);
    if (hi == lo && std::isfinite(lo)) {
        // All values equal and so large that 1e-18 is lost in the sum: a tenth of the value
        // on either side gives ordinary ticks and labels, and the curve runs along the middle.
        const double half = std::fabs(lo) / 10;
        constexpr double largest = std::numeric_limits<double>::max();
        lo = std::max(lo - half, -largest);
        hi = std::min(hi + half, largest);
    }
    axis.Min = lo;
    axis.Max = hi;
    axis.Step = AxisStep(hi - lo);
    if (usePrefix) {
        AxisPrefix(std::max(std::fabs(lo), std::fabs(hi)), axis.Prefix, axis.Factor);
    } else {
        axis.Prefix.clear();
        axis.Factor = 1;
    }
    axis.Decimals = AxisDecimals(axis.Step, axis.Factor);
    return axis;
}

QString AxisLabelText(double t, double factor, int decimals)
{
    // Ticks are accumulated sums: one meant to be 0 may lie at -8.5e-14 and must not read "-0".
    return FormatDisplayQ(t * factor, decimals);
}

QString AxisCaptionText(const QString& caption, bool usePrefix, const QString& prefix, const QString& unit)
{
    if (usePrefix)
        return caption + QStringLiteral(" [") + prefix + unit + QStringLiteral("]");
    return caption + QStringLiteral(" [") + unit + QStringLiteral("]");
}

TTickSequence AxisTicks(double min, double max, double step)
{
    TTickSequence sequence;
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step) || step < 0)
        return sequence;
    if (step == 0) {
        // Only a zero range leaves a zero step; its one value is its one tick.
        if (min <= max)
            sequence.Ticks.push_back(min);
        return sequence;
    }
    // std::trunc equals the 64-bit Trunc wherever that is defined and stays defined
    // beyond it (a tiny range far from zero).
    double t = std::trunc(min / step) * step - step;
    if (!std::isfinite(t))
        return sequence;
    const double e = 1e-6 * step;
    int visited = 0;
    while (t <= max + e && visited < maxTickCandidates) {
        if (t >= min - e)
            sequence.Ticks.push_back(t);
        t = t + step;
        ++visited;
    }
    sequence.LimitReached = visited >= maxTickCandidates;
    return sequence;
}

QColor ColorToQColor(TColor c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

double AxisOffset(double value, double min, double max, double factor, double extent)
{
    const double minScaled = min * factor;
    const double q = (value * factor - minScaled) * extent / (max * factor - minScaled);
    if (std::isfinite(q) || !std::isfinite(value) || !std::isfinite(extent))
        return q;
    // The product overflowed (values near the largest doubles) although the quotient may
    // be an ordinary position: the same formula in the wider type.
    const long double wide = (static_cast<long double>(value) * factor - static_cast<long double>(minScaled)) *
                             extent / (static_cast<long double>(max) * factor - static_cast<long double>(minScaled));
    return static_cast<double>(std::clamp<long double>(wide, -std::numeric_limits<double>::max(),
                                                       std::numeric_limits<double>::max()));
}

namespace {

std::int32_t pixelOf(double q)
{
    if (std::isnan(q))
        return 0;
    return static_cast<std::int32_t>(RoundHalfEven(std::clamp(q, -pixelLimit, pixelLimit)));
}

} // namespace

std::int32_t AxisPixel(double value, double min, double max, std::int32_t extent)
{
    const double denominator = max - min;
    if (denominator == 0 || !std::isfinite(denominator))
        return Halved(extent);
    return pixelOf(AxisOffset(value, min, max, 1, extent));
}

std::int32_t AxisDataPixel(double value, double min, double max, double factor, std::int32_t extent)
{
    const double denominator = max * factor - min * factor;
    if (denominator == 0 || !std::isfinite(denominator))
        return Halved(extent);
    return pixelOf(AxisOffset(value, min, max, factor, extent));
}

TChartLayout ChartLayout(const TAxis& axis, QPaintDevice* device)
{
    const QFontMetrics metrics = device != nullptr ? QFontMetrics(axis.Font, device) : QFontMetrics(axis.Font);
    TChartLayout layout;
    const QString blanks = QStringLiteral("    ");
    const int a = metrics.horizontalAdvance(AxisLabelText(axis.YMin, axis.YFactor, axis.YDecimals) + blanks) + axis.AxisWidth;
    const int b = metrics.horizontalAdvance(AxisLabelText(axis.YMax, axis.YFactor, axis.YDecimals) + blanks) + axis.AxisWidth;
    layout.LeftMargin = std::max(a, b);
    layout.RightMargin = std::max(Halved(metrics.horizontalAdvance(AxisLabelText(axis.XMax, axis.XFactor, axis.XDecimals))), 10);
    // The text height of "0" is the font's cell height (ascent + descent) for any text.
    const int h = metrics.height();
    layout.TextHeight = h;
    layout.Half = Halved(h);
    layout.BottomMargin = RoundToInt(h * 3.5);
    layout.TopMargin = std::max(layout.Half, 10);
    layout.LeftMargin += 2 * h;
    if (device != nullptr)
        FitLayout(layout, device->width(), device->height());
    return layout;
}

void FitLayout(TChartLayout& layout, std::int32_t width, std::int32_t height)
{
    // Labels of huge values, a large font or a small chart can ask for more than the chart
    // has. The right and top margins are kept as far as they fit; the left and bottom ones
    // (labels and captions) give way, so the plot area shrinks to nothing but never turns
    // negative.
    width = std::max(width, 0);
    height = std::max(height, 0);
    layout.RightMargin = std::clamp(layout.RightMargin, 0, width);
    layout.LeftMargin = std::clamp(layout.LeftMargin, 0, width - layout.RightMargin);
    layout.TopMargin = std::clamp(layout.TopMargin, 0, height);
    layout.BottomMargin = std::clamp(layout.BottomMargin, 0, height - layout.TopMargin);
}

std::int32_t ReadableCount(const TData& set)
{
    const auto available = static_cast<std::int64_t>(std::min(set.X.size(), set.Y.size())) - 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(set.Count, 0, std::max<std::int64_t>(available, 0)));
}

QRect PrintTargetRect(int pageWidth, int pageHeight, int width, int height)
{
    if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return QRect();
    int w = pageWidth;
    int h = RoundToInt(static_cast<double>(pageWidth) * height / width);
    int x0 = 0;
    if (h > pageHeight) {
        h = pageHeight;
        w = RoundToInt(static_cast<double>(pageHeight) * width / height);
        x0 = Halved(pageWidth - w);
    }
    return QRect(x0, 0, w, h);
}
