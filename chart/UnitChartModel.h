// UnitChartModel.h -- the Cartesian chart without its window: four data sets and one pair of
// axes that Rescale derives from them. TPlotFunction (chart/ui) is this model on a widget;
// the measurement and fit layers fill charts through a TChartModel pointer, so they never
// reach a window.
#pragma once

#include "chart/UnitChartMarkers.h"
#include "common/UnitDataType.h"

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

/// Both axes, the chart font and the frame width. Ranges, steps, prefixes, factors and
/// decimals are written only by Rescale (and a zero step is replaced by the range when
/// drawing).
struct TAxis
{
    double XMin = 0, XMax = 1, XStep = 0.1;
    std::int32_t XDecimals = 1;
    QString XCaption = "Frequency";
    QString XPrefix;
    QString XUnit = "Hz";
    double XFactor = 1;
    bool XUsePrefix = true;

    double YMin = 0, YMax = 1, YStep = 0.1;
    std::int32_t YDecimals = 1;
    QString YCaption = "Amplitude";
    QString YPrefix;
    QString YUnit = "a.u.";
    double YFactor = 1;
    bool YUsePrefix = true;

    QFont Font;                ///< the chart font (the font dialog edits this very object)
    std::int32_t AxisWidth = 1; ///< pen width of frame and tick marks
};

/// Capacity a new chart gives each data set.
constexpr std::int32_t ChartDefaultCapacity = 100000;

class TChartModel
{
public:
    TChartModel() = default;
    virtual ~TChartModel() = default;
    TChartModel(const TChartModel&) = delete;
    TChartModel& operator=(const TChartModel&) = delete;

    /// Length of X and Y of all four sets; old entries kept, new ones 0; Count untouched.
    void SetCapacity(std::int32_t n);
    /// 1..4 selects the set that colour and line style commands change; others ignored.
    void SetActiveSet(std::int32_t n);
    /// Derives ranges, steps, prefixes, factors and decimals from the visible sets.
    void Rescale();
    /// The sets as a new chart has them: `capacity` points (at least 3), set 1 active,
    /// every set empty, a 1-pixel line with 5-pixel points; set 1 visible and red, sets 2..4
    /// hidden (blue, green, fuchsia); points 1 and 2 of each at (0, 0) and (1, 1).
    void SetDefaultSets(std::int32_t capacity = ChartDefaultCapacity);

    /// Redraws the chart. The model alone has nothing to draw on.
    virtual void Paint() {}

    // The model; hosts write data sets and captions directly, then Rescale and Paint.
    std::int32_t ActiveSet = 1;
    TAxis Axis;
    std::array<TData, 5> Data; ///< sets 1..4; Data[0] is never used
    /// Vertical lines with labels over the data sets, screen and EPS alike; no part of any
    /// set, so Rescale ignores them and nothing saves them with the data.
    std::vector<TChartMarker> Markers;
};
