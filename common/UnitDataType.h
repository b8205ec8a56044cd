// UnitDataType.h -- the records every layer shares: measured curves, chart data sets,
// point styles and colours.
#pragma once

#include <cstdint>
#include <vector>

/// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGreen = 0x008000;
constexpr TColor clFuchsia = 0xFF00FF;

constexpr int ColorRed(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr TColor MakeColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

/// How the points of a data set are drawn (same values in both chart controls and the
/// line style dialog).
enum TPointStyle : std::uint8_t {
    psLine = 0,          ///< polyline through the points in index order
    psEmptyCircles = 1,  ///< circles filled white
    psFilledCircles = 2, ///< circles filled with the set colour
    psSquares = 3,       ///< squares filled with the set colour
    psFilledPolygon = 4, ///< area between the curve and the bottom of the plot area
};

/// One measured curve. Points live at indices 1..Count; index 0 is never used, so a
/// curve of capacity n holds at most n - 1 points.
struct TMessdaten
{
    std::vector<double> X;
    std::vector<double> Y;
    std::int32_t Count = 0;
};

/// Angle/amplitude pairs of a wave function: X angles in degrees, Y amplitudes.
/// Same layout and index rule as TMessdaten.
struct TDatenWaveFunction
{
    std::vector<double> X;
    std::vector<double> Y;
    std::int32_t Count = 0;
};

/// One data set of a chart. X and Y of all sets of one chart share one length (the
/// chart's capacity); points are at 1..Count.
struct TData
{
    std::vector<double> X;
    std::vector<double> Y;
    std::int32_t Count = 0;
    TColor Color = clRed;
    TPointStyle Style = psLine;
    std::int32_t LineWidth = 1;
    std::int32_t PointSize = 5; ///< radius of a circle, half the side of a square
    bool Visible = false;
};
