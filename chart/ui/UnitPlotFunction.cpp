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
#include <cstring>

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
    // Visible, filling the host, white, painting every pixel itself.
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

    // The EPS writer; its save dialog belongs to the host.
    Eps = std::make_unique<TEps>();
    Eps->Initialize(host);

    // The read-out panel stays hidden until the mouse moves over the chart.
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

void TPlotFunction::DrawOn(QPainter& painter)
{
    if (InDraw)
        return;
    DrawPicture(&painter);
}

TPlotFunction::TLimits TPlotFunction::DrawPicture(QPainter* target)
{
    InDraw = true;
    struct TReset { bool& Flag; ~TReset() { Flag = false; } } reset{InDraw};
    TLimits limits;

    const int w = std::max(width(), 0);
    const int h = std::max(height(), 0);
    if (target == nullptr)
        PrepareBitmap(w, h);
    const TChartLayout layout = ApplyLayout();
    const int pw = w - LeftMargin - RightMargin;
    const int ph = h - BottomMargin - TopMargin;

    const TTickSequence xTicks = AxisTicks(Axis.XMin, Axis.XMax, Axis.XStep);
    const TTickSequence yTicks = AxisTicks(Axis.YMin, Axis.YMax, Axis.YStep);
    limits.X = xTicks.LimitReached;
    limits.Y = yTicks.LimitReached;

    if (target != nullptr || !Bitmap.isNull()) {
        QPainter bitmapPainter;
        if (target == nullptr) {
            Bitmap.fill(Qt::white);
            bitmapPainter.begin(&Bitmap);
        } else {
            target->save();
            target->fillRect(QRect(0, 0, w, h), Qt::white);
        }
        QPainter& painter = target != nullptr ? *target : bitmapPainter;
        painter.setFont(Axis.Font);
        const std::int32_t lastWidth = DrawSets(painter, pw, ph, h);
        DrawChartMarkers(painter, Markers, Axis, LeftMargin, TopMargin, pw, ph);
        WhitenMargins(painter, w, h, lastWidth);
        DrawFrame(painter, pw, ph);
        TAxisTextPlan plan = PlanAxisTexts(painter.fontMetrics(), layout, xTicks, yTicks, w, h, pw, ph);
        if (target == nullptr)
            DrawAxisTexts(painter, std::move(plan));
        else
            DrawAxisTextsOnto(painter, plan);
    }

    // The read-out follows a change of scale; a drawing onto another painter changes nothing
    // on screen. Only asked for here, never painted: this may run inside the chart's paint
    // event, and a paint inside a paint never returns on window systems that lock their
    // buffer while one runs. Paint shows it at once.
    if (target != nullptr)
        return limits;
    UpdateReadout(LastMouseX, LastMouseY);
    if (ReadoutPanel != nullptr && ReadoutPanel->isVisible())
        ReadoutPanel->update();
    return limits;
}

void TPlotFunction::PrepareBitmap(int w, int h)
{
    // The pixel buffer is reused when nobody else holds it: every pixel is repainted, so
    // this is the same picture without a new allocation per point of a sweep.
    if (Bitmap.width() != w || Bitmap.height() != h || Bitmap.format() != QImage::Format_RGB32 || !Bitmap.isDetached())
        Bitmap = QImage(w, h, QImage::Format_RGB32);
}

std::int32_t TPlotFunction::DrawSets(QPainter& painter, int pw, int ph, int h)
{
    // Later sets over earlier ones; the last visible set's width also whitens the margins.
    std::int32_t lastWidth = 1;
    for (std::size_t i = 1; i <= 4; ++i) {
        if (Data[i].Visible) {
            DrawSet(painter, Data[i], pw, ph, h);
            lastWidth = Data[i].LineWidth;
        }
    }
    DrawChartMarkers(painter, Markers, Axis, LeftMargin, TopMargin, pw, ph);
    return lastWidth;
}

void TPlotFunction::WhitenMargins(QPainter& painter, int w, int h, std::int32_t lastWidth)
{
    // Whatever was drawn outside the plot area is covered. A clip of the whole bitmap
    // changes no pixel; it lets the painter write the thin outlines of margins and frame
    // directly instead of one single-pixel span at a time.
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
}

void TPlotFunction::DrawFrame(QPainter& painter, int pw, int ph)
{
    painter.setPen(dataPen(Qt::black, Axis.AxisWidth));
    painter.setBrush(Qt::white);
    const QPoint frame[5] = {{LeftMargin, TopMargin}, {LeftMargin + pw, TopMargin},
                             {LeftMargin + pw, TopMargin + ph}, {LeftMargin, TopMargin + ph},
                             {LeftMargin, TopMargin}};
    painter.drawPolyline(frame, 5);
    painter.setClipping(false);
}

int TPlotFunction::TextAdvance(const QFontMetrics& metrics, const QString& text)
{
    // Measuring shapes the text; the labels of an axis repeat from one drawing to the next.
    if (!(AdvanceFont == Axis.Font)) {
        Advances.clear();
        AdvanceFont = Axis.Font;
    }
    const auto found = Advances.constFind(text);
    if (found != Advances.constEnd())
        return found.value();
    const int advance = metrics.horizontalAdvance(text);
    if (Advances.size() > 4096) // labels of many different scales: start over
        Advances.clear();
    Advances.insert(text, advance);
    return advance;
}

TPlotFunction::TAxisTextPlan TPlotFunction::PlanAxisTexts(const QFontMetrics& metrics, const TChartLayout& layout,
                                                          const TTickSequence& xTicks, const TTickSequence& yTicks,
                                                          int w, int h, int pw, int ph)
{
    TAxisTextPlan plan;
    plan.Size = QSize(w, h);
    plan.Margins = QMargins(LeftMargin, TopMargin, RightMargin, BottomMargin);
    plan.Half = layout.Half;
    plan.TextHeight = layout.TextHeight;
    plan.AxisWidth = Axis.AxisWidth;
    plan.Font = Axis.Font;
    const int half = layout.Half;
    // x labels centred under their tick marks, which point up into the plot area.
    for (double t : xTicks.Ticks) {
        const int xt = LeftMargin + AxisPixel(t, Axis.XMin, Axis.XMax, pw);
        QString text = AxisLabelText(t, Axis.XFactor, Axis.XDecimals);
        const int x = xt - Halved(TextAdvance(metrics, text));
        plan.Texts.push_back({x, h - BottomMargin + half, std::move(text)});
        plan.TickLines.push_back({QPoint(xt, h - BottomMargin), QPoint(xt, h - BottomMargin - half)});
    }
    // y labels ending short of the frame, marks pointing right into the plot area.
    for (double t : yTicks.Ticks) {
        const int yt = h - BottomMargin - AxisPixel(t, Axis.YMin, Axis.YMax, ph);
        QString text = AxisLabelText(t, Axis.YFactor, Axis.YDecimals) + QStringLiteral("  ");
        const int x = LeftMargin - TextAdvance(metrics, text) - Axis.AxisWidth;
        plan.Texts.push_back({x, yt - half, std::move(text)});
        plan.TickLines.push_back({QPoint(LeftMargin, yt), QPoint(LeftMargin + half, yt)});
    }
    plan.XTicks = static_cast<int>(xTicks.Ticks.size());
    QString xCaption = AxisCaptionText(Axis.XCaption, Axis.XUsePrefix, Axis.XPrefix, Axis.XUnit);
    const int xCaptionX = LeftMargin + Halved(pw) - Halved(TextAdvance(metrics, xCaption));
    plan.Texts.push_back({xCaptionX, h - layout.TextHeight - half, std::move(xCaption)});
    // The y caption reads upwards, centred on the plot area's height.
    plan.YCaption = AxisCaptionText(Axis.YCaption, Axis.YUsePrefix, Axis.YPrefix, Axis.YUnit);
    plan.YCaptionWidth = TextAdvance(metrics, plan.YCaption);
    plan.YCaptionBase = Halved(plan.YCaptionWidth) + h - BottomMargin - Halved(ph);
    return plan;
}

bool TPlotFunction::TAxisTextPlan::operator==(const TAxisTextPlan& o) const
{
    return Size == o.Size && Margins == o.Margins && Half == o.Half && TextHeight == o.TextHeight &&
           AxisWidth == o.AxisWidth && XTicks == o.XTicks && YCaptionWidth == o.YCaptionWidth &&
           YCaptionBase == o.YCaptionBase && Font == o.Font && YCaption == o.YCaption && Texts == o.Texts &&
           TickLines == o.TickLines;
}

bool TPlotFunction::TextBoxesInMargins(const QFontMetrics& metrics, const TAxisTextPlan& plan, std::vector<QRect>& boxes) const
{
    // The box each text may touch: the background the painter fills and the glyphs' ink,
    // a pixel more all round for rounding and smoothing.
    boxes.clear();
    const QRect plotArea(LeftMargin, TopMargin, plan.Size.width() - LeftMargin - RightMargin,
                         plan.Size.height() - TopMargin - BottomMargin);
    const QRect bitmap(QPoint(0, 0), plan.Size);
    const int cellHeight = metrics.ascent() + metrics.descent();
    for (const TPlacedText& text : plan.Texts) {
        const QRect cell(text.X, text.Y, metrics.horizontalAdvance(text.Text) + 1, cellHeight + 1);
        const QRect ink = metrics.boundingRect(text.Text).translated(text.X, text.Y + metrics.ascent()).adjusted(-1, -1, 1, 1);
        boxes.push_back((cell | ink) & bitmap);
    }
    boxes.push_back(QRect(plan.Half, plan.YCaptionBase - plan.YCaptionWidth + 1, plan.TextHeight, plan.YCaptionWidth) & bitmap);
    for (const QRect& box : boxes)
        if (box.intersects(plotArea))
            return false;
    return true;
}

void TPlotFunction::DrawAxisTexts(QPainter& painter, TAxisTextPlan&& plan)
{
    // Shaping and drawing the labels costs more than the rest of a drawing of a sweep
    // but they rarely change. When every text keeps to the margins, which are white
    // whatever the data, the pixels of its box depend only on the plan (frame and tick
    // marks included, which are drawn before the boxes are copied back): they are kept
    // and copied back while the plan stays the same. Frame and tick marks reach into the
    // plot area and are drawn each time.
    if (TextPixelsValid && plan == TextPlan) {
        for (const auto& line : plan.TickLines)
            painter.drawLine(line.first, line.second);
        painter.end();
        CopyBoxes(TextPixels, Bitmap);
        return;
    }
    DrawTextsAndTicks(painter, plan);
    const QFontMetrics metrics = painter.fontMetrics();
    const bool keep = TextBoxesInMargins(metrics, plan, TextBoxes);
    painter.end();
    DrawTurnedCaption(plan.YCaption, plan.YCaptionWidth, plan.TextHeight, plan.Half, plan.YCaptionBase);
    TextPixelsValid = keep;
    if (keep) {
        if (TextPixels.size() != Bitmap.size() || TextPixels.format() != Bitmap.format())
            TextPixels = QImage(Bitmap.size(), Bitmap.format());
        CopyBoxes(Bitmap, TextPixels);
        TextPlan = std::move(plan);
    }
}

void TPlotFunction::DrawTextsAndTicks(QPainter& painter, const TAxisTextPlan& plan)
{
    // Texts in black on opaque white, each followed by its tick mark.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    for (std::size_t i = 0; i < plan.Texts.size(); ++i) {
        drawTextAt(painter, plan.Texts[i].X, plan.Texts[i].Y, plan.Texts[i].Text);
        if (i < plan.TickLines.size())
            painter.drawLine(plan.TickLines[i].first, plan.TickLines[i].second);
    }
}

void TPlotFunction::DrawAxisTextsOnto(QPainter& painter, const TAxisTextPlan& plan)
{
    DrawTextsAndTicks(painter, plan);
    // The bitmap copies pixel (i, j) of the caption to (half + j, base - i); the same turn
    // as a transformation keeps the text a text.
    painter.translate(plan.Half, plan.YCaptionBase);
    painter.rotate(-90);
    painter.setPen(Qt::black);
    drawTextAt(painter, 0, 0, plan.YCaption);
    painter.restore();
}

void TPlotFunction::CopyBoxes(const QImage& from, QImage& to) const
{
    for (const QRect& box : TextBoxes) {
        if (box.isEmpty())
            continue;
        const auto bytes = static_cast<std::size_t>(box.width()) * sizeof(QRgb);
        for (int y = box.top(); y <= box.bottom(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(to.scanLine(y)) + box.left(),
                        reinterpret_cast<const QRgb*>(from.constScanLine(y)) + box.left(), bytes);
    }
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
