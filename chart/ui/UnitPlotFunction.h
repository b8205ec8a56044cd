// UnitPlotFunction.h -- TPlotFunction: the Cartesian chart control: the chart model (four
// data sets, one pair of axes derived from the data by Rescale) on a widget, drawn into an
// off-screen bitmap that the screen, pictures and printouts share; EPS output through its
// own writer.
#pragma once

#include "chart/UnitChartModel.h"
#include "chart/ui/UnitChartControl.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QMargins>
#include <QSize>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct TChartLayout;
struct TTickSequence;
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
    /// The same drawing at the chart's size onto any painter (PDF, SVG): Bitmap is left
    /// as it is, the y caption is turned by the painter, and no message box is shown.
    void DrawOn(QPainter& painter) override;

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
    /// A text placed with its top-left corner at (X, Y).
    struct TPlacedText
    {
        int X = 0, Y = 0;
        QString Text;
        bool operator==(const TPlacedText& o) const { return X == o.X && Y == o.Y && Text == o.Text; }
    };
    /// Everything the axis texts and tick marks of one drawing depend on.
    struct TAxisTextPlan
    {
        QSize Size;
        QMargins Margins;
        int Half = 0, TextHeight = 0, AxisWidth = 0;
        QFont Font;
        std::vector<TPlacedText> Texts;               ///< x labels, y labels, x caption
        std::vector<std::pair<QPoint, QPoint>> TickLines; ///< x marks, then y marks
        int XTicks = 0;
        QString YCaption;
        int YCaptionWidth = 0, YCaptionBase = 0;
        bool operator==(const TAxisTextPlan& o) const;
    };

    /// Shared by the screen and the EPS drawing: a zero step becomes the range, then the
    /// margins are measured on the screen bitmap and stored.
    TChartLayout ApplyLayout();
    /// One complete drawing, no message boxes; tells which tick limits were reached. Into
    /// Bitmap, or with `target` onto that painter instead (Bitmap then only measures).
    TLimits DrawPicture(QPainter* target = nullptr);
    void PrepareBitmap(int w, int h);
    /// Returns the line width of the last visible set.
    std::int32_t DrawSets(QPainter& painter, int pw, int ph, int h);
    void WhitenMargins(QPainter& painter, int w, int h, std::int32_t lastWidth);
    void DrawFrame(QPainter& painter, int pw, int ph);
    TAxisTextPlan PlanAxisTexts(const QFontMetrics& metrics, const TChartLayout& layout, const TTickSequence& xTicks,
                                const TTickSequence& yTicks, int w, int h, int pw, int ph);
    /// Draws the labels, tick marks and captions into Bitmap and ends the painter.
    void DrawAxisTexts(QPainter& painter, TAxisTextPlan&& plan);
    /// The same on any painter (PDF, SVG): the y caption turned as text; restores the painter.
    void DrawAxisTextsOnto(QPainter& painter, const TAxisTextPlan& plan);
    void DrawTextsAndTicks(QPainter& painter, const TAxisTextPlan& plan);
    /// The boxes the texts of `plan` may touch; false when one reaches into the plot area.
    bool TextBoxesInMargins(const QFontMetrics& metrics, const TAxisTextPlan& plan, std::vector<QRect>& boxes) const;
    void CopyBoxes(const QImage& from, QImage& to) const;
    int TextAdvance(const QFontMetrics& metrics, const QString& text);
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
    QHash<QString, int> Advances; ///< text widths in AdvanceFont
    QFont AdvanceFont;
    TAxisTextPlan TextPlan;       ///< of the drawing whose margins TextPixels holds
    std::vector<QRect> TextBoxes; ///< where that drawing's texts lie
    QImage TextPixels;            ///< the boxes as that drawing left them
    bool TextPixelsValid = false;
};
