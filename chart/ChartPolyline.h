// ChartPolyline.h -- fast and exact drawing of dense data lines. A sweep of 100000 points
// puts about a hundred consecutive points into every pixel column; the painter would stroke
// every one of those segments although they only repaint the same column. The pieces here
// cut that work and keep the picture pixel for pixel.
#pragma once

#include <QPoint>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;
class QPen;

/// Maps data values of one axis to pixel offsets with the chart's formula
/// round((v*f - min*f) * extent / (max*f - min*f)), halves to even, limited to +-2^24.
/// A zero or non-finite denominator (a range Rescale could not widen) puts every finite
/// value in the middle, halved(extent).
///
/// A sweep maps 100000 points per axis on every paint and the division dominates that
/// work, so the quotient is first formed with the reciprocal. The two differ by a few
/// units in the last place, which changes the rounded pixel only when the quotient lies
/// that close to a half; such quotients, and any beyond the fast range, are divided
/// exactly. So every pixel is the one the plain formula gives.
struct TPixelMap
{
    double Factor, MinScaled, Extent, Denominator, Reciprocal;
    bool Degenerate, FastPath;
    int Middle;

    TPixelMap(double min, double max, double factor, int extent);

    /// False for a value without a position (NaN, or a NaN result such as inf * 0).
    bool Map(double v, int& pixel) const
    {
        if (Degenerate) {
            pixel = Middle;
            return std::isfinite(v);
        }
        const double scaled = (v * Factor - MinScaled) * Extent;
        if (FastPath) {
            constexpr double magic = 6755399441055744.0; // 1.5 * 2^52: rounds half to even
            const double approx = scaled * Reciprocal;
            if (std::fabs(approx) < 8388608.0) { // also false for NaN
                const double nearest = (approx + magic) - magic;
                if (std::fabs(approx - nearest) < 0.4999999) {
                    pixel = static_cast<int>(nearest);
                    return true;
                }
            }
        }
        return MapExactly(v, scaled, pixel);
    }

    /// True when Map gives every finite value a position and never a lower one to a
    /// larger value, or never a higher one (a monotonic map): finite factor, minimum and
    /// denominator, neither factor nor extent zero.
    bool MonotonicForFinite() const
    {
        return !Degenerate && std::isfinite(Factor) && Factor != 0 && std::isfinite(MinScaled) && Extent != 0;
    }

    /// Value of MapMany for a point that has no position.
    static constexpr int NoPixel = -2147483647 - 1;

    /// Map for v[0..n), written to pixels[0..n) (NoPixel where Map returns false). The
    /// common case runs as one tight loop without calls or branches per value; the
    /// values it cannot settle go through Map afterwards.
    /// Returns how many values have no position.
    std::size_t MapMany(const double* v, std::size_t n, int* pixels) const;

private:
    /// `scaled` is (v*Factor - MinScaled) * Extent as Map formed it.
    bool MapExactly(double v, double scaled, int& pixel) const;
};

/// Appends to `out` a polyline that paints the same pixels as `points[0..n)` when both are
/// drawn with QPainter::drawPolyline and the same solid pen, cosmetic (width 0 or 1) or wide
/// with round caps and joins. Every run of consecutive points in one pixel column is cut to
/// its first point, its lowest and highest points and its last point, in their original
/// order, plus the first point of another height after the first and the last of another
/// height before the last (so even square caps and bevel joins would keep their
/// directions); repeated points are dropped. A run paints the column span from its lowest
/// to its highest point either way, and the segments into and out of it are kept. At least
/// two points come out when n >= 2.
void ReducePolyline(const QPoint* points, std::size_t n, std::vector<QPoint>& out);

/// Rows Top..Bottom of pixel column X, painted with the pen directly.
struct TColumnSpan
{
    int X, Top, Bottom;
};

/// Points of a sweep that share pixel column X, up to (not including) point index End.
struct TColumnRun
{
    std::size_t End;
    int X;
};

/// Scratch buffers of DrawDenseLine, kept by the caller so a redraw allocates nothing.
struct TLineBuffers
{
    std::vector<TColumnRun> Columns;
    std::vector<TColumnSpan> Spans;
    std::vector<int> XPixels;
    std::vector<int> YPixels;
    std::vector<QPoint> Reduced;
};

/// Draws with the painter's pen exactly what painter.drawPolyline(points, n) draws, from
/// far fewer points (ReducePolyline). With a thin solid opaque pen (width 0 or 1) on an
/// untransformed painter without antialiasing, clip or composition mode of its own,
/// drawing into a 32-bit QImage, the columns in the middle of the line are cut to four
/// points each and their spans are written into the image directly, and so is the
/// stroke of the remaining polyline, pixel for pixel as the painter's cosmetic stroker
/// would paint it, when it lies wholly inside the image.
void DrawReducedPolyline(QPainter& painter, const QPoint* points, std::size_t n, TLineBuffers& buffers);

/// Draws the line through points 1..count of xs/ys (pixel x = left + xMap, pixel y =
/// bottom - yMap) with `pen` (set on `painter`): exactly what painter.drawPolyline through
/// all mapped points draws, a point without a position breaking the line. The points are
/// thinned per pixel column (DrawReducedPolyline); with x ascending (a sweep) the column of
/// every point is found by searching the column ends instead of mapping each x.
void DrawDenseLine(QPainter& painter, const QPen& pen, const double* xs, const double* ys, std::int32_t count,
                   const TPixelMap& xMap, const TPixelMap& yMap, int left, int bottom, TLineBuffers& buffers);
