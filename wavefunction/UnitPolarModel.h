// UnitPolarModel.h -- the polar chart without its window: two (angle, amplitude) data
// sets, the amplitude scale, and the pure geometry that the screen drawing, the EPS page
// and the mouse read-out share. TPolarPlot (UnitPolarPlot) is this model on a widget; the
// wave function store fills it through a TPolarModel pointer, so it can be tested without
// any window.
#pragma once

#include "common/UnitDataType.h"

#include <array>
#include <cstdint>

/// Screen position in pixels (y downwards).
struct TPolarPixel
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

/// What the mouse read-out shows.
struct TPolarReadout
{
    double Amplitude = 0; ///< a.u.
    double AngleDeg = 0;  ///< clockwise from straight up, [0, 360)
};

class TPolarModel
{
public:
    TPolarModel();
    virtual ~TPolarModel() = default;
    TPolarModel(const TPolarModel&) = delete;
    TPolarModel& operator=(const TPolarModel&) = delete;

    /// X and Y of both sets get `n` elements (old entries kept, new ones 0); Count is left
    /// alone, so a caller that shrinks must make sure Count < n itself.
    void SetCapacity(std::int32_t n);
    /// Colour, style and visibility of the two sets as a new chart has them: set 1 a blue
    /// filled polygon, shown; set 2 a fuchsia line, hidden.
    void SetDefaultSetStyles();
    /// Grows X and Y of one set (1 or 2) so that points 1..count fit; never shrinks.
    void EnsureCapacity(std::int32_t set, std::int32_t count);

    /// MaxAmplitude = largest Y over the visible sets' points, or 1 when there is none or
    /// it is not above 0. Never redraws.
    void Rescale();

    /// Redraws the whole plot. The model alone has nothing to draw on.
    virtual void Paint() {}

    // The model. Data[0] is never used; sets are 1 and 2.
    std::int32_t CenterX = 0;  ///< pixels, set by every Paint
    std::int32_t CenterY = 0;  ///< pixels, set by every Paint
    std::int32_t Radius = 0;   ///< pixels for MaxAmplitude; set by every Paint; never negative
    std::int32_t ActiveSet = 1;
    double GridStep = 30;      ///< degrees between spokes; <= 0 draws no spokes
    double MaxAmplitude = 1;   ///< never 0
    std::int32_t AxisWidth = 1;
    std::array<TData, 3> Data;
    bool ShowGrid = true;
};

/// Clockwise angle from straight up, in radians in [0, 2*pi), of the screen vector (u, v)
/// with v growing downwards. (0, 0) gives 0; no division by v when v is 0.
double PolarAngle(double u, double v);

/// Pixel radius for a client area whose centre is (centerX, centerY), keeping 1.5 label
/// extents (tw, th = extents of "360°") free around the circle; rounded, never negative.
std::int32_t PolarRadius(std::int32_t centerX, std::int32_t centerY, double tw, double th);

/// Screen position of a point at `angleDeg` and pixel distance `r` (real) from the centre:
/// 0° straight up, 90° right. Each offset is rounded on its own, as Paint draws it.
TPolarPixel PolarToPixel(std::int32_t centerX, std::int32_t centerY, double r, double angleDeg);

/// Read-out at mouse position (mx, my) for the last drawn centre and radius; amplitude and
/// angle 0 when the radius is 0 (a control too small for its labels).
TPolarReadout PolarReadout(std::int32_t mx, std::int32_t my, std::int32_t centerX, std::int32_t centerY,
                           std::int32_t radius, double maxAmplitude);

/// Page layout of the EPS drawing for a page of width x height points and a font of
/// `fontSize` points: centre, label extents standing for "360°", and the radius.
struct TPolarPageLayout
{
    double Cx = 0, Cy = 0;
    double Tw = 0, Th = 0;
    double R = 0;
};
TPolarPageLayout PolarPageLayout(double width, double height, double fontSize);
