// UnitChartControl.cpp -- the context menu commands of both chart controls.
#include "chart/ui/UnitChartControl.h"

#include "chart/ui/UnitVectorExport.h"

#include "chart/UnitAxis.h"
#include "chart/UnitPictureFile.h"
#include "chart/UnitSetStyle.h"
#include "chart/ui/UnitPrinter.h"
#include "common/UnitDialogs.h"

#include <QContextMenuEvent>
#include <QFont>
#include <QFontInfo>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

// The menu commands fetch the set, font or picture they need from the concrete chart through
// virtual hooks, pass it to a dialog, and then change the chart or write output. The style
// commands edit the chart's own data and leave the redraw to the menu actions, so code calling
// them directly must call Paint itself. Image files and printing use a picture taken from the
// chart, whereas PDF and SVG have the chart draw itself again through DrawOn. A right click shows
// nothing until CreatePopupMenu has run.
TChartControl::TChartControl(QWidget* parent) : QWidget(parent) {}

void TChartControl::CreatePopupMenu()
{
    if (PopupMenu != nullptr)
        return; // one menu per chart; a second call would attach duplicate items
    PopupMenu = new QMenu(this);
    // Each style command redraws at once so the change is seen without waiting for a paint.
    PopupMenu->addAction(QStringLiteral("Set Color"), this, [this] { ChangeColor(); Paint(); });
    PopupMenu->addAction(QStringLiteral("Set Linestyle"), this, [this] { ChangeLineStyle(); Paint(); });
    PopupMenu->addAction(QStringLiteral("Set Font"), this, [this] { ChangeFont(); Paint(); });
    PopupMenu->addSeparator();
    PopupMenu->addAction(QStringLiteral("Save as Graphic"), this, [this] { SaveAsImage(); });
    PopupMenu->addAction(QStringLiteral("Save as Eps-File"), this, [this] { SaveAsEps(); });
    PopupMenu->addAction(QStringLiteral("Save as PDF"), this, [this] { SaveAsPdf(); });
    PopupMenu->addAction(QStringLiteral("Save as SVG"), this, [this] { SaveAsSvg(); });
    PopupMenu->addAction(QStringLiteral("Printer Setup"), this, [this] { PrinterSetup(); });
    PopupMenu->addAction(QStringLiteral("Print"), this, [this] { Print(); });
}

void TChartControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (PopupMenu != nullptr)
        PopupMenu->popup(event->globalPos());
}

void TChartControl::ChangeColor()
{
    if (TData* set = ActiveData())
        ChooseSetColor(*set);
}

void TChartControl::ChangeLineStyle()
{
    // FramePenWidth returns a reference, so the axis width from the dialog lands directly in the
    // chart's own field.
    if (TData* set = ActiveData())
        EditSetLineStyle(*set, FramePenWidth());
}

void TChartControl::ChangeFont()
{
    // The dialog edits a copy, and the chart's font is replaced only after a confirmed choice.
    QFont chosen = ChartFont();
    if (Dialogs().ChooseFont(chosen))
        ChartFont() = chosen;
}

void TChartControl::SaveAsImage()
{
    // Taken before the dialog, whose paints may redraw the chart: a redraw gets a buffer of
    // its own while this copy is held.
    const QImage picture = Picture();
    // Checked before the dialog opens, so the user is not asked for a name when there is nothing
    // to save.
    if (picture.isNull()) {
        Dialogs().Error(QStringLiteral("The chart has no picture to save: it has no width or height."));
        return;
    }
    TFileDialogOptions options;
    options.Title = QStringLiteral("Save as Graphic");
    options.Filter = QStringLiteral("JPEG picture (*.jpg *.jpeg);;Bitmap (*.bmp);;All files (*)");
    options.DefaultExt = PictureDefaultExt;
    QString fileName;
    if (!Dialogs().SaveFileName(options, fileName) || fileName.isEmpty())
        return;
    WritePictureFile(picture, fileName);
}

void TChartControl::SaveAsPdf()
{
    // The size is held at 1 x 1 or more even for a collapsed control. Picture() supplies only the
    // resolution here; the content comes from DrawOn.
    SaveChartAsVector(TVectorFormat::Pdf, QSize(std::max(width(), 1), std::max(height(), 1)), Picture().logicalDpiX(),
                      [this](QPainter& painter) { DrawOn(painter); });
}

void TChartControl::SaveAsSvg()
{
    SaveChartAsVector(TVectorFormat::Svg, QSize(std::max(width(), 1), std::max(height(), 1)), Picture().logicalDpiX(),
                      [this](QPainter& painter) { DrawOn(painter); });
}

void TChartControl::Print()
{
    QPrinter& printer = Printer();
    if (!Dialogs().Print(printer))
        return;
    const QImage picture = Picture(); // a paint during printing must not change what is printed
    if (picture.isNull()) {
        Dialogs().Error(QStringLiteral("The chart has no picture to print: it has no width or height."));
        return;
    }
    QPainter painter;
    // On failure the message names the output file when one is set, as when printing to a file,
    // and otherwise the printer.
    if (!painter.begin(&printer)) {
        Dialogs().Error(QStringLiteral("Could not start printing on \"%1\".").arg(
            printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName()));
        return;
    }
    // The target is in printer pixels, so drawImage scales the picture to the page.
    const QRect target = PrintTargetRect(printer.width(), printer.height(), picture.width(), picture.height());
    painter.drawImage(target, picture);
    // Ending the painter finishes the print job, so an error at this stage is reported apart from
    // a failure to start.
    if (!painter.end())
        Dialogs().Error(QStringLiteral("Printing failed."));
}

void TChartControl::PrinterSetup() { Dialogs().PrinterSetup(Printer()); }

int EpsFontPointSize(const QFont& font)
{
    // QFont reports -1 points when its size was set in pixels; QFontInfo then gives the size of
    // the font actually resolved.
    if (font.pointSize() > 0)
        return font.pointSize();
    return std::max(QFontInfo(font).pointSize(), 1);
}
