// PolarEpsTest.cpp -- the polar plot as EPS: exact lines of the worked example, grid and data
// set output, and Ghostscript renderings whose spokes and points land where the page
// layout (and, scaled by the radius, the screen drawing) puts them.
#include "chart/UnitEPS.h"
#include "support/ScriptedDialogs.h"
#include "support/Ghostscript.h"
#include "support/ImageProbe.h"
#include "wavefunction/ui/UnitPolarPlot.h"
#include "PolarPlotHost.h"
#include "common/UnitMath.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

class PolarEps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        made = std::make_unique<TPlotHost>(400, 300);
        plot = made->plot;
        QFont font = plot->Font;
        font.setPointSize(8);
        font.setBold(false);
        font.setItalic(false);
        plot->Font = font;
        plot->Eps->CreationDate = [] { return QString("Monday, 1 January 2024 12:00:00"); };
        plot->Paint();
    }
    void resize(int width, int height)
    {
        made->host->resize(width, height);
        QApplication::processEvents();
        ASSERT_EQ(plot->size(), QSize(width, height));
    }
    /// Saves through the plot's own command; returns the file's lines (CR LF split).
    QList<QByteArray> save(const char* name)
    {
        path = dir.filePath(name);
        dialogs.Script.FileNames.push_back(path);
        plot->SaveAsEps();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        bytes = file.readAll();
        QList<QByteArray> lines = bytes.split('\n');
        for (auto& line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        return lines;
    }
    /// Ghostscript renders the last file without any error.
    QImage render()
    {
        QImage image;
        QString error;
        EXPECT_TRUE(RenderEps(path, image, error)) << error.toStdString();
        return image;
    }

    QTemporaryDir dir;
    TScopedScriptedDialogs dialogs;
    std::unique_ptr<TPlotHost> made;
    TPolarPlot* plot = nullptr;
    QString path;
    QByteArray bytes;
};

int countOf(const QList<QByteArray>& lines, const QByteArray& line)
{
    int n = 0;
    for (const auto& l : lines)
        n += l == line ? 1 : 0;
    return n;
}

TEST_F(PolarEps, WorkedExample)
{
    const auto lines = save("example.eps");
    ASSERT_GT(lines.size(), 40);
    const QList<QByteArray> head = {
        "%!PS-Adobe-3.0 EPSF-3.0",
        "%%BoundingBox: 0 0 400 300",
        "%%Creator: PlotFunction",
        "%%Title: example.eps",
        "%%CreationDate: Monday, 1 January 2024 12:00:00",
        "gsave",
        "0 0 400 300 rectclip",
        "/ReEncodeISOLatin1 { dup findfont dup length 1 add dict begin { 1 index /FID ne { def } { pop pop } ifelse } "
        "forall /Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def currentdict end definefont pop } bind def",
        "/Helvetica ReEncodeISOLatin1",
        "/Helvetica findfont",
        "12.00000000 scalefont",
        "setfont",
        "1.00000000 1.00000000 1.00000000 setrgbcolor",
        "newpath",
        "0.00000000 0.00000000 moveto",
        "0.00000000 300.00000000 lineto",
        "400.00000000 300.00000000 lineto",
        "400.00000000 0.00000000 lineto",
        "closepath",
        "gsave",
        "1.00000000 1.00000000 1.00000000 setrgbcolor fill",
        "grestore",
        "1.00000000 1.00000000 1.00000000 setrgbcolor stroke",
        "0.00000000 0.00000000 0.00000000 setrgbcolor",
        "1.00000000 setlinewidth",
        "200.00000000 150.00000000 moveto",
        "200.00000000 270.00000000 lineto",
        "stroke",
        "200.00000000 281.00000000 moveto",
        "(0\xB0) stringwidth",
        "exch neg 2 div exch rmoveto",
        "(0\xB0) show",
        // 90°: the spoke ends at (cx + R, cy); the label 0.75 tw further, 0.5 size lower.
        "200.00000000 150.00000000 moveto",
    };
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
    EXPECT_TRUE(bytes.contains("320.00000000 150.00000000 lineto\r\nstroke\r\n344.00000000 146.00000000 moveto\r\n"
                               "(90\xB0) stringwidth"));
    // The degree sign is the single byte 0xB0, never UTF-8.
    EXPECT_FALSE(bytes.contains("\xC2\xB0"));
    // Twelve spokes 0°..330°, none at 360°.
    for (int s = 0; s < 360; s += 30) {
        const QByteArray label = "(" + QByteArray::number(s) + "\xB0) show";
        EXPECT_EQ(countOf(lines, label), 1) << s;
    }
    EXPECT_EQ(countOf(lines, "(360\xB0) show"), 0);
    // The default set (filled polygon, Count 0): its colour, width, and one polygon.
    const int tail = static_cast<int>(lines.size());
    EXPECT_EQ(lines[tail - 1], "%%EOF");
    EXPECT_EQ(lines[tail - 3], "grestore");
    EXPECT_EQ(countOf(lines, "0.00000000 0.00000000 1.00000000 setrgbcolor"), 1);
    EXPECT_EQ(countOf(lines, "0.00000000 0.00000000 1.00000000 setrgbcolor fill"), 1);
    render();
}

TEST_F(PolarEps, DegreeSignsAreDegreeGlyphs)
{
    save("degrees.eps");
    QStringList shows;
    QString error;
    ASSERT_TRUE(ShownGlyphs(path, shows, error)) << error.toStdString();
    ASSERT_EQ(shows.size(), 12); // the spoke labels 0°..330°
    for (const QString& show : shows) {
        SCOPED_TRACE(show.toStdString());
        EXPECT_TRUE(show.endsWith(" 176:degree"));
        EXPECT_EQ(show.count("176:"), 1);
        EXPECT_FALSE(show.contains(".notdef"));
    }
    EXPECT_EQ(shows[0], "48:zero 176:degree");
}

TEST_F(PolarEps, HugeAmplitudesStayOnThePage)
{
    // R * amplitude overflows for amplitudes near the largest doubles; the points must still
    // lie on the circle of radius R, and Ghostscript must accept the file.
    plot->Data[1].Style = psFilledCircles;
    plot->Data[1].Count = 4;
    for (int j = 1; j <= 4; ++j) {
        plot->Data[1].X[static_cast<std::size_t>(j)] = 90.0 * (j - 1);
        plot->Data[1].Y[static_cast<std::size_t>(j)] = 1e307;
    }
    plot->Rescale();
    const auto lines = save("huge.eps");
    // 400 x 300, size 8: centre (200, 150), R = 120.
    for (const QByteArray& centre : {QByteArray("200.00000000 270.00000000"), QByteArray("320.00000000 150.00000000"),
                                     QByteArray("200.00000000 30.00000000"), QByteArray("80.00000000 150.00000000")})
        EXPECT_EQ(countOf(lines, centre + " 5.00000000 0 360 arc closepath"), 1) << centre.toStdString();
    render();
}

TEST_F(PolarEps, GridOffDataSetsAndFontStyles)
{
    plot->ShowGrid = false;
    QFont font = plot->Font;
    font.setBold(true);
    font.setItalic(true);
    plot->Font = font;
    // Set 1: a psLine curve; set 2 visible with circles drawn over it.
    plot->Data[1].Style = psLine;
    plot->Data[1].Count = 3;
    plot->Data[1].X[1] = 0;
    plot->Data[1].Y[1] = 1;
    plot->Data[1].X[2] = 90;
    plot->Data[1].Y[2] = 2;
    plot->Data[1].X[3] = 180;
    plot->Data[1].Y[3] = 1;
    plot->Data[2].Visible = true;
    plot->Data[2].Style = psEmptyCircles;
    plot->Data[2].Count = 1;
    plot->Data[2].X[1] = 270;
    plot->Data[2].Y[1] = 2;
    plot->Rescale();
    const auto lines = save("styles.eps");
    EXPECT_EQ(lines[9], "/Helvetica-BoldOblique findfont");
    EXPECT_EQ(countOf(lines, "(0\xB0) show"), 0);
    // Font, background, set 1 as one path and one stroke, set 2 as one circle.
    const int start = lines.indexOf("1.00000000 1.00000000 1.00000000 setrgbcolor stroke");
    ASSERT_GT(start, 0);
    const QList<QByteArray> rest = lines.mid(start + 1);
    const QList<QByteArray> expected = {
        "0.00000000 0.00000000 1.00000000 setrgbcolor",
        "1.00000000 setlinewidth",
        "200.00000000 210.00000000 moveto",   // 0° at half amplitude: R = 120, r = 60
        "320.00000000 150.00000000 lineto",   // 90° at MaxAmplitude: (cx + R, cy)
        "200.00000000 90.00000000 lineto",
        "stroke",
        "1.00000000 0.00000000 1.00000000 setrgbcolor",
        "1.00000000 setlinewidth",
        "newpath",
        "80.00000000 150.00000000 5.00000000 0 360 arc closepath",
        "gsave",
        "1.00000000 1.00000000 1.00000000 setrgbcolor fill",
        "grestore",
        "1.00000000 0.00000000 1.00000000 setrgbcolor stroke",
        "grestore",
        "showpage",
        "%%EOF",
    };
    EXPECT_EQ(rest, expected);
    // A psLine set with Count 0 still strokes once.
    plot->Data[2].Visible = false;
    plot->Data[1].Count = 0;
    const auto empty = save("empty.eps");
    const int at = empty.indexOf("0.00000000 0.00000000 1.00000000 setrgbcolor");
    ASSERT_GT(at, 0);
    EXPECT_EQ(empty.mid(at + 1, 2), QList<QByteArray>({"1.00000000 setlinewidth", "stroke"}));
    render();
}

TEST_F(PolarEps, TinyControlPutsEverythingAtTheCentre)
{
    resize(40, 30);
    plot->Data[1].Style = psSquares;
    plot->Data[1].Count = 1;
    plot->Data[1].X[1] = 90;
    plot->Data[1].Y[1] = 3;
    plot->Rescale();
    const auto lines = save("tiny.eps");
    // R = 0: spokes of length 0, labels 0.75 of the label extents from the centre (the lines
    // after the header, the prolog and the font selection).
    EXPECT_EQ(lines.mid(25, 4), QList<QByteArray>({"20.00000000 15.00000000 moveto", "20.00000000 15.00000000 lineto",
                                                  "stroke", "20.00000000 26.00000000 moveto"}));
    EXPECT_EQ(countOf(lines, "15.00000000 10.00000000 moveto"), 1); // square corner at the centre
    render();
}

TEST_F(PolarEps, CancelledDialogWritesNothing)
{
    plot->SaveAsEps();
    EXPECT_FALSE(plot->Eps->Active);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(PolarEps, GhostscriptPutsSpokesAndPointsWhereTheScreenDoes)
{
    resize(400, 400);
    // Two red points: at MaxAmplitude at 90°, and at half amplitude at 135°.
    plot->Data[1].Style = psFilledCircles;
    plot->Data[1].Color = 0x0000FF;
    plot->Data[1].PointSize = 3;
    plot->Data[1].Count = 1;
    plot->Data[1].X[1] = 90;
    plot->Data[1].Y[1] = 2;
    plot->Rescale();
    plot->Paint();
    save("points.eps");
    const QImage page = render();
    ASSERT_EQ(page.size(), QSize(400, 400));
    // Page layout: cx = cy = 200, R = min(200 - 48, 200 - 30) = 152; y flips on the raster.
    const double R = 152;
    double ex = 0, ey = 0, sx = 0, sy = 0;
    ASSERT_TRUE(centroidOf(page, qRgb(255, 0, 0), ex, ey));
    EXPECT_NEAR(ex, 200 + R, 1.5);
    EXPECT_NEAR(ey, 200, 1.5);
    // The screen puts the same point at the same place relative to its own radius.
    ASSERT_TRUE(centroidOf(plot->Bitmap, qRgb(255, 0, 0), sx, sy));
    EXPECT_NEAR((sx - plot->CenterX) / plot->Radius, (ex - 200) / R, 2.0 / R);
    EXPECT_NEAR((sy - plot->CenterY) / plot->Radius, (ey - 200) / R, 2.0 / R);

    plot->Data[1].X[1] = 135;
    plot->Data[1].Y[1] = 1;
    plot->Paint(); // MaxAmplitude stays 2 (no Rescale)
    save("diagonal.eps");
    const QImage diagonal = render();
    ASSERT_TRUE(centroidOf(diagonal, qRgb(255, 0, 0), ex, ey));
    const double d = 0.5 * R * std::sin(Pi / 4);
    EXPECT_NEAR(ex, 200 + d, 1.5); // 135°: right and down, on the page as on the screen
    EXPECT_NEAR(ey, 200 + d, 1.5);
    ASSERT_TRUE(centroidOf(plot->Bitmap, qRgb(255, 0, 0), sx, sy));
    EXPECT_NEAR((sx - plot->CenterX) / plot->Radius, (ex - 200) / R, 2.0 / R);
    EXPECT_NEAR((sy - plot->CenterY) / plot->Radius, (ey - 200) / R, 2.0 / R);

    // Spoke ends: black up to (cx, cy - R) on the raster and white just beyond, for 0° and 90°.
    const auto black = [&](int x, int y) { return (diagonal.pixel(x, y) & 0xFFFFFF) == 0; };
    const auto blackAcross = [&](int x, int y, bool vertical) {
        return vertical ? black(x - 1, y) || black(x, y) : black(x, y - 1) || black(x, y);
    };
    EXPECT_TRUE(blackAcross(200, 200 - 150, true));
    EXPECT_FALSE(blackAcross(200, 200 - 155, true));
    EXPECT_TRUE(blackAcross(200 + 150, 200, false));
    EXPECT_FALSE(blackAcross(200 + 155, 200, false));
    // The screen spokes end at its radius in the same directions.
    const auto screenBlack = [&](int x, int y) { return (plot->Bitmap.pixel(x, y) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(screenBlack(plot->CenterX, plot->CenterY - plot->Radius + 1));
    EXPECT_FALSE(screenBlack(plot->CenterX, plot->CenterY - plot->Radius - 3));
    EXPECT_TRUE(screenBlack(plot->CenterX + plot->Radius - 1, plot->CenterY));
    EXPECT_FALSE(screenBlack(plot->CenterX + plot->Radius + 3, plot->CenterY));
}

} // namespace
