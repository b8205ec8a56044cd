// PolylineTest.cpp -- the thinned polyline paints exactly what the plain polyline paints.
// The oracle is QPainter::drawPolyline through every point; both drawings use the pens
// the chart uses (cosmetic for widths 0 and 1, round caps and joins above).
#include "chart/ChartPolyline.h"
#include "chart/UnitAxis.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Widths 0 and 1 keep QPen's default square cap and bevel join; only wider pens get round ones.
// Both render functions, plainLine and denseLine take their pen from here, so a pixel difference
// cannot come from the pen.
QPen chartPen(int width)
{
    QPen pen(QColor(255, 0, 0), width);
    if (width > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Called with the full point list this gives the reference picture; called with the output of
// ReducePolyline it shows whether the kept vertices alone are enough for the ordinary painter.
QImage render(QSize size, const std::vector<QPoint>& points, int width)
{
    QImage image(size, QImage::Format_RGB32);
    // The white background matters beyond looks: firstDifference treats 0xffffffff as empty when
    // it prints its '#' and '.' excerpt.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(chartPen(width));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    return image;
}

/// The same through DrawReducedPolyline (thin pens: column spans written directly).
QImage renderReduced(QSize size, const std::vector<QPoint>& points, int width)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(chartPen(width));
    // Fresh buffers for each picture, so nothing left from an earlier drawing can influence the
    // result.
    TLineBuffers buffers;
    DrawReducedPolyline(painter, points.data(), points.size(), buffers);
    return image;
}

/// First differing pixel as text, or empty.
std::string firstDifference(const QImage& a, const QImage& b)
{
    // Matching images leave here after one comparison; the slow scan by pixel() runs only to
    // describe a failure. It follows the bounds of a, so callers pass two images of the same size.
    if (a == b)
        return {};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                std::string m = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")\n";
                // The excerpt is 11 rows by 9 columns around the differing pixel, a on the left
                // and b on the right. The valid() test comes before pixel() because the window may
                // reach over the image border; such places print as '.'.
                for (int yy = y - 5; yy <= y + 5; ++yy) {
                    for (int xx = x - 4; xx <= x + 4; ++xx)
                        m += a.valid(xx, yy) && a.pixel(xx, yy) != 0xffffffff ? '#' : '.';
                    m += "   ";
                    for (int xx = x - 4; xx <= x + 4; ++xx)
                        m += b.valid(xx, yy) && b.pixel(xx, yy) != 0xffffffff ? '#' : '.';
                    m += "\n";
                }
                return m;
            }
    return {};
}

using Shape = std::vector<QPoint> (*)(QSize, int n, std::mt19937&);

std::vector<QPoint> noisySweep(QSize s, int n, std::mt19937& rng)
{
    std::normal_distribution<double> noise(0, 20);
    std::vector<QPoint> p;
    for (int i = 0; i < n; ++i) {
        // Spreads the points from column 0 to column width - 1, which needs n of at least 2. With
        // 20000 points and a width of 200 about 100 points share a column.
        const double x = static_cast<double>(i) * (s.width() - 1) / (n - 1);
        const double y = s.height() / 2.0 + s.height() / 3.0 * std::sin(i * 0.0007) + noise(rng);
        p.emplace_back(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
    return p;
}

std::vector<QPoint> randomWalkAnyDirection(QSize s, int n, std::mt19937& rng)
{
    // Non-monotonic x: the curve turns back into columns it has visited.
    std::uniform_int_distribution<int> step(-3, 3);
    std::vector<QPoint> p;
    QPoint at(s.width() / 2, s.height() / 2);
    for (int i = 0; i < n; ++i) {
        // Integer division truncates towards zero, so the x step is -1, 0 or 1, and three of the
        // seven draws (-1, 0, 1) leave the column unchanged. C++ does not fix the order in which
        // the two arguments are drawn, so the walk may differ between compilers; both drawings
        // still get the same points.
        at += QPoint(step(rng) / 2, step(rng));
        at.setX(std::clamp(at.x(), -20, s.width() + 20)); // also outside the image
        at.setY(std::clamp(at.y(), -20, s.height() + 20));
        p.push_back(at);
    }
    return p;
}

std::vector<QPoint> spikesAndPlateaus(QSize s, int n, std::mt19937& rng)
{
    std::uniform_int_distribution<int> coin(0, 9);
    std::vector<QPoint> p;
    for (int i = 0; i < n; ++i) {
        // x never decreases and stays within 0 to width - 1, because i is less than n.
        const int x = i * s.width() / n;
        int y = s.height() - 10;
        // About one point in ten is a spike at y 5 to 14, its height taken from a second draw. The
        // others alternate in blocks of 50: i = 0 to 49 on the base line, 50 to 99 on the plateau
        // at half height.
        if (coin(rng) == 0)
            y = 5 + coin(rng);                 // spike to the top
        else if ((i / 50) % 2 == 1)
            y = s.height() / 2;                // plateau: many equal points
        p.emplace_back(x, y);
    }
    return p;
}

std::vector<QPoint> sawtoothColumns(QSize s, int n, std::mt19937&)
{
    // Every column goes up and down several times and ends in the middle of its span.
    std::vector<QPoint> p;
    // Seven successive points share a column; the first column gets y = 25, 23, 36, 64, 22, 35,
    // 63, so its last point is not its extreme. After the last column the modulo jumps back to
    // column 0: at width 200 this happens at i = 1400 and draws a long segment across the image.
    for (int i = 0; i < n; ++i)
        p.emplace_back((i / 7) % s.width(), 10 + ((i * 13) % 40) + (i % 3 == 0 ? 15 : 0));
    return p;
}

} // namespace

TEST(ReducePolyline, PixelIdenticalToPlainPolyline)
{
    const Shape shapes[] = {noisySweep, randomWalkAnyDirection, spikesAndPlateaus, sawtoothColumns};
    // Indexed by the same k as shapes, so the two arrays must keep the same order and length.
    const char* names[] = {"noisy sweep", "random walk", "spikes and plateaus", "sawtooth columns"};
    const QSize sizes[] = {{200, 120}, {641, 333}, {1000, 620}};
    const int widths[] = {0, 1, 2, 3, 5, 8};
    // One generator feeds the shapes in turn, so adding or reordering shapes or sizes changes the
    // random points of those that follow.
    std::mt19937 rng(12345);
    for (std::size_t k = 0; k < std::size(shapes); ++k) {
        for (const QSize& size : sizes) {
            // Wide pens are stroked as outlines, which is slow for long self-crossing
            // polylines: fewer points for them, still several per column.
            const std::vector<QPoint> densePoints = shapes[k](size, 20000, rng);
            const std::vector<QPoint> widePoints = shapes[k](size, 2500, rng);
            std::vector<QPoint> denseReduced;
            std::vector<QPoint> wideReduced;
            // The reduction is not told the pen width, so one reduced list has to serve each pen
            // it is drawn with below.
            ReducePolyline(densePoints.data(), densePoints.size(), denseReduced);
            ReducePolyline(widePoints.data(), widePoints.size(), wideReduced);
            for (int width : widths) {
                const std::vector<QPoint>& points = width > 1 ? widePoints : densePoints;
                const std::vector<QPoint>& reduced = width > 1 ? wideReduced : denseReduced;
                SCOPED_TRACE(std::string(names[k]) + ", " + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()) + ", pen " + std::to_string(width));
                const QImage plain = render(size, points, width);
                // Two separate claims: first the reduced vertices drawn by the ordinary painter,
                // then DrawReducedPolyline starting from the full list. If only the second fails,
                // look at the direct drawing rather than at the choice of vertices.
                EXPECT_EQ(firstDifference(plain, render(size, reduced, width)), "");
                EXPECT_EQ(firstDifference(plain, renderReduced(size, points, width)), "") << "drawn reduced";
            }
        }
    }
}

TEST(ReducePolyline, SmallCases)
{
    struct Case { const char* name; std::vector<QPoint> points; };
    const std::vector<Case> cases = {
        {"one point repeated", {{10, 10}, {10, 10}, {10, 10}}},
        {"two points", {{3, 4}, {30, 40}}},
        {"vertical only", {{20, 5}, {20, 30}, {20, 2}, {20, 15}}},
        {"first equals min", {{5, 10}, {5, 10}, {5, 20}, {5, 12}, {9, 11}}},
        {"returns to the start column", {{5, 10}, {6, 30}, {5, 20}, {5, 2}}},
    };
    // One width for each branch of chartPen: default caps at 1, round caps and joins at 4.
    for (int width : {1, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pen " + std::to_string(width));
            std::vector<QPoint> reduced;
            ReducePolyline(c.points.data(), c.points.size(), reduced);
            // Even a point repeated three times must leave two entries, since a polyline needs two
            // points to form a segment. Together with the upper bound below, the two-point case
            // must come back with exactly two.
            EXPECT_GE(reduced.size(), 2u);
            EXPECT_LE(reduced.size(), c.points.size());
            EXPECT_EQ(firstDifference(render({48, 48}, c.points, width), render({48, 48}, reduced, width)), "");
            EXPECT_EQ(firstDifference(render({48, 48}, c.points, width), renderReduced({48, 48}, c.points, width)), "");
        }
    }
}

TEST(ReducePolyline, DenseSweepShrinksToAFewPointsPerColumn)
{
    std::mt19937 rng(7);
    const std::vector<QPoint> points = noisySweep({1000, 620}, 99999, rng);
    std::vector<QPoint> reduced;
    ReducePolyline(points.data(), points.size(), reduced);
    // The picture tests would also pass if nothing were removed; this bound catches that. 99999
    // points over 1000 columns are about 100 per column, and on average at most six may remain.
    EXPECT_LE(reduced.size(), 6u * 1000u);
}

namespace {

// X and Y run in parallel and must have equal length. The data starts at index 1, so the number of
// points is size() - 1.
struct TLineCase
{
    const char* Name;
    std::vector<double> X, Y; // index 0 unused
};

/// The oracle: every point mapped with the plain formula, one drawPolyline per piece
/// between points without a position.
QImage plainLine(QSize size, const TLineCase& c, double xMin, double xMax, double yMin, double yMax, int left,
                 int bottom, int pw, int ph, int width)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(chartPen(width));
    std::vector<QPoint> piece;
    // A piece of one point draws nothing, but it is still cleared, or it would be joined to the
    // next piece across the gap.
    auto flush = [&] {
        if (piece.size() >= 2)
            painter.drawPolyline(piece.data(), static_cast<int>(piece.size()));
        piece.clear();
    };
    for (std::size_t j = 1; j < c.X.size(); ++j) {
        if (std::isnan(c.X[j]) || std::isnan(c.Y[j])) {
            flush();
            continue;
        }
        // The y pixel is subtracted from bottom because image rows grow downwards while values
        // grow upwards. Range, factor 1 and extent must be the same as in the TPixelMap objects of
        // denseLine.
        piece.emplace_back(left + AxisDataPixel(c.X[j], xMin, xMax, 1, pw),
                           bottom - AxisDataPixel(c.Y[j], yMin, yMax, 1, ph));
    }
    // The last piece has no NaN after it to trigger the drawing.
    flush();
    return image;
}

QImage denseLine(QSize size, const TLineCase& c, double xMin, double xMax, double yMin, double yMax, int left,
                 int bottom, int pw, int ph, int width)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TLineBuffers buffers;
    // The pointers include the unused element 0, while the count leaves it out.
    DrawDenseLine(painter, chartPen(width), c.X.data(), c.Y.data(), static_cast<std::int32_t>(c.X.size() - 1),
                  TPixelMap(xMin, xMax, 1, pw), TPixelMap(yMin, yMax, 1, ph), left, bottom, buffers);
    return image;
}

std::vector<TLineCase> lineCases()
{
    std::mt19937 rng(99);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<TLineCase> cases;
    // Builds points 1 to n behind the dummy element 0. fx runs before fy for each point, which
    // fixes the order of random draws where both use the generator.
    auto add = [&](const char* name, int n, auto fx, auto fy) {
        TLineCase c{name, {0}, {0}};
        for (int i = 1; i <= n; ++i) {
            c.X.push_back(fx(i, n));
            c.Y.push_back(fy(i, n));
        }
        cases.push_back(std::move(c));
    };
    add("sweep 99999 points", 99999, [](int i, int n) { return 100.0 + 9900.0 * (i - 1) / (n - 1); },
        [&](int i, int) { return 0.5 + 0.4 * std::sin(i * 0.001) + noise(rng); });
    // Fewer points than columns in the wide frames (920 and 2918 plot pixels), but two or three
    // per column in the narrow one (270).
    add("sweep 700 points", 700, [](int i, int n) { return 100.0 + 9900.0 * (i - 1) / (n - 1); },
        [&](int i, int) { return 0.5 + 0.4 * std::sin(i * 0.01) + noise(rng); });
    // x stays the same for 37 successive points (i = 37 to 73 give 3) and then jumps by 3, while y
    // runs through 0 to 1.0 again and again.
    add("steps in x, equal x values", 5000, [](int i, int) { return std::floor(i / 37.0) * 3.0; },
        [&](int i, int) { return (i % 11) * 0.1; });
    add("flat line", 3000, [](int i, int) { return double(i); }, [](int, int) { return 0.25; });
    // Spikes to 50 and -40 lie far outside the 0 to 1 range. At i = 500 and 501 they are
    // neighbours, so a single segment crosses the whole plot height.
    add("beyond the range", 4000, [](int i, int) { return i * 1.0; },
        [&](int i, int) { return (i % 500 == 0) ? 50.0 : (i % 501 == 0 ? -40.0 : 0.5 + noise(rng)); });
    // The sine makes about three full turns, so the curve sweeps back over earlier columns; the
    // noise adds small reversals in x along the way.
    add("non-monotonic x", 6000, [&](int i, int) { return 5000 + 4000 * std::sin(i * 0.0031) + 30 * noise(rng); },
        [&](int i, int) { return 0.5 + 0.3 * std::cos(i * 0.002) + noise(rng); });
    // i = 1 and 2 are already NaN, so the line begins with a gap; later gaps are three points
    // long, such as 400 to 402.
    add("gaps", 3000, [](int i, int) { return double(i); },
        [&](int i, int) { return i % 400 < 3 ? std::nan("") : 0.5 + noise(rng); });
    add("single point column", 50, [](int, int) { return 7.0; }, [](int i, int) { return 0.1 * (i % 7); });
    return cases;
}

} // namespace

TEST(DenseLine, PixelIdenticalToPlainPolylineOfAllPoints)
{
    struct Frame { QSize Size; int Left, Right, Top, Bottom; };
    const Frame frames[] = {{{1000, 620}, 60, 20, 10, 46}, {{320, 200}, 40, 10, 10, 40}, {{3000, 300}, 70, 12, 10, 52}};
    for (const TLineCase& c : lineCases()) {
        double xMin = 1e300, xMax = -1e300, yMin = 1e300, yMax = -1e300;
        for (std::size_t j = 1; j < c.X.size(); ++j) {
            if (std::isnan(c.Y[j]))
                continue;
            xMin = std::min(xMin, c.X[j]);
            xMax = std::max(xMax, c.X[j]);
            // Each value is limited to 0 to 1 before it counts: 50 raises yMax only to 1 and -40
            // lowers yMin only to 0. The spikes therefore stay outside the axis range instead of
            // flattening the rest.
            yMin = std::min(yMin, std::max(c.Y[j], 0.0));
            yMax = std::max(yMax, std::min(c.Y[j], 1.0));
        }
        if (xMax == xMin)
            xMax = xMin + 1e-18;
        for (const Frame& f : frames) {
            // For the first frame this gives pw = 1000 - 60 - 20 = 920, ph = 620 - 10 - 46 = 564
            // and bottom = 574.
            const int pw = f.Size.width() - f.Left - f.Right;
            const int ph = f.Size.height() - f.Top - f.Bottom;
            const int bottom = f.Size.height() - f.Bottom;
            for (int width : {0, 1, 3}) {
                if (width > 1 && c.X.size() > 10000)
                    continue; // the plain wide stroke of 100000 points is too slow for a test
                SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(f.Size.width()) + "x" +
                             std::to_string(f.Size.height()) + ", pen " + std::to_string(width));
                EXPECT_EQ(firstDifference(plainLine(f.Size, c, xMin, xMax, yMin, yMax, f.Left, bottom, pw, ph, width),
                                          denseLine(f.Size, c, xMin, xMax, yMin, yMax, f.Left, bottom, pw, ph, width)),
                          "");
            }
        }
    }
}

TEST(DenseLine, PixelMapAgreesWithThePlainFormula)
{
    // Values picked to land on and near halves, where the reciprocal shortcut must defer
    // to the exact division.
    std::mt19937 rng(5);
    // Reaches a fifth of the range beyond both ends, so positions outside the plot are compared as
    // well.
    std::uniform_real_distribution<double> any(-0.2, 1.2);
    const int extents[] = {1, 7, 640, 949, 2000};
    for (int extent : extents) {
        const double lo = 100, hi = 2000, factor = 1e-3;
        const TPixelMap map(lo, hi, factor, extent);
        for (int k = 0; k < 20000; ++k) {
            double v = lo + (hi - lo) * any(rng);
            if (k % 2 == 0) // exactly on a half pixel
                v = lo + (hi - lo) * ((std::floor(any(rng) * extent) + 0.5) / extent);
            // For extent 7 and a draw of 0.5 the line above gives (3 + 0.5) / 7 = 0.5, so v = 1050
            // lies midway between pixels 3 and 4, where the smallest rounding error changes the
            // result.
            int pixel = 0;
            ASSERT_TRUE(map.Map(v, pixel));
            ASSERT_EQ(pixel, AxisDataPixel(v, lo, hi, factor, extent)) << "v = " << v << ", extent " << extent;
        }
        int pixel = 0;
        // NaN has no position and must be refused, matching the points at which plainLine breaks
        // its line. A huge finite value is accepted but limited to 16777216, as 1e300 does not fit
        // an int.
        EXPECT_FALSE(map.Map(std::nan(""), pixel));
        ASSERT_TRUE(map.Map(1e300, pixel));
        EXPECT_EQ(pixel, 16777216);
    }
}

TEST(DenseLine, SmoothSweepsAndReversedAxisMatchThePlainPolyline)
{
    // Smooth lines put long stretches of a column into one row, and a reversed axis maps
    // larger values to lower pixels: both must still give the pixels of every segment.
    std::vector<TLineCase> cases;
    auto add = [&](const char* name, int n, auto fy) {
        TLineCase c{name, {0}, {0}};
        for (int i = 1; i <= n; ++i) {
            c.X.push_back(100.0 + 9900.0 * (i - 1) / (n - 1));
            c.Y.push_back(fy(i, n));
        }
        cases.push_back(std::move(c));
    };
    // Climbs about 338 of 564 rows over 920 columns on the 0 to 1 axis, with over 100 points per
    // column, so many columns hold only one or two rows.
    add("slow slope", 99999, [](int i, int n) { return 0.2 + 0.6 * i / n; });
    // One wave takes about 126 points and a column holds about 43, so the line crosses most of the
    // plot height within one or two columns.
    add("steep wave", 40000, [](int i, int) { return 0.5 + 0.45 * std::sin(i * 0.05); });
    const QSize size(1000, 620);
    const int left = 60, bottom = 620 - 46, pw = 1000 - 60 - 20, ph = 620 - 10 - 46;
    for (const TLineCase& c : cases) {
        // The limits are given here, not taken from the data: the second pair reverses the axis,
        // and 0.3 to 0.7 cuts both curves off above and below.
        for (const auto& [yMin, yMax] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}, std::pair{0.3, 0.7}}) {
            SCOPED_TRACE(std::string(c.Name) + ", y " + std::to_string(yMin) + ".." + std::to_string(yMax));
            EXPECT_EQ(firstDifference(plainLine(size, c, 100, 10000, yMin, yMax, left, bottom, pw, ph, 1),
                                      denseLine(size, c, 100, 10000, yMin, yMax, left, bottom, pw, ph, 1)),
                      "");
        }
    }
}

// Known fault of the column thinning, older than its raw-data scans: where a slow curve
// starts in the middle of a first column that it leaves upwards, the thinned line paints
// one pixel under the start that drawing every segment does not.
TEST(DenseLine, SlowWaveStartMatchesThePlainPolyline)
{
    TLineCase c{"slow wave", {0}, {0}};
    for (int i = 1; i <= 40000; ++i) {
        c.X.push_back(100.0 + 9900.0 * (i - 1) / 39999);
        // Starts at half height and rises only a row or two within the first column; the 40000
        // points cover 8 radians, about one and a quarter waves.
        c.Y.push_back(0.5 + 0.45 * std::sin(i * 0.0002));
    }
    const QSize size(1000, 620);
    // The literal geometry equals the 1000 x 620 frame of the tests above: left 60, bottom 574,
    // plot 920 x 564.
    EXPECT_EQ(firstDifference(plainLine(size, c, 100, 10000, 0, 1, 60, 574, 920, 564, 1),
                              denseLine(size, c, 100, 10000, 0, 1, 60, 574, 920, 564, 1)),
              "");
}

TEST(ReducePolyline, ThinPenStrokesOfEveryTurnMatchThePainter)
{
    // Short random walks turn, reverse, repeat points and change slope at almost every
    // point, so the thin pen's stroke is checked at every kind of joint, with its caps at
    // both ends; few points share a column, so most are kept and stroked directly.
    std::mt19937 rng(5);
    const QSize size(40, 30);
    for (int width : {0, 1}) {
        for (int trial = 0; trial < 4000; ++trial) {
            SCOPED_TRACE("width " + std::to_string(width) + ", trial " + std::to_string(trial));
            // Rotates through long, medium and single-pixel steps; with reach 1 a point is often
            // repeated or moves to a direct neighbour.
            const int reach = trial % 3 == 0 ? 12 : (trial % 3 == 1 ? 3 : 1);
            std::uniform_int_distribution<int> step(-reach, reach);
            std::uniform_int_distribution<int> count(2, 12);
            std::vector<QPoint> p{{20, 15}};
            // Adds 2 to 12 points to the start point. Clamping keeps the walk inside the image, so
            // both ends stay visible, and it can repeat a point at the border.
            for (int i = count(rng); i > 0; --i)
                p.emplace_back(std::clamp(p.back().x() + step(rng), 0, size.width() - 1),
                               std::clamp(p.back().y() + step(rng), 0, size.height() - 1));
            const std::string d = firstDifference(render(size, p, width), renderReduced(size, p, width));
            // Stops at the first failing walk instead of reporting thousands; the trace names its
            // width and trial.
            ASSERT_EQ(d, "");
        }
    }
}
