// PolarPlotTest.cpp -- the polar chart: scale, geometry and read-out, what Paint puts into
// the bitmap, the context menu and its dialogs, picture files and printing.
#include "support/ImageProbe.h"
#include "chart/UnitAxis.h"
#include "support/ScriptedDialogs.h"
#include "chart/UnitPictureFile.h"
#include "wavefunction/ui/UnitPolarPlot.h"
#include "PolarPlotHost.h"
#include "common/UnitMath.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace {


// The tests drive TPolarModel and the free geometry functions with plain numbers first, then a
// whole TPolarPlot built by TPlotHost, which has already painted once when a test gets it. Results
// are read back from public fields, label texts, pixels of plot.Bitmap and the files that commands
// write. Dialogs are answered from the queues in TScopedScriptedDialogs, so an answer has to be
// pushed before the command that asks for it, and an empty queue counts as a cancel. The JPEG and
// file helpers in the middle serve the save and print tests, and the last test compares vector
// output with the bitmap pixel by pixel.
bool isDark(QRgb c) { return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100; }

/// A dark pixel at (x, y) or next to it (a line's pixels may round the other way).
bool darkNear(const QImage& image, int x, int y)
{
    // The bounds test comes before pixel(), so a point on the edge of the image looks only at the
    // neighbours that exist.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(x + dx, y + dy) && isDark(image.pixel(x + dx, y + dy)))
                return true;
    return false;
}

// Walks one model through several states, so each expectation depends on the data left by the
// steps before it.
TEST(PolarModel, RescaleTakesTheLargestVisibleAmplitude)
{
    TPolarModel model;
    model.SetCapacity(10);
    EXPECT_EQ(model.MaxAmplitude, 1.0);
    // Points are stored from index 1, and Count is the index of the last one in use.
    model.Data[1].Count = 2;
    model.Data[1].Y[1] = -3;
    model.Data[1].Y[2] = 0;
    model.Rescale();
    EXPECT_EQ(model.MaxAmplitude, 1.0); // nothing above 0
    // 0.25 lies below the current 1.0, so this shows that the scale is recomputed from the data
    // and can shrink, not only grow.
    model.Data[1].Y[2] = 0.25;
    model.Data[2].Count = 1;
    model.Data[2].Y[1] = 9; // set 2 is hidden
    model.Rescale();
    EXPECT_EQ(model.MaxAmplitude, 0.25);
    model.Data[2].Visible = true;
    model.Rescale();
    EXPECT_EQ(model.MaxAmplitude, 9.0);
    // The arrays still hold 0.25 and 9, but with no visible set the scale returns to its 1.0
    // default.
    model.Data[1].Visible = model.Data[2].Visible = false;
    model.Rescale();
    EXPECT_EQ(model.MaxAmplitude, 1.0);
    // A Count beyond the arrays is not read past them.
    model.Data[1].Visible = true;
    // The capacity is 10, so a Count of 1000 has to be cut to the array length. The largest value
    // in the set is then still 0.25.
    model.Data[1].Count = 1000;
    model.Rescale();
    EXPECT_EQ(model.MaxAmplitude, 0.25);
}

TEST(PolarModel, PolarAngleAndReadout)
{
    struct Case
    {
        int mx, my;
        double amplitude, angle;
    };
    // Centre (100, 80), radius 50, MaxAmplitude 2.
    const Case cases[] = {
        {100, 80, 0.0, 0.0},  {150, 80, 2.0, 90.0}, {50, 80, 2.0, 270.0},
        {100, 130, 2.0, 180.0}, {100, 30, 2.0, 0.0}, {125, 55, 2 * std::sqrt(0.5), 45.0},
        {75, 55, 2 * std::sqrt(0.5), 315.0}, {75, 105, 2 * std::sqrt(0.5), 225.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        const TPolarReadout r = PolarReadout(c.mx, c.my, 100, 80, 50, 2.0);
        // The expected values come from sqrt, so the last bits may differ and a tiny tolerance is
        // allowed.
        EXPECT_NEAR(r.Amplitude, c.amplitude, 1e-12);
        EXPECT_NEAR(r.AngleDeg, c.angle, 1e-12);
    }
    // With radius 0 there is no scale to divide by, so both values must be 0 although the mouse is
    // well away from the centre.
    const TPolarReadout none = PolarReadout(7, 3, 100, 80, 0, 2.0);
    EXPECT_EQ(none.Amplitude, 0.0);
    EXPECT_EQ(none.AngleDeg, 0.0);
    // The arguments are the offsets to the right and downwards. A zero offset has no direction and
    // is defined as 0, and a point to the left gives 3 * Pi / 2 and not -Pi / 2, which keeps the
    // range free of negative angles.
    EXPECT_EQ(PolarAngle(0, 0), 0.0);
    EXPECT_EQ(PolarAngle(1, 0), Pi / 2);
    EXPECT_EQ(PolarAngle(-1, 0), 3 * Pi / 2);
}

TEST(PolarModel, RadiusAndPixels)
{
    // The height is the limit here: 150 - 1.5 * 20 = 120, the one and a half label heights being
    // the room kept above and below the circle.
    EXPECT_EQ(PolarRadius(200, 150, 32, 20), 120);
    EXPECT_EQ(PolarRadius(10, 150, 32, 20), 0); // too narrow for the labels
    // 1.5 * 13 = 19.5 leaves exactly 130.5. Rounding halves away from zero, as std::lround does,
    // would give 131 and fail here.
    EXPECT_EQ(PolarRadius(200, 150, 33, 13), 150 - 20); // 130.5 rounds to even
    // The arguments are centre x, centre y, distance in pixels and angle in degrees. 180 degrees
    // has to increase Y, since bitmap rows count downwards.
    const TPolarPixel right = PolarToPixel(200, 150, 100, 90);
    EXPECT_EQ(right.X, 300);
    EXPECT_EQ(right.Y, 150);
    const TPolarPixel down = PolarToPixel(200, 150, 100, 180);
    EXPECT_EQ(down.X, 200);
    EXPECT_EQ(down.Y, 250);
    const TPolarPixel up = PolarToPixel(200, 150, 100, 0);
    EXPECT_EQ(up.Y, 50);
}

TEST(PolarPlot, InitializeGivesTheDefaults)
{
    {
        // This host is never shown, so isVisible() would be false for any child. isHidden() looks
        // at the panel's own flag and proves that Initialize hid it. The host owns the plot as its
        // Qt parent and deletes it at the end of the block.
        QWidget host;
        auto* fresh = new TPolarPlot(&host);
        fresh->Initialize(&host);
        EXPECT_TRUE(fresh->ReadoutPanel->isHidden());
    }
    TPlotHost h(400, 300);
    TPolarPlot& plot = *h.plot;
    EXPECT_TRUE(plot.ShowGrid);
    EXPECT_EQ(plot.GridStep, 30.0);
    EXPECT_EQ(plot.MaxAmplitude, 1.0);
    EXPECT_EQ(plot.AxisWidth, 1);
    EXPECT_EQ(plot.ActiveSet, 1);
    // 361 is the length of the array itself. As points start at index 1, the last index that can
    // be used is 360.
    EXPECT_EQ(plot.Data[1].X.size(), 361u);
    EXPECT_EQ(plot.Data[2].Y.size(), 361u);
    // TColor keeps red in the lowest byte, the reverse of QRgb: 0xFF0000 is blue here, and
    // 0x0000FF in the tests below is red.
    EXPECT_EQ(plot.Data[1].Color, 0xFF0000u);
    EXPECT_EQ(plot.Data[1].Style, psFilledPolygon);
    EXPECT_TRUE(plot.Data[1].Visible);
    EXPECT_EQ(plot.Data[2].Color, 0xFF00FFu);
    EXPECT_EQ(plot.Data[2].Style, psLine);
    EXPECT_FALSE(plot.Data[2].Visible);
    for (const auto set : {1, 2}) {
        EXPECT_EQ(plot.Data[static_cast<std::size_t>(set)].Count, 0);
        EXPECT_EQ(plot.Data[static_cast<std::size_t>(set)].LineWidth, 1);
        EXPECT_EQ(plot.Data[static_cast<std::size_t>(set)].PointSize, 5);
    }
    EXPECT_EQ(plot.size(), QSize(400, 300)); // fills the host
    EXPECT_EQ(plot.Bitmap.size(), QSize(400, 300));
    // Hidden until the mouse enters; leaving hides it again.
    QEvent leave(QEvent::Leave);
    // Leave is sent first so that the check does not depend on an Enter that show() may already
    // have delivered. sendEvent runs the handler before it returns, so no event loop is needed
    // between the steps.
    QApplication::sendEvent(&plot, &leave);
    EXPECT_FALSE(plot.ReadoutPanel->isVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&plot, &enter);
    EXPECT_TRUE(plot.ReadoutPanel->isVisible());
    QApplication::sendEvent(&plot, &leave);
    EXPECT_FALSE(plot.ReadoutPanel->isVisible());
    // Two label rows of 14 pixels each are stacked in the panel, which puts the angle row at y =
    // 14.
    EXPECT_EQ(plot.ReadoutPanel->height(), 28);
    EXPECT_EQ(plot.AngleLabel->y(), 14);
}

// Recomputes the expected positions with the same geometry functions the model tests cover, then
// looks for them in the painted bitmap.
TEST(PolarPlot, SpokesLabelsAndPointsLandWhereTheGeometrySays)
{
    TPlotHost h(400, 300);
    TPolarPlot& plot = *h.plot;
    EXPECT_EQ(plot.CenterX, 200);
    EXPECT_EQ(plot.CenterY, 150);
    // The metrics are taken for the bitmap as paint device, because text sizes depend on the
    // resolution of the device. Metrics for the screen could give another radius.
    const QFontMetrics metrics(plot.Font, &plot.Bitmap);
    const int tw = metrics.horizontalAdvance(PolarLabelText(360));
    const int th = metrics.height();
    EXPECT_EQ(plot.Radius, PolarRadius(200, 150, tw, th));
    // The pixel checks below need a circle of some size, since near radius 0 all spokes and gaps
    // would fall together.
    ASSERT_GT(plot.Radius, 40);

    const QImage& img = plot.Bitmap;
    const double r = plot.Radius;
    // Twelve spokes at 0..330: dark along each one; nothing between them or at 360 + 15.
    for (int s = 0; s < 360; s += 30) {
        SCOPED_TRACE(s);
        // The fractions stay clear of the centre, where the spokes meet, and of the labels outside
        // the circle.
        for (const double f : {0.3, 0.6, 0.9}) {
            const TPolarPixel p = PolarToPixel(200, 150, f * r, s);
            EXPECT_TRUE(darkNear(img, p.X, p.Y)) << "at " << f << " of the spoke";
        }
        const TPolarPixel between = PolarToPixel(200, 150, 0.8 * r, s + 15);
        // The mask removes the alpha byte, so only the colour is compared.
        EXPECT_EQ(img.pixel(between.X, between.Y) & 0xFFFFFF, 0xFFFFFFu);
    }
    // Nothing beyond the spoke ends but labels: just past the 90° end it is white.
    EXPECT_EQ(img.pixel(200 + plot.Radius + 2, 150) & 0xFFFFFF, 0xFFFFFFu);
    // The 0° label sits above the centre, beyond the spoke end.
    const int labelX = 200;
    // The label centre lies 0.75 label heights beyond the spoke end. The loops count dark pixels
    // in a box of one label width by one label height around it, which avoids depending on exact
    // glyph shapes.
    const int labelY = 150 - plot.Radius - static_cast<int>(std::lround(0.75 * th));
    int dark = 0;
    for (int y = labelY - th / 2; y <= labelY + th / 2; ++y)
        for (int x = labelX - tw / 2; x <= labelX + tw / 2; ++x)
            dark += isDark(img.pixel(x, y)) ? 1 : 0;
    EXPECT_GT(dark, 5);

    // A point at MaxAmplitude at 90° lies Radius to the right, at 180° Radius below.
    plot.Data[1].Style = psFilledCircles;
    plot.Data[1].Color = 0x0000FF; // red
    plot.Data[1].PointSize = 3;
    plot.Data[1].Count = 2;
    plot.Data[1].X[1] = 90;
    plot.Data[1].Y[1] = 4;
    plot.Data[1].X[2] = 180;
    plot.Data[1].Y[2] = 2;
    // Rescale runs while both points count, giving max(4, 2) = 4. Count then drops to 1 so that a
    // single disc is left and the centroid of the red pixels is the position of that one point.
    plot.Rescale();
    EXPECT_EQ(plot.MaxAmplitude, 4.0);
    plot.ShowGrid = false;
    plot.Data[1].Count = 1;
    plot.Paint();
    double x = 0, y = 0;
    ASSERT_TRUE(centroidOf(plot.Bitmap, qRgb(255, 0, 0), x, y));
    EXPECT_NEAR(x, 200 + plot.Radius, 1.0);
    EXPECT_NEAR(y, 150, 1.0);
    // Only the angle changes. The amplitude is still 4, so the point stays on the full radius.
    plot.Data[1].X[1] = 180;
    plot.Paint();
    ASSERT_TRUE(centroidOf(plot.Bitmap, qRgb(255, 0, 0), x, y));
    EXPECT_NEAR(x, 200, 1.0);
    EXPECT_NEAR(y, 150 + plot.Radius, 1.0);
}

// Uses one set of four points for each style in turn and tells the styles apart by a few chosen
// pixels.
TEST(PolarPlot, StylesDrawWhatTheySay)
{
    TPlotHost h(300, 300);
    TPolarPlot& plot = *h.plot;
    plot.ShowGrid = false;
    plot.Data[1].Color = 0x0000FF;
    plot.Data[1].Count = 4;
    // The points lie at 0, 90, 180 and 270 degrees with equal amplitude, which puts the corners of
    // the diamond at the top, right, bottom and left.
    for (int j = 1; j <= 4; ++j) {
        plot.Data[1].X[static_cast<std::size_t>(j)] = 90.0 * (j - 1);
        plot.Data[1].Y[static_cast<std::size_t>(j)] = 1.0;
    }
    plot.Rescale();
    const QRgb red = qRgb(255, 0, 0);
    const auto redAt = [&](int x, int y) { return (plot.Bitmap.pixel(x, y) & 0xFFFFFF) == (red & 0xFFFFFF); };

    plot.Data[1].Style = psFilledPolygon; // a filled square diamond: the centre is red
    plot.Paint();
    EXPECT_TRUE(redAt(plot.CenterX, plot.CenterY));
    plot.Data[1].Style = psLine; // the outline only
    plot.Paint();
    EXPECT_FALSE(redAt(plot.CenterX, plot.CenterY));
    // The middle of the side between the top and right corners. With radius 100 the corners are
    // (0, -100) and (100, 0), the middle is (50, -50), and its distance is 70.7 = 100 * sqrt(0.5)
    // at 45 degrees.
    const TPolarPixel mid = PolarToPixel(plot.CenterX, plot.CenterY, plot.Radius * std::sqrt(0.5), 45);
    EXPECT_TRUE(redAt(mid.X, mid.Y) || redAt(mid.X + 1, mid.Y) || redAt(mid.X, mid.Y + 1));
    const TPolarPixel top = PolarToPixel(plot.CenterX, plot.CenterY, plot.Radius, 0);
    plot.Data[1].Style = psEmptyCircles; // white inside, red ring
    plot.Paint();
    EXPECT_EQ(plot.Bitmap.pixel(top.X, top.Y) & 0xFFFFFF, 0xFFFFFFu);
    // PointSize is still the default 5, so the ring crosses this row 5 pixels from the centre, or
    // 4 after rounding.
    EXPECT_TRUE(redAt(top.X + 5, top.Y) || redAt(top.X + 4, top.Y));
    // A red pixel here would mean that the circles are still joined by the line of the previous
    // style.
    EXPECT_FALSE(redAt(mid.X, mid.Y));
    plot.Data[1].Style = psFilledCircles;
    plot.Paint();
    EXPECT_TRUE(redAt(top.X, top.Y));
    plot.Data[1].Style = psSquares; // corners of the square are red, unlike a circle's box corners
    plot.Paint();
    // (4, 4) is 5.66 pixels from the centre, outside a circle of radius 5 but inside a square
    // reaching 5 pixels each way.
    EXPECT_TRUE(redAt(top.X + 4, top.Y + 4));
    // A filled polygon set with Count 0 draws nothing.
    plot.Data[1].Style = psFilledPolygon;
    // The four points remain in the arrays, so any red pixel would show that Count was ignored.
    plot.Data[1].Count = 0;
    plot.Paint();
    double x = 0, y = 0;
    EXPECT_FALSE(centroidOf(plot.Bitmap, red, x, y));
}

TEST(PolarPlot, ReadoutFollowsTheMouse)
{
    TPlotHost h(400, 300);
    TPolarPlot& plot = *h.plot;
    // Set directly without Rescale, since the plot has no data. The rim of the circle then reads
    // exactly 0.5.
    plot.MaxAmplitude = 0.5;
    const int r = plot.Radius;
    struct Case
    {
        int dx, dy;
        const char* amplitude;
        const char* angle;
    };
    const Case cases[] = {{0, 0, "Ampl: 0.0000", "Angle: 0.0"},       {r, 0, "Ampl: 0.5000", "Angle: 90.0"},
                          {-r, 0, "Ampl: 0.5000", "Angle: 270.0"},    {0, r, "Ampl: 0.5000", "Angle: 180.0"},
                          {0, -r, "Ampl: 0.5000", "Angle: 0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        plot.UpdateReadout(200 + c.dx, 150 + c.dy);
        EXPECT_EQ(plot.AmplitudeLabel->text(), c.amplitude);
        EXPECT_EQ(plot.AngleLabel->text(), QString(c.angle) + QChar(0x00B0));
        // The panel keeps 20 pixels right of and below the mouse. For the centre (200, 150) it
        // lies at (220, 170).
        EXPECT_EQ(plot.ReadoutPanel->pos(), QPoint(200 + c.dx + 20, 150 + c.dy + 20));
        EXPECT_EQ(plot.ReadoutPanel->width(), std::max(plot.AmplitudeLabel->width(), plot.AngleLabel->width()));
    }
}

TEST(PolarPlot, TinyControlHasRadiusZero)
{
    // Half the height is only 10 pixels, less than the room the labels take, so the radius is cut
    // to 0 and does not become negative.
    TPlotHost h(30, 20);
    TPolarPlot& plot = *h.plot;
    EXPECT_EQ(plot.Radius, 0);
    // (25, 3) is away from the centre, so the zeros come from the radius and not from the
    // position.
    plot.UpdateReadout(25, 3);
    EXPECT_EQ(plot.AmplitudeLabel->text(), "Ampl: 0.0000");
    EXPECT_EQ(plot.AngleLabel->text(), QString("Angle: 0.0") + QChar(0x00B0));
    // Every point is drawn at the centre.
    plot.ShowGrid = false;
    plot.Data[1].Style = psSquares;
    plot.Data[1].Color = 0x0000FF;
    plot.Data[1].PointSize = 1;
    plot.Data[1].Count = 1;
    plot.Data[1].X[1] = 90;
    // The amplitude equals the scale after Rescale and would lie on the rim, but the rim itself
    // has shrunk to the centre. The point size of 1 keeps the square inside the small bitmap.
    plot.Data[1].Y[1] = 7;
    plot.Rescale();
    plot.Paint();
    double x = 0, y = 0;
    ASSERT_TRUE(centroidOf(plot.Bitmap, qRgb(255, 0, 0), x, y));
    EXPECT_NEAR(x, plot.CenterX, 1.0);
    EXPECT_NEAR(y, plot.CenterY, 1.0);
}

TEST(PolarPlot, ContextMenuCommands)
{
    // Declared before the host, so it is destroyed after the plot and the scripted answers stay in
    // place for the plot's whole life.
    TScopedScriptedDialogs dialogs;
    TPlotHost h(300, 200);
    TPolarPlot& plot = *h.plot;
    QStringList captions;
    // A separator has no caption of its own, so it is written as "-" to let one list check both
    // the order and the grouping of the menu.
    for (QAction* action : plot.PopupMenu->actions())
        captions << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(captions, QStringList({"Set Color", "Set Linestyle", "Set Font", "-", "Save as Graphic",
                                     "Save as Eps-File", "Save as PDF", "Save as SVG", "Printer Setup", "Print"}));
    const auto action = [&](const char* caption) {
        for (QAction* a : plot.PopupMenu->actions())
            if (a->text() == caption)
                return a;
        return static_cast<QAction*>(nullptr);
    };

    // Colour: cancel keeps it, OK takes it and redraws at once.
    action("Set Color")->trigger();
    EXPECT_EQ(plot.Data[1].Color, 0xFF0000u);
    dialogs.Script.Colors.push_back(TColor{0x0000FF});
    // A triangle at 0, 120 and 240 degrees encloses the centre. No Paint is called here, so a red
    // centre pixel proves that the command itself redrew the plot.
    plot.Data[1].Count = 3;
    plot.Data[1].X[1] = 0;
    plot.Data[1].Y[1] = 1;
    plot.Data[1].X[2] = 120;
    plot.Data[1].Y[2] = 1;
    plot.Data[1].X[3] = 240;
    plot.Data[1].Y[3] = 1;
    action("Set Color")->trigger();
    EXPECT_EQ(plot.Data[1].Color, 0x0000FFu);
    EXPECT_EQ(plot.Bitmap.pixel(plot.CenterX, plot.CenterY) & 0xFFFFFF, 0xFF0000u); // QRgb red

    // Line style: values go back except the colour; "Abbrechen" changes nothing.
    TLineStyleValues chosen;
    chosen.Style = psSquares;
    chosen.LineWidth = 3;
    chosen.PointSize = 9;
    chosen.AxisWidth = 4;
    // Differs from the colour in use on purpose: the set must still have 0x0000FF afterwards.
    // AxisWidth goes to the plot and the other values to data set 1.
    chosen.Color = 0x123456;
    dialogs.Script.LineStyles.push_back(chosen);
    action("Set Linestyle")->trigger();
    EXPECT_EQ(plot.Data[1].Style, psSquares);
    EXPECT_EQ(plot.Data[1].LineWidth, 3);
    EXPECT_EQ(plot.Data[1].PointSize, 9);
    EXPECT_EQ(plot.AxisWidth, 4);
    EXPECT_EQ(plot.Data[1].Color, 0x0000FFu);
    // An explicit empty answer stands for the cancelled dialog. The values from the previous
    // answer must survive it.
    dialogs.Script.LineStyles.push_back(std::nullopt);
    action("Set Linestyle")->trigger();
    EXPECT_EQ(plot.Data[1].Style, psSquares);
    EXPECT_EQ(plot.Data[1].LineWidth, 3);
    EXPECT_EQ(plot.AxisWidth, 4);

    // Font.
    QFont big = plot.Font;
    big.setPointSize(20);
    dialogs.Script.Fonts.push_back(big);
    action("Set Font")->trigger();
    EXPECT_EQ(plot.Font.pointSize(), 20);

    // Printer setup goes to the dialogs seam.
    action("Printer Setup")->trigger();
    EXPECT_EQ(dialogs.Script.PrinterSetupCalls, 1);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

/// Width, height and the colour of the middle pixel of a JPEG, read with libjpeg.
struct TJpegInfo
{
    int Width = 0, Height = 0;
    int R = 0, G = 0, B = 0;
};

// The libjpeg error manager with a jump target behind it. Base has to stay the first member,
// because libjpeg hands back only a pointer to it and the handler casts that to the whole struct.
struct TJpegTestError
{
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

// The standard libjpeg handler ends the process, and this function may not return to the library.
// The jump goes back to setjmp in decodeJpeg, so a bad file fails one test and not the whole run.
void jpegTestErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegTestError*>(info->err)->Jump, 1); }

// Decodes the whole picture row by row and keeps only its size and middle pixel. A false return
// means libjpeg reported an error.
bool decodeJpeg(const QByteArray& bytes, TJpegInfo& out)
{
    jpeg_decompress_struct info;
    TJpegTestError error;
    info.err = jpeg_std_error(&error.Base);
    error.Base.error_exit = jpegTestErrorExit;
    // setjmp returns 0 on the direct call and 1 after a jump from the error handler. It has to be
    // set before the decoding calls below that can fail.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The colour space must be chosen after the header is read, which fills in the defaults, and
    // before decompression starts. RGB gives the three bytes per pixel that the row buffer is
    // sized for.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.Width = static_cast<int>(info.output_width);
    out.Height = static_cast<int>(info.output_height);
    std::vector<unsigned char> row(static_cast<std::size_t>(out.Width) * 3);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline, so it is the index of the row
        // that arrives in the buffer.
        const int line = static_cast<int>(info.output_scanline);
        unsigned char* rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        if (line == out.Height / 2) {
            // For 320 x 240 this is row 120 and byte 160 * 3 = 480. The loop still reads the
            // remaining rows, because jpeg_finish_decompress expects all of them to have been
            // read.
            const std::size_t at = static_cast<std::size_t>(out.Width / 2) * 3;
            out.R = row[at];
            out.G = row[at + 1];
            out.B = row[at + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// A file that cannot be opened gives an empty array, which the size and signature checks of the
// callers then report.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PolarPlot, SaveAsImageChoosesJpegOnlyForExactJpgNames)
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TPlotHost h(320, 240);
    TPolarPlot& plot = *h.plot;
    // A filled red disc over the centre, so the middle pixel has a known colour.
    plot.Data[1].Color = 0x0000FF;
    plot.Data[1].Count = 36;
    for (int j = 1; j <= 36; ++j) {
        plot.Data[1].X[static_cast<std::size_t>(j)] = 10.0 * j;
        plot.Data[1].Y[static_cast<std::size_t>(j)] = 1.0;
    }
    plot.Rescale();
    plot.Paint();

    struct Case
    {
        const char* name;
        bool jpeg;
    };
    // The upper-case name shows that the comparison is case-sensitive: C.JPG is written as a
    // bitmap, just like names with another extension or none.
    for (const Case c : {Case{"a.jpg", true}, Case{"b.jpeg", true}, Case{"C.JPG", false}, Case{"d.png", false},
                         Case{"e", false}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        dialogs.Script.FileNames.push_back(path);
        plot.SaveAsImage();
        const QByteArray bytes = fileBytes(path);
        ASSERT_GT(bytes.size(), 100);
        if (c.jpeg) {
            TJpegInfo info;
            ASSERT_TRUE(decodeJpeg(bytes, info));
            EXPECT_EQ(info.Width, 320);
            EXPECT_EQ(info.Height, 240);
            EXPECT_GT(info.R, 240); // quality 100: the red survives nearly unchanged
            EXPECT_LT(info.G, 15);
            EXPECT_LT(info.B, 15);
        } else {
            EXPECT_TRUE(bytes.startsWith("BM"));
            const QImage back = QImage::fromData(bytes, "BMP");
            EXPECT_EQ(back.size(), QSize(320, 240));
            EXPECT_EQ(back.pixel(160, 120) & 0xFFFFFF, 0xFF0000u);
        }
    }
    // The dialog adds no extension of its own: "e" above is what a user typing "e" gets,
    // a bitmap under that very name.
    ASSERT_FALSE(dialogs.Script.FileDialogs.empty());
    for (const TFileDialogOptions& options : dialogs.Script.FileDialogs)
        EXPECT_EQ(options.DefaultExt, QString());
    EXPECT_FALSE(QFile::exists(dir.filePath("e.jpg")));
    // Cancelled: no file, no message.
    plot.SaveAsImage();
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    // A folder that does not exist: an error, not a crash.
    dialogs.Script.FileNames.push_back(dir.filePath("none/x.jpg"));
    plot.SaveAsImage();
    // Stops the test if there is no message, since the next line reads element 0.
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    EXPECT_TRUE(IsJpegFileName("x.jpeg"));
    EXPECT_FALSE(IsJpegFileName("x.Jpg"));
}

TEST(PolarPlot, PrintWritesOnePage)
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TPlotHost h(200, 400);
    h.plot->Print(); // cancelled
    const QString pdf = dir.filePath("page.pdf");
    EXPECT_FALSE(QFile::exists(pdf));
    dialogs.Script.PrintFiles.push_back(pdf);
    h.plot->Print();
    EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF-"));
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    // A control much taller than wide: full page height, centred across (page sizes first).
    EXPECT_EQ(PrintTargetRect(1000, 1400, 200, 400), QRect(150, 0, 700, 1400));
    // Here the width decides: min(2.5, 7) = 2.5 gives 1000 x 500. The picture stays at the top of
    // the page and is not centred vertically.
    EXPECT_EQ(PrintTargetRect(1000, 1400, 400, 200), QRect(0, 0, 1000, 500));
}

} // namespace

// Saves the plot through its menu, then checks the PDF by extracting its text and the SVG by
// rendering it and comparing it with the bitmap. It needs the programs pdftotext and rsvg-convert.
TEST(PolarPlot, PdfAndSvgAreTheSameDrawingAsVectors)
{
    TScopedScriptedDialogs dialogs;
    TPlotHost h(400, 300);
    TPolarPlot& plot = *h.plot;
    TData& set = plot.Data[1];
    set.Style = psLine;
    set.Count = 37;
    for (int i = 1; i <= set.Count; ++i) {
        set.X[static_cast<std::size_t>(i)] = 10.0 * (i - 1);
        // The amplitude runs between 0.1 and 0.9, and points 1 and 37 coincide at 0 and 360
        // degrees, so the line closes.
        set.Y[static_cast<std::size_t>(i)] = 0.5 + 0.4 * std::cos(2 * Pi * (i - 1) / 36.0);
    }
    plot.Paint();
    // A deep copy, so later painting into plot.Bitmap cannot change the picture used for
    // comparison.
    const QImage screen = plot.Bitmap.copy();
    const auto action = [&](const char* caption) {
        for (QAction* a : plot.PopupMenu->actions())
            if (a->text() == caption)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    QTemporaryDir dir;
    dialogs.Script.FileNames.push_back(dir.filePath("polar.pdf"));
    action("Save as PDF")->trigger();
    dialogs.Script.FileNames.push_back(dir.filePath("polar.svg"));
    action("Save as SVG")->trigger();
    ASSERT_TRUE(dialogs.Script.Messages.empty()) << dialogs.Script.Texts().join('\n').toStdString();
    EXPECT_EQ(plot.Bitmap, screen); // the bitmap stays as it was

    QProcess pdftotext;
    pdftotext.start("pdftotext", {dir.filePath("polar.pdf"), "-"});
    // Also false when the program cannot be started, so a machine without it fails here. The limit
    // is 60 seconds.
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString words = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Labels that can be extracted as words were written as text and not as part of a picture.
    for (const char* label : {"0\u00B0", "90\u00B0", "180\u00B0", "330\u00B0"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(label))) << label << " in " << words.toStdString();

    QFile svg(dir.filePath("polar.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // An image element would mean that the bitmap had been embedded in place of drawn shapes.
    EXPECT_FALSE(svg.readAll().contains("<image"));
    QProcess rsvg;
    // The white background matters: uncovered areas would otherwise be transparent, and the
    // conversion to RGB32 could turn them dark.
    rsvg.start("rsvg-convert", {"-b", "white", "-o", dir.filePath("polar.png"), dir.filePath("polar.svg")});
    ASSERT_TRUE(rsvg.waitForFinished(60000));
    ASSERT_EQ(rsvg.exitCode(), 0);
    const QImage rendered = QImage(dir.filePath("polar.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), screen.size());
    // The spokes: each dark pixel of the screen within 2 px of one in the rendering.
    int misses = 0;
    int dark = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            if (!isDark(screen.pixel(x, y)))
                continue;
            ++dark;
            bool found = false;
            // Searches a 5 x 5 window with the looser limit of 200, because smoothing makes thin
            // lines paler. The blue data curve has full blue and cannot pass for a spoke. The
            // search goes from screen to rendering only, so extra marks in the SVG go unnoticed.
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = rendered.valid(x + dx, y + dy) &&
                            qRed(rendered.pixel(x + dx, y + dy)) < 200 && qBlue(rendered.pixel(x + dx, y + dy)) < 200;
            misses += found ? 0 : 1;
        }
    EXPECT_GT(dark, 500);
    // Integer division: with 1500 dark pixels, fewer than 15 may be missing.
    EXPECT_LT(misses, dark / 100); // text glyphs may be hinted differently
}
