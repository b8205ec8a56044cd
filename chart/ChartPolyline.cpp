// ChartPolyline.cpp -- exact pixel mapping and per-column thinning of data lines.
#include "chart/ChartPolyline.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool TPixelMap::MapExactly(double v, double scaled, int& pixel) const
{
    double q = scaled / Denominator;
    if (std::isinf(q) && std::isfinite(v)) {
        // The product overflowed for a value near the largest doubles; the quotient may
        // still be an ordinary pixel, so form it in the wider type.
        q = static_cast<double>((static_cast<long double>(v) * Factor - static_cast<long double>(MinScaled)) *
                                Extent / static_cast<long double>(Denominator));
    }
    if (std::isnan(q))
        return false;
    pixel = roundPixel(q);
    return true;
}

std::size_t TPixelMap::MapMany(const double* v, std::size_t n, int* pixels) const
{
    std::size_t missing = 0;
    if (Degenerate || !FastPath) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!Map(v[i], pixels[i])) {
                pixels[i] = NoPixel;
                ++missing;
            }
        }
        return missing;
    }
    // The same arithmetic as Map's fast path, as selects instead of branches, in blocks
    // of a fixed length that the compiler turns into vector code. NaN fails both
    // comparisons and lands with the unsettled values.
    constexpr std::size_t block = 8;
    const double factor = Factor;
    const double minScaled = MinScaled;
    const double extent = Extent;
    const double reciprocal = Reciprocal;
    auto settle = [&](const double* in, int* out, std::size_t length) {
        int failed = 0;
        for (std::size_t i = 0; i < length; ++i) {
            constexpr double magic = 6755399441055744.0;
            const double approx = ((in[i] * factor - minScaled) * extent) * reciprocal;
            const double nearest = (approx + magic) - magic;
            const bool settled = (std::fabs(approx) < 8388608.0) & (std::fabs(approx - nearest) < 0.4999999);
            const int pixel = static_cast<int>(settled ? nearest : 0.0);
            out[i] = settled ? pixel : NoPixel;
            failed |= settled ? 0 : 1;
        }
        return failed;
    };
    int unsettled = 0;
    std::size_t done = 0;
    for (; done + block <= n; done += block)
        unsettled |= settle(v + done, pixels + done, block);
    unsettled |= settle(v + done, pixels + done, n - done);
    for (std::size_t i = 0; unsettled != 0 && i < n; ++i) {
        if (pixels[i] != NoPixel)
            continue;
        if (!Map(v[i], pixels[i])) {
            pixels[i] = NoPixel;
            ++missing;
        }
    }
    return missing;
}

namespace {

/// The scans reduceRuns makes over a run of points, for point stores whose Y(i) is cheap.
/// Lowest and highest Y of points from..to.
template <class Points>
void runExtremes(const Points& points, std::size_t from, std::size_t to, int& low, int& high)
{
    low = high = points.Y(from);
    for (std::size_t i = from + 1; i <= to; ++i) {
        const int y = points.Y(i);
        low = std::min(low, y);
        high = std::max(high, y);
    }
}

/// The first of points from..to whose Y is not y, or to + 1.
template <class Points>
std::size_t firstOther(const Points& points, std::size_t from, std::size_t to, int y)
{
    while (from <= to && points.Y(from) == y)
        ++from;
    return from;
}

/// The last of points from..to whose Y is not y, or `none`.
template <class Points>
std::size_t lastOther(const Points& points, std::size_t from, std::size_t to, int y, std::size_t none)
{
    for (std::size_t i = to + 1; i > from; --i)
        if (points.Y(i - 1) != y)
            return i - 1;
    return none;
}

struct TPointArray
{
    const QPoint* P;
    std::size_t RunEnd(std::size_t s, std::size_t n) const
    {
        std::size_t e = s + 1;
        while (e < n && P[e].x() == P[s].x())
            ++e;
        return e;
    }
    int X(std::size_t i) const { return P[i].x(); }
    int Y(std::size_t i) const { return P[i].y(); }
    QPoint At(std::size_t i) const { return P[i]; }
};

/// Mapped pixels of a piece of a data line, without building its points first.
struct TPixelArrays
{
    const int* XPixels;
    const int* YPixels;
    int Left, Bottom;
    std::size_t RunEnd(std::size_t s, std::size_t n) const
    {
        std::size_t e = s + 1;
        while (e < n && XPixels[e] == XPixels[s])
            ++e;
        return e;
    }
    int X(std::size_t i) const { return Left + XPixels[i]; }
    int Y(std::size_t i) const { return Bottom - YPixels[i]; }
    QPoint At(std::size_t i) const { return QPoint(X(i), Y(i)); }
};

/// The walk over a whole sweep without gaps: its columns are known as runs of point
/// indices, so no point's x is looked at. reduceRuns asks for the runs in order, and for
/// the points of the run it is at.
struct TColumnWalk
{
    const TColumnRun* Columns;
    int Left, Bottom;
    mutable std::size_t Column = 0;
    std::size_t RunEnd(std::size_t s, std::size_t n) const
    {
        while (Columns[Column].End <= s)
            ++Column;
        return std::min(Columns[Column].End, n);
    }
    int X(std::size_t) const { return Left + Columns[Column].X; }
};

/// Such a sweep with its y values already mapped to pixel rows.
struct TSortedColumns : TColumnWalk
{
    const int* YPixels;
    TSortedColumns(const int* yPixels, const TColumnRun* columns, int left, int bottom)
        : TColumnWalk{columns, left, bottom}, YPixels(yPixels)
    {
    }
    int Y(std::size_t i) const { return Bottom - YPixels[i]; }
    QPoint At(std::size_t i) const { return QPoint(X(i), Y(i)); }
};

/// The same sweep with its y values not yet mapped: a point's pixel row is mapped when
/// reduceRuns looks at it. The map is monotonic over finite values (TPixelMap::
/// MonotonicForFinite), so a run's extreme rows are the rows of its extreme values, and
/// a value between two values of one row lies in that row too: of a column's hundred
/// points only the few that are kept, and those next to a change of row, are mapped.
struct TSortedRawColumns : TColumnWalk
{
    const double* Ys; // finite, index i for point i + 1
    const TPixelMap* YMap;
    TSortedRawColumns(const double* ys, const TPixelMap* yMap, const TColumnRun* columns, int left, int bottom)
        : TColumnWalk{columns, left, bottom}, Ys(ys), YMap(yMap)
    {
    }
    int RowOf(double v) const
    {
        int pixel = 0;
        YMap->Map(v, pixel);
        return Bottom - pixel;
    }
    int Y(std::size_t i) const { return RowOf(Ys[i]); }
    QPoint At(std::size_t i) const { return QPoint(X(i), Y(i)); }
    void Extremes(std::size_t from, std::size_t to, int& low, int& high) const
    {
        double smallest = Ys[from];
        double largest = Ys[from];
        std::size_t i = from + 1;
#if defined(__SSE2__)
        // Two vectors each of minimum and maximum: the run's values are finite, so the
        // order of comparing does not matter.
        if (i + 2 <= to + 1) {
            __m128d lo0 = _mm_set1_pd(smallest), lo1 = lo0, hi0 = lo0, hi1 = lo0;
            for (; i + 8 <= to + 1; i += 8) {
                const __m128d a = _mm_loadu_pd(Ys + i);
                const __m128d b = _mm_loadu_pd(Ys + i + 2);
                const __m128d c = _mm_loadu_pd(Ys + i + 4);
                const __m128d d = _mm_loadu_pd(Ys + i + 6);
                lo0 = _mm_min_pd(lo0, _mm_min_pd(a, c));
                lo1 = _mm_min_pd(lo1, _mm_min_pd(b, d));
                hi0 = _mm_max_pd(hi0, _mm_max_pd(a, c));
                hi1 = _mm_max_pd(hi1, _mm_max_pd(b, d));
            }
            for (; i + 2 <= to + 1; i += 2) {
                const __m128d a = _mm_loadu_pd(Ys + i);
                lo0 = _mm_min_pd(lo0, a);
                hi0 = _mm_max_pd(hi0, a);
            }
            const __m128d lo = _mm_min_pd(lo0, lo1);
            const __m128d hi = _mm_max_pd(hi0, hi1);
            smallest = std::min(_mm_cvtsd_f64(lo), _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo)));
            largest = std::max(_mm_cvtsd_f64(hi), _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi)));
        }
#endif
        for (; i <= to; ++i) {
            smallest = std::min(smallest, Ys[i]);
            largest = std::max(largest, Ys[i]);
        }
        const int a = RowOf(smallest);
        const int b = RowOf(largest);
        low = std::min(a, b);
        high = std::max(a, b);
    }
    /// The scans look at values, not rows: a value between two values already mapped to
    /// row y is in row y as well.
    struct TSameRow
    {
        double Low = 0, High = 0;
        bool Known = false;
        bool Holds(double v) const { return Known && Low <= v && v <= High; }
        void Add(double v)
        {
            Low = Known ? std::min(Low, v) : v;
            High = Known ? std::max(High, v) : v;
            Known = true;
        }
    };
    std::size_t FirstOther(std::size_t from, std::size_t to, int y) const
    {
        TSameRow same;
        for (; from <= to; ++from) {
            const double v = Ys[from];
            if (same.Holds(v))
                continue;
            if (RowOf(v) != y)
                return from;
            same.Add(v);
        }
        return from;
    }
    std::size_t LastOther(std::size_t from, std::size_t to, int y, std::size_t none) const
    {
        TSameRow same;
        for (std::size_t i = to + 1; i > from; --i) {
            const double v = Ys[i - 1];
            if (same.Holds(v))
                continue;
            if (RowOf(v) != y)
                return i - 1;
            same.Add(v);
        }
        return none;
    }
};

void runExtremes(const TSortedRawColumns& points, std::size_t from, std::size_t to, int& low, int& high)
{
    points.Extremes(from, to, low, high);
}

std::size_t firstOther(const TSortedRawColumns& points, std::size_t from, std::size_t to, int y)
{
    return points.FirstOther(from, to, y);
}

std::size_t lastOther(const TSortedRawColumns& points, std::size_t from, std::size_t to, int y, std::size_t none)
{
    return points.LastOther(from, to, y, none);
}

/// ReducePolyline over any point store: `points` gives X(i), Y(i) and At(i) (the QPoint).
///
/// With `spans`, for a pen that the painter strokes pixel by pixel (width 0 or 1), the
/// runs in the middle of the line are cut further, to their first point, the first point
/// of another height, the last point of another height before the last, and the last
/// point; the column pixels that the dropped points would have painted go to `spans`,
/// for the caller to fill. What the painter does with such a pen, for points on whole
/// pixels: a vertical step from row a to row b paints the rows from the upper to just
/// above the lower end (the lower end too where the line turned back up there, and at
/// the end of the line), and how it paints a step depends on the step before it only
/// through that turn and through repeated or missing pixels at the joint. So a column's
/// vertical steps together paint the rows from its lowest row (smallest y) up to just
/// above its highest row, and the highest row as well where the line turns at it in the
/// middle of the column. The kept steps from the first and into the last point are
/// painted exactly as before (the step before each is the same), so the painter still
/// paints every pixel outside that span, and the steps between columns are untouched.
/// The first and last run of the line keep all their points, and so do columns that do
/// not lie wholly inside `image`.
template <class Points>
void reduceRuns(const Points& points, std::size_t n, std::vector<QPoint>& out, std::vector<TColumnSpan>* spans,
                QSize image = QSize())
{
    const std::size_t outStart = out.size();
    std::size_t s = 0;
    while (s < n) {
        const std::size_t e = points.RunEnd(s, n);
        const int x = points.X(s);
        const std::size_t last = e - 1;
        if (last == s) {
            if (e == n && n >= 2)
                out.push_back(points.At(s));
            else
                appendDistinct(out, points.At(s));
            s = e;
            continue;
        }
        if (s == 0 && points.At(0) == points.At(1)) {
            // The start cap belongs to the line's first segment; one of no length paints
            // nothing and takes the cap with it, so the run's extreme rows may be painted
            // only where the line comes back to them. Such a first run is kept whole
            // (repeated points apart), its first segment of no length included.
            out.push_back(points.At(0));
            out.push_back(points.At(0));
            for (std::size_t i = 2; i < last; ++i)
                appendDistinct(out, points.At(i));
            if (last >= 2) {
                if (e == n)
                    out.push_back(points.At(last));
                else
                    appendDistinct(out, points.At(last));
            }
            s = e;
            continue;
        }
        const int firstY = points.Y(s);
        const int lastY = points.Y(last);
        int lowY = firstY;
        int highY = firstY;
        runExtremes(points, s, last, lowY, highY);
        // A run in one row has no point of another height.
        std::size_t second = lowY == highY ? last + 1 : firstOther(points, s + 1, last, firstY);
        if (second > last)
            second = s;
        const std::size_t penult = lowY == highY ? last : lastOther(points, s, last - 1, lastY, last);
        const bool endsLine = e == n;
        // Only columns that lie wholly inside the image: the painter clips steps that reach
        // outside, and a step clipped away leaves the painter's memory of the step before.
        if (spans != nullptr && s != 0 && !endsLine && second != s && second <= penult && x >= 0 &&
            x < image.width() && lowY >= 0 && highY < image.height()) {
            // Points before `second` lie in the first row and points after `penult` in the
            // last, so a highest row that is neither is reached in between.
            bool turnsAtHighest = highY != firstY && highY != lastY;
            if (!turnsAtHighest) {
                int innerLow = 0;
                int innerHigh = 0;
                runExtremes(points, second, penult, innerLow, innerHigh);
                turnsAtHighest = innerHigh == highY;
            }
            spans->push_back({x, lowY, turnsAtHighest ? highY : highY - 1});
            for (std::size_t index : {s, second, penult})
                appendDistinct(out, points.At(index));
            appendDistinct(out, points.At(last));
            s = e;
            continue;
        }
        std::size_t lowest = s;
        while (points.Y(lowest) != lowY)
            ++lowest;
        std::size_t highest = s;
        while (points.Y(highest) != highY)
            ++highest;
        std::array<std::size_t, 7> keep = {s, second, lowest, highest, penult, endsLine ? n - 2 : s, last};
        std::sort(keep.begin(), keep.end());
        for (std::size_t index : keep)
            if (index != last)
                appendDistinct(out, points.At(index));
        // The line's last segment is kept as it is, even of no length: a final segment of
        // no length takes the end pixel away from the one before it.
        if (endsLine)
            out.push_back(points.At(last));
        else
            appendDistinct(out, points.At(last));
        s = e;
    }
    if (n >= 2 && out.size() == outStart + 1)
        out.push_back(out.back());
}

} // namespace

void ReducePolyline(const QPoint* points, std::size_t n, std::vector<QPoint>& out)
{
    reduceRuns(TPointArray{points}, n, out, nullptr);
}

namespace {

/// The image a painter may fill column spans of directly, or nullptr (see
/// DrawReducedPolyline), and the pixel value of its pen.
QImage* spanTarget(QPainter& painter, QRgb& pixel)
{
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Writing into a shared image would first copy it, away from the painter's pixels.
    if (!image->isDetached())
        return nullptr;
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QPen& pen = painter.pen();
    const QBrush brush = pen.brush();
    // A pen of a width between 0 and 1 paints with partial opacity.
    const bool thin = pen.widthF() == 0 || pen.widthF() == 1;
    if (!thin || pen.style() != Qt::SolidLine || brush.style() != Qt::SolidPattern || brush.color().alpha() != 255 ||
        painter.opacity() != 1 || !painter.deviceTransform().isIdentity() || painter.testRenderHint(QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || image->devicePixelRatio() != 1)
        return nullptr;
    if (painter.hasClipping() && painter.clipRegion() != QRegion(image->rect()))
        return nullptr;
    pixel = brush.color().rgba();
    return image;
}

/// A thin pen is stroked pixel by pixel. Without a clip of its own the painter hands
/// every pixel to the general span filler as a span of one pixel; with a rectangular clip
/// it writes the pixels directly, several times faster. A clip of the whole device leaves
/// every pixel as it was. Set while this object lives.
class TThinPenClip
{
public:
    explicit TThinPenClip(QPainter& painter) : Painter(painter)
    {
        const QPaintDevice* device = painter.device();
        Set = painter.pen().widthF() <= 1 && !painter.hasClipping() && device != nullptr &&
              device->devicePixelRatio() == 1;
        if (Set)
            painter.setClipRect(QRect(0, 0, device->width(), device->height()));
    }
    ~TThinPenClip()
    {
        if (Set)
            Painter.setClipping(false);
    }
    TThinPenClip(const TThinPenClip&) = delete;
    TThinPenClip& operator=(const TThinPenClip&) = delete;

private:
    QPainter& Painter;
    bool Set = false;
};

/// Strokes a polyline of whole-pixel points with a thin solid opaque pen into a 32-bit
/// image the way the raster engine's aliased cosmetic stroker does, for the painter
/// state spanTarget accepts. The stroker walks every segment in 26.6 fixed point along
/// its major axis and carries three things from one segment to the next: the last pixel
/// it painted, the direction it went and whether that segment was nearly axis-aligned.
/// From them it drops a pixel the previous segment already painted, adds one where a turn
/// would leave a diagonal gap, and extends a segment by half a pixel where the line
/// reverses along the same axis. Square caps (the cosmetic pen's default) extend the
/// first and the last segment by half a pixel. Doing the same here skips the painter's
/// per-segment set-up (path conversion, clipping in floating point, span buffering),
/// which for the four points kept per column costs more than the pixels themselves.
class TThinStroke
{
public:
    TThinStroke(QImage& image, QRgb pixel)
        : Bits(reinterpret_cast<QRgb*>(image.bits())),
          Stride(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))), Width(image.width()),
          Height(image.height()), Pixel(pixel)
    {
    }

    /// True when Draw paints the polyline exactly: every point inside the image (so the
    /// stroker clips nothing) and the line not closed (a closed line is joined where it
    /// starts and gets no caps).
    bool Handles(const QPoint* points, std::size_t n) const
    {
        if (n < 2 || points[0] == points[n - 1])
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<unsigned>(points[i].x()) >= static_cast<unsigned>(Width) ||
                static_cast<unsigned>(points[i].y()) >= static_cast<unsigned>(Height))
                return false;
        return true;
    }

    void Draw(const QPoint* points, std::size_t n)
    {
        LastX = LastY = std::numeric_limits<int>::min();
        LastDirection = 0;
        LastAxisAligned = false;
        for (std::size_t i = 1; i < n; ++i) {
            int caps = i == 1 ? capBegin : 0;
            if (i == n - 1)
                caps |= capEnd;
            Segment(points[i - 1], points[i], caps);
        }
    }

private:
    enum : int { capBegin = 1, capEnd = 2 };
    enum : int { topToBottom = 1, bottomToTop = 2, leftToRight = 4, rightToLeft = 8, vertical = 3, horizontal = 12 };

    static int fixedRatio(int num, int den)
    {
        return static_cast<int>((static_cast<std::int64_t>(num) * 65536) / den);
    }
    static int swappedCaps(int caps) { return ((caps & capBegin) << 1) | ((caps & capEnd) >> 1); }

    void Plot(int x, int y)
    {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(Width) && static_cast<unsigned>(y) < static_cast<unsigned>(Height))
            Bits[static_cast<qsizetype>(y) * Stride + x] = Pixel;
    }

    /// One segment along its major axis: `a` is the major, `b` the minor coordinate; `Put`
    /// paints (major, minor). The two axes differ only in which coordinate is which.
    template <class Put>
    void Walk(int a1, int b1, int a2, int b2, int caps, int forward, int backward, int axisMask, Put put)
    {
        int direction = forward;
        const bool swapped = a1 > a2;
        if (swapped) {
            std::swap(a1, a2);
            std::swap(b1, b2);
            caps = swappedCaps(caps);
            direction = backward;
        }
        const int inc = fixedRatio(b2 - b1, a2 - a1);
        int b = b1 * 1024;
        if ((LastDirection ^ axisMask) == direction)
            caps |= swapped ? capEnd : capBegin;
        if ((caps & capBegin) != 0) {
            a1 -= 32;
            b -= inc >> 1;
        }
        if ((caps & capEnd) != 0)
            a2 += 32;
        int a = (a1 + 32) >> 6;
        int as = (a2 + 32) >> 6;
        const int lastMajor = axisMask == vertical ? LastY : LastX;
        const int lastMinor = axisMask == vertical ? LastX : LastY;
        // A begin cap must not move the start off the pixel the previous segment ended next to.
        if ((caps & capBegin) != 0 && lastMajor == a + 1)
            ++a;
        if (a == as)
            return;
        const int round = inc > 0 ? 32 : 0;
        b += ((a * 64 + round - a1) * inc) >> 6;
        int firstA = a;
        int firstB = b >> 16;
        int lastA = as - 1;
        int lastB = (b + (as - a - 1) * inc) >> 16;
        if (swapped) {
            std::swap(firstA, lastA);
            std::swap(firstB, lastB);
        }
        const bool axisAligned = std::abs(inc) < (1 << 14);
        if (LastX != std::numeric_limits<int>::min()) {
            if (firstA == lastMajor && firstB == lastMinor) {
                // The previous segment painted this pixel.
                if (swapped) {
                    --as;
                } else {
                    ++a;
                    b += inc;
                }
            } else if (LastDirection != direction &&
                       ((axisAligned && LastAxisAligned && lastMinor != firstB && lastMajor != firstA) ||
                        std::abs(lastMinor - firstB) > 1 || std::abs(lastMajor - firstA) > 1)) {
                // A turn that would leave the two segments touching only at a corner.
                if (swapped) {
                    ++as;
                } else {
                    --a;
                    b -= inc;
                }
            } else if (LastDirection == direction && std::abs(lastMinor - firstB) <= 1 && std::abs(lastMajor - firstA) > 1) {
                // The same direction after a jump along the major axis: start half a step on.
                b += inc >> 1;
                if (swapped)
                    lastB = b >> 16;
                else
                    lastB = (b + (as - a - 1) * inc) >> 16;
            }
        }
        LastDirection = direction;
        LastAxisAligned = axisAligned;
        if (inc == 0 && axisMask == vertical) {
            // A vertical step within one pixel column, the most common by far: one store a row.
            const int x = b >> 16;
            const int from = std::max(a, 0);
            const int to = std::min(std::max(as, a + 1), Height);
            if (static_cast<unsigned>(x) < static_cast<unsigned>(Width)) {
                QRgb* at = Bits + static_cast<qsizetype>(from) * Stride + x;
                for (int y = from; y < to; ++y, at += Stride)
                    *at = Pixel;
            }
        } else {
            do {
                put(a, b >> 16);
                b += inc;
            } while (++a < as);
        }
        if (axisMask == vertical) {
            LastX = lastB;
            LastY = lastA;
        } else {
            LastX = lastA;
            LastY = lastB;
        }
    }

    void Segment(const QPoint& p1, const QPoint& p2, int caps)
    {
        const int x1 = p1.x() * 64, y1 = p1.y() * 64, x2 = p2.x() * 64, y2 = p2.y() * 64;
        const int dx = std::abs(x2 - x1);
        const int dy = std::abs(y2 - y1);
        if (dx < dy)
            Walk(y1, x1, y2, x2, caps, topToBottom, bottomToTop, vertical, [this](int y, int x) { Plot(x, y); });
        else if (dx != 0)
            Walk(x1, y1, x2, y2, caps, leftToRight, rightToLeft, horizontal, [this](int x, int y) { Plot(x, y); });
    }

    QRgb* Bits;
    qsizetype Stride;
    int Width, Height;
    QRgb Pixel;
    int LastX = 0, LastY = 0;
    int LastDirection = 0;
    bool LastAxisAligned = false;
};

template <class Points>
void drawPiece(QPainter& painter, const Points& points, std::size_t n, TLineBuffers& buffers)
{
    if (n < 2)
        return;
    QRgb pixel = 0;
    QImage* image = spanTarget(painter, pixel);
    buffers.Reduced.clear();
    buffers.Spans.clear();
    reduceRuns(points, n, buffers.Reduced, image != nullptr ? &buffers.Spans : nullptr,
               image != nullptr ? image->size() : QSize());
    if (image != nullptr && TThinStroke(*image, pixel).Handles(buffers.Reduced.data(), buffers.Reduced.size()))
        TThinStroke(*image, pixel).Draw(buffers.Reduced.data(), buffers.Reduced.size());
    else
        painter.drawPolyline(buffers.Reduced.data(), static_cast<int>(buffers.Reduced.size()));
    if (buffers.Spans.empty())
        return;
    const qsizetype stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* bits = reinterpret_cast<QRgb*>(image->bits());
    for (const TColumnSpan& span : buffers.Spans) {
        QRgb* at = bits + static_cast<qsizetype>(span.Top) * stride + span.X;
        for (int y = span.Top; y <= span.Bottom; ++y, at += stride)
            *at = pixel;
    }
}

} // namespace

void DrawReducedPolyline(QPainter& painter, const QPoint* points, std::size_t n, TLineBuffers& buffers)
{
    const TThinPenClip clip(painter);
    drawPiece(painter, TPointArray{points}, n, buffers);
}

namespace {

bool allFinite(const double* v, std::size_t n)
{
#if defined(__SSE2__)
    // v - v is 0 for finite values and NaN otherwise.
    const __m128d zero = _mm_setzero_pd();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128d sum = zero;
#pragma GCC unroll 8
        for (std::size_t u = 0; u < 16; u += 2) {
            const __m128d a = _mm_loadu_pd(v + i + u);
            sum = _mm_add_pd(sum, _mm_sub_pd(a, a));
        }
        if (_mm_movemask_pd(_mm_cmpeq_pd(sum, zero)) != 0x3)
            return false;
    }
    for (; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
#else
    // v - v is 0 for finite values and NaN otherwise; the sum stays 0 only if all are.
    double sum[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            sum[k] += v[i + k] - v[i + k];
    for (; i < n; ++i)
        sum[0] += v[i] - v[i];
    return sum[0] == 0 && sum[1] == 0 && sum[2] == 0 && sum[3] == 0;
#endif
}

/// The pixel columns of points 1..count as runs of indices (index j - 1 for point j).
/// With x ascending and finite (a sweep) the mapping is monotonic, so the points of one
/// pixel column form one run of indices whose end is found by galloping and bisection:
/// about 2 log2(run) mappings per column instead of one per point. The values are those
/// of mapping every point. Returns false for other data (the caller maps point by point).
bool mapSortedX(const double* xs, std::int32_t count, const TPixelMap& xMap, std::vector<TColumnRun>& columns)
{
    columns.clear();
    if (count < 2 || !std::isfinite(xs[1]) || !std::isfinite(xs[count]))
        return false;
    // Several comparisons to a branch: this loop reads every x of the sweep.
    std::int32_t i0 = 2;
    bool ascending = true;
#if defined(__SSE2__)
    for (; i0 + 16 <= count && ascending; i0 += 16) {
        const double* a = xs + i0 - 1;
        __m128d ok = _mm_cmple_pd(_mm_loadu_pd(a), _mm_loadu_pd(a + 1));
#pragma GCC unroll 8
        for (int u = 2; u < 16; u += 2)
            ok = _mm_and_pd(ok, _mm_cmple_pd(_mm_loadu_pd(a + u), _mm_loadu_pd(a + u + 1)));
        ascending = _mm_movemask_pd(ok) == 0x3;
    }
#endif
    for (; i0 + 3 <= count && ascending; i0 += 4) {
        const double* a = xs + i0 - 1;
        ascending = (a[0] <= a[1]) & (a[1] <= a[2]) & (a[2] <= a[3]) & (a[3] <= a[4]);
    }
    for (; i0 <= count && ascending; ++i0)
        ascending = xs[i0 - 1] <= xs[i0];
    if (!ascending)
        return false;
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
        columns.push_back({static_cast<std::size_t>(inside), px});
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
    const TThinPenClip clip(painter);
    const bool sorted = mapSortedX(xs, count, xMap, buffers.Columns);
    const auto n = static_cast<std::size_t>(count);
    // Mapping every y in one vector loop is cheaper than mapping a few values of each
    // column one by one, until the columns hold a few dozen points.
    constexpr std::size_t rawFromPointsPerColumn = 24;
    if (sorted && n >= rawFromPointsPerColumn * buffers.Columns.size() && yMap.MonotonicForFinite() &&
        allFinite(ys + 1, n)) {
        drawPiece(painter, TSortedRawColumns{ys + 1, &yMap, buffers.Columns.data(), left, bottom}, n, buffers);
        return;
    }
    buffers.YPixels.resize(n + 1);
    const std::size_t yMissing = yMap.MapMany(ys + 1, n, buffers.YPixels.data() + 1);
    if (sorted && yMissing == 0) {
        drawPiece(painter, TSortedColumns{buffers.YPixels.data() + 1, buffers.Columns.data(), left, bottom}, n, buffers);
        return;
    }
    buffers.XPixels.resize(n + 1);
    if (sorted) {
        std::size_t start = 0;
        for (const TColumnRun& column : buffers.Columns) {
            std::fill(buffers.XPixels.begin() + 1 + static_cast<std::ptrdiff_t>(start),
                      buffers.XPixels.begin() + 1 + static_cast<std::ptrdiff_t>(column.End), column.X);
            start = column.End;
        }
    } else {
        xMap.MapMany(xs + 1, n, buffers.XPixels.data() + 1);
    }
    const int* xPixels = buffers.XPixels.data();
    const int* yPixels = buffers.YPixels.data();
    // A point without a position breaks the line; each piece is thinned and drawn.
    std::size_t j = 1;
    while (j <= n) {
        while (j <= n && (xPixels[j] == TPixelMap::NoPixel || yPixels[j] == TPixelMap::NoPixel))
            ++j;
        const std::size_t first = j;
        while (j <= n && xPixels[j] != TPixelMap::NoPixel && yPixels[j] != TPixelMap::NoPixel)
            ++j;
        drawPiece(painter, TPixelArrays{xPixels + first, yPixels + first, left, bottom}, j - first, buffers);
    }
}
