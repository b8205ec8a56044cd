// UnitPolarModel.cpp -- data sets, scale and shared geometry of the polar chart.
#include "wavefunction/UnitPolarModel.h"

#include "common/NumberText.h"
#include "common/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace {


} // namespace

TPolarModel::TPolarModel() { SetDefaultSetStyles(); }

void TPolarModel::SetDefaultSetStyles()
{
    Data[1].Color = clBlue;
    Data[1].Style = psFilledPolygon;
    Data[1].Visible = true;
    Data[2].Color = clFuchsia;
    Data[2].Style = psLine;
    Data[2].Visible = false;
}

void TPolarModel::SetCapacity(std::int32_t n)
{
    // A negative n counts as 0. Since index 0 is unused, n elements hold the points 1..n-1: 361
    // gives room for 360 points.
    const auto size = static_cast<std::size_t>(std::max<std::int32_t>(n, 0));
    for (std::size_t set = 1; set <= 2; ++set) {
        Data[set].X.resize(size, 0.0);
        Data[set].Y.resize(size, 0.0);
    }
}

void TPolarModel::EnsureCapacity(std::int32_t set, std::int32_t count)
{
    if (set < 1 || set > 2 || count < 0)
        return;
    auto& data = Data[static_cast<std::size_t>(set)];
    // One more than count because points start at index 1: 81 points need 82 elements.
    const auto needed = static_cast<std::size_t>(count) + 1;
    if (data.X.size() < needed)
        data.X.resize(needed, 0.0);
    if (data.Y.size() < needed)
        data.Y.resize(needed, 0.0);
}

void TPolarModel::Rescale()
{
    // Starting at 0 means negative amplitudes never set the scale, and the fallback to 1 below
    // keeps MaxAmplitude usable as a divisor.
    double largest = 0.0;
    for (std::size_t set = 1; set <= 2; ++set) {
        const auto& data = Data[set];
        if (!data.Visible)
            continue;
        // Count may exceed the arrays only through a careless caller; never read past them.
        const std::int32_t last =
            std::min<std::int32_t>(data.Count, static_cast<std::int32_t>(data.Y.size()) - 1);
        for (std::int32_t j = 1; j <= last; ++j)
            largest = std::max(largest, data.Y[static_cast<std::size_t>(j)]);
    }
    MaxAmplitude = largest > 0.0 ? largest : 1.0;
}

double PolarAngle(double u, double v)
{
    // Upper half of the screen, as v grows downwards. (1, -1) gives atan(1) = 45°; (-1, -1) gives
    // -45°, which the added full turn makes 315°.
    if (v < 0)
        return u >= 0 ? std::atan(-u / v) : std::atan(-u / v) + 2 * Pi;
    // Lower half: (1, 1) gives atan(-1) = -45°, and half a turn more makes 135°.
    if (v > 0)
        return std::atan(-u / v) + Pi;
    if (u > 0)
        return Pi / 2;
    if (u < 0)
        return 3 * Pi / 2;
    return 0.0;
}

std::int32_t PolarRadius(std::int32_t centerX, std::int32_t centerY, double tw, double th)
{
    const double a = centerX - 1.5 * tw;
    const double b = centerY - 1.5 * th;
    // The tighter direction decides: centre (200, 150) with extents 40 and 20 leaves 140 and 120,
    // so the radius is 120. A window smaller than its labels would go negative and is held at 0.
    return std::max<std::int32_t>(RoundToInt(std::min(a, b)), 0);
}

TPolarPixel PolarToPixel(std::int32_t centerX, std::int32_t centerY, double r, double angleDeg)
{
    const double theta = DegToRad(angleDeg);
    // The cosine is subtracted because y grows downwards: from centre (200, 200), r = 100 at 90°
    // lands on (300, 200).
    return {centerX + RoundToInt(std::sin(theta) * r), centerY - RoundToInt(std::cos(theta) * r)};
}

TPolarReadout PolarReadout(std::int32_t mx, std::int32_t my, std::int32_t centerX, std::int32_t centerY,
                           std::int32_t radius, double maxAmplitude)
{
    if (radius <= 0)
        return {};
    // The cast keeps the fraction that integer division would drop. With radius 100 and
    // maxAmplitude 4, a mouse 50 pixels right of the centre gives u = 0.5, hence amplitude 2 at
    // 90°.
    const double u = static_cast<double>(mx - centerX) / radius;
    const double v = static_cast<double>(my - centerY) / radius;
    return {std::sqrt(u * u + v * v) * maxAmplitude, RadToDeg(PolarAngle(u, v))};
}

TPolarPageLayout PolarPageLayout(double width, double height, double fontSize)
{
    TPolarPageLayout layout;
    layout.Cx = width / 2;
    layout.Cy = height / 2;
    layout.Tw = 4 * fontSize;
    layout.Th = 2.5 * fontSize;
    // Same margin rule as PolarRadius but unrounded, since page units are real: 400 x 300 at font
    // size 10 gives min(200 - 60, 150 - 37.5) = 112.5.
    layout.R = std::min(layout.Cx - 1.5 * layout.Tw, layout.Cy - 1.5 * layout.Th);
    if (layout.R < 0)
        layout.R = 0;
    return layout;
}
