// EpsChartMarkersTest.cpp -- marker lines of the Cartesian chart: where the screen drawing
// puts them, that they leave the data and the axes alone, and the same markers in the EPS
// file as Ghostscript renders it.
#include "support/ScriptedDialogs.h"
#include "chart/ui/UnitPlotFunction.h"

#include "support/Ghostscript.h"
#include "chart/UnitAxis.h"
#include "chart/UnitEPS.h"
#include "common/UnitDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

bool isMarkerGrey(QRgb p) { return qRed(p) == 128 && qGreen(p) == 128 && qBlue(p) == 128; }
bool isWhite(QRgb p) { return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255; }

int countInColumn(const QImage& img, int x, int y0, int y1, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
}

struct MarkedChart
{
    QTemporaryDir dir;
    TScopedScriptedDialogs dialogs;
    QWidget host;
    TPlotFunction* chart = nullptr;

    MarkedChart()
    {
        host.resize(600, 400);
        chart = new TPlotFunction(&host);
        chart->Initialize(&host);
        chart->Eps->CreationDate = [] { return QString("Monday, January 1, 2024 12:00:00"); };
        TData& set = chart->Data[1];
        set.X[1] = 0;
        set.Y[1] = 0;
        set.X[2] = 1000;
        set.Y[2] = 0; // a flat line at the bottom: the markers' columns stay clear of it
        set.Count = 2;
        set.Visible = true;
        chart->Rescale();
    }
};

} // namespace

TEST(ChartMarkers, DrawnOnScreenInsideTheRangeOnly)
{
    MarkedChart m;
    m.chart->Draw();
    const QImage plain = m.chart->Bitmap.copy();
    const TAxis axisBefore = m.chart->Axis;
    m.chart->Markers = {{250, "l=1 n=1"}, {5000, "l=9 n=9"}, {-10, "below"}};
    m.chart->Rescale();
    EXPECT_EQ(m.chart->Axis.XMax, axisBefore.XMax) << "markers take no part in the range";
    m.chart->Draw();
    const QImage& img = m.chart->Bitmap;
    const TPlotFunction& c = *m.chart;
    const int pw = c.width() - c.LeftMargin - c.RightMargin;
    const int x = c.LeftMargin + AxisDataPixel(250, c.Axis.XMin, c.Axis.XMax, c.Axis.XFactor, pw);
    const int top = c.TopMargin;
    const int bottom = c.height() - c.BottomMargin;
    // A dashed line: grey over a good part of the plot height.
    EXPECT_GT(countInColumn(img, x, top + 1, bottom - 1, isMarkerGrey), (bottom - top) / 3);
    // The label runs upwards just left of the line, near the top.
    int labelPixels = 0;
    for (int lx = x - 15; lx < x; ++lx)
        labelPixels += 79 - countInColumn(img, lx, top + 1, top + 80, isWhite);
    EXPECT_GT(labelPixels, 30);
    // Everything else is the picture without markers, apart from that strip.
    int changedElsewhere = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int px = 0; px < img.width(); ++px)
            if ((px < x - 20 || px > x) && img.pixel(px, y) != plain.pixel(px, y))
                ++changedElsewhere;
    EXPECT_EQ(changedElsewhere, 0) << "markers outside the range are not drawn, not even on the frame";
}

TEST(ChartMarkers, InTheEpsFileAsGhostscriptRendersIt)
{
    MarkedChart m;
    m.chart->Markers = {{250, "l=1 n=1"}, {600, "l=2 n=1"}, {5000, "l=9 n=9"}};
    const QString path = m.dir.filePath("marked.eps");
    m.dialogs.Script.FileNames.push_back(path);
    m.chart->SaveAsEps();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("(l=1 n=1) show"));
    EXPECT_TRUE(text.contains("(l=2 n=1) show"));
    EXPECT_FALSE(text.contains("l=9 n=9")) << "beyond the x range";

    QImage image;
    QString error;
    ASSERT_TRUE(RenderEps(path, image, error)) << error.toStdString();
    const TPlotFunction& c = *m.chart;
    const double pw = c.width() - c.LeftMargin - c.RightMargin;
    const int top = c.TopMargin;
    const int bottom = c.height() - c.BottomMargin;
    for (const double marker : {250.0, 600.0}) {
        SCOPED_TRACE(marker);
        const double x = c.LeftMargin + (marker - c.Axis.XMin) * pw / (c.Axis.XMax - c.Axis.XMin);
        int best = 0;
        for (int px = static_cast<int>(x) - 1; px <= static_cast<int>(x) + 1; ++px)
            best = std::max(best, countInColumn(image, px, top + 2, bottom - 2, isMarkerGrey));
        EXPECT_GT(best, (bottom - top) / 2) << "a grey line over the plot height";
    }
}
