// UnitPolarPlot.h -- TPolarPlot: the polar chart control. Draws up to two (angle, amplitude)
// data sets around a common centre (0° up, clockwise) over spokes with degree labels, into
// an off-screen bitmap that the screen, pictures and printouts share; EPS through its own
// writer; a read-out box follows the mouse.
#pragma once

#include "chart/ui/UnitChartControl.h"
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

class TPolarPlot : public TChartControl, public TPolarModel
{
    Q_OBJECT
public:
    explicit TPolarPlot(QWidget* parent = nullptr);
    ~TPolarPlot() override;

    /// Sets the control up on `host` (fills it, white, read-out hidden, EPS writer ready)
    /// and gives the model its defaults: grid on, capacity 361, set 1 blue filled polygon
    /// and visible, set 2 fuchsia line and hidden, MaxAmplitude 1. Call once.
    void Initialize(QWidget* host);
    /// Draw, then show the bitmap at once. Sets CenterX, CenterY and Radius.
    void Paint() override;
    /// Rebuilds Bitmap (the control's size) from the model; never rescales.
    void Draw();
    /// The same drawing at the control's size onto any painter (Bitmap, PDF, SVG).
    /// Sets CenterX, CenterY and Radius.
    void DrawOn(QPainter& painter) override;

    /// BeginDocument with the control's size, DrawEps, EndDocument.
    void SaveAsEps() override;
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    TData* ActiveData() override;
    std::int32_t& FramePenWidth() override { return AxisWidth; }
    QFont& ChartFont() override { return Font; }
    /// The bitmap, drawn first when it does not have the control's size.
    QImage Picture() override;

private:
    QWidget* host_ = nullptr;
};

/// Text of the spoke label for `degrees` (no decimals) followed by the degree sign.
QString PolarLabelText(double degrees);
