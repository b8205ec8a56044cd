// PaintBench.cpp -- whole Paint (new bitmap, data, margins, frame, ticks, captions, copy to
// the screen) of one psLine set at 1000 x 620 pixels, as a sweep redraws it after every
// point. Runs on Qt's offscreen platform unless a platform is chosen.
#include "../support/QtBenchMain.h"
#include "ChartOnScreen.h"
#include "chart/UnitAxis.h"
#include "chart/ui/UnitPlotFunction.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

void BM_PaintLine(benchmark::State& state)
{
    TChartOnScreen screen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        screen.Chart->Paint();
        benchmark::DoNotOptimize(screen.Chart->Bitmap.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintLine)->Arg(1000)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond);

/// For scale: the data part alone drawn the plain way, every segment through
/// QPainter::drawPolyline into a white 1000 x 620 image (same points, same pixels).
void BM_PlainPolylineOnly(benchmark::State& state)
{
    TChartOnScreen screen(static_cast<int>(state.range(0)));
    const TPlotFunction& c = *screen.Chart;
    const int pw = c.width() - c.LeftMargin - c.RightMargin;
    const int ph = c.height() - c.TopMargin - c.BottomMargin;
    std::vector<QPoint> points;
    for (int j = 1; j <= c.Data[1].Count; ++j)
        points.emplace_back(c.LeftMargin + AxisDataPixel(c.Data[1].X[j], c.Axis.XMin, c.Axis.XMax, c.Axis.XFactor, pw),
                            c.height() - c.BottomMargin - AxisDataPixel(c.Data[1].Y[j], c.Axis.YMin, c.Axis.YMax, c.Axis.YFactor, ph));
    QImage image(c.width(), c.height(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 1));
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
}
BENCHMARK(BM_PlainPolylineOnly)->Arg(99999)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
