// UnitVectorExport.h -- a chart as a PDF or SVG file: the chart's own drawing code run on a
// PDF or SVG painter instead of its bitmap, so lines stay lines and text stays text.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

class QPainter;

/// Draws the chart at its on-screen size onto `painter`, in the chart's pixel coordinates.
using TChartDrawing = std::function<void(QPainter& painter)>;

enum class TVectorFormat
{
    Pdf,
    Svg,
};

/// Writes `draw` as one page of `size` pixels at `dotsPerInch` (the chart bitmap's own
/// resolution, so fonts measure as on screen): the page has the chart's physical screen
/// size, size x 72 / dotsPerInch points. The file is replaced only when the whole document
/// was made (written beside it, then renamed); an existing file is left alone otherwise.
/// Returns "" on success or the text to show the user.
QString WriteVectorFile(TVectorFormat format, const QString& fileName, QSize size, int dotsPerInch,
                        const TChartDrawing& draw);

/// The context menu command: asks for the name through the dialogs seam ("Save as PDF" /
/// "Save as SVG"), writes the file and shows an error dialog when that failed.
void SaveChartAsVector(TVectorFormat format, QSize size, int dotsPerInch, const TChartDrawing& draw);
