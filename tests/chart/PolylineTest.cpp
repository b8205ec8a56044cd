// PolylineTest.cpp -- the thinned polyline paints exactly what the plain polyline paints.
// The oracle is QPainter::drawPolyline through every point; both drawings use the pens
// the chart uses (cosmetic for widths 0 and 1, round caps and joins above).
#include "chart/ChartPolyline.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

namespace {

QPen chartPen(int width)
{
    QPen pen(QColor(255, 0, 0), width);
    if (width > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QImage render(QSize size, const std::vector<QPoint>& points, int width)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(chartPen(width));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    return image;
}

/// First differing pixel as text, or empty.
std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a == b)
        return {};
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

using Shape = std::vector<QPoint> (*)(QSize, int n, std::mt19937&);

std::vector<QPoint> noisySweep(QSize s, int n, std::mt19937& rng)
{
    std::normal_distribution<double> noise(0, 20);
    std::vector<QPoint> p;
    for (int i = 0; i < n; ++i) {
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
        const int x = i * s.width() / n;
        int y = s.height() - 10;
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
    for (int i = 0; i < n; ++i)
        p.emplace_back((i / 7) % s.width(), 10 + ((i * 13) % 40) + (i % 3 == 0 ? 15 : 0));
    return p;
}

} // namespace

TEST(ReducePolyline, PixelIdenticalToPlainPolyline)
{
    const Shape shapes[] = {noisySweep, randomWalkAnyDirection, spikesAndPlateaus, sawtoothColumns};
    const char* names[] = {"noisy sweep", "random walk", "spikes and plateaus", "sawtooth columns"};
    const QSize sizes[] = {{200, 120}, {641, 333}, {1000, 620}};
    const int widths[] = {0, 1, 2, 3, 5, 8};
    std::mt19937 rng(12345);
    for (std::size_t k = 0; k < std::size(shapes); ++k) {
        for (const QSize& size : sizes) {
            // Wide pens are stroked as outlines, which is slow for long self-crossing
            // polylines: fewer points for them, still several per column.
            const std::vector<QPoint> densePoints = shapes[k](size, 20000, rng);
            const std::vector<QPoint> widePoints = shapes[k](size, 2500, rng);
            std::vector<QPoint> denseReduced;
            std::vector<QPoint> wideReduced;
            ReducePolyline(densePoints.data(), densePoints.size(), denseReduced);
            ReducePolyline(widePoints.data(), widePoints.size(), wideReduced);
            for (int width : widths) {
                const std::vector<QPoint>& points = width > 1 ? widePoints : densePoints;
                const std::vector<QPoint>& reduced = width > 1 ? wideReduced : denseReduced;
                SCOPED_TRACE(std::string(names[k]) + ", " + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()) + ", pen " + std::to_string(width));
                EXPECT_EQ(firstDifference(render(size, points, width), render(size, reduced, width)), "");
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
    for (int width : {1, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", pen " + std::to_string(width));
            std::vector<QPoint> reduced;
            ReducePolyline(c.points.data(), c.points.size(), reduced);
            EXPECT_GE(reduced.size(), 2u);
            EXPECT_LE(reduced.size(), c.points.size());
            EXPECT_EQ(firstDifference(render({48, 48}, c.points, width), render({48, 48}, reduced, width)), "");
        }
    }
}

TEST(ReducePolyline, DenseSweepShrinksToAFewPointsPerColumn)
{
    std::mt19937 rng(7);
    const std::vector<QPoint> points = noisySweep({1000, 620}, 99999, rng);
    std::vector<QPoint> reduced;
    ReducePolyline(points.data(), points.size(), reduced);
    EXPECT_LE(reduced.size(), 6u * 1000u);
}
