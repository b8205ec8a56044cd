// ChartPolyline.cpp -- per-column thinning of polylines.
#include "chart/ChartPolyline.h"

#include <algorithm>
#include <array>

namespace {

void appendDistinct(std::vector<QPoint>& out, const QPoint& p)
{
    if (out.empty() || out.back() != p)
        out.push_back(p);
}

} // namespace

void ReducePolyline(const QPoint* points, std::size_t n, std::vector<QPoint>& out)
{
    const std::size_t outStart = out.size();
    std::size_t s = 0;
    while (s < n) {
        const int x = points[s].x();
        std::size_t e = s + 1;
        while (e < n && points[e].x() == x)
            ++e;
        const std::size_t last = e - 1;
        if (last == s) {
            appendDistinct(out, points[s]);
            s = e;
            continue;
        }
        const int firstY = points[s].y();
        const int lastY = points[last].y();
        std::size_t second = s;
        std::size_t penult = last;
        std::size_t lowest = s;
        std::size_t highest = s;
        int lowY = firstY;
        int highY = firstY;
        for (std::size_t i = s + 1; i <= last; ++i) {
            const int y = points[i].y();
            if (second == s && y != firstY)
                second = i;
            if (y < lowY) {
                lowY = y;
                lowest = i;
            } else if (y > highY) {
                highY = y;
                highest = i;
            }
        }
        for (std::size_t i = last; i > s; --i) {
            if (points[i - 1].y() != lastY) {
                penult = i - 1;
                break;
            }
        }
        std::array<std::size_t, 6> keep = {s, second, lowest, highest, penult, last};
        std::sort(keep.begin(), keep.end());
        for (std::size_t index : keep)
            appendDistinct(out, points[index]);
        s = e;
    }
    if (n >= 2 && out.size() == outStart + 1)
        out.push_back(out.back());
}
