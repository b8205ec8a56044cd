// UnitPlotFunction.cpp -- TPlotFunction: drawing into the bitmap and the mouse. The context
// menu's commands live in UnitChartControl.cpp, the EPS output in UnitPlotFunctionEps.cpp.
#include "chart/ui/UnitPlotFunction.h"

#include "chart/ChartPolyline.h"
#include "chart/UnitAxis.h"
#include "chart/UnitEPS.h"
#include "common/NumberText.h"
#include "common/UnitDialogs.h"

#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

QPen dataPen(const QColor& color, std::int32_t width)
{
    // Wide pens get round caps and joins: the stroke is then the set of points within
    // half the width of the curve, which is also what keeps the thinned polyline exact.
    QPen pen(color, std::max<std::int32_t>(width, 0));
    if (width > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

void drawTextAt(QPainter& painter, int x, int y, const QString& text)
{
    // (x, y) is the top-left corner of the text cell, as for the margins' arithmetic.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

} // namespace

TPlotFunction::TPlotFunction(QWidget* parent) : TChartControl(parent), LineBuffers(std::make_unique<TLineBuffers>()) {}

TPlotFunction::~TPlotFunction()
{
    if (Host != nullptr)
        Host->removeEventFilter(this);
}

void TPlotFunction::Initialize(QWidget* host, std::int32_t capacity)
{
    // 1. Visible, filling the host, white, painting every pixel itself.
    if (host != nullptr && parentWidget() != host)
        setParent(host);
    Host = host;
    setEnabled(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    if (host != nullptr) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    show();

    // 4. The EPS writer; its save dialog belongs to the host.
    Eps = std::make_unique<TEps>();
    Eps->Initialize(host);

    // 5. Read-out panel, hidden until the mouse enters.
    ReadoutPanel = new QFrame(this);
    ReadoutPanel->setFrameShape(QFrame::Panel);
    ReadoutPanel->setFrameShadow(QFrame::Raised);
    ReadoutPanel->setAutoFillBackground(true);
    ReadoutPanel->setGeometry(0, 0, 1, 28);
    ReadoutXLabel = new QLabel(ReadoutPanel);
    ReadoutXLabel->move(0, 0);
    ReadoutYLabel = new QLabel(ReadoutPanel);
    ReadoutYLabel->move(0, 14);
    ReadoutPanel->hide();

    Bitmap = QImage(std::max(width(), 0), std::max(height(), 0), QImage::Format_RGB32);
    SetDefaultSets(capacity);
    Axis = TAxis();
    Axis.Font = font();
    Rescale();
    Draw();
}

bool TPlotFunction::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Host && event->type() == QEvent::Resize)
        setGeometry(Host->rect());
    return QWidget::eventFilter(watched, event);
}

void TPlotFunction::Paint()
{
    Draw();
    BitmapFresh = true;
    repaint();
    BitmapFresh = false;
    if (ReadoutPanel != nullptr && ReadoutPanel->isVisible())
        ReadoutPanel->repaint();
}

void TPlotFunction::paintEvent(QPaintEvent*)
{
    // A toolkit paint draws anew, except right after Paint (which has just drawn) and
    // while a drawing is still running (its message box is up): then the bitmap as it
    // stands is shown. Tick limit messages of such a drawing wait until the paint event
    // is over; a modal box inside a paint event would paint this widget recursively.
    if (!BitmapFresh && !InDraw) {
        const TLimits limits = DrawPicture();
        QueueLimitMessages(limits);
    }
    QPainter painter(this);
    if (!Bitmap.isNull())
        painter.drawImage(0, 0, Bitmap);
}

void TPlotFunction::Draw()
{
    if (InDraw)
        return;
    const TLimits limits = DrawPicture();
    ShowLimitMessages(limits);
}

void TPlotFunction::ShowLimitMessages(const TLimits& limits)
{
    // The drawing is complete; InDraw stays set while the boxes are up, so a paint
    // caused by a box shows the finished bitmap instead of drawing (and asking) again.
    if (!limits.X && !limits.Y)
        return;
    InDraw = true;
    struct TReset { bool& Flag; ~TReset() { Flag = false; } } reset{InDraw};
    if (limits.X)
        Dialogs().Message(QStringLiteral("To many x-Labels"));
    if (limits.Y)
        Dialogs().Message(QStringLiteral("To many y-Labels"));
}

void TPlotFunction::QueueLimitMessages(const TLimits& limits)
{
    // Toolkit paints repeat whenever a window uncovers the chart; telling the same
    // condition again each time would bring the box back as soon as it is closed.
    // So a paint event reports a limit only when the drawing before did not reach it.
    const TLimits report{limits.X && !PaintLimits.X, limits.Y && !PaintLimits.Y};
    PaintLimits = limits;
    if (!report.X && !report.Y)
        return;
    QTimer::singleShot(0, this, [this, report] {
        if (!InDraw)
            ShowLimitMessages(report);
    });
}

TPlotFunction::TLimits TPlotFunction::DrawPicture()
{
    InDraw = true;
    struct TReset { bool& Flag; ~TReset() { Flag = false; } } reset{InDraw};
    TLimits limits;

    const int w = std::max(width(), 0);
    const int h = std::max(height(), 0);

    // 1. A fresh white bitmap. The pixel buffer is reused when nobody else holds it:
    // every pixel is repainted below, so this is the same picture without a new
    // allocation per point of a sweep.
    if (Bitmap.width() != w || Bitmap.height() != h || Bitmap.format() != QImage::Format_RGB32 || !Bitmap.isDetached())
        Bitmap = QImage(w, h, QImage::Format_RGB32);

    // 2-3. Zero steps and layout.
    const TChartLayout layout = ApplyLayout();
    const int half = layout.Half;
    const int textHeight = layout.TextHeight;
    const int pw = w - LeftMargin - RightMargin;
    const int ph = h - BottomMargin - TopMargin;

    const TTickSequence xTicks = AxisTicks(Axis.XMin, Axis.XMax, Axis.XStep);
    const TTickSequence yTicks = AxisTicks(Axis.YMin, Axis.YMax, Axis.YStep);
    limits.X = xTicks.LimitReached;
    limits.Y = yTicks.LimitReached;

    if (!Bitmap.isNull()) {
        Bitmap.fill(Qt::white);
        QPainter painter(&Bitmap);
        painter.setFont(Axis.Font);

        // 4. Data sets; later ones over earlier ones.
        std::int32_t lastWidth = 1;
        for (std::size_t i = 1; i <= 4; ++i) {
            if (Data[i].Visible) {
                DrawSet(painter, Data[i], pw, ph, h);
                lastWidth = Data[i].LineWidth;
            }
        }
        DrawChartMarkers(painter, Markers, Axis, LeftMargin, TopMargin, pw, ph);

        // 5. White margins over whatever lies outside the plot area. A clip of the whole
        // bitmap changes no pixel; it lets the painter write the thin outlines of margins
        // and frame directly instead of one single-pixel span at a time.
        painter.setClipRect(QRect(0, 0, w, h));
        const QRect margins[4] = {QRect(0, 0, w, TopMargin), QRect(0, 0, LeftMargin, h),
                                  QRect(0, h - BottomMargin, w, BottomMargin), QRect(w - RightMargin, 0, RightMargin, h)};
        if (lastWidth <= 1) {
            // A one-pixel outline of a w x h rectangle paints the border of (w + 1) x (h + 1)
            // pixels, and the filling the inside: the same as filling that larger rectangle.
            for (const QRect& margin : margins)
                painter.fillRect(margin.adjusted(0, 0, 1, 1), Qt::white);
        } else {
            painter.setPen(dataPen(Qt::white, lastWidth));
            painter.setBrush(Qt::white);
            for (const QRect& margin : margins)
                painter.drawRect(margin);
        }

        // 6. Frame.
        painter.setPen(dataPen(Qt::black, Axis.AxisWidth));
        painter.setBrush(Qt::white);
        const QPoint frame[5] = {{LeftMargin, TopMargin}, {LeftMargin + pw, TopMargin},
                                 {LeftMargin + pw, TopMargin + ph}, {LeftMargin, TopMargin + ph},
                                 {LeftMargin, TopMargin}};
        painter.drawPolyline(frame, 5);
        painter.setClipping(false);

        // Texts in black on opaque white.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        const QFontMetrics metrics = painter.fontMetrics();

        // 7. x ticks.
        for (double t : xTicks.Ticks) {
            const int xt = LeftMargin + AxisPixel(t, Axis.XMin, Axis.XMax, pw);
            const QString text = AxisLabelText(t, Axis.XFactor, Axis.XDecimals);
            drawTextAt(painter, xt - Halved(metrics.horizontalAdvance(text)), h - BottomMargin + half, text);
            painter.drawLine(xt, h - BottomMargin, xt, h - BottomMargin - half);
        }
        // 8. y ticks.
        for (double t : yTicks.Ticks) {
            const int yt = h - BottomMargin - AxisPixel(t, Axis.YMin, Axis.YMax, ph);
            const QString text = AxisLabelText(t, Axis.YFactor, Axis.YDecimals) + QStringLiteral("  ");
            drawTextAt(painter, LeftMargin - metrics.horizontalAdvance(text) - Axis.AxisWidth, yt - half, text);
            painter.drawLine(LeftMargin, yt, LeftMargin + half, yt);
        }
        // 9. x caption.
        const QString xCaption = AxisCaptionText(Axis.XCaption, Axis.XUsePrefix, Axis.XPrefix, Axis.XUnit);
        drawTextAt(painter, LeftMargin + Halved(pw) - Halved(metrics.horizontalAdvance(xCaption)),
                   h - textHeight - half, xCaption);
        painter.end();

        // 10. y caption, turned to read upwards.
        const QString yCaption = AxisCaptionText(Axis.YCaption, Axis.YUsePrefix, Axis.YPrefix, Axis.YUnit);
        const int yCaptionWidth = metrics.horizontalAdvance(yCaption);
        DrawTurnedCaption(yCaption, yCaptionWidth, textHeight, half, Halved(yCaptionWidth) + h - BottomMargin - Halved(ph));
    }

    // 11. The read-out follows a change of scale at once.
    UpdateReadout(LastMouseX, LastMouseY);
    if (ReadoutPanel != nullptr && ReadoutPanel->isVisible())
        ReadoutPanel->repaint();
    return limits;
}

void TPlotFunction::DrawTurnedCaption(const QString& text, int textWidth, int textHeight, int x0, int y0)
{
    if (textWidth <= 0 || textHeight <= 0)
        return;
    QImage caption(textWidth, textHeight, QImage::Format_RGB32);
    caption.fill(Qt::white);
    {
        QPainter painter(&caption);
        painter.setFont(Axis.Font);
        painter.setPen(Qt::black);
        drawTextAt(painter, 0, 0, text);
    }
    // Pixel (i, j) of the caption goes to (x0 + j, y0 - i): its first column becomes the
    // bottom row. Pixels that fall outside the bitmap are dropped.
    const int w = Bitmap.width();
    const int h = Bitmap.height();
    const qsizetype stride = Bitmap.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* target = reinterpret_cast<QRgb*>(Bitmap.bits());
    for (int j = 0; j < textHeight; ++j) {
        const int x = x0 + j;
        if (x < 0 || x >= w)
            continue;
        const QRgb* source = reinterpret_cast<const QRgb*>(caption.constScanLine(j));
        const int iFirst = std::max(0, y0 - (h - 1));
        const int iLast = std::min(textWidth - 1, y0);
        for (int i = iFirst; i <= iLast; ++i)
            target[static_cast<qsizetype>(y0 - i) * stride + x] = source[i];
    }
}

void TPlotFunction::DrawSet(QPainter& painter, const TData& set, int pw, int ph, int h)
{
    const std::int32_t count = ReadableCount(set);
    if (count <= 0)
        return;
    const QColor color = ColorToQColor(set.Color);
    painter.setPen(dataPen(color, set.LineWidth));
    const TPixelMap xMap(Axis.XMin, Axis.XMax, Axis.XFactor, pw);
    const TPixelMap yMap(Axis.YMin, Axis.YMax, Axis.YFactor, ph);
    const int bottom = h - BottomMargin;
    const double* xs = set.X.data();
    const double* ys = set.Y.data();

    // Points without a position (NaN, or NaN after scaling) are left out; a line is
    // broken there instead of being joined across the gap.
    switch (set.Style) {
    case psLine:
        DrawDenseLine(painter, painter.pen(), xs, ys, count, xMap, yMap, LeftMargin, bottom, *LineBuffers);
        break;
    case psEmptyCircles:
    case psFilledCircles:
    case psSquares: {
        painter.setBrush(set.Style == psEmptyCircles ? QColor(Qt::white) : color);
        const int size = set.PointSize;
        for (std::int32_t j = 1; j <= count; ++j) {
            int px = 0;
            int py = 0;
            if (!xMap.Map(xs[j], px) || !yMap.Map(ys[j], py))
                continue;
            const QRect box(LeftMargin + px - size, bottom - py - size, 2 * size, 2 * size);
            if (set.Style == psSquares)
                painter.drawRect(box);
            else
                painter.drawEllipse(box);
        }
        break;
    }
    case psFilledPolygon: {
        QPolygon corners;
        corners.reserve(count + 2);
        for (std::int32_t j = 1; j <= count; ++j) {
            int px = 0;
            int py = 0;
            if (!xMap.Map(xs[j], px) || !yMap.Map(ys[j], py))
                continue;
            if (corners.isEmpty())
                corners.append(QPoint(LeftMargin + px, bottom));
            corners.append(QPoint(LeftMargin + px, bottom - py));
        }
        if (!corners.isEmpty()) {
            corners.append(QPoint(corners.back().x(), bottom));
            painter.setBrush(color);
            painter.drawPolygon(corners);
        }
        break;
    }
    default:
        break; // an unknown style draws nothing
    }
}

void TPlotFunction::UpdateReadout(int mx, int my)
{
    if (ReadoutPanel == nullptr)
        return;
    ReadoutPanel->move(mx + 20, my + 20);
    const int pw = width() - LeftMargin - RightMargin;
    const int ph = height() - BottomMargin - TopMargin;
    // An axis without range or extent shows nothing: its value is not defined.
    if ((Axis.XMax - Axis.XMin) * pw != 0) {
        const double x = Axis.XMin + static_cast<double>(mx - LeftMargin) / pw * (Axis.XMax - Axis.XMin);
        ReadoutXLabel->setText(FormatDisplayQ(x * Axis.XFactor, 4) + QStringLiteral(" ") + Axis.XPrefix + Axis.XUnit);
        ReadoutXLabel->adjustSize();
    }
    if ((Axis.YMax - Axis.YMin) * ph != 0) {
        const double y = Axis.YMin + static_cast<double>(height() - my - BottomMargin) / ph * (Axis.YMax - Axis.YMin);
        ReadoutYLabel->setText(FormatDisplayQ(y * Axis.YFactor, 4) + QStringLiteral(" ") + Axis.YPrefix + Axis.YUnit);
        ReadoutYLabel->adjustSize();
    }
    ReadoutPanel->resize(std::max({ReadoutXLabel->width(), ReadoutYLabel->width(), 1}), 28);
}

void TPlotFunction::PixelToData(int mx, int my, double& x, double& y) const
{
    const int pw = width() - LeftMargin - RightMargin;
    const int ph = height() - BottomMargin - TopMargin;
    // Without a plot area there is nothing to convert to: the axis start stands in.
    x = pw != 0 ? Axis.XMin + static_cast<double>(mx - LeftMargin) / pw * (Axis.XMax - Axis.XMin) : Axis.XMin;
    y = ph != 0 ? Axis.YMin + static_cast<double>(height() - my - BottomMargin) / ph * (Axis.YMax - Axis.YMin) : Axis.YMin;
}

void TPlotFunction::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event); // the paint event that follows draws at the new size
}

void TPlotFunction::enterEvent(QEnterEvent*)
{
    // Nothing to show yet: the toolkit also reports an entry when a window appears under a
    // resting pointer, with a position the mouse has never had over the chart. The read-out
    // appears with the first movement over the chart (mouseMoveEvent).
}

void TPlotFunction::leaveEvent(QEvent*)
{
    if (ReadoutPanel != nullptr)
        ReadoutPanel->hide();
}

void TPlotFunction::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    LastMouseX = pos.x();
    LastMouseY = pos.y();
    UpdateReadout(LastMouseX, LastMouseY);
    if (ReadoutPanel != nullptr && !ReadoutPanel->isVisible() && rect().contains(pos)) {
        ReadoutPanel->show();
        ReadoutPanel->raise();
    }
}

void TPlotFunction::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    double x = 0;
    double y = 0;
    PixelToData(pos.x(), pos.y(), x, y);
    if (OnPlotClick) {
        // The host may write into x and y; nothing reads them back.
        auto callback = OnPlotClick;
        callback(x, y);
    }
}

void TPlotFunction::wheelEvent(QWheelEvent* event)
{
    std::int32_t delta = event->angleDelta().y();
    if (OnPlotWheel) {
        auto callback = OnPlotWheel;
        callback(delta);
    }
    event->accept();
}

TChartLayout TPlotFunction::ApplyLayout()
{
    if (Axis.XStep == 0)
        Axis.XStep = Axis.XMax - Axis.XMin;
    if (Axis.YStep == 0)
        Axis.YStep = Axis.YMax - Axis.YMin;
    const TChartLayout layout = ChartLayout(Axis, Bitmap.isNull() ? nullptr : &Bitmap);
    LeftMargin = layout.LeftMargin;
    RightMargin = layout.RightMargin;
    TopMargin = layout.TopMargin;
    BottomMargin = layout.BottomMargin;
    return layout;
}

TData* TPlotFunction::ActiveData()
{
    if (ActiveSet < 1 || ActiveSet > 4)
        return nullptr;
    return &Data[static_cast<std::size_t>(ActiveSet)];
}
