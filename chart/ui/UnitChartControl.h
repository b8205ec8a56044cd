// UnitChartControl.h -- TChartControl: what the Cartesian chart and the polar plot share as
// controls on screen: the context menu and its commands (colour and line style of the active
// set, font, picture file, EPS file, printer setup, print). Each chart says which set is
// active, which font and frame width it draws with, and what its picture is.
#pragma once

#include "common/UnitDataType.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

class QFont;
class QMenu;

class TChartControl : public QWidget
{
    Q_OBJECT
public:
    explicit TChartControl(QWidget* parent = nullptr);

    /// Builds the context menu ("Set Color", "Set Linestyle", "Set Font", separator,
    /// "Save as Graphic", "Save as Eps-File", "Printer Setup", "Print"); once per chart, a
    /// second call changes nothing. The first three redraw at once.
    void CreatePopupMenu();

    /// Redraws the chart and shows it at once.
    virtual void Paint() = 0;
    /// Colour dialog; on OK the active set takes the colour. Does not redraw.
    void ChangeColor();
    /// Line style dialog for the active set and the frame width; the colour only feeds the
    /// preview. Does not redraw.
    void ChangeLineStyle();
    /// Font dialog on the chart font; a cancelled dialog changes nothing.
    void ChangeFont();
    /// Asks for a name; ".jpg"/".jpeg" (exactly, case-sensitive) gives a JPEG of quality 100,
    /// any other name a bitmap. The picture is taken before the dialog opens.
    void SaveAsImage();
    /// Asks for an EPS file name and writes the chart through its EPS writer.
    virtual void SaveAsEps() = 0;
    /// Asks for a name, then the chart as one PDF page / SVG drawing of the control's size,
    /// drawn by DrawOn at vector quality (text stays text).
    void SaveAsPdf();
    void SaveAsSvg();
    /// Draws the chart as it is shown onto any painter (bitmap, PDF, SVG), at the control's size.
    virtual void DrawOn(QPainter& painter) = 0;
    /// Print dialog, then the picture on one page: full width, or full height centred when
    /// it would be too tall.
    void Print();
    /// Printer setup dialog on the printer that every chart shares.
    void PrinterSetup();

    QMenu* PopupMenu = nullptr;
    /// Extension the picture dialog adds to a name typed without one; empty adds none, so
    /// such a name is saved as a bitmap under that very name.
    QString PictureDefaultExt = QStringLiteral("jpg");

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

    /// The set that colour and line style commands change; null when none is active.
    virtual TData* ActiveData() = 0;
    /// The pen width of frame, ticks or spokes, which the line style dialog also edits.
    virtual std::int32_t& FramePenWidth() = 0;
    /// The font the chart's texts are drawn with.
    virtual QFont& ChartFont() = 0;
    /// The chart as it is shown, for picture files and printouts; null when it has no size.
    virtual QImage Picture() = 0;
};

/// The font's size in whole points as the EPS pages of both charts scale it (Helvetica at 1.5
/// x this size): a font given in pixels counts with the point size it resolves to, and never
/// less than 1.
int EpsFontPointSize(const QFont& font);
