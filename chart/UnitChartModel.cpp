// UnitChartModel.cpp -- the Cartesian chart's data sets and scale.
#include "chart/UnitChartModel.h"

#include "chart/UnitAxis.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

/// Resizes `values` to `size`, new entries 0. Growing copies from a block of zeros, which
/// the library does with a block copy: filling element by element took the start-up of
/// the program several million instructions for its 100000-point charts.
void ResizeZeroed(std::vector<double>& values, std::size_t size)
{
    static const std::array<double, 4096> zeros{};
    if (size <= values.size()) {
        values.resize(size);
        return;
    }
    values.reserve(size);
    while (values.size() < size) {
        const std::size_t n = std::min(zeros.size(), size - values.size());
        values.insert(values.end(), zeros.begin(), zeros.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

} // namespace

void TChartModel::SetCapacity(std::int32_t n)
{
    const auto size = static_cast<std::size_t>(std::max<std::int32_t>(n, 0));
    for (TData& set : Data) {
        ResizeZeroed(set.X, size);
        ResizeZeroed(set.Y, size);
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

void TChartModel::SetDefaultSets(std::int32_t capacity)
{
    SetCapacity(std::max<std::int32_t>(capacity, 3));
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
