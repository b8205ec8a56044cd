// UnitChartModel.cpp -- the Cartesian chart's data sets and scale.
#include "chart/UnitChartModel.h"

#include "chart/UnitAxis.h"

#include <algorithm>
#include <vector>

void TChartModel::SetCapacity(std::int32_t n)
{
    const auto size = static_cast<std::size_t>(std::max<std::int32_t>(n, 0));
    for (TData& set : Data) {
        set.X.resize(size, 0.0);
        set.Y.resize(size, 0.0);
    }
}

void TChartModel::SetActiveSet(std::int32_t n)
{
    if (n >= 1 && n <= 4)
        ActiveSet = n;
}

void TChartModel::Rescale()
{
    std::vector<TAxisValues> xs;
    std::vector<TAxisValues> ys;
    for (std::size_t i = 1; i <= 4; ++i) {
        const TData& set = Data[i];
        if (!set.Visible)
            continue;
        const std::int32_t count = ReadableCount(set);
        xs.push_back({&set.X, count});
        ys.push_back({&set.Y, count});
    }
    const TAxisRange x = RescaleAxisRange(xs, Axis.XUsePrefix);
    Axis.XMin = x.Min;
    Axis.XMax = x.Max;
    Axis.XStep = x.Step;
    Axis.XPrefix = x.Prefix;
    Axis.XFactor = x.Factor;
    Axis.XDecimals = x.Decimals;
    const TAxisRange y = RescaleAxisRange(ys, Axis.YUsePrefix);
    Axis.YMin = y.Min;
    Axis.YMax = y.Max;
    Axis.YStep = y.Step;
    Axis.YPrefix = y.Prefix;
    Axis.YFactor = y.Factor;
    Axis.YDecimals = y.Decimals;
}

void TChartModel::SetDefaultSets()
{
    SetCapacity(ChartDefaultCapacity);
    ActiveSet = 1;
    static const TColor colors[5] = {clRed, clRed, clBlue, clGreen, clFuchsia};
    for (int i = 1; i <= 4; ++i) {
        TData& set = Data[static_cast<std::size_t>(i)];
        set.Count = 0;
        set.Style = psLine;
        set.LineWidth = 1;
        set.PointSize = 5;
        set.Visible = i == 1;
        set.Color = colors[i];
        set.X[1] = 0;
        set.X[2] = 1;
        set.Y[1] = 0;
        set.Y[2] = 1;
    }
}
