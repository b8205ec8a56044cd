// ChartPolyline.h -- thinning of dense polylines before they are painted. A sweep of
// 100000 points puts about a hundred consecutive points into every pixel column; the
// painter would stroke every one of those segments although they only repaint the same
// column. The reduction keeps the picture pixel for pixel.
#pragma once

#include <QPoint>
#include <cstddef>
#include <vector>

/// Appends to `out` a polyline that paints the same pixels as `points[0..n)` when both are
/// drawn with QPainter::drawPolyline and the same solid pen (cosmetic, or wide with round
/// caps and joins). Every run of consecutive points in one pixel column is cut to its first
/// point, the first point of another height, its lowest and highest points, the last point
/// of another height than the run's end, and its last point, in their original order;
/// repeated points are dropped. What a run paints is the column span from its lowest to
/// its highest point, and the segments into and out of it keep their directions, so
/// neither the joins nor the caps change. At least two points come out when n >= 2.
void ReducePolyline(const QPoint* points, std::size_t n, std::vector<QPoint>& out);
