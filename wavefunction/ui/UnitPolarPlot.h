// UnitPolarPlot.h -- TPolarPlot: the polar chart control. Draws up to two (angle, amplitude)
// data sets around a common centre (0° up, clockwise) over spokes with degree labels, into
// an off-screen bitmap that the screen, pictures and printouts share; EPS through its own
// writer; a read-out box follows the mouse.
#pragma once

#include "wavefunction/UnitPolarModel.h"

#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QPainter;
class TEps;

class TPolarPlot : public QWidget, public TPolarModel
{
    Q_OBJECT
public:
    explicit TPolarPlot(QWidget* parent = nullptr);
    ~TPolarPlot() override;

    /// Sets the control up on `host` (fills it, white, read-out hidden, EPS writer ready)
    /// and gives the model its defaults: grid on, capacity 361, set 1 blue filled polygon
    /// and visible, set 2 fuchsia line and hidden, MaxAmplitude 1. Call once.
    void Initialize(QWidget* host);
    /// Builds the context menu ("Set Color", "Set Linestyle", "Set Font", separator,
    /// "Save as Graphic", "Save as Eps-File", "Printer Setup", "Print").
    void CreatePopupMenu();

    /// Draw, then show the bitmap at once. Sets CenterX, CenterY and Radius.
    void Paint() override;
    /// Rebuilds Bitmap (the control's size) from the model; never rescales.
    void Draw();
    /// The same drawing at the control's size onto any painter (Bitmap, PDF, SVG).
    /// Sets CenterX, CenterY and Radius.
    void DrawOn(QPainter& painter);

    /// Colour dialog; on OK the active set takes the colour. Does not redraw.
    void ChangeColor();
    /// Line style dialog for the active set and AxisWidth; colour only feeds the preview.
    void ChangeLineStyle();
    /// Font dialog on Font (the labels' font).
    void ChangeFont();
    /// Asks for a name; ".jpg"/".jpeg" (exactly, case-sensitive) gives a JPEG of quality 100,
    /// any other name a bitmap.
    void SaveAsImage();
    /// Print dialog, then the picture on one page: full width, or full height centred when
    /// it would be too tall.
    void Print();
    void PrinterSetup();
    /// BeginDocument with the control's size, DrawEps, EndDocument.
    void SaveAsEps();
    /// Asks for a name, then the plot as one PDF page / SVG drawing of the control's size.
    void SaveAsPdf();
    void SaveAsSvg();
    /// The plot through Eps, laid out from the font size (Helvetica, 1.5 x size).
    void DrawEps();

    /// Read-out for the mouse at (mx, my): moves the box and sets its texts.
    void UpdateReadout(int mx, int my);

    QFont Font;                ///< labels; the font dialog edits this object itself
    std::unique_ptr<TEps> Eps;
    QImage Bitmap;             ///< the plot as last drawn

    QFrame* ReadoutPanel = nullptr;
    QLabel* AmplitudeLabel = nullptr;
    QLabel* AngleLabel = nullptr;
    QMenu* PopupMenu = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* host_ = nullptr;
};

/// Text of the spoke label for `degrees` (no decimals) followed by the degree sign.
QString PolarLabelText(double degrees);
