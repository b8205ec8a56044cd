// UnitVectorExport.cpp -- PDF through QPdfWriter, SVG through QSvgGenerator, both into a
// QSaveFile so a failed export never damages a file that was there before.
#include "chart/ui/UnitVectorExport.h"

#include "common/UnitDialogs.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <memory>

namespace {

// Turns a chart's drawing callback into a PDF or SVG document on disk. SaveChartAsVector asks for
// the name and reports a failure; in between, WriteVectorFile runs the callback on a painter whose
// output goes into a QSaveFile. Errors travel back as text, empty for success, so WriteVectorFile
// itself never opens a dialog.
QString writeError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Could not write \"%1\": %2").arg(fileName, reason);
}

} // namespace

QString WriteVectorFile(TVectorFormat format, const QString& fileName, QSize size, int dotsPerInch,
                        const TChartDrawing& draw)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QStringLiteral("The chart has no picture to save: it has no width or height.");
    if (dotsPerInch <= 0)
        dotsPerInch = 96;

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(fileName, file.errorString());

    // The painter must be finished before the file is committed: both writers emit the
    // end of the document when their painter ends.
    bool drawn = false;
    if (format == TVectorFormat::Pdf) {
        QPdfWriter pdf(&file);
        pdf.setResolution(dotsPerInch);
        pdf.setCreator(QStringLiteral("Wavelore"));
        pdf.setTitle(QStringLiteral("Wavelore chart"));
        // A point is 1/72 inch: 960 x 480 pixels at 96 dots per inch become 720 x 360 points.
        const QSizeF points(size.width() * 72.0 / dotsPerInch, size.height() * 72.0 / dotsPerInch);
        // ExactMatch keeps Qt from substituting a standard paper size of nearly the same
        // dimensions; zero margins put the painter's origin at the page corner.
        pdf.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (painter.begin(&pdf)) {
            draw(painter);
            drawn = painter.end();
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        // With the view box equal to the size, one SVG unit is one chart pixel, the unit the
        // callback draws in.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(dotsPerInch);
        svg.setTitle(QStringLiteral("Wavelore chart"));
        QPainter painter;
        if (painter.begin(&svg)) {
            draw(painter);
            drawn = painter.end();
        }
    }
    // The painter's result alone does not cover a device that refused bytes, so the file's own
    // error state counts too.
    if (!drawn || file.error() != QFileDevice::NoError) {
        // The reason has to be read before cancelWriting, which sets an error of its own on the
        // file.
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("the document could not be made.");
        file.cancelWriting();
        return writeError(fileName, reason);
    }
    if (!file.commit())
        return writeError(fileName, file.errorString());
    return QString();
}

void SaveChartAsVector(TVectorFormat format, QSize size, int dotsPerInch, const TChartDrawing& draw)
{
    TFileDialogOptions options;
    if (format == TVectorFormat::Pdf) {
        options.Title = QStringLiteral("Save as PDF");
        options.Filter = QStringLiteral("PDF document (*.pdf);;All files (*)");
        options.DefaultExt = QStringLiteral("pdf");
    } else {
        options.Title = QStringLiteral("Save as SVG");
        options.Filter = QStringLiteral("SVG drawing (*.svg);;All files (*)");
        options.DefaultExt = QStringLiteral("svg");
    }
    QString fileName;
    // The format comes from the menu command, not from the extension: a name typed with another
    // ending still gets the chosen format.
    if (!Dialogs().SaveFileName(options, fileName) || fileName.isEmpty())
        return;
    const QString error = WriteVectorFile(format, fileName, size, dotsPerInch, draw);
    if (!error.isEmpty())
        Dialogs().Error(error);
}
