// UnitChartMarkers.h -- vertical marker lines with labels on the Cartesian chart: data of
// the chart that belongs to no data set (nothing saves them with a spectrum, nothing
// rescales to them), drawn over the data sets on screen and in EPS.
#pragma once

#include <QString>
#include <vector>

class QPainter;
class TEps;
struct TAxis;

struct TChartMarker
{
    double X = 0;  ///< in the x unit of the chart (Hz)
    QString Label; ///< written upwards beside the line, near the top of the plot area
};

/// Grey of the marker lines and labels (0x00BBGGRR).
constexpr unsigned MarkerColor = 0x00808080;

/// Draws the markers that lie inside [XMin, XMax] on the screen bitmap: plot area from
/// (left, top), pw x ph pixels, the chart font already set on `painter`. The lines are
/// dashed so that they cannot be taken for a data curve. Leaves the painter as it found it.
void DrawChartMarkers(QPainter& painter, const std::vector<TChartMarker>& markers, const TAxis& axis, int left,
                      int top, int pw, int ph);

/// The same on the EPS page: plot area from (left, bottom) upwards, pw x ph points, in
/// the writer's current font. Each line is a MoveTo/LineTo/Stroke in grey; the clip is
/// reset afterwards.
void DrawChartMarkersEps(TEps& eps, const std::vector<TChartMarker>& markers, const TAxis& axis, double left,
                         double bottom, double pw, double ph);
