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
        std::array<std::size_t, 6> keep = {s, second, lowest, highest, penult, last};
        std::sort(keep.begin(), keep.end());
        for (std::size_t index : keep)
            appendDistinct(out, points[index]);
        s = e;
    }
    if (n >= 2 && out.size() == outStart + 1)
        out.push_back(out.back());
}

namespace {

/// The line through all points, broken where a point has no position, each piece thinned.
void drawGeneralLine(QPainter& painter, const double* xs, const double* ys, std::int32_t count,
                     const TPixelMap& xMap, const TPixelMap& yMap, int left, int bottom, TLineBuffers& buffers)
{
    std::vector<QPoint>& mapped = buffers.Mapped;
    mapped.clear();
    mapped.reserve(static_cast<std::size_t>(count));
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
        if (xMap.Map(xs[j], px) && yMap.Map(ys[j], py))
            mapped.emplace_back(left + px, bottom - py);
        else
            flush();
    }
    flush();
}

/// Cosmetic pen, x ascending and finite: pixel columns are contiguous runs of indices, so
/// each run's end is found by search, and its lowest and highest pixels follow from its
/// smallest and largest y (the mapping is monotonic). Returns false, having drawn nothing,
/// when the data do not qualify (unsorted or non-finite values); the caller then draws the
/// general way.
bool drawSortedCosmeticLine(QPainter& painter, QImage& image, const QPen& pen, const double* xs, const double* ys,
                            std::int32_t count, const TPixelMap& xMap, const TPixelMap& yMap, int left, int bottom,
                            TLineBuffers& buffers)
{
    if (count < 2 || !std::isfinite(xs[1]) || !std::isfinite(xs[count]))
        return false;
    for (std::int32_t i = 2; i <= count; ++i)
        if (!(xs[i - 1] <= xs[i]))
            return false;

    std::vector<QPoint>& chain = buffers.Chain;
    std::vector<TLineBuffers::TSpan>& spans = buffers.Spans;
    chain.clear();
    spans.clear();
    auto appendChain = [&chain](const QPoint& p) {
        if (chain.empty() || chain.back() != p)
            chain.push_back(p);
    };

    std::int32_t i = 1;
    int px = 0;
    if (!xMap.Map(xs[1], px))
        return false;
    while (i <= count) {
        // Last index of this column: gallop, then bisect.
        std::int32_t inside = i;
        std::int32_t outside = count + 1;
        std::int32_t step = 1;
        while (true) {
            const std::int64_t probe = static_cast<std::int64_t>(inside) + step;
            if (probe > count)
                break;
            int p = 0;
            if (!xMap.Map(xs[probe], p))
                return false;
            if (p != px) {
                outside = static_cast<std::int32_t>(probe);
                break;
            }
            inside = static_cast<std::int32_t>(probe);
            step = step < (1 << 29) ? step * 2 : step;
        }
        while (outside - inside > 1) {
            const std::int32_t mid = inside + (outside - inside) / 2;
            int p = 0;
            if (!xMap.Map(xs[mid], p))
                return false;
            if (p == px)
                inside = mid;
            else
                outside = mid;
        }
        const std::int32_t e = inside;

        double lowest = ys[i];
        double highest = ys[i];
        bool nan = false;
        for (std::int32_t k = i; k <= e; ++k) {
            const double v = ys[k];
            nan |= v != v;
            lowest = v < lowest ? v : lowest;
            highest = v > highest ? v : highest;
        }
        if (nan || !std::isfinite(lowest) || !std::isfinite(highest))
            return false;
        int first = 0, last = 0, a = 0, b = 0;
        if (!yMap.Map(ys[i], first) || !yMap.Map(ys[e], last) || !yMap.Map(lowest, a) || !yMap.Map(highest, b))
            return false;
        const int x = left + px;
        // A column whose points share one height paints only what the segments into and
        // out of it paint (the chain keeps those).
        if (a != b)
            spans.push_back({x, bottom - std::max(a, b), bottom - std::min(a, b)});
        appendChain(QPoint(x, bottom - first));
        appendChain(QPoint(x, bottom - last));

        i = e + 1;
        if (i <= count && !xMap.Map(xs[i], px))
            return false;
    }

    // The chain joins the columns (its in-column pieces lie inside the spans); the spans
    // hold everything the dropped points painted.
    if (chain.size() == 1)
        chain.push_back(chain.back());
    painter.setPen(pen);
    painter.drawPolyline(chain.data(), static_cast<int>(chain.size()));
    const QRgb colour = pen.color().rgba();
    const int width = image.width();
    const int height = image.height();
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
    for (const TLineBuffers::TSpan& span : spans) {
        if (span.X < 0 || span.X >= width)
            continue;
        const int top = std::max(span.Top, 0);
        const int end = std::min(span.Bottom, height - 1);
        for (int y = top; y <= end; ++y)
            bits[static_cast<qsizetype>(y) * stride + span.X] = colour;
    }
    return true;
}

} // namespace

void DrawDenseLine(QPainter& painter, QImage& image, const QPen& pen, const double* xs, const double* ys,
                   std::int32_t count, const TPixelMap& xMap, const TPixelMap& yMap, int left, int bottom,
                   TLineBuffers& buffers)
{
    if (count <= 0)
        return;
    const QImage::Format format = image.format();
    const bool directPixels = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                              format == QImage::Format_ARGB32_Premultiplied;
    const bool plainPainter = painter.device() == &image && !painter.hasClipping() &&
                              painter.transform().isIdentity() &&
                              !painter.testRenderHint(QPainter::Antialiasing) &&
                              painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    const bool cosmetic = pen.style() == Qt::SolidLine && pen.width() <= 1 && pen.color().alpha() == 255 &&
                          pen.brush().style() == Qt::SolidPattern;
    if (directPixels && plainPainter && cosmetic &&
        drawSortedCosmeticLine(painter, image, pen, xs, ys, count, xMap, yMap, left, bottom, buffers))
        return;
    painter.setPen(pen);
    drawGeneralLine(painter, xs, ys, count, xMap, yMap, left, bottom, buffers);
}
