// FitReportSimulatorTest.cpp -- a spectrum swept on the simulated resonator and fitted:
// its fit report, and its .par file exactly as before errors and reports existed.
#include "support/ScriptedDialogs.h"
#include "common/UnitMath.h"
#include "support/SimulatedRig.h"
#include "common/NumberText.h"
#include "common/UnitDialogs.h"
#include "fit/UnitFitErrors.h"
#include "SweptModeFit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

/// The .par block of one peak, written with printf: the layout of that file, not the
/// program's formatter.
std::string parBlock(int index, const TPeak& p)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d. Peak:\r\nFrequency [Hz]   = %.3f\r\nAmplitude [a.u.] = %.4f\r\nWidth [Hz]       = %.3f\r\n"
                  "Phase [degrees]  = %.1f\r\n\r\n",
                  index, p.Frequency, p.Amplitude, p.Width, p.Phase * 180 / Pi);
    return text;
}

} // namespace

TEST(FitReportOnSimulator, ReportOfTheFittedLowestModeAndAnUnchangedParFile)
{
    TScopedScriptedDialogs dialogs;
    TVirtualClock clock;
    TSimulatedAudio* simulator = StartSimulatedRig(clock);
    ASSERT_TRUE(MyBass.Ready);
    auto mainChart = std::make_unique<TMainChartHost>();
    const TResonatorMode mode = simulator->Modes()[0]; // l = 1, about 2273 Hz

    const TMessdaten& slot = SweepAcrossMode(mode, 2);
    ASSERT_GT(slot.Count, 50);

    TFit fit;
    ASSERT_TRUE(FitOnePeak(fit, slot, mode.FrequencyHz + 5, mode.WidthHz, HighestAmplitude(slot)));

    QTemporaryDir dir;
    const QString parBefore = dir.filePath("before.par");
    const QString parAfter = dir.filePath("after.par");
    const QString report = dir.filePath("report.txt");
    ASSERT_TRUE(fit.SaveFitParameter(parBefore));
    const TFitErrors errors = ComputeFitErrors(fit);
    ASSERT_TRUE(errors.Valid) << errors.Problem.toStdString();
    ASSERT_TRUE(SaveFitReport(errors, report));
    ASSERT_TRUE(fit.SaveFitParameter(parAfter));

    // The .par file: byte for byte its documented layout, untouched by the errors.
    EXPECT_EQ(readAll(parBefore).toStdString(), parBlock(1, fit.Peaks[1]));
    EXPECT_EQ(readAll(parBefore), readAll(parAfter));

    // The report: heading, one line for the peak with ten numbers, then the fit's figures.
    const QList<QByteArray> lines = readAll(report).split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "Peak F_Hz sigmaF_Hz W_Hz sigmaW_Hz A_au sigmaA_au Phase_deg sigmaPhase_deg Q sigmaQ\r");
    const QList<QByteArray> peak = lines[1].trimmed().split(' ');
    ASSERT_EQ(peak.size(), 11);
    EXPECT_EQ(peak[0], "1");
    double values[10];
    for (int k = 0; k < 10; ++k) {
        bool ok = false;
        values[k] = peak[k + 1].toDouble(&ok);
        EXPECT_TRUE(ok) << peak[k + 1].toStdString();
    }
    EXPECT_NEAR(values[0], mode.FrequencyHz, 0.5 * mode.WidthHz);
    EXPECT_GT(values[1], 0);
    EXPECT_LT(values[1], 0.1 * mode.WidthHz) << "a clean simulated peak is located to a fraction of its width";
    EXPECT_GT(values[3], 0);
    EXPECT_GT(values[5], 0);
    EXPECT_EQ(values[7], 0) << "the only peak is the phase reference";
    EXPECT_NEAR(values[8], values[0] / (2 * values[2]), 0.01);
    EXPECT_GT(values[9], 0);
    EXPECT_TRUE(lines[2].startsWith("ChiSquare = "));
    EXPECT_EQ(lines[3], QByteArray("N = ") + QByteArray::number(errors.Points) + "\r");
    EXPECT_EQ(lines[4], "M = 3\r");
    EXPECT_EQ(lines[5], "Range [Hz] = " + QByteArray(FormatFixed(fit.RangeMin, 1).c_str()) + " " +
                            QByteArray(FormatFixed(fit.RangeMax, 1).c_str()) + "\r");
    EXPECT_EQ(lines[6], "Phase reference = peak 1\r");

    Spectrum.MainChart = nullptr;
    mainChart.reset();
    StopSimulatedRig();
}
