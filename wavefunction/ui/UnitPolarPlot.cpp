// UnitPolarPlot.cpp -- drawing, read-out and EPS output of the polar chart; its context menu
// commands are the chart controls' (UnitChartControl.cpp).
#include "wavefunction/ui/UnitPolarPlot.h"

#include "chart/UnitAxis.h"
#include "chart/UnitEPS.h"
#include "common/NumberText.h"
#include "common/UnitMath.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QChar degreeSign(0x00B0);

} // namespace

// Both the screen drawing and the EPS output take their spoke labels from here, so the two always
// show the same text; 30 becomes "30°".
QString PolarLabelText(double degrees) { return FormatFixedQ(degrees, 0) + degreeSign; }

TPolarPlot::TPolarPlot(QWidget* parent) : TChartControl(parent)
{
    PictureDefaultExt.clear(); // the polar chart's picture dialog has no default extension
}

TPolarPlot::~TPolarPlot() = default;

// ReadoutPanel and Eps exist only once this has run. The mouse handlers test ReadoutPanel for
// null, but SaveAsEps and DrawEps use Eps unchecked, so they must come later.
void TPolarPlot::Initialize(QWidget* host)
{
    host_ = host;
    setEnabled(true);
    if (host != nullptr) {
        // Fill the host panel and follow its size.
        QLayout* layout = host->layout();
        // A layout already on the host is reused, because a Qt widget can hold only one. A new one
        // gets zero margins so that the plot reaches the panel's edges.
        if (layout == nullptr) {
            layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(this);
    }
    setAttribute(Qt::WA_OpaquePaintEvent); // the bitmap covers every pixel
    setAutoFillBackground(false);
    // Without tracking, Qt sends move events only while a button is held, and the read-out would
    // not follow a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);

    Eps = std::make_unique<TEps>();
    Eps->Initialize(host);

    ReadoutPanel = new QFrame(this);
    ReadoutPanel->setFrameShape(QFrame::Box);
    ReadoutPanel->setAutoFillBackground(true);
    ReadoutPanel->setGeometry(0, 0, 1, 28);
    // The box is a child lying over the plot; letting mouse events through keeps moves above it
    // reaching mouseMoveEvent.
    ReadoutPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    AmplitudeLabel = new QLabel(ReadoutPanel);
    AmplitudeLabel->move(0, 0);
    AngleLabel = new QLabel(ReadoutPanel);
    AngleLabel->move(0, 14);
    ReadoutPanel->hide();

    ShowGrid = true;
    SetCapacity(361);
    ActiveSet = 1;
    for (std::size_t set = 1; set <= 2; ++set) {
        Data[set].Count = 0;
        Data[set].LineWidth = 1;
        Data[set].PointSize = 5;
    }
    SetDefaultSetStyles();
    GridStep = 30;
    MaxAmplitude = 1;
    AxisWidth = 1;
    Font = QFont();
    Rescale();
    show();
}

// The bitmap is rebuilt even while the control is hidden, so Picture has current content. Only a
// visible control needs the immediate repaint.
void TPolarPlot::Paint()
{
    Draw();
    if (isVisible())
        repaint();
}

void TPolarPlot::Draw()
{
    // A side of 0 would give a null QImage that no painter can open, so each side is at least 1.
    // The image is reallocated only when the size changes; DrawOn overwrites the old content.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    if (Bitmap.size() != QSize(w, h))
        Bitmap = QImage(w, h, QImage::Format_RGB32);

    QPainter painter(&Bitmap);
    DrawOn(painter);
}

void TPolarPlot::DrawOn(QPainter& painter)
{
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    painter.save();
    // The destructor undoes the save above on every way out, so the caller's painter gets its
    // font, pen and brush back.
    struct TRestore { QPainter& P; ~TRestore() { P.restore(); } } restore{painter};
    painter.setFont(Font);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, w, h);

    CenterX = Halved(width());
    CenterY = Halved(height());
    // Metrics are taken for the painter's own device, since the same font can measure differently
    // on a printout than on the bitmap. The "360°" sample gives one common label width for the
    // radius and for all label offsets.
    const QFontMetrics metrics(Font, painter.device());
    const int tw = metrics.horizontalAdvance(PolarLabelText(360));
    const int th = metrics.height();
    Radius = PolarRadius(CenterX, CenterY, tw, th);

    if (ShowGrid) {
        painter.setPen(QPen(Qt::black, AxisWidth));
        // A step of zero or less would never bring s to 360 and the loop would not end. Stopping
        // short of 360 avoids drawing 0° twice: a step of 30 gives 12 spokes, 0 to 330.
        if (GridStep > 0) {
            for (double s = 0; s < 360; s += GridStep) {
                const double sine = std::sin(DegToRad(s));
                const double cosine = std::cos(DegToRad(s));
                // Sine goes to x and cosine to y, which puts 0° at the top and turns clockwise.
                // Pixel y grows downwards, hence the minus on dy. With Radius 100, s = 90 gives dx
                // = 100 and dy = 0, a spoke to the right.
                const int dx = RoundToInt(sine * Radius);
                const int dy = RoundToInt(cosine * Radius);
                painter.drawLine(CenterX, CenterY, CenterX + dx, CenterY - dy);
                // The label's centre is pushed beyond the spoke end by three quarters of the
                // sample size. With tw = 40 at 90°, lx is 30, so even a label 40 wide starts 10
                // pixels past the end.
                const int lx = RoundToInt(sine * 0.75 * tw);
                const int ly = RoundToInt(cosine * 0.75 * th);
                const QString label = PolarLabelText(s);
                const int left = CenterX + dx + lx - Halved(metrics.horizontalAdvance(label));
                const int top = CenterY - dy - ly - Halved(metrics.height());
                // drawText expects the baseline, so the ascent is added to the top edge.
                painter.drawText(left, top + metrics.ascent(), label);
            }
        }
    }

    // Set 2 is painted after set 1 and therefore covers it where they overlap.
    for (std::size_t set = 1; set <= 2; ++set) {
        const TData& curve = Data[set];
        if (!curve.Visible)
            continue;
        const QColor color = ColorToQColor(curve.Color);
        painter.setPen(QPen(color, curve.LineWidth));
        const std::int32_t count = ReadableCount(curve);
        const int size = curve.PointSize;
        QPolygon corners;
        for (std::int32_t j = 1; j <= count; ++j) {
            // An amplitude equal to MaxAmplitude lands on the spoke ends: with Radius 200 and
            // MaxAmplitude 1, a value of 0.5 gives r = 100.
            const double r = Radius * curve.Y[static_cast<std::size_t>(j)] / MaxAmplitude;
            const TPolarPixel p = PolarToPixel(CenterX, CenterY, r, curve.X[static_cast<std::size_t>(j)]);
            // Line and polygon styles only collect corners here, as they need the whole curve;
            // markers are painted at once. PointSize is a half-width, so 5 gives a box of 10 by 10
            // around the point.
            switch (curve.Style) {
            case psLine:
            case psFilledPolygon:
                corners << QPoint(p.X, p.Y);
                break;
            case psEmptyCircles:
                painter.setBrush(Qt::white);
                painter.drawEllipse(QRect(p.X - size, p.Y - size, 2 * size, 2 * size));
                break;
            case psFilledCircles:
                painter.setBrush(color);
                painter.drawEllipse(QRect(p.X - size, p.Y - size, 2 * size, 2 * size));
                break;
            case psSquares:
                painter.setBrush(color);
                painter.drawRect(QRect(p.X - size, p.Y - size, 2 * size, 2 * size));
                break;
            }
        }
        if (curve.Style == psLine && corners.size() >= 2) {
            painter.drawPolyline(corners);
        } else if (curve.Style == psFilledPolygon && !corners.isEmpty()) {
            painter.setBrush(color);
            painter.drawPolygon(corners);
        }
    }
}

// Returns a pointer into Data, so changes made through it alter the plot's own set. Callers must
// allow for null when ActiveSet is neither 1 nor 2.
TData* TPolarPlot::ActiveData()
{
    if (ActiveSet < 1 || ActiveSet > 2)
        return nullptr;
    return &Data[static_cast<std::size_t>(ActiveSet)];
}

QImage TPolarPlot::Picture()
{
    // The same lower limit of 1 as in Draw is applied, so the sizes can match. Only a size
    // difference triggers drawing; model changes show up here only after Paint or Draw.
    if (Bitmap.size() != QSize(std::max(width(), 1), std::max(height(), 1)))
        Draw();
    return Bitmap.copy();
}

void TPolarPlot::SaveAsEps()
{
    Eps->BeginDocument(width(), height());
    DrawEps();
    Eps->EndDocument();
}

void TPolarPlot::DrawEps()
{
    const int size = EpsFontPointSize(Font);
    TEps& eps = *Eps;
    eps.SetFont("Helvetica", Font.bold(), Font.italic(), 1.5 * size);

    eps.SetStrokeColor(clWhite);
    eps.SetFillColor(clWhite);
    eps.Rectangle(0, 0, width(), height());

    // The layout is kept in local page values, so CenterX, CenterY and Radius, which the mouse
    // read-out uses, stay those of the last DrawOn.
    const TPolarPageLayout page = PolarPageLayout(width(), height(), size);
    if (ShowGrid) {
        eps.SetStrokeColor(clBlack);
        eps.SetLineWidth(AxisWidth);
        if (GridStep > 0) {
            for (double s = 0; s < 360; s += GridStep) {
                const double sine = std::sin(DegToRad(s));
                const double cosine = std::cos(DegToRad(s));
                eps.MoveTo(page.Cx, page.Cy);
                // PostScript's y axis points upwards, so the cosine is added here where DrawOn
                // subtracts it.
                eps.LineTo(page.Cx + page.R * sine, page.Cy + page.R * cosine);
                eps.Stroke();
                eps.TextCentered(PolarLabelText(s), page.Cx + page.R * sine + 0.75 * page.Tw * sine,
                                 page.Cy + page.R * cosine + 0.75 * page.Th * cosine - 0.5 * size);
            }
        }
    }

    for (std::size_t set = 1; set <= 2; ++set) {
        const TData& curve = Data[set];
        if (!curve.Visible)
            continue;
        const std::int32_t count = ReadableCount(curve);
        eps.SetStrokeColor(curve.Color);
        eps.SetLineWidth(curve.LineWidth);
        eps.SetPointCount(count);
        for (std::int32_t j = 1; j <= count; ++j) {
            const double theta = DegToRad(curve.X[static_cast<std::size_t>(j)]);
            const double amplitude = curve.Y[static_cast<std::size_t>(j)];
            double r = page.R * amplitude / MaxAmplitude;
            // With R = 300 and both amplitude and MaxAmplitude at 1e306, the product 3e308 exceeds
            // a double, while dividing first gives 1 and r = 300. An amplitude that is itself
            // infinite is not recomputed.
            if (std::isinf(r) && std::isfinite(amplitude))
                r = page.R * (amplitude / MaxAmplitude); // R * amplitude overflowed
            const double x = EpsCoordinate(page.Cx + r * std::sin(theta));
            const double y = EpsCoordinate(page.Cy + r * std::cos(theta));
            eps.Points[static_cast<std::size_t>(j)] = {x, y};
            if (curve.Style == psLine) {
                if (j == 1)
                    eps.MoveTo(x, y);
                else
                    eps.LineTo(x, y);
            } else {
                // Every style except psLine passes through here, psFilledPolygon included; the
                // polygon's area is filled after the loop.
                DrawEpsMarker(eps, curve.Style, curve.Color, x, y, curve.PointSize);
            }
        }
        if (curve.Style == psLine) {
            eps.Stroke();
        } else if (curve.Style == psFilledPolygon) {
            eps.SetFillColor(curve.Color);
            eps.Polygon();
        }
    }
}

// Converts with the centre and radius left by the last DrawOn, so a drawing must come first for
// the values to fit the picture.
void TPolarPlot::UpdateReadout(int mx, int my)
{
    if (ReadoutPanel == nullptr)
        return;
    ReadoutPanel->move(mx + 20, my + 20);
    const TPolarReadout readout = PolarReadout(mx, my, CenterX, CenterY, Radius, MaxAmplitude);
    AmplitudeLabel->setText("Ampl: " + FormatFixedQ(readout.Amplitude, 4));
    AngleLabel->setText("Angle: " + FormatFixedQ(readout.AngleDeg, 1) + degreeSign);
    // The labels must take their new text widths before the panel is sized to the wider one.
    AmplitudeLabel->adjustSize();
    AngleLabel->adjustSize();
    ReadoutPanel->resize(std::max(AmplitudeLabel->width(), AngleLabel->width()), 28);
}

void TPolarPlot::paintEvent(QPaintEvent*)
{
    // Ordinary repaints only copy the finished bitmap; a changed model needs Paint, or Draw
    // followed by a repaint, to appear.
    if (Bitmap.size() != size())
        Draw();
    QPainter painter(this);
    painter.drawImage(0, 0, Bitmap);
}

// Redrawing at once also renews the centre and radius, so the read-out matches the new size.
void TPolarPlot::resizeEvent(QResizeEvent*) { Draw(); }

void TPolarPlot::enterEvent(QEnterEvent*)
{
    if (ReadoutPanel != nullptr)
        ReadoutPanel->show();
}

void TPolarPlot::leaveEvent(QEvent*)
{
    if (ReadoutPanel != nullptr)
        ReadoutPanel->hide();
}

void TPolarPlot::mouseMoveEvent(QMouseEvent* event)
{
    UpdateReadout(event->position().toPoint().x(), event->position().toPoint().y());
}

