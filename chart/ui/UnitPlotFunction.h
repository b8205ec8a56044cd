// UnitPlotFunction.h -- TPlotFunction: the Cartesian chart control: the chart model (four
// data sets, one pair of axes derived from the data by Rescale) on a widget, drawn into an
// off-screen bitmap that the screen, pictures and printouts share; EPS output through its
// own writer.
#pragma once

#include "chart/UnitChartModel.h"
#include "chart/ui/UnitChartControl.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TChartLayout;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class TEps;
struct TLineBuffers;

class TPlotFunction : public TChartControl, public TChartModel
{
    Q_OBJECT
public:
    explicit TPlotFunction(QWidget* parent = nullptr);
    ~TPlotFunction() override;

    /// Sets the chart up on `host` (fills it) and gives the model its defaults:
    /// `capacity` points a set, set 1 visible and red, sets 2..4 hidden, then Rescale and
    /// Draw. A chart whose host sizes the sets on every fill passes a small capacity.
    void Initialize(QWidget* host, std::int32_t capacity = ChartDefaultCapacity);
    /// Draw, then show the bitmap on screen at once.
    void Paint() override;
    /// Rebuilds Bitmap completely from the model (never rescales).
    void Draw();

    /// BeginDocument with the control's size, DrawEps, EndDocument.
    void SaveAsEps() override;
    /// The chart through Eps, laid out as on screen.
    void DrawEps();

    // Margins of the last drawing, in pixels.
    std::int32_t LeftMargin = 0, BottomMargin = 0, RightMargin = 0, TopMargin = 0;
    QImage Bitmap;                     ///< the chart as last drawn
    std::int32_t LastMouseX = 0, LastMouseY = 0;
    std::function<void(double& x, double& y)> OnPlotClick; ///< left press, data units
    std::function<void(std::int32_t& delta)> OnPlotWheel;  ///< wheel delta as reported
    std::unique_ptr<TEps> Eps;

    QFrame* ReadoutPanel = nullptr;
    QLabel* ReadoutXLabel = nullptr;
    QLabel* ReadoutYLabel = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    TData* ActiveData() override;
    std::int32_t& FramePenWidth() override { return Axis.AxisWidth; }
    QFont& ChartFont() override { return Axis.Font; }
    QImage Picture() override { return Bitmap; }

private:
    /// Which axes reached the 100-candidate tick limit in one drawing.
    struct TLimits
    {
        bool X = false;
        bool Y = false;
    };

    bool eventFilter(QObject* watched, QEvent* event) override; // keeps the chart filling its host
    void UpdateReadout(int mx, int my);
    /// Steps 2-3 shared by the screen and the EPS drawing: a zero step becomes the range,
    /// then the margins are measured on the screen bitmap and stored.
    TChartLayout ApplyLayout();
    /// Steps 1-11 of a drawing, no message boxes; tells which tick limits were reached.
    TLimits DrawPicture();
    void DrawSet(QPainter& painter, const TData& set, int pw, int ph, int h);
    void DrawTurnedCaption(const QString& text, int textWidth, int textHeight, int x0, int y0);
    void ShowLimitMessages(const TLimits& limits);
    void QueueLimitMessages(const TLimits& limits);
    void PixelToData(int mx, int my, double& x, double& y) const;

    QWidget* Host = nullptr;
    bool InDraw = false;      ///< a drawing or its limit messages are running: no nested drawing
    bool BitmapFresh = false; ///< Paint has just drawn; its own paint event only copies
    TLimits PaintLimits;      ///< limits of the last drawing made for a toolkit paint event
    std::unique_ptr<TLineBuffers> LineBuffers; ///< reused by every line drawing
};
