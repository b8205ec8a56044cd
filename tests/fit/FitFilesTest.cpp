// FitFilesTest.cpp -- the fit function and fit parameter files, byte for byte.
#include "fit/UnitFit.h"
#include "FitTestSupport.h"

#include "common/NumberText.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets its own temporary directory, measurement and fit. A test sets peaks in fit
// directly, hands over frequencies with setPoints and compares the bytes that saved returns.
struct FitFilesFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fit.Init();
        // Slot 0 stays unused, which leaves room for 100000 points.
        slot.X.assign(100001, 0.0);
        slot.Y.assign(100001, 0.0);
    }
    void setPoints(std::initializer_list<double> xs)
    {
        // Only the frequencies are set; the amplitudes stay 0, since the tested files are built
        // from the peaks. The count is raised before each store, so the first point lands in slot
        // 1.
        slot.Count = 0;
        for (double x : xs)
            slot.X[++slot.Count] = x;
        fit.SetMeasurement(slot);
    }
    QByteArray saved(bool function)
    {
        const QString name = dir.filePath(function ? "fit.dat" : "fit.par");
        EXPECT_TRUE(function ? fit.SaveFitFunction(name) : fit.SaveFitParameter(name));
        QFile file(name);
        // No QIODevice::Text here: it would turn CR LF into LF and hide a wrong line end.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir;
    TMessdaten slot;
    TFit fit;
};

} // namespace

TEST_F(FitFilesFixture, FitFunctionLines)
{
    struct Case { const char* name; double x; TPeak peak; const char* line; };
    // At its own frequency a lone peak has the magnitude of its amplitude whatever its phase, so
    // the expected value is the amplitude rounded to three decimals: 12.3456 gives 12.346.
    const Case cases[] = {
        {"at the peak", 1000, MakePeak(1000, 10, 12.3456, 0.7, true), "1000.000 12.346\r\n"},
        {"three decimals kept", 1010, MakePeak(1010, 4, 11.5, -2.0, true), "1010.000 11.500\r\n"},
        {"0.0004 written as 0.000", 1000, MakePeak(1000, 10, 0.0004, 0, true), "1000.000 0.000\r\n"},
        {"inactive peak not counted", 1000, MakePeak(1000, 10, 5, 0, false), "1000.000 0.000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fit.Peaks[1] = c.peak;
        setPoints({c.x});
        EXPECT_EQ(saved(true), QByteArray(c.line));
    }
}

TEST_F(FitFilesFixture, FitFunctionCoversWholeMeasurementInOrder)
{
    fit.Peaks[2] = MakePeak(1000, 10, 1, 0, true);
    fit.Peaks[3] = MakePeak(1100, 10, 1, Pi, true);
    setPoints({1200, 990, 1000, 0});
    fit.RangeMin = 995; // the range does not limit the file
    fit.RangeMax = 1005;
    // The expected value adds both complex responses before taking the magnitude; adding the two
    // magnitudes would ignore that the phases are Pi apart.
    const double v990 = CAbs(CAdd(TFit::PeakResponse(fit.Peaks[2], 990), TFit::PeakResponse(fit.Peaks[3], 990)));
    const QList<QByteArray> lines = saved(true).split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the empty rest after the last LF
    EXPECT_TRUE(lines[0].startsWith("1200.000 "));
    EXPECT_EQ(lines[1], QByteArray("990.000 ") + QByteArray::fromStdString(FormatFixed(v990, 3)) + "\r");
    EXPECT_TRUE(lines[2].startsWith("1000.000 "));
    EXPECT_TRUE(lines[3].startsWith("0.000 ")); // x = 0 is a point like any other
    EXPECT_EQ(lines[4], "");
}

TEST_F(FitFilesFixture, EmptyMeasurementGivesEmptyFile)
{
    fit.Peaks[1] = MakePeak(1000, 10, 1, 0, true);
    // Saved before any measurement was set, and below with one of zero points; an active peak
    // alone writes nothing.
    EXPECT_EQ(saved(true), QByteArray());
    setPoints({});
    EXPECT_EQ(saved(true), QByteArray());
}

TEST_F(FitFilesFixture, ParameterFileExample)
{
    fit.Peaks[2] = MakePeak(1523.25, 12.5, 0.8, -Pi / 2, true);
    EXPECT_EQ(saved(false), QByteArray("2. Peak:\r\n"
                                       "Frequency [Hz]   = 1523.250\r\n"
                                       "Amplitude [a.u.] = 0.8000\r\n"
                                       "Width [Hz]       = 12.500\r\n"
                                       "Phase [degrees]  = -90.0\r\n"
                                       "\r\n"));
}

TEST_F(FitFilesFixture, ParameterFileSkipsInactivePeaks)
{
    EXPECT_EQ(saved(false), QByteArray()); // no active peak
    fit.Peaks[2] = MakePeak(100, 5, 1, -Pi, true);
    fit.Peaks[3] = MakePeak(200, 7, 0, 0, false); // deleted: frequency and width still set
    fit.Peaks[5] = MakePeak(300, 0.002, 2.5, 0, true);
    const QByteArray text = saved(false);
    const QList<QByteArray> lines = text.split('\n');
    // Two active peaks of six lines each, heading, four values and a blank line, plus the empty
    // rest after the last LF: 2 * 6 + 1 = 13. The second block therefore starts at index 6.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "2. Peak:\r");
    EXPECT_EQ(lines[4], "Phase [degrees]  = -180.0\r");
    EXPECT_EQ(lines[6], "5. Peak:\r");
    EXPECT_EQ(lines[9], "Width [Hz]       = 0.002\r");
    EXPECT_EQ(lines[10], "Phase [degrees]  = 0.0\r");
    for (const QByteArray& line : lines)
        if (line.contains('=')) {
            EXPECT_EQ(line.indexOf('='), 17) << line.constData(); // column 18
        }
    EXPECT_FALSE(text.contains("3. Peak"));
}

TEST_F(FitFilesFixture, UnwritableFileIsReported)
{
    TScopedScriptedDialogs dialogs;
    const QString name = dir.filePath("missing/fit.dat");
    // Neither peaks nor points are set, yet the failure is reported: the file is opened even when
    // there is nothing to write.
    EXPECT_FALSE(fit.SaveFitFunction(name));
    EXPECT_FALSE(fit.SaveFitParameter(name));
    ASSERT_EQ(dialogs.Script.Messages.size(), 2u);
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains(name));
}

TEST_F(FitFilesFixture, FullDiskGivesTheSystemsReason)
{
    TScopedScriptedDialogs dialogs;
    // A peak and points give both files some content; an empty file would leave the device nothing
    // to refuse.
    fit.Peaks[1] = MakePeak(1000, 10, 5, 0, true);
    setPoints({1000, 1010});
    EXPECT_FALSE(fit.SaveFitFunction("/dev/full"));
    EXPECT_FALSE(fit.SaveFitParameter("/dev/full"));
    ASSERT_EQ(dialogs.Script.Messages.size(), 2u);
    for (const auto& shown : dialogs.Script.Messages)
        EXPECT_EQ(shown.Text, "Cannot write file \"/dev/full\". No space left on device.");
}
