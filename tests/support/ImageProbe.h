// ImageProbe.h -- reading positions back from a rendered picture (screen bitmap or a
// rasterised EPS page). Header-only.
#pragma once

#include <QImage>
#include <QRgb>

/// Centre of the pixels of exactly `colour` (r, g, b; alpha ignored); false when there is none.
inline bool centroidOf(const QImage& image, QRgb colour, double& x, double& y)
{
    double sx = 0, sy = 0;
    long n = 0;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px)
            if ((image.pixel(px, py) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                sx += px;
                sy += py;
                ++n;
            }
    if (n == 0)
        return false;
    x = sx / n;
    y = sy / n;
    return true;
}
