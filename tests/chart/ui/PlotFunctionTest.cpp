// PlotFunctionTest.cpp -- TPlotFunction on the offscreen platform: defaults, Rescale through
// the chart, layout and margins, point styles in pixels, read-out, mouse, context menu,
// commands through the dialogs seam, picture files, printing, tick-limit messages and
// degenerate data.
#include "chart/UnitAxis.h"
#include "chart/ui/UnitPlotFunction.h"
#include "support/NestedPaintProbe.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <limits>
#include <memory>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

struct ChartFixture
{
    std::unique_ptr<QWidget> host;
    TPlotFunction* chart = nullptr;

    explicit ChartFixture(int width = 600, int height = 400)
    {
        host = std::make_unique<QWidget>();
        host->resize(width, height);
        chart = new TPlotFunction(host.get());
        chart->Initialize(host.get());
        chart->CreatePopupMenu();
        host->show();
    }
    void setLine(int set, std::vector<std::pair<double, double>> points, bool visible = true)
    {
        TData& d = chart->Data[static_cast<std::size_t>(set)];
        for (std::size_t i = 0; i < points.size(); ++i) {
            d.X[i + 1] = points[i].first;
            d.Y[i + 1] = points[i].second;
        }
        d.Count = static_cast<std::int32_t>(points.size());
        d.Visible = visible;
    }
    /// Resizes so that the plot area is exactly pw x ph pixels (margins depend on the
    /// labels, not on the size).
    void setPlotArea(int pw, int ph)
    {
        chart->Draw();
        host->resize(chart->LeftMargin + pw + chart->RightMargin, chart->TopMargin + ph + chart->BottomMargin);
        chart->Draw();
        ASSERT_EQ(chart->width() - chart->LeftMargin - chart->RightMargin, pw);
        ASSERT_EQ(chart->height() - chart->TopMargin - chart->BottomMargin, ph);
    }
    int pw() const { return chart->width() - chart->LeftMargin - chart->RightMargin; }
    int ph() const { return chart->height() - chart->TopMargin - chart->BottomMargin; }
    QRgb at(int x, int y) const { return chart->Bitmap.pixel(x, y) & 0xFFFFFF; }
};

constexpr QRgb red = 0xFF0000;
constexpr QRgb white = 0xFFFFFF;
constexpr QRgb black = 0x000000;

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

/// Decodes a JPEG file with libjpeg (an oracle apart from the writer's own code path).
bool decodeJpeg(const QString& path, QImage& image)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

QByteArray fileStart(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

} // namespace

TEST(PlotFunction, DefaultsOfANewChart)
{
    ChartFixture f;
    TPlotFunction& c = *f.chart;
    EXPECT_EQ(c.ActiveSet, 1);
    const TColor colours[5] = {0, 0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
    for (std::size_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.Data[i].X.size(), 100000u);
        EXPECT_EQ(c.Data[i].Count, 0);
        EXPECT_EQ(c.Data[i].Style, psLine);
        EXPECT_EQ(c.Data[i].LineWidth, 1);
        EXPECT_EQ(c.Data[i].PointSize, 5);
        EXPECT_EQ(c.Data[i].Visible, i == 1);
        EXPECT_EQ(c.Data[i].Color, colours[i]);
        EXPECT_EQ(c.Data[i].X[2], 1);
    }
    EXPECT_EQ(c.Axis.XMin, 0);
    EXPECT_EQ(c.Axis.XMax, 1);
    EXPECT_EQ(c.Axis.XStep, 0.10000000000000006);
    EXPECT_EQ(c.Axis.YStep, 0.10000000000000006);
    EXPECT_EQ(c.Axis.XDecimals, 1);
    EXPECT_EQ(c.Axis.XPrefix, QString());
    EXPECT_EQ(c.Axis.AxisWidth, 1);
    EXPECT_EQ(c.Bitmap.size(), QSize(600, 400));
    EXPECT_FALSE(c.ReadoutPanel->isVisible());
    EXPECT_EQ(c.ReadoutPanel->height(), 28);

    QStringList items;
    for (QAction* a : c.PopupMenu->actions())
        items << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(items.join('|'), QString("Set Color|Set Linestyle|Set Font|-|Save as Graphic|Save as Eps-File|Save as PDF|Save as SVG|Printer Setup|Print"));

    c.SetActiveSet(3);
    c.SetActiveSet(0);
    c.SetActiveSet(5);
    EXPECT_EQ(c.ActiveSet, 3);
    c.SetCapacity(10);
    EXPECT_EQ(c.Data[4].Y.size(), 10u);
    EXPECT_EQ(c.Data[1].X[2], 1); // kept
}

TEST(PlotFunction, RescaleThroughTheChart)
{
    ChartFixture f;
    TPlotFunction& c = *f.chart;
    f.setLine(1, {{0, 1}, {0, 2}, {0, 3}});
    c.Rescale();
    EXPECT_EQ(c.Axis.XMax, 1e-18);
    EXPECT_EQ(c.Axis.XPrefix, QString("a"));
    EXPECT_EQ(AxisCaptionText(c.Axis.XCaption, c.Axis.XUsePrefix, c.Axis.XPrefix, c.Axis.XUnit), QString("Frequency [aHz]"));

    f.setLine(1, {{100, 0.5}, {2000, 0.7}});
    f.setLine(2, {{-1e6, -50}, {1e9, 50}}, false); // hidden: must not widen
    c.Rescale();
    EXPECT_EQ(c.Axis.XMin, 100);
    EXPECT_EQ(c.Axis.XMax, 2000);
    EXPECT_EQ(c.Axis.XStep, 200.00000000000014);
    EXPECT_EQ(c.Axis.XPrefix, QString("K"));
    EXPECT_EQ(c.Axis.XFactor, 1e-3);
    EXPECT_EQ(c.Axis.XDecimals, 1);
    EXPECT_EQ(c.Axis.YMin, 0.5);
    EXPECT_EQ(c.Axis.YMax, 0.7);

    c.Axis.YUsePrefix = false;
    f.setLine(1, {{100, 0.001}, {2000, 0.002}});
    c.Rescale();
    EXPECT_EQ(c.Axis.YPrefix, QString());
    EXPECT_EQ(c.Axis.YFactor, 1);
}

TEST(PlotFunction, LayoutMarginsAndFrame)
{
    ChartFixture f(640, 480);
    TPlotFunction& c = *f.chart;
    c.Draw();
    const QFontMetrics m(c.Axis.Font, &c.Bitmap);
    const int h = m.height();
    const int left = std::max(m.horizontalAdvance("0.0    "), m.horizontalAdvance("1.0    ")) + 1 + 2 * h;
    EXPECT_EQ(c.LeftMargin, left);
    EXPECT_EQ(c.RightMargin, std::max(m.horizontalAdvance("1.0") / 2, 10));
    EXPECT_EQ(c.TopMargin, std::max(h / 2, 10));
    EXPECT_EQ(c.BottomMargin, static_cast<int>(std::nearbyint(h * 3.5)));

    // Frame corners and edges in black; plot area white; a y tick mark half a text height long.
    const int right = c.LeftMargin + f.pw();
    const int bottom = c.TopMargin + f.ph();
    EXPECT_EQ(f.at(c.LeftMargin, c.TopMargin + 7), black);
    EXPECT_EQ(f.at(right, c.TopMargin + 7), black);
    EXPECT_EQ(f.at(c.LeftMargin + 7, c.TopMargin), black);
    EXPECT_EQ(f.at(c.LeftMargin + 7, bottom), black);
    EXPECT_EQ(f.at(c.LeftMargin + f.pw() / 3, c.TopMargin + f.ph() / 3), white);
    EXPECT_EQ(f.at(c.LeftMargin + h / 2 - 1, c.TopMargin), black);  // tick at y = 1.0 (top)
    const int xt = c.LeftMargin + AxisPixel(0.5, 0, 1, f.pw());    // x tick at 0.5, pointing up
    EXPECT_EQ(f.at(xt, bottom - h / 2 + 1), black);
    EXPECT_EQ(f.at(xt + 3, bottom - h / 2 + 1), white);

    // The y caption is turned: it lies in the left strip, taller than wide.
    int minY = 1 << 30, maxY = -1, minX = 1 << 30, maxX = -1;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < 2 * h; ++x)
            if (f.at(x, y) != white) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxY, 0);
    EXPECT_GT(maxY - minY, 3 * (maxX - minX));
    EXPECT_NEAR((minY + maxY) / 2.0, c.TopMargin + f.ph() / 2.0, 3);
}

TEST(PlotFunction, PointStylesInPixels)
{
    ChartFixture f(500, 400);
    TPlotFunction& c = *f.chart;
    // Points at 0, 0.5 and 1 on both axes: the middle one lands at the plot centre.
    f.setLine(1, {{0, 0}, {0.5, 0.5}, {1, 1}});
    c.Rescale();
    f.setPlotArea(300, 200);
    const int cx = c.LeftMargin + 150;
    const int cy = c.TopMargin + 100;
    struct Case { TPointStyle style; QRgb centre, onEdge, outside; };
    const Case cases[] = {
        {psEmptyCircles, white, red, white},
        {psFilledCircles, red, red, white},
        {psSquares, red, red, white},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.style));
        c.Data[1].Style = k.style;
        c.Paint();
        EXPECT_EQ(f.at(cx, cy), k.centre);
        EXPECT_EQ(f.at(cx + 5, cy), k.onEdge);
        EXPECT_EQ(f.at(cx, cy - 5), k.onEdge);
        EXPECT_EQ(f.at(cx + 7, cy), k.outside);
        // Square corners are filled, circle "corners" are not.
        EXPECT_EQ(f.at(cx + 4, cy + 4), k.style == psSquares ? red : (k.style == psFilledCircles ? white : white));
        // The marker at the top right corner loses its outer half to the margins.
        EXPECT_EQ(f.at(c.LeftMargin + 300 + 3, c.TopMargin - 3), white);
    }

    c.Data[1].Style = psLine;
    c.Paint();
    EXPECT_EQ(f.at(cx, cy), red);
    EXPECT_EQ(f.at(c.LeftMargin + 75, c.TopMargin + 150), red);   // on the diagonal
    EXPECT_EQ(f.at(c.LeftMargin + 75, c.TopMargin + 100), white);

    // Filled polygon of one point: a vertical line from the bottom edge up to the point.
    f.setLine(1, {{0.5, 0.5}});
    c.Data[1].Style = psFilledPolygon;
    c.Paint();
    for (int y = cy; y < c.TopMargin + 200; y += 10)
        EXPECT_EQ(f.at(cx, y), red) << y;
    EXPECT_EQ(f.at(cx, cy - 3), white);
    EXPECT_EQ(f.at(cx + 2, cy + 20), white);
    // Count 0 draws nothing.
    c.Data[1].Count = 0;
    c.Paint();
    EXPECT_EQ(f.at(cx, cy + 20), white);

    // A wide line just above the bottom edge is partly covered by the white margin
    // outline; the frame is drawn over it.
    f.setLine(1, {{0, 0.01}, {1, 0.01}}); // 2 pixels above the edge; no rescale
    c.Data[1].Style = psLine;
    c.Data[1].LineWidth = 5;
    c.Paint();
    const int bottom = c.TopMargin + 200;
    const int x = cx + 20;
    EXPECT_EQ(f.at(x, bottom - 4), red);
    EXPECT_EQ(f.at(x, bottom - 2), white); // the white outline reaches into the plot area
    EXPECT_EQ(f.at(x, bottom), black);
    EXPECT_EQ(f.at(x, bottom + 2), white);
}

TEST(PlotFunction, ReadoutClickAndWheel)
{
    ChartFixture f(600, 400);
    TPlotFunction& c = *f.chart;
    c.Axis.YUsePrefix = false;
    f.setLine(1, {{1000, 0}, {1500, 1}});
    c.Rescale();
    f.setPlotArea(400, 200);

    const QPoint at(c.LeftMargin + 200, c.TopMargin + 100);
    const QPointF local(at);
    QEnterEvent enter(local, local, QPointF(c.mapToGlobal(at)));
    QApplication::sendEvent(&c, &enter);
    sendMouse(&c, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_TRUE(c.ReadoutPanel->isVisible());
    EXPECT_EQ(c.LastMouseX, at.x());
    EXPECT_EQ(c.ReadoutXLabel->text(), QString("1.2500 KHz"));
    EXPECT_EQ(c.ReadoutYLabel->text(), QString("0.5000 a.u."));
    EXPECT_EQ(c.ReadoutPanel->pos(), at + QPoint(20, 20));
    EXPECT_GE(c.ReadoutPanel->width(), c.ReadoutXLabel->width());

    // The read-out follows a rescale at once (Paint), without a mouse move.
    f.setLine(1, {{2000, 0}, {2500, 1}});
    c.Rescale();
    c.Paint();
    EXPECT_EQ(c.ReadoutXLabel->text(), QString("2.2500 KHz"));
    f.setLine(1, {{1000, 0}, {1500, 1}});
    c.Rescale();
    c.Paint();

    double gotX = -1, gotY = -1;
    int clicks = 0;
    c.OnPlotClick = [&](double& x, double& y) { gotX = x; gotY = y; ++clicks; x = 0; };
    QApplication::setActiveWindow(f.host.get());
    sendMouse(&c, QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(gotX, 1250); // data units, before the prefix factor
    EXPECT_EQ(gotY, 0.5);
    EXPECT_EQ(QApplication::focusWidget(), &c);

    sendMouse(&c, QEvent::MouseButtonPress, at, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, c.mapToGlobal(at));
    QApplication::sendEvent(&c, &menu);
    EXPECT_TRUE(c.PopupMenu->isVisible());
    c.PopupMenu->hide();

    int delta = 0;
    c.OnPlotWheel = [&](std::int32_t& d) { delta = d; };
    QWheelEvent wheel(QPointF(at), QPointF(c.mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c, &wheel);
    EXPECT_EQ(delta, -120);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&c, &leave);
    EXPECT_FALSE(c.ReadoutPanel->isVisible());
}

TEST(PlotFunction, ReadoutIsNeverPaintedFromInsideTheChartsPaint)
{
    // The read-out shows, then the window system asks the chart to paint (a window that
    // covered it went away): the read-out is painted after the chart, not within its paint.
    ChartFixture f(600, 400);
    TPlotFunction& c = *f.chart;
    f.setLine(1, {{1000, 0}, {1500, 1}});
    c.Rescale();
    c.Paint();
    const QPoint at(c.LeftMargin + 200, c.TopMargin + 100);
    sendMouse(&c, QEvent::MouseMove, at, Qt::NoButton);
    ASSERT_TRUE(c.ReadoutPanel->isVisible());
    QApplication::processEvents();

    TNestedPaintProbe probe;
    c.update();
    QApplication::processEvents();
    c.repaint();
    EXPECT_EQ(probe.Nested, 0);
    EXPECT_GT(probe.Paints, 1); // the chart and the read-out, one after the other
}

TEST(PlotFunction, ColourLineStyleAndFontCommands)
{
    TScopedScriptedDialogs dialogs;
    ChartFixture f;
    TPlotFunction& c = *f.chart;
    c.SetActiveSet(2);
    dialogs.Script.Colors = {std::optional<TColor>(0x00AA5500), std::nullopt};
    c.ChangeColor();
    EXPECT_EQ(c.Data[2].Color, 0x00AA5500u);
    c.ChangeColor(); // cancel
    EXPECT_EQ(c.Data[2].Color, 0x00AA5500u);

    TLineStyleValues v;
    v.Style = psSquares;
    v.LineWidth = 3;
    v.PointSize = 7;
    v.AxisWidth = 2;
    v.Color = 0x123456; // preview only
    dialogs.Script.LineStyles = {v, std::nullopt};
    c.ChangeLineStyle();
    EXPECT_EQ(c.Data[2].Style, psSquares);
    EXPECT_EQ(c.Data[2].LineWidth, 3);
    EXPECT_EQ(c.Data[2].PointSize, 7);
    EXPECT_EQ(c.Axis.AxisWidth, 2);
    EXPECT_EQ(c.Data[2].Color, 0x00AA5500u);
    c.ChangeLineStyle(); // "Abbrechen"
    EXPECT_EQ(c.Data[2].LineWidth, 3);
    EXPECT_EQ(c.Data[1].Style, psLine);

    QFont big = c.Axis.Font;
    big.setPointSize(20);
    dialogs.Script.Fonts = {big};
    const int before = c.BottomMargin;
    c.ChangeFont();
    c.Paint();
    EXPECT_EQ(c.Axis.Font.pointSize(), 20);
    EXPECT_GT(c.BottomMargin, before);
}

TEST(PlotFunction, PictureFiles)
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChartFixture f(320, 240);
    TPlotFunction& c = *f.chart;
    f.setLine(1, {{0, 0}, {1, 1}});
    c.Data[1].LineWidth = 4;
    c.Rescale();
    c.Paint();
    const QImage shown = c.Bitmap.copy();

    const QString jpg = dir.filePath("chart.jpg");
    const QString jpeg = dir.filePath("chart.jpeg");
    const QString upper = dir.filePath("chart.JPG");
    const QString bmp = dir.filePath("chart.bmp");
    dialogs.Script.FileNames = {jpg, jpeg, upper, bmp, ""};
    for (int i = 0; i < 5; ++i)
        c.SaveAsImage();
    EXPECT_EQ(dialogs.Script.FileDialogs.size(), 5u);
    EXPECT_EQ(dialogs.Script.FileDialogs[0].DefaultExt, QString("jpg"));

    for (const QString& path : {jpg, jpeg}) {
        SCOPED_TRACE(path.toStdString());
        QImage decoded;
        ASSERT_TRUE(decodeJpeg(path, decoded));
        ASSERT_EQ(decoded.size(), shown.size());
        // Quality 100 still subsamples colour, so hard red edges ring; on average the
        // picture must be the chart.
        double total = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = decoded.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(total / (3.0 * shown.width() * shown.height()), 1.5);
        EXPECT_EQ(decoded.pixel(shown.width() / 2, shown.height() / 2 - 40) & 0xFFFFFF, 0xFFFFFFu);
    }
    for (const QString& path : {upper, bmp}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(fileStart(path, 2), QByteArray("BM"));
        const QImage back(path, "BMP");
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), shown);
    }

    // A file that cannot be written is reported, not ignored.
    dialogs.Script.FileNames = {dir.filePath("missing/folder/chart.jpg")};
    c.SaveAsImage();
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, QString("error"));
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains("missing/folder/chart.jpg"));

    // A full disk part-way is reported with the system's reason.
    if (QFile::exists("/dev/full")) {
        dialogs.Script.Messages.clear();
        dialogs.Script.FileNames = {"/dev/full"};
        c.SaveAsImage();
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Text, "Cannot write file \"/dev/full\". No space left on device.");
    }
}

TEST(PlotFunction, PrintIntoPdf)
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    ChartFixture f(300, 600); // tall: full page height, centred
    f.chart->Paint();
    const QString pdf = dir.filePath("print.pdf");
    dialogs.Script.PrintFiles = {pdf, ""};
    f.chart->Print();
    EXPECT_EQ(fileStart(pdf, 5), QByteArray("%PDF-"));
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    f.chart->Print(); // cancelled: nothing happens
    f.chart->PrinterSetup();
    EXPECT_EQ(dialogs.Script.PrinterSetupCalls, 1);
}

namespace {

/// Answers the tick-limit box by drawing again, as a repaint under a real box would.
class TRepaintingDialogs : public TScriptedDialogs
{
public:
    TPlotFunction* Chart = nullptr;
    bool CaptionDrawn = false;
    void Message(const QString& text) override
    {
        TScriptedDialogs::Message(text);
        // The drawing is complete when the box shows: the frame is there.
        CaptionDrawn = Chart->Bitmap.pixel(Chart->LeftMargin, Chart->TopMargin + 3) == qRgb(0, 0, 0);
        Chart->Paint();
        Chart->Draw();
        Chart->repaint();
    }
};

} // namespace

TEST(PlotFunction, TickLimitMessageOncePerDrawingAfterIt)
{
    TRepaintingDialogs dialogs;
    SetDialogs(&dialogs);
    {
        ChartFixture f;
        dialogs.Chart = f.chart;
        f.setLine(1, {{0, 0}, {1e18, 1}});
        f.chart->Rescale();
        f.chart->Paint();
        EXPECT_EQ(dialogs.Texts(), QStringList{"To many x-Labels"});
        EXPECT_TRUE(dialogs.CaptionDrawn);
        f.setLine(1, {{0, 0}, {1e18, 1e18}});
        f.chart->Rescale();
        f.chart->Draw();
        EXPECT_EQ(dialogs.Texts(), (QStringList{"To many x-Labels", "To many x-Labels", "To many y-Labels"}));
    }
    SetDialogs(nullptr);
}

TEST(PlotFunction, DegenerateDataNeverFaults)
{
    TScopedScriptedDialogs dialogs;
    ChartFixture f(400, 300);
    TPlotFunction& c = *f.chart;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; std::vector<std::pair<double, double>> points; };
    const std::vector<Case> cases = {
        {"flat large values", {{5, 7}, {5, 7}, {5, 7}}},
        {"tiny range far from zero", {{1e10, 1}, {1e10 + 1e-5, 2}}},
        {"huge values", {{-1e300, -1e300}, {1e300, 1e300}}},
        {"infinities", {{-inf, 0}, {1, inf}, {2, 3}}},
        {"NaN", {{nan, nan}, {1, nan}, {2, 3}, {3, 4}}},
        {"single point", {{3, 4}}},
    };
    for (TPointStyle style : {psLine, psEmptyCircles, psFilledCircles, psSquares, psFilledPolygon}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", style " + std::to_string(int(style)));
            f.setLine(1, k.points);
            c.Data[1].Style = style;
            c.Rescale();
            c.Paint();
            EXPECT_EQ(c.Bitmap.size(), QSize(400, 300));
            const QPoint mid(c.LeftMargin + 10, c.TopMargin + 10);
            sendMouse(&c, QEvent::MouseMove, mid, Qt::NoButton);
            sendMouse(&c, QEvent::MouseButtonPress, mid, Qt::LeftButton);
        }
    }
    // A count beyond the arrays is cut to what they hold.
    c.SetCapacity(5);
    c.Data[1].Count = 1000;
    c.Rescale();
    c.Paint();
    // No plot area at all, and a zero-sized control.
    for (QSize size : {QSize(30, 20), QSize(0, 0)}) {
        f.host->resize(size);
        c.Paint();
        c.SaveAsImage();
        double x = 0, y = 0;
        c.OnPlotClick = [&](double& cx, double& cy) { x = cx; y = cy; };
        sendMouse(&c, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton);
        EXPECT_FALSE(std::isnan(x));
        EXPECT_FALSE(std::isnan(y));
    }
}

namespace {

/// The oracle for a whole drawing: the chart's steps done the plain way, every data
/// segment through QPainter::drawPolyline (a line broken at points without a position),
/// the margins, frame, ticks and captions as plain painter calls, the y caption turned
/// with QImage::transformed. Only psLine sets.
QImage plainChartPicture(const TPlotFunction& c)
{
    const int w = c.width();
    const int h = c.height();
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    const TAxis& axis = c.Axis;
    const TChartLayout layout = ChartLayout(axis, &image);
    const int left = layout.LeftMargin, right = layout.RightMargin, top = layout.TopMargin,
              bottom = layout.BottomMargin, half = layout.Half;
    const int pw = w - left - right;
    const int ph = h - bottom - top;
    auto pen = [](QColor color, int width) {
        QPen p(color, std::max(width, 0));
        if (width > 1) {
            p.setCapStyle(Qt::RoundCap);
            p.setJoinStyle(Qt::RoundJoin);
        }
        return p;
    };
    QPainter painter(&image);
    painter.setFont(axis.Font);
    int lastWidth = 1;
    for (std::size_t s = 1; s <= 4; ++s) {
        const TData& set = c.Data[s];
        if (!set.Visible)
            continue;
        lastWidth = set.LineWidth;
        painter.setPen(pen(ColorToQColor(set.Color), set.LineWidth));
        std::vector<QPoint> piece;
        auto flush = [&] {
            if (piece.size() >= 2)
                painter.drawPolyline(piece.data(), static_cast<int>(piece.size()));
            piece.clear();
        };
        for (int j = 1; j <= set.Count; ++j) {
            const double x = set.X[static_cast<std::size_t>(j)] * axis.XFactor;
            const double y = set.Y[static_cast<std::size_t>(j)] * axis.YFactor;
            if (std::isnan(x) || std::isnan(y)) {
                flush();
                continue;
            }
            piece.emplace_back(left + AxisDataPixel(set.X[static_cast<std::size_t>(j)], axis.XMin, axis.XMax, axis.XFactor, pw),
                               h - bottom - AxisDataPixel(set.Y[static_cast<std::size_t>(j)], axis.YMin, axis.YMax, axis.YFactor, ph));
        }
        flush();
    }
    painter.setPen(pen(Qt::white, lastWidth));
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(0, 0, w, top));
    painter.drawRect(QRect(0, 0, left, h));
    painter.drawRect(QRect(0, h - bottom, w, bottom));
    painter.drawRect(QRect(w - right, 0, right, h));
    painter.setPen(pen(Qt::black, axis.AxisWidth));
    const QPoint frame[5] = {{left, top}, {left + pw, top}, {left + pw, top + ph}, {left, top + ph}, {left, top}};
    painter.drawPolyline(frame, 5);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const QFontMetrics m = painter.fontMetrics();
    auto text = [&](int x, int y, const QString& s) { painter.drawText(QPoint(x, y + m.ascent()), s); };
    for (double t : AxisTicks(axis.XMin, axis.XMax, axis.XStep).Ticks) {
        const int xt = left + AxisPixel(t, axis.XMin, axis.XMax, pw);
        const QString s = AxisLabelText(t, axis.XFactor, axis.XDecimals);
        text(xt - m.horizontalAdvance(s) / 2, h - bottom + half, s);
        painter.drawLine(xt, h - bottom, xt, h - bottom - half);
    }
    for (double t : AxisTicks(axis.YMin, axis.YMax, axis.YStep).Ticks) {
        const int yt = h - bottom - AxisPixel(t, axis.YMin, axis.YMax, ph);
        const QString s = AxisLabelText(t, axis.YFactor, axis.YDecimals) + "  ";
        text(left - m.horizontalAdvance(s) - axis.AxisWidth, yt - half, s);
        painter.drawLine(left, yt, left + half, yt);
    }
    const QString xCaption = AxisCaptionText(axis.XCaption, axis.XUsePrefix, axis.XPrefix, axis.XUnit);
    text(left + pw / 2 - m.horizontalAdvance(xCaption) / 2, h - layout.TextHeight - half, xCaption);
    const QString yCaption = AxisCaptionText(axis.YCaption, axis.YUsePrefix, axis.YPrefix, axis.YUnit);
    const int tw = m.horizontalAdvance(yCaption);
    QImage caption(tw, layout.TextHeight, QImage::Format_RGB32);
    caption.fill(Qt::white);
    {
        QPainter cp(&caption);
        cp.setFont(axis.Font);
        cp.setPen(Qt::black);
        cp.drawText(QPoint(0, cp.fontMetrics().ascent()), yCaption);
    }
    // Reads upwards: the caption's first column becomes the bottom row, at y0.
    const int y0 = tw / 2 + h - bottom - ph / 2;
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawImage(QPoint(half, y0 - (tw - 1)), caption.transformed(QTransform().rotate(-90)));
    return image;
}

/// Coordinates of the first pixel where the chart differs from the oracle, or empty.
std::string firstPictureDifference(const QImage& chart, const QImage& oracle)
{
    if (chart.size() != oracle.size())
        return "size differs";
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x)
            if (chart.pixel(x, y) != oracle.pixel(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

} // namespace

TEST(PlotFunction, WholePictureMatchesPlainDrawing)
{
    // Dense sweeps are drawn thinned and with shortcuts; the picture must not show it.
    std::mt19937 rng(31);
    std::normal_distribution<double> noise(0, 0.02);
    struct Case
    {
        const char* Name;
        int Points;
        int LineWidth, AxisWidth;
        bool SecondSet, Gaps, Backwards;
        bool Beyond = false; ///< data changed after Rescale: the line runs into the margins
    };
    const Case cases[] = {
        {"sweep, pen 1", 99999, 1, 1, false, false, false},
        {"sweep, pen 0, wide axis", 99999, 0, 3, false, false, false},
        {"sweep with gaps, two sets", 30000, 1, 1, true, true, false},
        {"x running back, pen 1", 20000, 1, 2, false, false, true},
        {"sweep, pen 2", 4000, 2, 1, false, false, false},
        {"sweep, pen 5, two sets", 3000, 5, 1, true, true, false},
        {"sweep, pen 8", 2000, 8, 4, false, false, false},
        {"beyond the axes, pen 1", 50000, 1, 1, false, false, false, true},
        {"beyond the axes, pen 0, two sets", 20000, 0, 1, true, true, false, true},
        {"beyond the axes, pen 3", 2000, 3, 1, false, false, false, true},
    };
    for (QSize size : {QSize(1000, 620), QSize(433, 287), QSize(160, 110)}) {
        ChartFixture f(size.width(), size.height());
        TPlotFunction& c = *f.chart;
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.Name) + ", " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            for (std::size_t s = 1; s <= 2; ++s) {
                TData& set = c.Data[s];
                set.Visible = s == 1 || k.SecondSet;
                set.Style = psLine;
                set.LineWidth = s == 1 ? k.LineWidth : 1;
                for (int i = 1; i <= k.Points; ++i) {
                    const double u = static_cast<double>(i - 1) / (k.Points - 1);
                    const double f0 = k.Backwards ? 5000 + 4900 * std::sin(u * 9) : 100 + 9900 * u;
                    const double a = 1 / (1 + std::pow((f0 - 2600) / 40, 2)) + 0.6 / (1 + std::pow((f0 - 6100) / 80, 2));
                    set.X[static_cast<std::size_t>(i)] = f0;
                    set.Y[static_cast<std::size_t>(i)] =
                        (k.Gaps && i % 997 < 3) ? std::nan("") : a * (s == 1 ? 1.0 : 0.5) + noise(rng);
                }
                set.Count = k.Points;
            }
            c.Axis.AxisWidth = k.AxisWidth;
            c.Rescale();
            if (k.Beyond) {
                for (std::size_t s = 1; s <= 2; ++s) {
                    for (int i = 1; i <= k.Points; ++i) {
                        c.Data[s].X[static_cast<std::size_t>(i)] = c.Data[s].X[static_cast<std::size_t>(i)] * 1.2 - 1000;
                        c.Data[s].Y[static_cast<std::size_t>(i)] = c.Data[s].Y[static_cast<std::size_t>(i)] * 1.6 - 0.3;
                    }
                }
            }
            c.Paint();
            EXPECT_EQ(firstPictureDifference(c.Bitmap, plainChartPicture(c)), "");
        }
    }
}

TEST(PlotFunction, RepeatedDrawingsMatchThePlainDrawing)
{
    // Axis texts that have not changed are reused from the drawing before; every change
    // that moves or alters them, and new data under unchanged axes, must still give the
    // plain picture. Lines running into the margins check that nothing of the data
    // survives under reused texts.
    ChartFixture f(640, 420);
    TPlotFunction& c = *f.chart;
    auto sweep = [&](double scale, double shift) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < 3000; ++i)
            points.emplace_back(100 + 3.3 * i, shift + scale * std::sin(i * 0.01) * std::cos(i * 0.0007));
        f.setLine(1, points);
    };
    sweep(1, 0);
    c.Rescale();
    const struct
    {
        const char* Name;
        std::function<void()> Change;
    } steps[] = {
        {"first drawing", [] {}},
        {"same again", [] {}},
        {"new data, same axes", [&] { sweep(0.7, 0.2); }},
        {"data beyond the axes", [&] { sweep(3, 0.5); }},
        {"wide line beyond the axes", [&] { c.Data[1].LineWidth = 4; }},
        {"thin line again", [&] { c.Data[1].LineWidth = 1; }},
        {"rescaled", [&] { c.Rescale(); }},
        {"wider frame", [&] { c.Axis.AxisWidth = 3; }},
        {"bold font", [&] { c.Axis.Font.setBold(true); }},
        {"larger font", [&] { c.Axis.Font.setPointSize(c.Axis.Font.pointSize() + 3); }},
        {"new caption", [&] { c.Axis.YCaption = QStringLiteral("Druck"); }},
        {"more decimals", [&] { c.Axis.XDecimals += 1; }},
        {"resized", [&] { f.host->resize(500, 380); }},
        {"same again after resize", [] {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        c.Paint();
        EXPECT_EQ(firstPictureDifference(c.Bitmap, plainChartPicture(c)), "");
    }
}

TEST(PlotFunction, ConstantSpectrumDrawsLabelsWithoutMessage)
{
    // A loopback through a monitor: 7.475 everywhere.
    TScopedScriptedDialogs dialogs;
    ChartFixture f(600, 400);
    TPlotFunction& c = *f.chart;
    c.Axis.YUsePrefix = false;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 50; ++i)
        points.emplace_back(100 + 10 * i, 7.475);
    f.setLine(1, points);
    c.Rescale();
    c.Paint();
    EXPECT_TRUE(dialogs.Script.Messages.empty()) << dialogs.Script.Texts().join("; ").toStdString();
    // The line lies inside the frame, halfway up.
    const int y = c.TopMargin + f.ph() - f.ph() / 2;
    EXPECT_EQ(f.at(c.LeftMargin + f.pw() / 2, y), red);
    // The left margin holds labels of one decimal, no wider than those of 8.2.
    const QFontMetrics metrics(c.Axis.Font, &c.Bitmap);
    EXPECT_LE(c.LeftMargin, metrics.horizontalAdvance("8.2    ") + c.Axis.AxisWidth + 2 * metrics.height());
    EXPECT_EQ(c.Axis.YDecimals, 1);
}

TEST(PlotFunction, HugeValuesStayInsideTheChart)
{
    TScopedScriptedDialogs dialogs;
    ChartFixture f(600, 400);
    TPlotFunction& c = *f.chart;
    c.Axis.YUsePrefix = false;
    // Amplitudes near the largest doubles: the line from bottom left to top right.
    f.setLine(1, {{0, 1e306}, {10, 2e306}});
    c.Rescale();
    c.Paint();
    ASSERT_GE(f.pw(), 0);
    ASSERT_GE(f.ph(), 0);
    EXPECT_GE(c.LeftMargin, 0);
    // Labels of 307 digits are wider than the chart; the layout gives way instead of going negative.
    EXPECT_LE(c.LeftMargin + c.RightMargin, c.width());
    EXPECT_LE(c.TopMargin + c.BottomMargin, c.height());

    // With room for the labels the line is where the quotient puts it. The range starts at
    // 1e100 (the lower limit's start value), so the middle point at 1.5e306 lies 3/4 up.
    f.setLine(1, {{0, 1e306}, {10, 1.5e306}, {20, 2e306}});
    c.Axis.YUsePrefix = true; // "T" prefix: labels of 295 digits; still too wide
    c.Rescale();
    c.Paint();
    EXPECT_GE(f.pw(), 0);
    f.host->resize(6000, 400);
    c.Paint();
    ASSERT_GT(f.pw(), 0);
    const int bottom = c.height() - c.BottomMargin;
    bool found = false;
    for (int dy = -2; dy <= 2; ++dy)
        found = found || f.at(c.LeftMargin + f.pw() / 2, bottom - f.ph() * 3 / 4 + dy) == red;
    EXPECT_TRUE(found) << "no line through the middle of the plot area";
}

TEST(PlotFunction, ReadoutAppearsOnceTheMouseIsOverTheChart)
{
    ChartFixture f(600, 400);
    TPlotFunction& c = *f.chart;
    f.setLine(1, {{1000, 0}, {1500, 1}});
    c.Rescale();
    f.setPlotArea(400, 200);
    EXPECT_FALSE(c.ReadoutPanel->isVisible());

    // An entry alone (the toolkit sends one when a window appears under a resting pointer,
    // at a position the mouse has not been at) shows nothing: no values of the top left corner.
    const QPoint at(c.LeftMargin + 200, c.TopMargin + 100);
    const QPointF local(at);
    QEnterEvent enter(local, local, QPointF(c.mapToGlobal(at)));
    QApplication::sendEvent(&c, &enter);
    EXPECT_FALSE(c.ReadoutPanel->isVisible());
    // The first movement over the chart shows it, at that place.
    sendMouse(&c, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_TRUE(c.ReadoutPanel->isVisible());
    EXPECT_EQ(c.ReadoutPanel->pos(), at + QPoint(20, 20));
    EXPECT_EQ(c.ReadoutXLabel->text(), QString("1.2500 KHz"));
    EXPECT_EQ(c.ReadoutYLabel->text(), QString("0.5000 a.u."));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&c, &leave);
    EXPECT_FALSE(c.ReadoutPanel->isVisible());

    // A position that rounds to zero reads without a sign.
    c.Data[1].Y[1] = -1e-9;
    c.Rescale();
    c.Paint();
    sendMouse(&c, QEvent::MouseMove, QPoint(c.LeftMargin, c.height() - c.BottomMargin), Qt::NoButton);
    EXPECT_EQ(c.ReadoutYLabel->text(), QString("0.0000 a.u.")); // -1e-9
}
