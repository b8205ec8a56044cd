// UnitPlotFunction.h -- TPlotFunction: the Cartesian chart control. Four data sets, one
// pair of axes derived from the data by Rescale, drawn into an off-screen bitmap that the
// screen, pictures and printouts share; EPS output through its own writer.
#pragma once

#include "common/UnitDataType.h"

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

/// Both axes, the chart font and the frame width. Ranges, steps, prefixes, factors and
/// decimals are written only by Rescale (and a zero step is replaced by the range when
/// drawing).
struct TAxis
{
    double XMin = 0, XMax = 1, XStep = 0.1;
    std::int32_t XDecimals = 1;
    QString XCaption = "Frequency";
    QString XPrefix;
    QString XUnit = "Hz";
    double XFactor = 1;
    bool XUsePrefix = true;

    double YMin = 0, YMax = 1, YStep = 0.1;
    std::int32_t YDecimals = 1;
    QString YCaption = "Amplitude";
    QString YPrefix;
    QString YUnit = "a.u.";
    double YFactor = 1;
    bool YUsePrefix = true;

    QFont Font;                ///< the chart font (the font dialog edits this very object)
    std::int32_t AxisWidth = 1; ///< pen width of frame and tick marks
};

class TPlotFunction : public QWidget
{
    Q_OBJECT
public:
    explicit TPlotFunction(QWidget* parent = nullptr);
    ~TPlotFunction() override;

    /// Sets the chart up on `host` (fills it) and gives the model its defaults:
    /// capacity 100000, set 1 visible and red, sets 2..4 hidden, then Rescale and Draw.
    void Initialize(QWidget* host);
    /// Builds the context menu ("Set Color", "Set Linestyle", "Set Font", separator,
    /// "Save as Graphic", "Save as Eps-File", "Printer Setup", "Print").
    void CreatePopupMenu();

    /// Length of X and Y of all four sets; old entries kept, new ones 0; Count untouched.
    void SetCapacity(std::int32_t n);
    /// 1..4 selects the set that colour and line style commands change; others ignored.
    void SetActiveSet(std::int32_t n);
    /// Derives ranges, steps, prefixes, factors and decimals from the visible sets.
    void Rescale();

    /// Draw, then show the bitmap on screen at once.
    void Paint();
    /// Rebuilds Bitmap completely from the model (never rescales).
    void Draw();
    /// The same drawing at the chart's size onto any painter (PDF, SVG): Bitmap is left
    /// as it is, the y caption is turned by the painter, and no message box is shown.
    void DrawOn(QPainter& painter);

    void ChangeColor();
    void ChangeLineStyle();
    void ChangeFont();
    void SaveAsImage();
    void SaveAsEps();
    void DrawEps();
    void SaveAsPdf();
    void SaveAsSvg();
    void Print();
    void PrinterSetup();

    // The model; hosts write data sets and captions directly, then Rescale and Paint.
    std::int32_t LeftMargin = 0, BottomMargin = 0, RightMargin = 0, TopMargin = 0;
    std::int32_t ActiveSet = 1;
    QImage Bitmap;                     ///< the chart as last drawn
    std::int32_t LastMouseX = 0, LastMouseY = 0;
    std::function<void(double& x, double& y)> OnPlotClick; ///< left press, data units
    std::function<void(std::int32_t& delta)> OnPlotWheel;  ///< wheel delta as reported
    TAxis Axis;
    std::array<TData, 5> Data;         ///< sets 1..4; Data[0] is never used
    std::unique_ptr<TEps> Eps;

    QFrame* ReadoutPanel = nullptr;
    QLabel* ReadoutXLabel = nullptr;
    QLabel* ReadoutYLabel = nullptr;
    QMenu* PopupMenu = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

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
    /// Into Bitmap, or with `target` onto that painter instead (Bitmap then only measures).
    TLimits DrawPicture(QPainter* target = nullptr);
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
