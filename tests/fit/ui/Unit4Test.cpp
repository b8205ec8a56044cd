// Unit4Test.cpp -- the Fit window's wiring: peak placing, width, phase, keys, the fit
// loop with its messages and Stop, the hand-over of a spectrum, the save dialogs.
#include "fit/ui/Unit4.h"
#include "support/MenuKeys.h"

#include "chart/ui/UnitPlotFunction.h"
#include "support/ScriptedDialogs.h"
#include "fit/UnitFit.h"
#include "../FitTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

/// A spectrum of two peaks (1000 Hz and 1040 Hz) at 990, 992, ..., 1098 Hz.
TMessdaten twoPeakSpectrum()
{
    // Without noise the model can match the data exactly, which allows the tight 0.01 tolerances
    // in the fit test. The last point is 990 + 2 * 54 = 1098.
    return ModelSpectrumOfParameters(TwoPeakParameters(), 990, 2, 55);
}

// Opens a real, active window on the two-peak spectrum for each test, with no peak placed. The
// tests drive it through chart callbacks, key events and button clicks, then read the labels and
// the global Fit.
struct Form4Fixture : ::testing::Test
{
    void SetUp() override
    {
        form = std::make_unique<TForm4>();
        // The global pointer must name this window while a test runs, and TearDown clears it
        // before the window is destroyed so that it never dangles.
        Form4 = form.get();
        slot = twoPeakSpectrum();
        form->OpenWithSpectrum(slot);
        form->activateWindow();
        // A widget reports the keyboard focus only in an active window, so the focus tests depend
        // on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        Form4 = nullptr;
        form.reset();
    }
    // Calls the chart's callback directly with plot coordinates, frequency in Hz and amplitude, so
    // no pixel position has to be worked out.
    void click(double x, double y) { form->Chart->OnPlotClick(x, y); }
    void wheel(std::int32_t delta) { form->Chart->OnPlotWheel(delta); }
    // A failed ASSERT in here leaves only this helper. The calling test is marked as failed but
    // runs on.
    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus());
    }
    TScopedScriptedDialogs dialogs;
    std::unique_ptr<TForm4> form;
    TMessdaten slot;
};

} // namespace

TEST_F(Form4Fixture, EveryMenuAndEntryHasItsOwnMnemonic)
{
    QStringList menus;
    // Builds one line per menu with its entries in order, so a renamed, missing or moved entry
    // shows up in a single text comparison.
    for (QAction* top : form->menuBar()->actions()) {
        MenuMnemonicsAreUnique(top);
        QStringList entries;
        for (QAction* entry : top->menu()->actions())
            entries << QString(entry->text()).remove('&');
        menus << QString(top->text()).remove('&') + ": " + entries.join(", ");
    }
    // The visible texts are the entries' own.
    EXPECT_EQ(menus.join('\n').toStdString(),
              "File: Save Fit Function, Save Fit Parameter, Save Fit Report\u2026, Save as Image, Save as Eps, Printer Setup, Print, Close\n"
              "Style: Change Font, Change Color Data, Change Color Fit, Change Color Active Peak, "
              "Change Line-Style Data, Change Line-Style Fit, Change Line-Style Active Peak\n"
              "Help: Manual and Help");
}

TEST_F(Form4Fixture, OpenShowsSpectrumRangeAndFirstPeak)
{
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Fit Window");
    // The range starts as the first and last frequency of the spectrum, shown with one decimal.
    EXPECT_EQ(form->Edit1->text(), "990.0");
    EXPECT_EQ(form->Edit2->text(), "1098.0");
    EXPECT_EQ(form->RadioGroup1ItemIndex(), 0);
    EXPECT_EQ(form->Label5->text(), "0.000");
    // An unplaced peak already has the default width of 20, which is the width a first click gives
    // it.
    EXPECT_EQ(form->Label7->text(), "20.000");
    // Curve 1 holds the measured points, curve 2 the active peak alone and curve 3 the fit. Curve
    // 2 stays hidden until CheckBox1 is ticked.
    EXPECT_EQ(form->Chart->Data[1].Count, 55);
    EXPECT_EQ(form->Chart->Data[1].Color, 0x000000FFu);
    EXPECT_EQ(form->Chart->Data[2].Color, 0x00AFAFAFu);
    EXPECT_EQ(form->Chart->Data[3].Color, 0x00FF0000u);
    EXPECT_FALSE(form->Chart->Data[2].Visible);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

TEST_F(Form4Fixture, ClickPlacesTheActivePeakAndWheelSetsWidth)
{
    form->SetRadioGroup1ItemIndex(2);
    click(1000, 0.75);
    // A reference into the global Fit, so the checks after each wheel turn below see the new
    // width.
    const TPeak& peak = Fit.Peaks[3];
    EXPECT_TRUE(peak.Active);
    EXPECT_EQ(peak.Frequency, 1000);
    EXPECT_EQ(peak.Amplitude, 0.75);
    EXPECT_EQ(form->Label5->text(), "1000.000");
    EXPECT_EQ(form->Label6->text(), "0.7500");
    // Points count from 1, so number 6 lies at 990 + 2 * 5 = 1000 Hz. No other peak is active, so
    // the curve there equals the amplitude.
    EXPECT_NEAR(form->Chart->Data[3].Y[6], 0.75, 1e-12); // fit curve at 1000 Hz

    wheel(120); // one notch away from the user
    EXPECT_NEAR(peak.Width, 20.24, 1e-12);
    EXPECT_EQ(form->Label7->text(), "20.240");
    // A thousand notches the other way end at the lower limit of 0.002, and one more leaves it
    // there, so the width cannot reach zero or turn negative.
    wheel(-120 * 1000);
    EXPECT_EQ(peak.Width, 0.002);
    wheel(-120);
    EXPECT_EQ(peak.Width, 0.002);
}

TEST_F(Form4Fixture, TrackBarChangesPhaseOnlyWithFocus)
{
    click(1000, 1);
    focus(form->Edit1);
    // setValue signals a change just as a user's drag does. The focus tells the two apart, so with
    // Edit1 focused the phase stays 0.
    form->TrackBar1->setValue(45);
    EXPECT_EQ(Fit.Peaks[1].Phase, 0);
    focus(form->TrackBar1);
    form->TrackBar1->setValue(90);
    // The slider counts in degrees while Phase is in radians, so 90 becomes Pi / 2.
    EXPECT_NEAR(Fit.Peaks[1].Phase, Pi / 2, 1e-15);
    EXPECT_EQ(form->Label8->text(), "90.0");

    // The slider still has the focus from above, so the focus rule alone would not keep
    // ShowPeakParameters from writing the phase back.
    Fit.Peaks[1].Phase = -Pi; // a position set by code does not come back as a phase
    form->ShowPeakParameters();
    EXPECT_EQ(form->Label8->text(), "-180.0");
    EXPECT_EQ(form->TrackBar1->value(), -180);
    EXPECT_EQ(Fit.Peaks[1].Phase, -Pi);
}

TEST_F(Form4Fixture, DeleteClearsPeakUnlessAnEditHasTheFocus)
{
    click(1000, 1);
    wheel(120);
    // In an edit field Delete belongs to the text, so the peak must survive it in both range
    // fields and in the zoom box.
    for (QWidget* editor : {static_cast<QWidget*>(form->Edit1), static_cast<QWidget*>(form->Edit2),
                            static_cast<QWidget*>(form->ComboBox1)}) {
        focus(editor);
        // The key goes to the widget that really holds the focus, which for a compound widget need
        // not be the one asked to take it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        EXPECT_TRUE(Fit.Peaks[1].Active);
        EXPECT_EQ(Fit.Peaks[1].Amplitude, 1);
    }
    focus(form->Chart);
    QTest::keyClick(form->Chart, Qt::Key_Delete);
    // Delete resets activity, amplitude and phase but keeps frequency and width.
    EXPECT_FALSE(Fit.Peaks[1].Active);
    EXPECT_EQ(Fit.Peaks[1].Amplitude, 0);
    EXPECT_EQ(Fit.Peaks[1].Phase, 0);
    EXPECT_EQ(Fit.Peaks[1].Frequency, 1000);
    EXPECT_NEAR(Fit.Peaks[1].Width, 20.24, 1e-12);
    EXPECT_EQ(form->RadioGroup1ItemIndex(), 0); // Delete does not move on
    // With the only placed peak cleared, the fit curve at 1000 Hz drops to zero.
    EXPECT_EQ(form->Chart->Data[3].Y[6], 0.0);
}

TEST_F(Form4Fixture, DeleteShowsTheClearedPeak)
{
    click(1000, 0.75);
    // The slider needs the focus for its value to become the phase. The focus then moves to the
    // chart, where Delete acts on the peak.
    focus(form->TrackBar1);
    form->TrackBar1->setValue(90);
    EXPECT_EQ(form->Label6->text(), "0.7500");
    EXPECT_EQ(form->Label8->text(), "90.0");
    focus(form->Chart);
    QTest::keyClick(form->Chart, Qt::Key_Delete);
    EXPECT_EQ(form->Label5->text(), "1000.000"); // frequency and width stay
    EXPECT_EQ(form->Label6->text(), "0.0000");
    EXPECT_EQ(form->Label7->text(), "20.000");
    EXPECT_EQ(form->Label8->text(), "0.0");
    // The slider has to follow the cleared phase too, or it would still stand at 90 beside a label
    // of 0.0.
    EXPECT_EQ(form->TrackBar1->value(), 0);
}

TEST_F(Form4Fixture, FieldsShowNoMinusZero)
{
    // Both values round to zero at the decimals shown, and plain number formatting would keep the
    // sign and print -0.000. The phase and the range below are tested the same way.
    click(-1e-9, -1e-9);
    EXPECT_EQ(form->Label5->text(), "0.000");
    EXPECT_EQ(form->Label6->text(), "0.0000");
    Fit.Peaks[1].Phase = -1e-6;
    form->ShowPeakParameters();
    EXPECT_EQ(form->Label8->text(), "0.0");
    Fit.RangeMin = -0.01;
    Fit.RangeMax = 5;
    form->ShowRange();
    EXPECT_EQ(form->Edit1->text(), "0.0");
    // Real negatives keep their sign.
    click(1000, -0.5);
    EXPECT_EQ(form->Label6->text(), "-0.5000");
}

TEST_F(Form4Fixture, KeysInTheChartCycleThePeaks)
{
    // Index 6 is peak 7, so the first key reaches the last peak and the second tests the wrap.
    // Even Shift alone counts as a key.
    form->SetRadioGroup1ItemIndex(6);
    focus(form->Chart);
    QTest::keyClick(form->Chart, Qt::Key_A);
    EXPECT_EQ(form->RadioGroup1ItemIndex(), 7);
    EXPECT_EQ(Fit.ActivePeak, 8);
    QTest::keyClick(form->Chart, Qt::Key_Shift);
    EXPECT_EQ(form->RadioGroup1ItemIndex(), 0); // "Peak 8" wraps to "Peak 1"
    EXPECT_EQ(Fit.ActivePeak, 1);
    // Typing in an edit field must not change the selected peak.
    focus(form->Edit1);
    QTest::keyClick(form->Edit1, Qt::Key_A);
    EXPECT_EQ(form->RadioGroup1ItemIndex(), 0);
}

TEST_F(Form4Fixture, StartMessages)
{
    struct Case { const char* name; const char* min; const char* max; bool peak; QStringList texts; };
    // An unreadable field keeps its old value and the checks go on, so messages add up in order.
    // With "x" and "5" the minimum stays 990, 5 lies below it, and no point is in range. With
    // "2000" and "1,5" the maximum stays 1098, below 2000. Equal ends at 1000 include one point,
    // which is still too few.
    const Case cases[] = {
        {"no active peak", "990", "1098", false,
         {"At least one peak need to be activated by clicking into the spectrum!"}},
        {"empty range", "2000", "3000", true, {"Not enough data points in the fit-range!"}},
        {"unreadable min, max below it", "x", "5", true,
         {"Range: min frequency can not be read!", "Range: max frequency smaller than min Frequency!",
          "Not enough data points in the fit-range!"}},
        {"equal ends", "1000", "1000", true,
         {"Range: min and max frequency are set equal!", "Not enough data points in the fit-range!"}},
        {"unreadable max, old max below min", "2000", "1,5", true,
         {"Range: max frequency can not be read!", "Range: max frequency smaller than min Frequency!",
          "Not enough data points in the fit-range!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening restores the range 990 to 1098. Otherwise the old values the unreadable cases
        // fall back on would come from the case before.
        form->OpenWithSpectrum(slot);
        if (c.peak)
            click(1000, 1);
        form->Edit1->setText(c.min);
        form->Edit2->setText(c.max);
        dialogs.Script.Messages.clear();
        form->Button1->click();
        EXPECT_EQ(dialogs.Script.Texts(), c.texts);
        for (const auto& shown : dialogs.Script.Messages)
            EXPECT_EQ(shown.Kind, "error");
        EXPECT_EQ(form->Button1->text(), "Start Fit");
        // FitState is 1 when no fit runs and 0 during one, so a refused start must leave it at 1.
        EXPECT_EQ(Fit.FitState, 1);
        EXPECT_FALSE(form->ProgressBar1->isVisible());
    }
}

TEST_F(Form4Fixture, FitRunsToTheEndAndFindsThePeaks)
{
    form->SetRadioGroup1ItemIndex(0);
    click(1003, 0.9);
    form->SetRadioGroup1ItemIndex(1);
    click(1036, 0.5);
    bool sawRunning = false;
    QTimer probe;
    // The click below returns only after the fit, so the running state has to be observed from
    // inside. The probe can fire only if the fit loop handles events between steps.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        sawRunning = sawRunning || (Fit.FitState == 0 && form->Button1->text() == "Stop"
                                    && form->ProgressBar1->isVisible());
    });
    probe.start(0);
    form->Button1->click();
    probe.stop();
    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    EXPECT_EQ(Fit.FitState, 1);
    EXPECT_EQ(form->Button1->text(), "Start Fit");
    EXPECT_FALSE(form->ProgressBar1->isVisible());
    EXPECT_LE(Fit.Iteration, 49);
    EXPECT_NEAR(Fit.Peaks[1].Frequency, 1000, 0.01);
    EXPECT_NEAR(Fit.Peaks[2].Frequency, 1040, 0.01);
    EXPECT_NEAR(Fit.Peaks[1].Width, 8, 0.01);
    EXPECT_EQ(form->Label5->text(), "1040.000"); // peak 2 is the active one
}

TEST_F(Form4Fixture, StopKeepsTheLastCompletedStep)
{
    click(1003, 0.9);
    form->SetRadioGroup1ItemIndex(1);
    click(1036, 0.5);
    // The reference: the same start, one step, outside the window.
    TFit reference;
    // One step from the same spectrum, range and peaks gives the parameters that Stop should leave
    // behind.
    reference.Init();
    reference.SetMeasurement(slot);
    reference.RangeMin = 990;
    reference.RangeMax = 1098;
    // The start values have to be copied before the window's fit runs, because that fit overwrites
    // Fit.Peaks.
    reference.Peaks = Fit.Peaks;
    ASSERT_EQ(reference.PrepareFit(), 0);
    ASSERT_TRUE(reference.FitStep());
    reference.ParametersToPeaks();
    ASSERT_NE(reference.Peaks[1].Frequency, 1003); // the first step is accepted

    // Queued before the first click because that click blocks. It fires when the fit loop first
    // handles events, and the button then reads "Stop".
    QTimer::singleShot(0, form->Button1, [this] { form->Button1->click(); }); // "Stop"
    form->Button1->click();
    EXPECT_EQ(Fit.Iteration, 1);
    EXPECT_EQ(Fit.FitState, 1);
    EXPECT_EQ(form->Button1->text(), "Start Fit");
    // Compared byte for byte, without tolerance: the same step from the same start must give the
    // same numbers.
    EXPECT_EQ(std::memcmp(&Fit.Parameters, &reference.Parameters, sizeof Fit.Parameters), 0);
    EXPECT_EQ(Fit.Peaks[1].Frequency, reference.Peaks[1].Frequency);
    EXPECT_EQ(Fit.Peaks[1].Amplitude, reference.Peaks[1].Amplitude);
}

TEST_F(Form4Fixture, UnfittablePeakEndsTheFitWithAMessage)
{
    // The square of 1e300 overflows a double, so the solver refuses the start and the step fails.
    click(1e300, 1);
    form->Button1->click();
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    EXPECT_EQ(Fit.FitState, 1);
    EXPECT_EQ(form->Button1->text(), "Start Fit");
    // The curves must stay finite as well, since they are computed with the same huge frequency.
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= form->Chart->Data[i].Count; ++k)
            ASSERT_TRUE(std::isfinite(form->Chart->Data[i].Y[k])) << i << "," << k;
}

TEST_F(Form4Fixture, SaveDialogsAndFiles)
{
    QTemporaryDir dir;
    click(1000, 1);
    const QString function = dir.filePath("curve"); // no extension added
    const QString parameter = dir.filePath("peaks.par");
    // The answers are used up in this order, one for each dialog the three triggers open.
    dialogs.Script.FileNames = {function, parameter, ""};
    form->SaveFitFunction->trigger();
    form->SaveFitParameter->trigger();
    form->SaveFitParameter->trigger(); // cancelled: nothing happens
    ASSERT_EQ(dialogs.Script.FileDialogs.size(), 3u);
    EXPECT_EQ(dialogs.Script.FileDialogs[0].DefaultExt, "");
    EXPECT_EQ(dialogs.Script.FileDialogs[1].DefaultExt, "par");
    QFile f(function);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The curve file begins with the first point, its frequency written with three decimals.
    EXPECT_TRUE(f.readAll().startsWith("990.000 "));
    QFile p(parameter);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    // The file is read without text mode, so the carriage returns are part of the comparison.
    EXPECT_TRUE(p.readAll().startsWith("1. Peak:\r\nFrequency [Hz]   = 1000.000\r\n"));
}

TEST_F(Form4Fixture, DisplayActivePeakAndZoom)
{
    click(1000, 1);
    form->CheckBox1->click();
    EXPECT_TRUE(Fit.ShowActivePeak);
    EXPECT_TRUE(form->Chart->Data[2].Visible);
    // The active peak's curve has one point for each of the 55 points of the spectrum.
    EXPECT_EQ(form->Chart->Data[2].Count, 55);
    // The width at factor 1, against which both zoom settings are measured.
    const int width = form->Panel1->width();
    form->ComboBox1->setCurrentIndex(2); // 400%
    EXPECT_EQ(form->Panel1->width(), 4 * width);
    form->ComboBox1->setEditText("300%"); // not an item: factor 1
    EXPECT_EQ(form->Panel1->width(), width);
}
