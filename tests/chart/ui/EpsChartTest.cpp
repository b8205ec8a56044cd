// EpsChartTest.cpp -- TPlotFunction::SaveAsEps / DrawEps: page size and layout, font, tick
// and label placement, the data set commands, the tick limit message, and the rendered page
// compared with the screen drawing.
#include "chart/ui/UnitPlotFunction.h"

#include "support/Ghostscript.h"
#include "chart/UnitEPS.h"
#include "common/NumberText.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string R(double v) { return TEps::Real(v); }

/// A 600 x 400 chart on its host, a scripted save dialog and a scratch folder.
struct ChartFixture
{
    QTemporaryDir dir;
    TScopedScriptedDialogs dialogs;
    QWidget host;
    TPlotFunction* chart = nullptr;
    QString path;

    explicit ChartFixture(int w = 600, int h = 400, double fontPoints = 8)
    {
        host.resize(w, h);
        chart = new TPlotFunction(&host);
        chart->Initialize(&host);
        chart->Axis.Font.setPointSizeF(fontPoints);
        chart->Eps->CreationDate = [] { return QString("Monday, January 1, 2024 12:00:00"); };
        path = dir.filePath("chart.eps");
    }

    /// Every EPS file a test leaves behind must be readable PostScript.
    ~ChartFixture()
    {
        for (const QString& name : QDir(dir.path()).entryList({"*.eps"}, QDir::Files)) {
            QImage image;
            QString error;
            EXPECT_TRUE(RenderEps(dir.filePath(name), image, error)) << name.toStdString() << ": " << error.toStdString();
        }
    }
    /// Set `n` of the chart: `count` points x = 0..count-1, y = x (a diagonal).
    TData& Diagonal(std::size_t n, int count, TPointStyle style)
    {
        TData& set = chart->Data[n];
        for (int j = 1; j <= count; ++j) {
            set.X[static_cast<std::size_t>(j)] = j - 1;
            set.Y[static_cast<std::size_t>(j)] = j - 1;
        }
        set.Count = count;
        set.Style = style;
        set.Visible = true;
        return set;
    }
    /// SaveAsEps into `path`; returns the lines (CR LF checked).
    Lines Save()
    {
        dialogs.Script.FileNames.push_back(path);
        chart->SaveAsEps();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> parts = f.readAll().split('\n');
        EXPECT_TRUE(parts.last().isEmpty()) << "last line without line end";
        parts.removeLast();
        Lines lines;
        for (const QByteArray& p : parts) {
            EXPECT_TRUE(p.endsWith('\r'));
            lines.push_back(p.chopped(1).toStdString());
        }
        return lines;
    }
    QImage Render()
    {
        QImage image;
        QString error;
        EXPECT_TRUE(RenderEps(path, image, error)) << error.toStdString();
        return image;
    }
};

std::size_t indexOf(const Lines& lines, const std::string& line, std::size_t from = 0)
{
    const auto it = std::find(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(), line);
    return static_cast<std::size_t>(it - lines.begin());
}

/// Lines from `from` up to (not including) the next `end` line.
Lines sectionUntil(const Lines& lines, std::size_t from, const std::string& end)
{
    const std::size_t stop = indexOf(lines, end, from);
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(stop));
}

std::size_t countEnding(const Lines& lines, const std::string& suffix)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0;
    }));
}

/// The data part of set drawing: from the set's rectclip to its initclip.
Lines dataSection(const Lines& lines, const TPlotFunction& chart)
{
    const double pw = chart.width() - chart.LeftMargin - chart.RightMargin;
    const double ph = chart.height() - chart.BottomMargin - chart.TopMargin;
    const std::string clip = R(chart.LeftMargin) + " " + R(chart.BottomMargin) + " " + R(pw) + " " + R(ph) + " rectclip";
    const std::size_t start = indexOf(lines, clip);
    if (start >= lines.size())
        return {"<no clip to the plot area>"};
    return sectionUntil(lines, start, "initclip");
}

bool isBlack(QRgb p) { return qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100; }
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }

/// Column (in [x0, x1)) with the most black pixels over rows [y0, y1): a vertical line.
int blackestColumn(const QImage& img, int x0, int x1, int y0, int y1)
{
    int best = -1, bestCount = -1;
    for (int x = x0; x < x1; ++x) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            n += isBlack(img.pixel(x, y));
        if (n > bestCount) {
            best = x;
            bestCount = n;
        }
    }
    return best;
}

int blackestRow(const QImage& img, int y0, int y1, int x0, int x1)
{
    int best = -1, bestCount = -1;
    for (int y = y0; y < y1; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += isBlack(img.pixel(x, y));
        if (n > bestCount) {
            best = y;
            bestCount = n;
        }
    }
    return best;
}

/// Starts of the runs of black pixels along a row (horizontal) or column.
std::vector<int> blackRuns(const QImage& img, bool alongRow, int fixed, int from, int to)
{
    std::vector<int> starts;
    bool inRun = false;
    for (int v = from; v < to; ++v) {
        const bool black = isBlack(alongRow ? img.pixel(v, fixed) : img.pixel(fixed, v));
        if (black && !inRun)
            starts.push_back(v);
        inRun = black;
    }
    return starts;
}

double redCentreInColumn(const QImage& img, int x)
{
    int sum = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
        if (isRed(img.pixel(x, y))) {
            sum += y;
            ++n;
        }
    return n ? static_cast<double>(sum) / n : -1000;
}

} // namespace

TEST(EpsChart, PageAndFrameOf600x400Chart)
{
    ChartFixture f;
    f.Diagonal(1, 11, psLine);
    f.chart->Rescale();
    f.chart->Draw();
    const int screenLeft = f.chart->LeftMargin, screenBottom = f.chart->BottomMargin;
    const int screenRight = f.chart->RightMargin, screenTop = f.chart->TopMargin;

    const Lines lines = f.Save();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[1], "%%BoundingBox: 0 0 600 400");
    EXPECT_EQ(lines[6], "0 0 600 400 rectclip");
    EXPECT_EQ(lines.back(), "%%EOF");
    EXPECT_FALSE(f.chart->Eps->Active);

    // The same margins as on screen, in points.
    EXPECT_EQ(f.chart->LeftMargin, screenLeft);
    EXPECT_EQ(f.chart->BottomMargin, screenBottom);
    EXPECT_EQ(f.chart->RightMargin, screenRight);
    EXPECT_EQ(f.chart->TopMargin, screenTop);

    // Frame: black, axis width, BottomMargin above the page bottom, TopMargin below its top.
    const double l = screenLeft, b = screenBottom, r = 600.0 - screenRight, t = 400.0 - screenTop;
    const Lines frame = {"0.00000000 0.00000000 0.00000000 setrgbcolor", "1.00000000 setlinewidth",
                         R(l) + " " + R(b) + " moveto", R(r) + " " + R(b) + " lineto", R(r) + " " + R(t) + " lineto",
                         R(l) + " " + R(t) + " lineto", R(l) + " " + R(b) + " lineto", "stroke"};
    const std::size_t at = indexOf(lines, frame[0]);
    ASSERT_LT(at + frame.size(), lines.size());
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(at + frame.size())), frame);

    const QImage page = f.Render();
    EXPECT_EQ(page.size(), QSize(600, 400));
}

TEST(EpsChart, EightPointFontGivesHelvetica12AndTickGeometry)
{
    ChartFixture f(600, 400, 8);
    f.Diagonal(1, 11, psLine); // 0..10: step 1, labels "0".."10"
    f.chart->Rescale();
    const Lines lines = f.Save();
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[7].rfind("/ReEncodeISOLatin1 {", 0), 0u) << lines[7];
    EXPECT_EQ(Lines(lines.begin() + 8, lines.begin() + 12),
              (Lines{"/Helvetica ReEncodeISOLatin1", "/Helvetica findfont", "12.00000000 scalefont", "setfont"}));
    EXPECT_EQ(f.chart->Eps->FontSize, 12.0);

    const double l = f.chart->LeftMargin, b = f.chart->BottomMargin;
    const double pw = 600.0 - f.chart->LeftMargin - f.chart->RightMargin;
    // First x tick at 0: label centred, baseline 18 points below the axis; a 6-point mark.
    const Lines xTick = {R(l) + " " + R(b - 18) + " moveto", "(0) stringwidth", "exch neg 2 div exch rmoveto",
                         "(0) show", R(l) + " " + R(b) + " moveto", R(l) + " " + R(b + 6) + " lineto", "stroke"};
    const std::size_t at = indexOf(lines, xTick[0]);
    ASSERT_LT(at + xTick.size(), lines.size()) << "no x label at the axis start";
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.begin() + static_cast<std::ptrdiff_t>(at + xTick.size())), xTick);
    // The x tick at 10 sits on the right edge of the plot area.
    EXPECT_LT(indexOf(lines, R(l + pw) + " " + R(b - 18) + " moveto"), lines.size());

    // First y tick at 0: label ending on the frame, baseline 3 points below; mark to the right.
    const Lines yTick = {R(l) + " " + R(b - 3) + " moveto", "(0  ) stringwidth", "exch neg exch rmoveto",
                         "(0  ) show", R(l) + " " + R(b) + " moveto", R(l + 6) + " " + R(b) + " lineto", "stroke"};
    const std::size_t yAt = indexOf(lines, yTick[0]);
    ASSERT_LT(yAt + yTick.size(), lines.size()) << "no y label at the axis start";
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(yAt), lines.begin() + static_cast<std::ptrdiff_t>(yAt + yTick.size())), yTick);
    EXPECT_EQ(countEnding(lines, ") show"), 11u + 11u + 2u); // 11 x labels, 11 y labels, 2 captions

    // Captions: x centred 6 points above the page bottom, y turned at x = 18.
    const double ph = 400.0 - f.chart->BottomMargin - f.chart->TopMargin;
    EXPECT_LT(indexOf(lines, R(l + pw / 2) + " " + R(6) + " moveto"), lines.size());
    const std::size_t turned = indexOf(lines, "90 rotate");
    ASSERT_LT(turned + 6, lines.size());
    EXPECT_EQ(lines[turned + 1], R(b + ph / 2) + " " + R(-18) + " moveto");
    EXPECT_EQ(lines[turned + 2], "(Amplitude [a.u.]) stringwidth");
    EXPECT_EQ(lines[turned + 5], "-90 rotate");
    EXPECT_LT(indexOf(lines, "(Frequency [Hz]) show"), lines.size());

}

TEST(EpsChart, FontStyleSelectsHelveticaVariant)
{
    struct Case
    {
        bool bold, italic;
        const char* line;
    };
    const Case cases[] = {{true, true, "/Helvetica-BoldOblique findfont"},
                          {true, false, "/Helvetica-Bold findfont"},
                          {false, true, "/Helvetica-Oblique findfont"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ChartFixture f(600, 400, 10);
        f.chart->Axis.Font.setBold(c.bold);
        f.chart->Axis.Font.setItalic(c.italic);
        const Lines lines = f.Save();
        ASSERT_GE(lines.size(), 11u);
        EXPECT_EQ(lines[9], c.line);
        EXPECT_EQ(lines[10], "15.00000000 scalefont");
    }
}

TEST(EpsChart, LineSetIsOnePath)
{
    {
        ChartFixture f;
        TData& set = f.Diagonal(1, 500, psLine);
        set.Color = clBlue;
        set.LineWidth = 2;
        f.chart->Rescale();
        const Lines data = dataSection(f.Save(), *f.chart);
        ASSERT_GE(data.size(), 4u);
        EXPECT_EQ(data[1], "0.00000000 0.00000000 1.00000000 setrgbcolor");
        EXPECT_EQ(data[2], "2.00000000 setlinewidth");
        EXPECT_EQ(countEnding(data, " moveto"), 1u);
        EXPECT_EQ(countEnding(data, " lineto"), 499u);
        EXPECT_EQ(countEnding(data, "stroke"), 1u);
        EXPECT_EQ(data.back(), "stroke");
        // First point on the lower left corner of the plot area, last on the upper right.
        const double pw = 600.0 - f.chart->LeftMargin - f.chart->RightMargin;
        const double ph = 400.0 - f.chart->BottomMargin - f.chart->TopMargin;
        EXPECT_EQ(data[3], R(f.chart->LeftMargin) + " " + R(f.chart->BottomMargin) + " moveto");
        EXPECT_EQ(data[data.size() - 2],
                  R(f.chart->LeftMargin + pw) + " " + R(f.chart->BottomMargin + ph) + " lineto");
    }
    {
        ChartFixture f;
        f.Diagonal(1, 1, psLine);
        f.chart->Rescale();
        const Lines data = dataSection(f.Save(), *f.chart);
        EXPECT_EQ(countEnding(data, " moveto"), 1u);
        EXPECT_EQ(countEnding(data, " lineto"), 0u);
        EXPECT_EQ(countEnding(data, "stroke"), 0u);
    }
}

TEST(EpsChart, MarkerAndPolygonSets)
{
    ChartFixture f;
    f.Diagonal(1, 3, psEmptyCircles).PointSize = 4;
    f.Diagonal(2, 3, psSquares).Color = clGreen;
    f.Diagonal(3, 3, psFilledPolygon).Color = clFuchsia;
    TData& empty = f.Diagonal(4, 0, psFilledPolygon);
    empty.Count = 0;
    f.chart->Rescale();
    const Lines lines = f.Save();

    const double l = f.chart->LeftMargin, b = f.chart->BottomMargin;
    const double pw = 600.0 - f.chart->LeftMargin - f.chart->RightMargin;
    const double ph = 400.0 - f.chart->BottomMargin - f.chart->TopMargin;
    // Four clip/initclip pairs, one per visible set (the empty one clips and draws nothing).
    EXPECT_EQ(countEnding(lines, "initclip"), 4u);
    EXPECT_EQ(countEnding(lines, " 0 360 arc closepath"), 3u);
    EXPECT_LT(indexOf(lines, R(l + pw / 2) + " " + R(b + ph / 2) + " " + R(4) + " 0 360 arc closepath"), lines.size());
    EXPECT_EQ(countEnding(lines, "1.00000000 1.00000000 1.00000000 setrgbcolor fill"), 3u); // white circles
    // Squares: 4 corners each, filled and outlined in green.
    EXPECT_EQ(countEnding(lines, "0.00000000 0.50196078 0.00000000 setrgbcolor fill"), 3u);
    EXPECT_LT(indexOf(lines, R(l - 5) + " " + R(b - 5) + " moveto"), lines.size());

    // One polygon only (set 4 with Count 0 writes none): bottom under the first point,
    // the three points, bottom under the last, closed.
    const std::size_t poly = indexOf(lines, R(l) + " " + R(b) + " moveto");
    ASSERT_LT(poly, lines.size());
    EXPECT_EQ(lines[poly - 1], "newpath");
    const Lines corners = {R(l) + " " + R(b) + " moveto", R(l) + " " + R(b) + " lineto",
                           R(l + pw / 2) + " " + R(b + ph / 2) + " lineto", R(l + pw) + " " + R(b + ph) + " lineto",
                           R(l + pw) + " " + R(b) + " lineto", "closepath", "gsave",
                           "1.00000000 0.00000000 1.00000000 setrgbcolor fill"};
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(poly), lines.begin() + static_cast<std::ptrdiff_t>(poly + corners.size())), corners);
    EXPECT_EQ(countEnding(lines, "closepath") - countEnding(lines, "arc closepath"), 3u + 1u); // 3 squares + 1 polygon
}

TEST(EpsChart, MarkersOnTheEdgeAreClipped)
{
    ChartFixture f;
    TData& set = f.Diagonal(1, 2, psFilledCircles); // points on two corners of the plot area
    set.PointSize = 8;
    f.chart->Rescale();
    f.Save();
    const QImage page = f.Render();
    ASSERT_EQ(page.size(), QSize(600, 400));
    const int l = f.chart->LeftMargin, bottomRow = 400 - f.chart->BottomMargin;
    EXPECT_TRUE(isRed(page.pixel(l + 4, bottomRow - 4)));        // inside the plot area
    EXPECT_EQ(page.pixel(l - 5, bottomRow + 4), qRgb(255, 255, 255)); // outside: cut off
    const int r = 600 - f.chart->RightMargin, top = f.chart->TopMargin;
    EXPECT_TRUE(isRed(page.pixel(r - 4, top + 4)));
    EXPECT_EQ(page.pixel(r + 5, top - 5), qRgb(255, 255, 255));
}

TEST(EpsChart, TickLimitMessageAlsoWithoutFile)
{
    // A range of 1e19 needs more than 100 candidates at the largest step of 1e16.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "saved");
        ChartFixture f;
        TData& set = f.Diagonal(1, 2, psLine);
        set.X[2] = 1e19;
        f.chart->Axis.XUsePrefix = false;
        f.chart->Rescale();
        f.dialogs.Script.FileNames.push_back(cancel ? QString() : f.path);
        f.chart->SaveAsEps();
        EXPECT_TRUE(f.dialogs.Script.Showed("Zu viele x-Labels"));
        EXPECT_FALSE(f.dialogs.Script.Showed("Zu viele y-Labels"));
        EXPECT_FALSE(f.chart->Eps->Active);
        EXPECT_EQ(QFile::exists(f.path), !cancel);
    }
}

TEST(EpsChart, CancelWritesNothingButStillLaysOut)
{
    ChartFixture f;
    f.chart->LeftMargin = f.chart->BottomMargin = 0;
    f.chart->Axis.XStep = 0; // a zero step becomes the range, also without a file
    f.dialogs.Script.FileNames.push_back("");
    f.chart->SaveAsEps();
    EXPECT_FALSE(QFile::exists(f.path));
    EXPECT_TRUE(f.dialogs.Script.Messages.empty());
    EXPECT_GT(f.chart->LeftMargin, 0);
    EXPECT_GT(f.chart->BottomMargin, 0);
    EXPECT_EQ(f.chart->Axis.XStep, 1.0);
}

TEST(EpsChart, CaptionsWithPostScriptCharactersStayText)
{
    ChartFixture f;
    f.chart->Axis.XCaption = ") show (pwned";
    f.chart->Axis.YCaption = QString::fromUtf8("Winkel (°) \\");
    const Lines lines = f.Save();
    EXPECT_LT(indexOf(lines, "(\\) show \\(pwned [Hz]) show"), lines.size());
    EXPECT_LT(indexOf(lines, "(Winkel \\(\xB0\\) \\\\ [a.u.]) show"), lines.size());
}

TEST(EpsChart, DegenerateRangeStillGivesReadablePostScript)
{
    ChartFixture f;
    TData& set = f.Diagonal(1, 3, psSquares);
    for (int j = 1; j <= 3; ++j)
        set.X[static_cast<std::size_t>(j)] = 5e3; // all equal: the range stays 0 after Rescale
    set.Y[2] = std::nan("");
    f.chart->Rescale();
    const Lines lines = f.Save();
    for (const std::string& l : lines)
        EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    EXPECT_EQ(countEnding(lines, "setrgbcolor stroke"), 2u); // the NaN point is left out
}

TEST(EpsChart, MicroSignOfThePrefixIsTheMuGlyph)
{
    ChartFixture f;
    TData& set = f.Diagonal(1, 5, psLine);
    for (int j = 1; j <= 5; ++j)
        set.X[static_cast<std::size_t>(j)] = 1e-5 * j; // 10..50 µHz
    f.chart->Rescale();
    ASSERT_EQ(f.chart->Axis.XPrefix, QString::fromUtf8("µ"));
    f.Save();
    QStringList shows;
    QString error;
    ASSERT_TRUE(ShownGlyphs(f.path, shows, error)) << error.toStdString();
    int mus = 0;
    for (const QString& show : shows) {
        EXPECT_FALSE(show.contains(".notdef")) << show.toStdString();
        for (const QString& pair : show.split(' '))
            if (pair.startsWith("181:")) {
                EXPECT_EQ(pair.toStdString(), "181:mu");
                ++mus;
            }
    }
    EXPECT_EQ(mus, 1); // Frequency [µHz]
}

TEST(EpsChart, HugeValuesStayInsideThePage)
{
    // Amplitudes near the largest doubles, without prefix (the main window's y axis): labels
    // of 307 digits, so a page wide enough for them.
    ChartFixture f(4000, 400);
    f.chart->Axis.YUsePrefix = false;
    TData& set = f.Diagonal(1, 5, psFilledCircles);
    for (int j = 1; j <= 5; ++j)
        set.Y[static_cast<std::size_t>(j)] = 1e306 * j;
    f.chart->Rescale();
    const Lines lines = f.Save(); // the fixture has Ghostscript render it without an error
    const double l = f.chart->LeftMargin, b = f.chart->BottomMargin;
    EXPECT_GE(f.chart->LeftMargin, 0);
    EXPECT_LE(f.chart->LeftMargin + f.chart->RightMargin, 4000);
    const double pw = 4000.0 - f.chart->LeftMargin - f.chart->RightMargin;
    ASSERT_GT(pw, 0);
    const double ph = 400.0 - f.chart->BottomMargin - f.chart->TopMargin;
    int circles = 0;
    for (const std::string& line : lines) {
        if (line.find(" 0 360 arc") == std::string::npos)
            continue;
        double x = 0, y = 0, r = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &r), 3) << line;
        EXPECT_GE(x, l - 1e-6);
        EXPECT_LE(x, l + pw + 1e-6);
        EXPECT_GE(y, b - 1e-6) << line;
        EXPECT_LE(y, b + ph + 1e-6) << line;
        ++circles;
    }
    EXPECT_EQ(circles, 5);
    // The range runs from 1e100 (the lower limit's start value) to 5e306: point j lies j/5 up,
    // the last one on the top right corner.
    EXPECT_LT(indexOf(lines, R(l + pw) + " " + R(b + ph) + " " + R(5) + " 0 360 arc closepath"), lines.size());
    EXPECT_LT(indexOf(lines, R(l) + " " + R(b + ph / 5) + " " + R(5) + " 0 360 arc closepath"), lines.size());
}

TEST(EpsChart, ConstantDataGetsLabelsWithoutMessage)
{
    ChartFixture f;
    TData& set = f.Diagonal(1, 20, psLine);
    for (int j = 1; j <= 20; ++j)
        set.Y[static_cast<std::size_t>(j)] = 7.475;
    f.chart->Rescale();
    const Lines lines = f.Save();
    EXPECT_TRUE(f.dialogs.Script.Messages.empty()) << f.dialogs.Script.Texts().join("; ").toStdString();
    EXPECT_GE(countEnding(lines, "  ) show"), 2u); // y labels end in two blanks
    EXPECT_LE(countEnding(lines, "  ) show"), 13u);
    // The line (the first moveto at the left edge) runs along the middle of the plot area.
    const double b = f.chart->BottomMargin;
    const double ph = 400.0 - f.chart->BottomMargin - f.chart->TopMargin;
    const std::string start = R(f.chart->LeftMargin) + " ";
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(start, 0) == 0 && l.size() > 7 && l.substr(l.size() - 7) == " moveto";
    });
    ASSERT_NE(it, lines.end());
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(it->c_str(), "%lf %lf", &x, &y), 2);
    EXPECT_NEAR(y, b + ph / 2, 1e-6);
}

TEST(EpsChart, RenderedPageMatchesScreenDrawing)
{
    ChartFixture f(600, 400, 8);
    TData& set = f.Diagonal(1, 11, psLine); // y = x from 0 to 10
    set.Color = clRed;
    f.chart->Rescale();
    f.chart->Draw();
    const QImage screen = f.chart->Bitmap.convertToFormat(QImage::Format_RGB32);
    f.Save();
    const QImage page = f.Render();
    ASSERT_EQ(page.size(), QSize(600, 400));
    ASSERT_EQ(screen.size(), QSize(600, 400));

    const int l = f.chart->LeftMargin, r = 600 - f.chart->RightMargin;
    const int top = f.chart->TopMargin, bottom = 400 - f.chart->BottomMargin;
    const int midX = (l + r) / 2, midY = (top + bottom) / 2;

    for (const QImage* img : {&screen, &page}) {
        SCOPED_TRACE(img == &screen ? "screen" : "EPS");
        // Frame lines.
        EXPECT_NEAR(blackestColumn(*img, 0, midX, top + 10, bottom - 10), l, 1);
        EXPECT_NEAR(blackestColumn(*img, midX, 600, top + 10, bottom - 10), r, 1);
        EXPECT_NEAR(blackestRow(*img, 0, midY, l + 10, r - 10), top, 1);
        EXPECT_NEAR(blackestRow(*img, midY, 400, l + 10, r - 10), bottom, 1);
    }

    // Tick marks: just inside the frame, the runs of black along a row (x ticks) and a column
    // (y ticks) fall on the same places.
    const std::vector<int> screenX = blackRuns(screen, true, bottom - 3, l + 3, r - 2);
    const std::vector<int> pageX = blackRuns(page, true, bottom - 3, l + 3, r - 2);
    ASSERT_EQ(screenX.size(), 9u); // ticks 1..9 (0 and 10 lie on the frame)
    ASSERT_EQ(pageX.size(), screenX.size());
    for (std::size_t i = 0; i < screenX.size(); ++i)
        EXPECT_NEAR(pageX[i], screenX[i], 2) << "x tick " << i + 1;
    const std::vector<int> screenY = blackRuns(screen, false, l + 3, top + 3, bottom - 2);
    const std::vector<int> pageY = blackRuns(page, false, l + 3, top + 3, bottom - 2);
    ASSERT_EQ(screenY.size(), 9u);
    ASSERT_EQ(pageY.size(), screenY.size());
    for (std::size_t i = 0; i < screenY.size(); ++i)
        EXPECT_NEAR(pageY[i], screenY[i], 2) << "y tick " << i + 1;

    // The data line, column by column.
    for (int x = l + 20; x < r - 20; x += 37) {
        SCOPED_TRACE(x);
        const double s = redCentreInColumn(screen, x);
        const double p = redCentreInColumn(page, x);
        ASSERT_GT(s, 0);
        EXPECT_NEAR(p, s, 2);
    }

    // Labels: the x labels lie below the axis and the y labels left of the frame, on both.
    for (const QImage* img : {&screen, &page}) {
        SCOPED_TRACE(img == &screen ? "screen" : "EPS");
        EXPECT_FALSE(blackRuns(*img, true, bottom + 12, l - 10, r + 10).empty()) << "no x labels";
        EXPECT_FALSE(blackRuns(*img, false, l - 12, top, bottom).empty()) << "no y labels";
    }
}
