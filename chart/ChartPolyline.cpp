// ChartPolyline.cpp -- exact pixel mapping and per-column thinning of data lines.
#include "chart/ChartPolyline.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>

namespace {

void appendDistinct(std::vector<QPoint>& out, const QPoint& p)
{
    if (out.empty() || out.back() != p)
        out.push_back(p);
}

constexpr double pixelLimit = 16777216.0; // 2^24: far outside any bitmap, safe for the rasteriser

/// Round half to even within +-2^24 (the default rounding mode does the work).
int roundPixel(double q)
{
    constexpr double magic = 6755399441055744.0;
    q = q < -pixelLimit ? -pixelLimit : (q > pixelLimit ? pixelLimit : q);
    return static_cast<int>((q + magic) - magic);
}

} // namespace

TPixelMap::TPixelMap(double min, double max, double factor, int extent)
    : Factor(factor), MinScaled(min * factor), Extent(extent), Denominator(max * factor - min * factor),
      Reciprocal(1 / Denominator), Degenerate(Denominator == 0 || !std::isfinite(Denominator)),
      FastPath(std::isnormal(Reciprocal)), Middle(extent / 2)
{
}

bool TPixelMap::MapExactly(double scaled, int& pixel) const
{
    const double q = scaled / Denominator;
    if (std::isnan(q))
        return false;
    pixel = roundPixel(q);
    return true;
}

void ReducePolyline(const QPoint* points, std::size_t n, std::vector<QPoint>& out)
{
    const std::size_t outStart = out.size();
    std::size_t s = 0;
    while (s < n) {
        const int x = points[s].x();
        std::size_t e = s + 1;
        while (e < n && points[e].x() == x)
            ++e;
        const std::size_t last = e - 1;
        if (last == s) {
            if (e == n && n >= 2)
                out.push_back(points[s]);
            else
                appendDistinct(out, points[s]);
            s = e;
            continue;
        }
        const int firstY = points[s].y();
        const int lastY = points[last].y();
        std::size_t second = s;
        std::size_t penult = last;
        std::size_t lowest = s;
        std::size_t highest = s;
        int lowY = firstY;
        int highY = firstY;
        for (std::size_t i = s + 1; i <= last; ++i) {
            const int y = points[i].y();
            if (second == s && y != firstY)
                second = i;
            if (y < lowY) {
                lowY = y;
                lowest = i;
            } else if (y > highY) {
                highY = y;
                highest = i;
            }
        }
        for (std::size_t i = last; i > s; --i) {
            if (points[i - 1].y() != lastY) {
                penult = i - 1;
                break;
            }
        }
        const bool endsLine = e == n;
        std::array<std::size_t, 7> keep = {s, second, lowest, highest, penult, endsLine ? n - 2 : s, last};
        std::sort(keep.begin(), keep.end());
        for (std::size_t index : keep)
            if (index != last)
                appendDistinct(out, points[index]);
        // The line's last segment is kept as it is, even of no length: a final segment of
        // no length takes the end pixel away from the one before it.
        if (endsLine)
            out.push_back(points[last]);
        else
            appendDistinct(out, points[last]);
        s = e;
    }
    if (n >= 2 && out.size() == outStart + 1)
        out.push_back(out.back());
}

namespace {

/// Pixel x of points 1..count, written to xPixels[1..count]. With x ascending and finite
/// (a sweep) the mapping is monotonic, so the points of one pixel column form one run of
/// indices whose end is found by galloping and bisection: about 2 log2(run) mappings per
/// column instead of one per point. The values are those of mapping every point.
/// Returns false for other data (the caller maps point by point).
bool mapSortedX(const double* xs, std::int32_t count, const TPixelMap& xMap, std::vector<int>& xPixels)
{
    if (count < 2 || !std::isfinite(xs[1]) || !std::isfinite(xs[count]))
        return false;
    for (std::int32_t i = 2; i <= count; ++i)
        if (!(xs[i - 1] <= xs[i]))
            return false;
    xPixels.resize(static_cast<std::size_t>(count) + 1);
    std::int32_t i = 1;
    int px = 0;
    if (!xMap.Map(xs[1], px))
        return false;
    while (i <= count) {
        std::int32_t inside = i;
        std::int32_t outside = count + 1;
        int outsidePixel = 0;
        std::int64_t step = 1;
        while (true) {
            const std::int64_t probe = inside + step;
            if (probe > count)
                break;
            int p = 0;
            if (!xMap.Map(xs[probe], p))
                return false;
            if (p != px) {
                outside = static_cast<std::int32_t>(probe);
                outsidePixel = p;
                break;
            }
            inside = static_cast<std::int32_t>(probe);
            step *= 2;
        }
        while (outside - inside > 1) {
            const std::int32_t mid = inside + (outside - inside) / 2;
            int p = 0;
            if (!xMap.Map(xs[mid], p))
                return false;
            if (p == px) {
                inside = mid;
            } else {
                outside = mid;
                outsidePixel = p;
            }
        }
        std::fill(xPixels.begin() + i, xPixels.begin() + inside + 1, px);
        i = inside + 1;
        px = outsidePixel; // the mapped x of point `outside`, which is now i
    }
    return true;
}

} // namespace

void DrawDenseLine(QPainter& painter, const QPen& pen, const double* xs, const double* ys, std::int32_t count,
                   const TPixelMap& xMap, const TPixelMap& yMap, int left, int bottom, TLineBuffers& buffers)
{
    if (count <= 0)
        return;
    painter.setPen(pen);
    const bool sorted = mapSortedX(xs, count, xMap, buffers.XPixels);
    std::vector<QPoint>& mapped = buffers.Mapped;
    mapped.clear();
    mapped.reserve(static_cast<std::size_t>(count));
    // A point without a position breaks the line; each piece is thinned and drawn.
    auto flush = [&] {
        if (mapped.size() >= 2) {
            buffers.Reduced.clear();
            ReducePolyline(mapped.data(), mapped.size(), buffers.Reduced);
            painter.drawPolyline(buffers.Reduced.data(), static_cast<int>(buffers.Reduced.size()));
        }
        mapped.clear();
    };
    for (std::int32_t j = 1; j <= count; ++j) {
        int px = 0;
        int py = 0;
        const bool xKnown = sorted ? (px = buffers.XPixels[static_cast<std::size_t>(j)], true) : xMap.Map(xs[j], px);
        if (xKnown && yMap.Map(ys[j], py))
            mapped.emplace_back(left + px, bottom - py);
        else
            flush();
    }
    flush();
}
