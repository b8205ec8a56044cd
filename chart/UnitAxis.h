// UnitAxis.h -- the pure pieces of a chart axis that the screen drawing, the EPS drawing
// and the polar plot share: range/step/prefix/decimals, the tick sequence, label and
// caption texts, colour conversion and the chart layout. Nothing here paints or opens
// a dialog, so all of it can be tested without a window.
#pragma once

#include "common/UnitDataType.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QPaintDevice;
class QFont;
struct TAxis;

/// The values Rescale derives for one axis.
struct TAxisRange
{
    double Min = 0;
    double Max = 1;
    double Step = 0.10000000000000006;
    QString Prefix;
    double Factor = 1;
    std::int32_t Decimals = 1;
};

/// One curve's values along one axis: elements 1..Count of `Values` take part (index 0
/// never). A Count beyond the vector is cut to what the vector holds.
struct TAxisValues
{
    const std::vector<double>* Values = nullptr;
    std::int32_t Count = 0;
};

/// Rescale for one axis: smallest and largest value of all `sets` (0..1
/// when they hold no point; a zero range widened by 1e-18, and where that sum still equals
/// the value, by a tenth of its magnitude on either side), the 1-2-5 step found by
/// repeated multiplication from 1e-18 (the accumulated rounding is kept: 0.1 comes out
/// as 0.10000000000000006), the SI prefix and factor (none when `usePrefix` is false)
/// and the label decimals. NaN values are ignored; infinite values give an infinite
/// range, which is left to the tick sequence to refuse.
TAxisRange RescaleAxisRange(const std::vector<TAxisValues>& sets, bool usePrefix);

/// The step of RescaleAxisRange: the first 1-2-5 step (from 1e-18, at most about 1e16) that cuts
/// `range` into at most 10 intervals.
double AxisStep(double range);
/// The prefix of RescaleAxisRange: prefix and factor for the larger magnitude `m` of the two limits.
void AxisPrefix(double m, QString& prefix, double& factor);
/// The decimals of RescaleAxisRange: 0 for a labelled step >= 1, else Trunc(ln(1.5 * step * factor) / ln 0.1) + 1.
std::int32_t AxisDecimals(double step, double factor);

/// Tick label: t * factor in fixed point with `decimals` digits, "." always; a value that
/// rounds to zero reads without a sign.
QString AxisLabelText(double t, double factor, int decimals);
/// "Frequency [KHz]" with the prefix, "Frequency [Hz]" without.
QString AxisCaptionText(const QString& caption, bool usePrefix, const QString& prefix, const QString& unit);

/// The ticks a renderer draws on one axis, in order. LimitReached is true when 100
/// candidates were visited; the ticks found until then are kept, and the renderer shows
/// its "to many labels" message once.
struct TTickSequence
{
    std::vector<double> Ticks;
    bool LimitReached = false;
};

/// Candidates start at Trunc(min / step) * step - step and advance by `step` (sum stored
/// as double) while t <= max + 1e-6 step, at most 100 of them; those >= min - 1e-6 step
/// are ticks. The caller replaces a zero step by the range first. Degenerate input gives
/// a sensible result instead of a fault: a step that is still 0 (zero range) gives the
/// single tick `min`; non-finite limits or steps, or a negative step, give no ticks.
/// Trunc here is exact for every double (no 64-bit integer overflow).
TTickSequence AxisTicks(double min, double max, double step);

/// 0x00BBGGRR -> QColor(r, g, b).
QColor ColorToQColor(TColor c);

/// The chart's position formula (value*factor - min*factor) * extent / (max*factor -
/// min*factor), unrounded, in double as the drawing rule gives it. Where the product
/// overflows for finite input (values near the largest doubles) the quotient is formed in
/// long double instead, so data inside the range stays inside the axis. NaN for a value
/// without a position; a zero denominator is the caller's case.
double AxisOffset(double value, double min, double max, double factor, double extent);

/// Pixel position of `value` on an axis of `extent` pixels: round((value - min) * extent /
/// (max - min)), halves to even. A zero or non-finite denominator puts every value in the
/// middle of the axis; a non-finite result or one beyond +-2^24 is returned as the nearest
/// of those limits (NaN gives 0), so callers can feed it to the painter without overflow.
std::int32_t AxisPixel(double value, double min, double max, std::int32_t extent);
/// The same with the data formula of the chart: (v*f - min*f) * extent / (max*f - min*f).
std::int32_t AxisDataPixel(double value, double min, double max, double factor, std::int32_t extent);

/// Margins of the chart's layout around the plot area, measured with the chart font on
/// `device` (the screen bitmap). Also gives the text height h and half = h / 2.
struct TChartLayout
{
    std::int32_t LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    std::int32_t TextHeight = 0, Half = 0;
};
/// Uses XMin/XMax/YMin/YMax, factors, decimals, Font and AxisWidth of `axis`. With a
/// device the margins are then fitted to its size (FitLayout).
TChartLayout ChartLayout(const TAxis& axis, QPaintDevice* device);
/// Limits the margins to a chart of width x height: no margin below 0, left + right at
/// most the width and top + bottom at most the height (left and bottom give way first).
void FitLayout(TChartLayout& layout, std::int32_t width, std::int32_t height);

/// Points of a set that may be read: Count cut to what both X and Y hold (index 0 is not
/// a point), never below 0. Drawing code must not trust Count alone.
std::int32_t ReadableCount(const TData& set);

/// Where a printout puts a picture of width x height pixels on a printable page of
/// pageWidth x pageHeight device pixels: the full page width from the top left with the
/// aspect ratio kept; if that is taller than the page, the full page height, centred
/// across. An empty rectangle when either size is not positive.
QRect PrintTargetRect(int pageWidth, int pageHeight, int width, int height);
