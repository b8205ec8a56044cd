// ChartOnScreen.h -- the chart the paint benchmark and the profiling driver draw: one psLine
// set (a measured spectrum, two resonances over noise) on a 1000 x 620 host.
#pragma once

#include "chart/ui/UnitPlotFunction.h"

#include <QWidget>
#include <cmath>
#include <memory>
#include <random>

struct TChartOnScreen
{
    std::unique_ptr<QWidget> Host;
    TPlotFunction* Chart = nullptr;

    explicit TChartOnScreen(int points)
    {
        Host = std::make_unique<QWidget>();
        Host->resize(1000, 620);
        Chart = new TPlotFunction(Host.get());
        Chart->Initialize(Host.get());
        Host->show();
        // A measured spectrum: two resonances over noise, 100 Hz to 10 kHz.
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0, 0.02);
        TData& set = Chart->Data[1];
        for (int i = 1; i <= points; ++i) {
            const double f = 100 + 9900.0 * (i - 1) / (points - 1);
            const double a = 1 / (1 + std::pow((f - 2600) / 40, 2)) + 0.6 / (1 + std::pow((f - 6100) / 80, 2));
            set.X[static_cast<std::size_t>(i)] = f;
            set.Y[static_cast<std::size_t>(i)] = a + noise(rng);
        }
        set.Count = points;
        Chart->Rescale();
        Chart->Paint();
    }
};
