// VectorExportTest.cpp -- "Save as PDF" and "Save as SVG" of the Cartesian chart, checked
// with programs apart from Qt: pdftotext reads the texts back, rsvg-convert and pdftoppm
// render the files, and the renderings are compared with the screen bitmap.
#include "support/ScriptedDialogs.h"
#include "chart/UnitAxis.h"
#include "chart/ui/UnitPlotFunction.h"
#include "chart/ui/UnitVectorExport.h"
#include "common/UnitDialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace {

/// Runs a tool to its end; false with its messages when it could not run or failed.
bool runTool(const QString& program, const QStringList& arguments, QByteArray& output, QString& error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = program + ": " + process.errorString() + " " + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    output = process.readAllStandardOutput();
    return true;
}

bool isDark(QRgb p) { return qRed(p) < 160 && qGreen(p) < 160 && qBlue(p) < 160; }
bool isReddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 140 && qBlue(p) < 140; }

/// Pixels of `a` inside `area` that `kind` accepts and that have no such pixel in `b`
/// within `reach` pixels.
int unmatched(const QImage& a, const QImage& b, const QRect& area, bool (*kind)(QRgb), int reach)
{
    int misses = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!kind(a.pixel(x, y)))
                continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    found = b.rect().contains(q) && kind(b.pixel(q));
                }
            misses += found ? 0 : 1;
        }
    return misses;
}

int count(const QImage& a, const QRect& area, bool (*kind)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += kind(a.pixel(x, y)) ? 1 : 0;
    return n;
}

/// Width of the run of dark pixels across row y that contains or follows column x0.
int darkRunWidth(const QImage& image, int x0, int y)
{
    int x = std::max(x0 - 8, 0);
    while (x < image.width() && !isDark(image.pixel(x, y)))
        ++x;
    int width = 0;
    while (x < image.width() && isDark(image.pixel(x, y))) {
        ++width;
        ++x;
    }
    return width;
}

struct SpectrumChart
{
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TPlotFunction* chart = nullptr;

    SpectrumChart()
    {
        host->resize(600, 400);
        chart = new TPlotFunction(host.get());
        chart->Initialize(host.get());
        chart->CreatePopupMenu();
        host->show();
        // A resonance at 2500 Hz sampled every 10 Hz, as a sweep would give it.
        TData& set = chart->Data[1];
        set.Count = 990;
        for (int i = 1; i <= set.Count; ++i) {
            const double f = 100 + 10.0 * i;
            set.X[static_cast<std::size_t>(i)] = f;
            set.Y[static_cast<std::size_t>(i)] = 50 / std::sqrt(1 + std::pow((f - 2500) / 120, 2)) + 2;
        }
        chart->Rescale();
        chart->Draw();
    }
    QAction* action(const QString& text) const
    {
        for (QAction* a : chart->PopupMenu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    /// Frame and ticks lie on the plot area's border, texts outside it.
    QRect frameArea() const
    {
        return QRect(chart->LeftMargin - 1, chart->TopMargin - 1,
                     chart->width() - chart->LeftMargin - chart->RightMargin + 3,
                     chart->height() - chart->TopMargin - chart->BottomMargin + 3);
    }
};

} // namespace

TEST(VectorExport, PdfHoldsTheChartsTextsAsTextAndNoPicture)
{
    TScopedScriptedDialogs dialogs;
    SpectrumChart f;
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.pdf");
    dialogs.Script.FileNames.push_back(path);
    ASSERT_NE(f.action("Save as PDF"), nullptr);
    f.action("Save as PDF")->trigger();
    ASSERT_TRUE(dialogs.Script.Messages.empty()) << dialogs.Script.Texts().join('\n').toStdString();
    ASSERT_EQ(dialogs.Script.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.Script.FileDialogs[0].Title, QString("Save as PDF"));
    EXPECT_EQ(dialogs.Script.FileDialogs[0].DefaultExt, QString("pdf"));

    QByteArray text;
    QString error;
    ASSERT_TRUE(runTool("pdftotext", {path, "-"}, text, error)) << error.toStdString();
    const QString words = QString::fromUtf8(text);
    const TAxis& axis = f.chart->Axis;
    for (double t : AxisTicks(axis.XMin, axis.XMax, axis.XStep).Ticks)
        EXPECT_TRUE(words.contains(AxisLabelText(t, axis.XFactor, axis.XDecimals))) << t;
    for (double t : AxisTicks(axis.YMin, axis.YMax, axis.YStep).Ticks)
        EXPECT_TRUE(words.contains(AxisLabelText(t, axis.YFactor, axis.YDecimals))) << t;
    EXPECT_TRUE(words.contains(AxisCaptionText(axis.XCaption, axis.XUsePrefix, axis.XPrefix, axis.XUnit)))
        << words.toStdString();
    EXPECT_TRUE(words.contains(AxisCaptionText(axis.YCaption, axis.YUsePrefix, axis.YPrefix, axis.YUnit)))
        << words.toStdString();

    QByteArray images;
    ASSERT_TRUE(runTool("pdfimages", {"-list", path}, images, error)) << error.toStdString();
    EXPECT_EQ(images.count('\n'), 2) << images.toStdString(); // the two heading lines only

    // The page has the chart's screen size (600 x 400 pixels at the bitmap's resolution).
    QByteArray info;
    ASSERT_TRUE(runTool("pdfinfo", {path}, info, error)) << error.toStdString();
    const double dpi = f.chart->Bitmap.logicalDpiX();
    const QString expected = QString("%1 x %2 pts").arg(600 * 72 / dpi).arg(400 * 72 / dpi);
    EXPECT_TRUE(QString::fromUtf8(info).contains(expected)) << info.toStdString();

    // At four times the size every line is still drawn, one device pixel wide or more.
    QByteArray unused;
    const QString base = dir.filePath("page4");
    ASSERT_TRUE(runTool("pdftoppm", {"-png", "-singlefile", "-scale-to-x", "2400", "-scale-to-y", "1600", path, base},
                        unused, error))
        << error.toStdString();
    QImage big(base + ".png");
    ASSERT_EQ(big.size(), QSize(2400, 1600));
    const int frameWidth = darkRunWidth(big, 4 * f.chart->LeftMargin, 4 * (f.chart->TopMargin + 10));
    EXPECT_GE(frameWidth, 1);
    EXPECT_LE(frameWidth, 8);
    EXPECT_GT(count(big, big.rect(), isReddish), 4 * count(f.chart->Bitmap, f.chart->Bitmap.rect(), isReddish));
}

TEST(VectorExport, SvgRendersLikeTheScreenBitmap)
{
    TScopedScriptedDialogs dialogs;
    SpectrumChart f;
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.svg");
    dialogs.Script.FileNames.push_back(path);
    f.action("Save as SVG")->trigger();
    ASSERT_TRUE(dialogs.Script.Messages.empty()) << dialogs.Script.Texts().join('\n').toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    EXPECT_FALSE(svg.contains("<image")); // no bitmap inside
    EXPECT_TRUE(svg.contains(">Frequency")); // texts as texts

    QByteArray unused;
    QString error;
    const QString png = dir.filePath("same.png");
    ASSERT_TRUE(runTool("rsvg-convert", {"-w", "600", "-h", "400", "-b", "white", "-o", png, path}, unused, error))
        << error.toStdString();
    const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
    const QImage& screen = f.chart->Bitmap;
    ASSERT_EQ(rendered.size(), screen.size());

    // Frame and ticks: every dark pixel on the frame of one picture has one within 2 px in
    // the other. Curve: the same for the red pixels, over the whole chart.
    const QRect frame = f.frameArea();
    ASSERT_GT(count(screen, frame, isDark), 1000);
    EXPECT_EQ(unmatched(screen, rendered, frame, isDark, 2), 0);
    EXPECT_EQ(unmatched(rendered, screen, frame, isDark, 2), 0);
    ASSERT_GT(count(screen, screen.rect(), isReddish), 500);
    EXPECT_EQ(unmatched(screen, rendered, screen.rect(), isReddish, 2), 0);
    EXPECT_EQ(unmatched(rendered, screen, screen.rect(), isReddish, 2), 0);

    // Four times the size: lines scale with it and stay at least one device pixel wide.
    const QString big = dir.filePath("big.png");
    ASSERT_TRUE(runTool("rsvg-convert", {"-z", "4", "-b", "white", "-o", big, path}, unused, error)) << error.toStdString();
    const QImage large = QImage(big).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(large.size(), QSize(2400, 1600));
    const int frameWidth = darkRunWidth(large, 4 * f.chart->LeftMargin, 4 * (f.chart->TopMargin + 10));
    EXPECT_GE(frameWidth, 1);
    EXPECT_LE(frameWidth, 8);
}

TEST(VectorExport, DrawingOnAnotherPainterLeavesTheBitmapAlone)
{
    SpectrumChart f;
    const QImage before = f.chart->Bitmap.copy();
    QImage other(600, 400, QImage::Format_RGB32);
    QPainter painter(&other);
    f.chart->DrawOn(painter);
    painter.end();
    EXPECT_EQ(f.chart->Bitmap, before);
    // On a plain image of the same resolution the drawing is the screen's, the y
    // caption (whose glyphs are turned by the painter, not as pixels) within 2 px of it.
    EXPECT_EQ(unmatched(before, other, before.rect(), isDark, 2), 0);
    EXPECT_EQ(unmatched(other, before, other.rect(), isDark, 2), 0);
}

TEST(VectorExport, FailedWriteKeepsTheOldFileAndTellsTheUser)
{
    TScopedScriptedDialogs dialogs;
    SpectrumChart f;
    QTemporaryDir dir;
    // Cancel writes nothing.
    f.action("Save as SVG")->trigger();
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    // A folder that does not exist: one error with the name, nothing written.
    const QString missing = dir.filePath("no/such/folder/chart.pdf");
    dialogs.Script.FileNames.push_back(missing);
    f.action("Save as PDF")->trigger();
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains(missing));
    EXPECT_FALSE(QFile::exists(missing));
    // An empty chart cannot be exported; an existing file stays as it was.
    const QString kept = dir.filePath("kept.svg");
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    EXPECT_FALSE(WriteVectorFile(TVectorFormat::Svg, kept, QSize(0, 10), 96, [](QPainter&) {}).isEmpty());
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}
