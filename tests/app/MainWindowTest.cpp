// MainWindowTest.cpp -- the main window's wiring on the offscreen platform, with the
// simulated resonator in virtual time.
#include "support/MenuKeys.h"
#include "support/NestedPaintProbe.h"
#include "support/SimulatedRig.h"
#include "app/Unit1.h"
#include "app/Unit6.h"
#include "measure/ui/Unit2.h"
#include "measure/ui/Unit3.h"
#include "audio/ui/Unit7.h"
#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "chart/ui/UnitPlotFunction.h"
#include "fit/ui/Unit4.h"
#include "fit/UnitFit.h"
#include "wavefunction/ui/Unit5.h"
#include "common/UnitClock.h"
#include "support/ScriptedDialogs.h"
#include "measure/UnitSpectrum.h"
#include "wavefunction/UnitWaveFunction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives a real TForm1 with clicks, keys and menu actions while the simulated rig supplies sound
// and input in virtual time. A click that starts a sweep or tone returns only when it has ended,
// so tests that must act in the middle install a TEventHook, whose action runs nested inside the
// measuring loop, store what it sees in locals and check them afterwards. The form, Spectrum,
// MyBass and the scripted dialogs share state: a sweep leaves SweepState at 3, and Timer1Timer
// must be called by hand to bring it back to 1 before the next one can start.
class MainWindowTest : public ::testing::Test
{
protected:
    // The rig goes in before the form is built, so the form finds the simulated audio, and the
    // last line checks that it came up ready. The 500 ms timer is stopped because it runs in real
    // time: a tick at a random moment could turn state 3 into 1 before a test has looked at it.
    void SetUp() override
    {
        simulator = UseSimulatedRig(clock);
        form = std::make_unique<TForm1>();
        form->OnExit = [this] { ++exits; };
        form->Timer1->stop(); // tests run the handler themselves
        form->show();
        ASSERT_TRUE(MyBass.Ready);
    }
    // The form goes first, while the audio it was built on still exists; the rig is stopped after
    // it.
    void TearDown() override
    {
        form.reset();
        StopSimulatedRig();
    }

    // Fills the edits only. The values reach Spectrum when ReadParameters runs, either called
    // directly or through a click on Measure. From 100 to 300 in steps of 10 gives 20 points, 110
    // to 300, since the start frequency gets no point of its own.
    void SetParameters(const char* start, const char* stop, const char* step, const char* time)
    {
        form->Edit1->setText(start);
        form->Edit2->setText(stop);
        form->Edit3->setText(step);
        form->Edit4->setText(time);
    }

    // Virtual time in seconds. It stays at 0.0 until something plays, so a test can show that a
    // refused click started nothing by comparing with exactly 0.0.
    double Seconds() const { return clock.NowMicros() / 1e6; }

    // Records each message and file dialog, and answers file dialogs from Script.FileNames; with
    // no name queued the dialog counts as cancelled.
    TScopedScriptedDialogs dialogs;
    // Declared before the form and therefore destroyed after it, because the rig and the tests
    // read the time from this object.
    TVirtualClock clock;
    // Plain pointer handed out by UseSimulatedRig; the fixture does not delete it.
    TSimulatedAudio* simulator = nullptr;
    std::unique_ptr<TForm1> form;
    // Counts the calls of the form's OnExit hook, which SetUp replaces so that Exit does not end
    // the test program.
    int exits = 0;
};

// Pins the visible texts and start values. Button ids of the radio group count from 0 while the
// slots count from 1, so id 0 is Spectrum 1 and button(3) reads "Spectrum 4".
TEST_F(MainWindowTest, LayoutTextsAndMenus)
{
    EXPECT_EQ(form->windowTitle(), "Orvelle controlled by Wavelore  8.1 ");
    EXPECT_EQ(form->RadioGroup1->title(), "Active Spectrum");
    EXPECT_EQ(form->RadioGroup1Items->checkedId(), 0);
    EXPECT_EQ(form->RadioGroup1Items->button(3)->text(), "Spectrum 4");
    EXPECT_EQ(form->ComboBox1->currentText(), "100%");
    EXPECT_EQ(form->ComboBox1->count(), 4);
    EXPECT_EQ(form->Edit1->text(), "100");
    EXPECT_EQ(form->Edit2->text(), "10000");
    EXPECT_EQ(form->Edit3->text(), "10");
    EXPECT_EQ(form->Edit4->text(), "50");
    EXPECT_EQ(form->Label5->text(), "Time per Step [ms]");
    EXPECT_FALSE(form->LabelWarning->isVisible());
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(form->Button3->text(), "FitSpectrum");
    EXPECT_EQ(form->TrackBar1->minimum(), 1);
    EXPECT_EQ(form->TrackBar1->maximum(), 100);
    EXPECT_EQ(form->Timer1->interval(), 500);
    // The form must have handed its chart to Spectrum; with a null MainChart, ShowSpectrum would
    // draw nothing.
    EXPECT_EQ(Spectrum.MainChart, form->MainChart);

    // Flattens the menu bar into one line of text per menu, with the mnemonic marks taken out and
    // disabled entries flagged, so that a single comparison covers order, wording and enabled
    // state.
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions())
            items << QString(item->text()).remove('&') + (item->isEnabled() ? "" : " (disabled)");
        menus << QString(menu->text()).remove('&') + ": " + items.join(", ");
        MenuMnemonicsAreUnique(menu);
    }
    EXPECT_EQ(menus.join("\n").toStdString(),
              "File: Save Spectrum, Open Spectrum, Export Spectra as CSV\u2026, Save as Image, Save as EPS, Printer Setup, Print, Exit\n"
              "Style: Change Font, Change Pen Color, Change Line Width\n"
              "Windows: Fit Spectrum, Measure Wave Function, Life FFT of Signal, Life Image of Signal, "
              "Sphere Modes\u2026\n"
              "Configure: Configure Sound Card\n"
              "Info: Manual and Help (disabled), Version");
}

// The central widget starts right below the menu bar, so the menu's height comes on top of the 620
// pixels and is not taken from them.
TEST_F(MainWindowTest, ClientAreaBelowTheMenuBarIs1000x620)
{
    QApplication::processEvents();
    EXPECT_EQ(form->centralWidget()->size(), QSize(1000, 620));
    EXPECT_EQ(form->centralWidget()->y(), form->menuBar()->height());
}

// Walks SweepState through 0 (running), 3 (stopped or finished) and 1 (idle), together with the
// button's caption. A stop by click changes the caption at once; a sweep that ends by itself
// leaves that to the timer.
TEST_F(MainWindowTest, MeasureStopCaptionCycle)
{
    SetParameters("100", "2000", "10", "50");
    QString captionDuringSweep, captionAfterStop;
    // 255 is none of the four sweep states, so the check for 3 fails if the hook never got to its
    // click.
    std::uint8_t stateAfterStop = 255;
    TEventHook hook([&] {
        // The state is tested as well as the count: after the click Count stays 10, and without
        // the test for 0 the hook would click again on later turns.
        if (Spectrum.Spectra[1].Count == 10 && Spectrum.SweepState == 0) {
            captionDuringSweep = form->Button1->text();
            QTest::mouseClick(form->Button1, Qt::LeftButton); // nested Stop click
            captionAfterStop = form->Button1->text();
            stateAfterStop = Spectrum.SweepState;
        }
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton); // returns when the sweep ends
    EXPECT_EQ(captionDuringSweep, "Stop");
    EXPECT_EQ(captionAfterStop, "Measure");
    EXPECT_EQ(stateAfterStop, 3);
    // The full sweep would have 190 points. Exactly 10 shows that no further step was stored after
    // the nested Stop.
    EXPECT_EQ(Spectrum.Spectra[1].Count, 10);
    EXPECT_TRUE(MyBass.IsStopped());

    // Until the timer has seen the stopped sweep a click starts nothing.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // State 3 is neither idle nor starting, so the click is refused, and the refusal must not
    // empty the slot either.
    EXPECT_EQ(Spectrum.Spectra[1].Count, 10);
    form->Timer1Timer();
    EXPECT_EQ(Spectrum.SweepState, 1);

    // A sweep that ends by itself keeps "Stop" until the next tick.
    hook.Action = nullptr;
    SetParameters("100", "300", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // (300 - 100) / 10 = 20 steps, and this time no hook stops them.
    EXPECT_EQ(Spectrum.Spectra[1].Count, 20);
    EXPECT_EQ(form->Button1->text(), "Stop");
    EXPECT_EQ(Spectrum.SweepState, 3);
    form->Timer1Timer();
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(Spectrum.SweepState, 1);
}

// The tone state is set by hand without any playback. That is enough to block a sweep, and because
// nothing really plays, the next timer call can release it.
TEST_F(MainWindowTest, MeasureDuringAToneDoesNothing)
{
    Spectrum.ToneState = 0;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(Spectrum.SweepState, 1);
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(Seconds(), 0.0);
    // The timer frees the tone state once playback has stopped.
    form->Timer1Timer();
    EXPECT_EQ(Spectrum.ToneState, 1);
}

TEST_F(MainWindowTest, StopDuringATenSecondStepActsWithin50Milliseconds)
{
    // Two steps of 10 s. Handlers must get their turn every 10..20 ms of the step.
    SetParameters("100", "120", "10", "10000");
    // pressedAt doubles as the flag for "not pressed yet", so the hook clicks once; a second click
    // would no longer mean Stop. The longest gap is measured between successive hook runs in
    // virtual time.
    double pressedAt = -1, lastRun = 0, longestGap = 0;
    QString captionAfterStop;
    TEventHook hook([&] {
        longestGap = std::max(longestGap, Seconds() - lastRun);
        lastRun = Seconds();
        // 3 s lies well inside the first 10 s step, so a loop that looked for a stop only at the
        // end of a step would react about 7 s late.
        if (pressedAt < 0 && Seconds() >= 3.0 && Spectrum.SweepState == SweepRunning) {
            pressedAt = Seconds();
            QTest::mouseClick(form->Button1, Qt::LeftButton); // Stop
            captionAfterStop = form->Button1->text();
        }
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton); // returns when the sweep has ended
    ASSERT_GE(pressedAt, 3.0);
    // The wait polls every 2 ms and lets events run about every 10 ms, so 50 ms leaves room for a
    // few turns between the click and the return.
    EXPECT_LE(Seconds() - pressedAt, 0.05);
    EXPECT_LE(longestGap, 0.02);
    EXPECT_EQ(captionAfterStop, "Measure");
    EXPECT_EQ(Spectrum.SweepState, SweepFinished);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 0); // the first step had not ended
    EXPECT_TRUE(MyBass.IsStopped());
}

// A click into the chart plays a 10 s tone and blocks until it has ended. MeasureAmplitude takes
// its reading one second in, so the waits before and after that reading must both let events run.
TEST_F(MainWindowTest, EventsRunThroughoutATone)
{
    // Also during the first second, while the resonator settles.
    double lastRun = 0, longestGap = 0;
    int runs = 0;
    TEventHook hook([&] {
        longestGap = std::max(longestGap, Seconds() - lastRun);
        lastRun = Seconds();
        ++runs;
    });
    double x = 2500, y = 0;
    form->SpectrumChartClick(x, y);
    EXPECT_GE(Seconds(), 10.0);
    EXPECT_LE(longestGap, 0.02);
    // With gaps of at most 20 ms a 10 s tone gives at least about 500 runs; 400 leaves some margin
    // and still fails if events stall.
    EXPECT_GT(runs, 400);
    EXPECT_EQ(Spectrum.ToneState, ToneIdle);
}

// Collects the successive texts of the progress line, adding one only when it differs from the
// last, so many identical updates give one entry.
TEST_F(MainWindowTest, ProgressLineDuringASweepAndATone)
{
    SetParameters("100", "300", "10", "50"); // 20 steps, 1 s
    QStringList seen;
    TEventHook hook([&] {
        const QString text = form->LabelProgress->text();
        if (seen.isEmpty() || seen.back() != text)
            seen << text;
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_TRUE(seen.contains("Sweep: step 1 of 20, 110 Hz, 0:01 left"));
    // During the last step at most 50 ms remain, yet the line shows 0:01: seconds are rounded up,
    // so 0:00 appears only when nothing is left.
    EXPECT_TRUE(seen.contains("Sweep: step 20 of 20, 300 Hz, 0:01 left"));
    EXPECT_EQ(form->LabelProgress->text(), ""); // cleared at the end

    form->Timer1Timer(); // the finished sweep becomes idle
    seen.clear();
    double x = 3456.5, y = 0;
    form->SpectrumChartClick(x, y);
    // The same rounding makes a 10 s tone count down through 0:10, 0:09 and so on to 0:01. The
    // arguments of arg() pad the number to two digits in base 10.
    for (int left = 10; left >= 1; --left)
        EXPECT_TRUE(seen.contains(QString("Tone: 3456.5 Hz, 0:%1 left").arg(left, 2, 10, QChar('0')))) << left;
    EXPECT_EQ(form->LabelProgress->text(), "");
}

// Checks the formatting alone, without a sweep. Seconds are rounded up before they are split into
// minutes: 49.45 gives 0:50, and 3599.2 becomes 3600 and so 60:00, with no hours field. In the
// frequency 112.5 keeps its decimal, while 1000.004 shrinks to 1000. Kind None gives an empty text
// whatever the other fields hold.
TEST_F(MainWindowTest, ProgressTexts)
{
    using K = TMeasureProgress::TKind;
    struct Case { K kind; std::int32_t step, steps; double hz, left; const char* text; };
    const Case cases[] = {
        {K::Sweep, 1, 990, 110, 49.45, "Sweep: step 1 of 990, 110 Hz, 0:50 left"},
        {K::Sweep, 12, 4000, 112.5, 3599.2, "Sweep: step 12 of 4000, 112.5 Hz, 60:00 left"},
        {K::Sweep, 990, 990, 10000, 0, "Sweep: step 990 of 990, 10000 Hz, 0:00 left"},
        {K::Tone, 0, 0, 3456.25, 9.999, "Tone: 3456.25 Hz, 0:10 left"},
        {K::Tone, 0, 0, 1000.004, 61, "Tone: 1000 Hz, 1:01 left"},
        {K::None, 5, 9, 100, 3, ""},
    };
    for (const Case& c : cases) {
        TMeasureProgress progress;
        progress.Kind = c.kind;
        progress.Step = c.step;
        progress.Steps = c.steps;
        progress.FrequencyHz = c.hz;
        progress.SecondsLeft = c.left;
        EXPECT_EQ(TForm1::ProgressText(progress), c.text);
    }
}

// Guards the layout against jumping during a sweep, when a moving control could slip away from
// under the user's mouse. The progress values are chosen long, so that a label growing with its
// text would push its neighbours.
TEST_F(MainWindowTest, NoControlMovesWhenTheNoticeOrTheProgressShows)
{
    QCoreApplication::processEvents();
    // Lists each visible widget with class, position in the form and size. Hidden widgets are left
    // out, so the notice appears as an extra entry once it is shown.
    auto geometries = [&] {
        QStringList list;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (w->isVisible())
                list << w->objectName() + QString("%1 %2,%3 %4x%5")
                                              .arg(w->metaObject()->className())
                                              .arg(w->mapTo(form.get(), QPoint(0, 0)).x())
                                              .arg(w->mapTo(form.get(), QPoint(0, 0)).y())
                                              .arg(w->width())
                                              .arg(w->height());
        return list;
    };
    const QStringList before = geometries();
    // Taken while the notice is still hidden: its place must already be reserved, or showing it
    // would shift the rest.
    const QRect warningPlace = form->LabelWarning->geometry();
    form->ShowRewindWarning();
    TMeasureProgress progress;
    progress.Kind = TMeasureProgress::TKind::Sweep;
    progress.Step = 99999;
    progress.Steps = 99999;
    progress.FrequencyHz = 29999.75;
    progress.SecondsLeft = 3599;
    form->ShowProgress(progress);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->LabelWarning->isVisible());
    EXPECT_EQ(form->LabelWarning->geometry(), warningPlace);
    // Every widget stands where it stood; the only new entry is the notice in its own place.
    const QStringList after = geometries();
    for (const QString& g : before)
        EXPECT_TRUE(after.contains(g)) << g.toStdString();
    // Together with the loop above, which finds the old entries again, one more entry means that
    // only the notice was added.
    EXPECT_EQ(after.size(), before.size() + 1);
    form->Timer1Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(geometries(), before);
}

// Measure must explain itself and stay idle when no input can be recorded, instead of playing a
// sweep that measures nothing.
TEST_F(MainWindowTest, MeasureWithoutARecordingSaysWhyAndStaysIdle)
{
    struct Case { const char* name; std::function<void()> breakIt; };
    // The order matters: the loop restores Ready after each case but does not start the recording
    // again, so the case that stops the channel has to come last.
    const Case cases[] = {
        {"audio not ready", [] { MyBass.Ready = false; }},
        {"recording stopped", [] { MyBass.Layer()->ChannelStop(MyBass.RecordChannel); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        // Cleared each round, so that the size of 1 below counts this round's message alone.
        dialogs.Script.Messages.clear();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains("No input is recording"));
        EXPECT_EQ(form->Button1->text(), "Measure");
        EXPECT_EQ(Spectrum.SweepState, SweepIdle);
        EXPECT_EQ(Seconds(), 0.0);
        MyBass.Ready = true;
    }
}

// A step whose input is no longer held normally costs a rewind. With the recording gone a rewind
// could not help, so the sweep has to end with the five points it has.
TEST_F(MainWindowTest, RecordingLostMidSweepEndsTheSweep)
{
    SetParameters("100", "2000", "10", "50");
    int rewinds = 0;
    // Keeps a copy of the handler already installed, so the counting wrapper can pass the call on
    // and the form's own notice still works.
    auto notice = Spectrum.OnRewind;
    Spectrum.OnRewind = [&] {
        ++rewinds;
        notice();
    };
    TEventHook hook([&] {
        // The test for IsRecording stops the channel once; without it the hook would repeat the
        // stop on later turns, as Count stays at 5.
        if (Spectrum.Spectra[1].Count == 5 && MyBass.IsRecording())
            MyBass.Layer()->ChannelStop(MyBass.RecordChannel);
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 5);
    EXPECT_EQ(rewinds, 0);
    EXPECT_TRUE(MyBass.IsStopped()); // no sound goes on without a sweep
    // Five steps take about 0.25 s of a sweep that would last 190 x 50 ms = 9.5 s, so ending below
    // 1 s shows that it did not play on.
    EXPECT_LT(Seconds(), 1.0);
    form->Timer1Timer();
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(Spectrum.SweepState, SweepIdle);
}

// With no sound device the click must give the message about the device, not the one about
// creating the sound, and must return without using any time.
TEST_F(MainWindowTest, ChartClickWithoutSoundSaysSo)
{
    MyBass.Ready = false;
    double x = 1234, y = 0;
    form->SpectrumChartClick(x, y);
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.contains("No sound device plays"));
    EXPECT_FALSE(dialogs.Script.Showed("Error creating sweep sound"));
    EXPECT_EQ(Seconds(), 0.0);
    // Only the flag was changed by hand, so it is set back before the fixture is taken down.
    MyBass.Ready = true;
}

// A refused sweep must be turned down before the slot is emptied, so that the earlier measurement
// survives in the slot and on the chart.
TEST_F(MainWindowTest, RefusedSweepKeepsTheSlot)
{
    SetParameters("100", "300", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Timer1Timer();
    ASSERT_EQ(Spectrum.Spectra[1].Count, 20);
    // Index 0 of a slot is unused, so the 20 points are indices 1..20, and the end iterator is
    // begin() + 21.
    const std::vector<double> x(Spectrum.Spectra[1].X.begin() + 1, Spectrum.Spectra[1].X.begin() + 21);
    SetParameters("5000", "1000", "10", "50"); // downwards: refused
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_TRUE(dialogs.Script.Showed("Sweep longer than an hour"));
    ASSERT_EQ(Spectrum.Spectra[1].Count, 20);
    EXPECT_EQ(std::vector<double>(Spectrum.Spectra[1].X.begin() + 1, Spectrum.Spectra[1].X.begin() + 21), x);
    EXPECT_EQ(form->MainChart->Data[1].Count, 20);
    // A refused start also needs the timer call before the caption and the state are checked for
    // idle.
    form->Timer1Timer();
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(Spectrum.SweepState, SweepIdle);
}

// Three outcomes are covered. A value out of range is replaced, and the replacement is written
// back into the edit; a value in range leaves the text as typed, so "1e3" is not rewritten to
// 1000; an unreadable text gives an error and leaves both the edit and the previous value alone.
TEST_F(MainWindowTest, ReadParametersTable)
{
    struct Case
    {
        const char* name;
        int edit; // 1..4
        const char* text;
        double expected;      // value in Spectrum after reading
        const char* editText; // edit afterwards
        const char* message;  // error shown, or ""
    };
    // Small values are not simply cut to a lower limit: 1 ms becomes 5 while 2 ms stays 2, and a
    // step of 0 becomes 1 while 0.5 stays. In the unreadable cases the expected value is the one
    // the loop has read just before.
    const Case cases[] = {
        {"1 ms becomes 5", 4, "1", 5, "5", ""},
        {"2 ms stays", 4, "2", 2, "2", ""},
        {"above 10000 ms", 4, "20000", 10000, "10000", ""},
        {"0.5 Hz step stays", 3, "0.5", 0.5, "0.5", ""},
        {"step 0 becomes 1", 3, "0", 1, "1", ""},
        {"step above 1000", 3, "1e4", 1000, "1000", ""},
        {"negative start", 1, "-5", 0, "0", ""},
        {"stop above 30000", 2, "40000", 30000, "30000", ""},
        {"leading blanks", 1, "  250", 250, "  250", ""},
        {"plus sign", 2, "+5000", 5000, "+5000", ""},
        {"fraction without zero", 1, ".5", 0.5, ".5", ""},
        {"exponent", 2, "1e3", 1000, "1e3", ""},
        {"comma", 1, "1,5", 100, "1,5", "Start Frequency can not be read!"},
        {"trailing blank", 2, "5000 ", 10000, "5000 ", "Stop Frequency can not be read!"},
        {"empty", 3, "", 10, "", "Steps can not be read!"},
        {"letters", 4, "abc", 50, "abc", "Time per Step can not be read!"},
    };
    // Index 0 is a null filler, so that the number in a case matches the number of the edit.
    QLineEdit* edits[] = {nullptr, form->Edit1, form->Edit2, form->Edit3, form->Edit4};
    double* fields[] = {nullptr, &Spectrum.StartFrequency, &Spectrum.StopFrequency, &Spectrum.FrequencyStep,
                        &Spectrum.TimePerStep};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first reads a good set of values, which gives the unreadable cases a known
        // previous value and undoes what the last round changed.
        SetParameters("100", "10000", "10", "50");
        form->ReadParameters();
        dialogs.Script.Messages.clear();
        edits[c.edit]->setText(c.text);
        form->ReadParameters();
        EXPECT_EQ(*fields[c.edit], c.expected);
        EXPECT_EQ(edits[c.edit]->text(), c.editText);
        // Tests the first character: an empty message means that no dialog may appear at all.
        if (*c.message) {
            ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
            EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
            EXPECT_EQ(dialogs.Script.Messages[0].Text, c.message);
        } else {
            EXPECT_TRUE(dialogs.Script.Messages.empty());
        }
    }
}

// "5OO" is written with two letters O. The error does not cancel the sweep: it runs from the
// earlier 500 to the new 800, which gives 30 points starting at 510.
TEST_F(MainWindowTest, UnreadableStartKeepsThePreviousOneForTheSweep)
{
    SetParameters("500", "700", "10", "50");
    form->ReadParameters();
    SetParameters("5OO", "800", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_TRUE(dialogs.Script.Showed("Start Frequency can not be read!"));
    ASSERT_EQ(Spectrum.Spectra[1].Count, 30);
    EXPECT_EQ(Spectrum.Spectra[1].X[1], 510.0);
    EXPECT_EQ(Spectrum.Spectra[1].X[30], 800.0);
}

// Calls the hook as a rewind would, without having to provoke one, and checks that one timer call
// takes the notice away.
TEST_F(MainWindowTest, RewindNoticeShowsUntilTheNextTick)
{
    EXPECT_EQ(form->LabelWarning->text(), "Sweep rewinded");
    ASSERT_TRUE(Spectrum.OnRewind);
    Spectrum.OnRewind();
    EXPECT_TRUE(form->LabelWarning->isVisible());
    form->Timer1Timer();
    EXPECT_FALSE(form->LabelWarning->isVisible());
}

// The slot and the chart's data set hold separate counts, so Clear has to empty both, and it hides
// the set as well.
TEST_F(MainWindowTest, ClearSpectrumEmptiesTheActiveSlotAndHidesItsSet)
{
    SetParameters("100", "300", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(form->MainChart->Data[1].Count, 20);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 0);
    EXPECT_EQ(form->MainChart->Data[1].Count, 0);
    EXPECT_FALSE(form->MainChart->Data[1].Visible);
}

// Button id 2 selects slot 3. Its data set is made visible although it is still empty, so the next
// sweep shows up there.
TEST_F(MainWindowTest, ActiveSpectrumSwitch)
{
    QTest::mouseClick(form->RadioGroup1Items->button(2), Qt::LeftButton);
    EXPECT_EQ(Spectrum.ActiveSpectrum, 3);
    EXPECT_EQ(form->MainChart->ActiveSet, 3);
    EXPECT_TRUE(form->MainChart->Data[3].Visible);
    EXPECT_EQ(form->MainChart->Data[3].Count, 0);

    // The next sweep goes to slot 3 and data set 3; slot 1 is untouched.
    SetParameters("100", "200", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(Spectrum.Spectra[3].Count, 10);
    EXPECT_EQ(form->MainChart->Data[3].Count, 10);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 0);
}

// A click into the chart does two things: it passes the frequency to WaveFunction and plays a
// tone. During a sweep the first still happens but the tone is refused.
TEST_F(MainWindowTest, ChartClickPlaysATenSecondToneButNotDuringASweep)
{
    double x = 3456.5, y = 1;
    form->SpectrumChartClick(x, y);
    EXPECT_GE(Seconds(), 10.0);
    EXPECT_LT(Seconds(), 10.2);
    EXPECT_EQ(Spectrum.ToneState, 1);
    EXPECT_EQ(WaveFunction.Frequency, 3456.5);

    SetParameters("100", "300", "10", "50");
    const double start = Seconds();
    bool clicked = false;
    TEventHook hook([&] {
        // Count stays at 5 for a whole 50 ms step, in which events run several times; the flag,
        // set before the click, keeps it to one.
        if (!clicked && Spectrum.Spectra[1].Count == 5) {
            clicked = true;
            double cx = 4321, cy = 0;
            form->SpectrumChartClick(cx, cy);
        }
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 20); // the sweep went on undisturbed
    // 20 steps of 50 ms make 1 s. A tone slipped into the sweep would have added about ten
    // seconds.
    EXPECT_NEAR(Seconds() - start, 1.0, 0.05);
    EXPECT_EQ(WaveFunction.Frequency, 4321.0);
}

// Volume and track bar follow each other in both directions, the bar showing 100 x the volume. A
// volume of 0.001 would round to 0, which lies below the bar's minimum of 1.
TEST_F(MainWindowTest, TimerFollowsTheOutputVolume)
{
    MyBass.SetOutputVolume(0.37);
    form->Timer1Timer();
    EXPECT_EQ(form->TrackBar1->value(), 37);
    // Below 0.005 the bar stops at 1 and writes 0.01 back.
    MyBass.SetOutputVolume(0.001);
    form->Timer1Timer();
    EXPECT_EQ(form->TrackBar1->value(), 1);
    EXPECT_NEAR(MyBass.GetOutputVolume(), 0.01, 1e-6);
    form->TrackBar1->setValue(80);
    EXPECT_NEAR(MyBass.GetOutputVolume(), 0.8, 1e-6);
}

// Zoom multiplies the panel's width only; the height stays that of the viewport, so the chart
// scrolls sideways. A text that is no percentage counts as 100%.
TEST_F(MainWindowTest, ZoomWidensThePanel)
{
    form->resize(1000, 620);
    QCoreApplication::processEvents();
    const QSize client = form->ScrollBox2->viewport()->size();
    ASSERT_GT(client.width(), 100);
    form->ComboBox1->setCurrentText("400%");
    // The viewport is read again after each change and not taken from the size above, because a
    // scroll bar that appears or goes can change it.
    EXPECT_EQ(form->Panel1->width(), 4 * form->ScrollBox2->viewport()->width());
    EXPECT_EQ(form->Panel1->height(), form->ScrollBox2->viewport()->height());
    form->ComboBox1->setCurrentText("typed");
    EXPECT_EQ(form->Panel1->width(), form->ScrollBox2->viewport()->width());
    form->ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(form->Panel1->width(), 2 * form->ScrollBox2->viewport()->width());
    EXPECT_EQ(form->MainChart->width(), form->Panel1->width());
}

// Saves slot 1 and loads the file into slot 2, so the points found there can only have come from
// the file. 200.0 compares exactly because three decimals hold it in full.
TEST_F(MainWindowTest, SaveAndOpenThroughTheFileDialogs)
{
    SetParameters("100", "200", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(Spectrum.Spectra[1].Count, 10);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("sweep.dat");
    dialogs.Script.FileNames.push_back(path);
    form->SaveSpectrum->trigger();
    ASSERT_EQ(dialogs.Script.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.Script.FileDialogs[0].DefaultExt, "dat");
    EXPECT_TRUE(QFile::exists(path));

    QTest::mouseClick(form->RadioGroup1Items->button(1), Qt::LeftButton);
    dialogs.Script.FileNames.push_back(path);
    form->OpenSpectrum->trigger();
    ASSERT_EQ(Spectrum.Spectra[2].Count, 10);
    EXPECT_EQ(Spectrum.Spectra[2].X[10], 200.0);
    EXPECT_EQ(form->MainChart->Data[2].Count, 10);

    // A cancelled dialog does nothing.
    form->OpenSpectrum->trigger();
    EXPECT_EQ(Spectrum.Spectra[2].Count, 10);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

// Exit hands over to the OnExit hook, and the menu action itself leaves the audio running.
TEST_F(MainWindowTest, ExitRunsTheExitHookWithoutClosing)
{
    form->Beenden->trigger();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(MyBass.Ready); // no audio shutdown
}

// The menu entries reach the windows through the global pointers, which here point at local
// objects. They are set back to null at the end, before those objects are destroyed, so that later
// tests do not follow a dangling pointer.
TEST_F(MainWindowTest, WindowsMenuShowsTheSecondaryWindows)
{
    TForm2 image;
    TForm3 fft;
    TForm6 version;
    TForm7 soundcard;
    Form2 = &image;
    Form3 = &fft;
    Form6 = &version;
    Form7 = &soundcard;
    form->LifeImageOfSignal->trigger();
    form->LifeFFTofSignal->trigger();
    form->Version->trigger();
    form->ConfigureSoundCard->trigger();
    EXPECT_TRUE(image.isVisible());
    EXPECT_TRUE(fft.isVisible());
    EXPECT_TRUE(version.isVisible());
    EXPECT_TRUE(soundcard.isVisible());
    EXPECT_FALSE(version.isModal());
    Form2 = nullptr;
    Form3 = nullptr;
    Form6 = nullptr;
    Form7 = nullptr;
}

// The fit window must get the measured slot on opening, without any step in between.
TEST_F(MainWindowTest, FitSpectrumButtonOpensTheFitWindowWithTheActiveSlot)
{
    TForm4 fitWindow;
    Form4 = &fitWindow;
    SetParameters("100", "300", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(Spectrum.Spectra[1].Count, 20);
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_TRUE(fitWindow.isVisible());
    EXPECT_EQ(Fit.Measurement.Count, 20);
    // Compares addresses, not values: the fit refers to the slot's own array, so no copy has to be
    // kept in step.
    EXPECT_EQ(Fit.Measurement.XData, &Spectrum.Spectra[1].X);
    Form4 = nullptr;
}

// A modal window blocks the call that opens it.
TEST_F(MainWindowTest, MeasureWaveFunctionShowsTheWindowModally)
{
    TForm5 waveWindow;
    Form5 = &waveWindow;
    bool wasModal = false;
    // Queued before the menu entry is triggered, as the trigger does not return until the window
    // closes. The timer fires inside the modal loop, takes its reading and closes the window.
    QTimer::singleShot(0, [&] {
        wasModal = QApplication::activeModalWidget() == &waveWindow;
        waveWindow.reject();
    });
    form->MeasureWaveFunction->trigger(); // returns when the window is closed
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(waveWindow.isVisible());
    Form5 = nullptr;
}

/// What the main window's own picture holds at `widget`: the backing store, which the
/// platform shows again wherever another window (a menu, a dialog) uncovers the window.
QImage StoredPictureOf(TForm1& form, QWidget* widget)
{
    // The grab takes its rectangle relative to the window, so the widget's position is first
    // converted to the form's coordinates.
    const QRect area(widget->mapTo(&form, QPoint(0, 0)), widget->size());
    return form.screen()->grabWindow(form.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

TEST_F(MainWindowTest, WaveFunctionWindowOpenedFromTheMenuDuringAToneLeavesTheControlsDrawn)
{
    // The user's path with real events: a click into the chart plays a tone; while it plays
    // the Windows menu is opened over the controls and Measure Wave Function chosen. The menu
    // and the modal window cover the "Active Spectrum" group; what the main window holds
    // there must stay the drawn group throughout, and the line below must not keep telling
    // of a tone that has ended.
    TForm5 waveWindow;
    Form5 = &waveWindow;
    // The window must be exposed and painted before the reference picture is taken, or it would
    // show an undrawn group.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    const QImage drawn = StoredPictureOf(*form, form->RadioGroup1);
    ASSERT_FALSE(drawn.isNull());

    // Finds the menu by the action it contains, so the search does not depend on the menu's title.
    QAction* windowsEntry = nullptr;
    for (QAction* entry : form->menuBar()->actions())
        if (entry->menu() != nullptr && entry->menu()->actions().contains(form->MeasureWaveFunction))
            windowsEntry = entry;
    ASSERT_NE(windowsEntry, nullptr);
    QMenu* windowsMenu = windowsEntry->menu();

    // The mouse comes over the chart first, so its read-out shows, as it does for a user.
    TNestedPaintProbe paints;
    QTest::mouseMove(form->MainChart, form->MainChart->rect().center());
    ASSERT_TRUE(form->MainChart->ReadoutPanel->isVisible());

    // The hook runs many times during the tone and takes one step per call, so the event loop can
    // show the menu between opening it and choosing from it.
    enum class TStep { WaitForTone, OpenMenu, ChooseEntry, Done } step = TStep::WaitForTone;
    bool menuCoveredGroup = false, modal = false, groupKeptWhileModal = false;
    // The text expected at the end is empty, so this start value tells "read and empty" apart from
    // "never read".
    QString lineAfterToneEnded = "not read";
    TEventHook hook([&] {
        switch (step) {
        case TStep::WaitForTone:
            // Two seconds are past the tone's one-second reading and leave about eight seconds of
            // playback for the menu and the window.
            if (Seconds() >= 2.0)
                step = TStep::OpenMenu;
            break;
        case TStep::OpenMenu:
            QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                              form->menuBar()->actionGeometry(windowsEntry).center());
            step = TStep::ChooseEntry;
            break;
        case TStep::ChooseEntry: {
            // The menu may need another turn of events to appear; until then the step is left as
            // it is and tried again.
            if (!windowsMenu->isVisible())
                break;
            const QRect group(form->RadioGroup1->mapToGlobal(QPoint(0, 0)), form->RadioGroup1->size());
            menuCoveredGroup = windowsMenu->geometry().intersects(group);
            // Set before the click, because the click opens the modal window and the hook may run
            // again inside its loop; it must not choose the entry twice.
            step = TStep::Done;
            // Has to be queued before the click below, which does not come back until this handler
            // has closed the window.
            QTimer::singleShot(0, [&] {
                modal = QApplication::activeModalWidget() == &waveWindow;
                // Lets pending repaints happen first, so the comparison sees what the window holds
                // after them.
                QCoreApplication::processEvents();
                groupKeptWhileModal = StoredPictureOf(*form, form->RadioGroup1) == drawn;
                // The tone below this window has played out; the timer notices.
                clock.Advance(10'000'000);
                form->Timer1Timer();
                lineAfterToneEnded = form->LabelProgress->text();
                waveWindow.reject();
            });
            QTest::mouseClick(windowsMenu, Qt::LeftButton, {},
                              windowsMenu->actionGeometry(form->MeasureWaveFunction).center());
            break;
        }
        case TStep::Done:
            break;
        }
    });
    // Everything above happens inside this one click: it starts the tone, whose waiting loop runs
    // the hook, which opens the menu and then the window. It returns after these have unwound in
    // reverse.
    QTest::mouseClick(form->MainChart, Qt::LeftButton, {}, form->MainChart->rect().center());

    // Checked first: if the hook did not get through its steps, the flags below still hold their
    // start values and say nothing about the drawing.
    EXPECT_EQ(step, TStep::Done);
    EXPECT_TRUE(menuCoveredGroup);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(groupKeptWhileModal);
    EXPECT_EQ(lineAfterToneEnded.toStdString(), "");
    EXPECT_EQ(Spectrum.ToneState, ToneIdle);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredPictureOf(*form, form->RadioGroup1), drawn);
    // No paint ran inside another along the way: such a paint stops all repainting for good
    // on window systems that lock their buffer while painting.
    EXPECT_GT(paints.Paints, 0);
    EXPECT_EQ(paints.Nested, 0);
    Form5 = nullptr;
}

/// Collects Qt's warnings while alive (an ambiguous shortcut is reported as one).
struct TWarningLog
{
    // Qt takes a plain function as its message handler, so the lambda cannot capture and reaches
    // the list through this static pointer. One log can therefore be in use at a time.
    static inline QStringList* Lines = nullptr;
    QStringList lines;
    QtMessageHandler previous;
    TWarningLog()
    {
        Lines = &lines;
        // The type argument is ignored, so messages of any kind are collected, and they are not
        // passed on to the previous handler while the log is alive.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (Lines != nullptr)
                *Lines << text;
        });
    }
    ~TWarningLog()
    {
        // The old handler is put back before the pointer is cleared, and both happen before the
        // list is destroyed.
        qInstallMessageHandler(previous);
        Lines = nullptr;
    }
};

// Sends the platform's standard keys to the window and expects exactly one trigger of the matching
// entry.
TEST_F(MainWindowTest, StandardKeysRunTheirMenuEntries)
{
    form->activateWindow();
    // Qt delivers shortcuts to the active window, which the offscreen platform may not choose by
    // itself.
    QApplication::setActiveWindow(form.get());
    TWarningLog log;
    struct TCase
    {
        QKeySequence::StandardKey Key;
        QAction* Action;
    } cases[] = {{QKeySequence::Save, form->SaveSpectrum}, {QKeySequence::Open, form->OpenSpectrum},
                 {QKeySequence::Print, form->Print}, {QKeySequence::Quit, form->Beenden}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Action->text().toStdString());
        QList<QKeySequence> keys = QKeySequence::keyBindings(c.Key);
        if (keys.isEmpty() && c.Key == QKeySequence::Quit)
            keys << QKeySequence(Qt::CTRL | Qt::Key_Q); // the platform has no standard Quit key
        ASSERT_FALSE(keys.isEmpty());
        // Compares the whole list, as a platform can have several key sequences for one standard
        // key; only the first is pressed below.
        EXPECT_EQ(c.Action->shortcuts(), keys);
        const QKeySequence key = keys.front();
        int triggered = 0;
        const auto connection = QObject::connect(c.Action, &QAction::triggered, [&] { ++triggered; });
        QTest::keySequence(form.get(), key);
        // The lambda refers to this round's counter, so the connection must be gone before the
        // counter is.
        QObject::disconnect(connection);
        EXPECT_EQ(triggered, 1);
    }
    // Save and Open asked for their files (cancelled), Print for the printer, Quit ran Exit.
    EXPECT_EQ(dialogs.Script.FileDialogs.size(), 2u);
    EXPECT_EQ(exits, 1);

    // No key sequence is bound twice in the window (Qt would call it ambiguous and run
    // neither), and Qt reported nothing.
    QList<QKeySequence> bound;
    for (QAction* action : form->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            EXPECT_FALSE(bound.contains(key)) << key.toString().toStdString();
            bound << key;
        }
    // The first letter is left out so that both "Ambiguous" and "ambiguous" are found.
    EXPECT_TRUE(log.lines.filter("mbiguous").isEmpty()) << log.lines.join('\n').toStdString();
}

// The keys must follow the same state rules as the Measure button: F5 is refused while a stopped
// sweep waits for the timer, and Esc while idle must not leave the state at 3.
TEST_F(MainWindowTest, F5MeasuresEscStopsEnterInASweepFieldMeasures)
{
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    TWarningLog log;
    // F5 starts a sweep; Esc during it stops it after the tenth point.
    SetParameters("100", "2000", "10", "50");
    TEventHook hook([&] {
        // The key stops the sweep and moves the state to 3, so this condition does not hold a
        // second time.
        if (Spectrum.Spectra[1].Count == 10 && Spectrum.SweepState == 0)
            QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 10);
    EXPECT_EQ(Spectrum.SweepState, 3);
    EXPECT_EQ(form->Button1->text(), "Measure");
    // Switched off, or the sweeps below would be stopped at their tenth point as well.
    hook.Action = nullptr;

    // F5 while the stopped sweep waits for the timer, and Esc while idle, do nothing.
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 10);
    form->Timer1Timer();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(Spectrum.SweepState, 1);

    // Enter (Return or the keypad's Enter) in each of the four fields starts a sweep with
    // the fields' values.
    QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4};
    int round = 0;
    for (QLineEdit* edit : edits) {
        SCOPED_TRACE(round);
        SetParameters("100", "300", "10", "50");
        edit->setFocus();
        edit->setText(edit->text()); // unchanged values: 20 points
        // Even rounds press Return and odd rounds the keypad's Enter, so both keys are tried over
        // the four fields.
        QTest::keyClick(edit, round % 2 == 0 ? Qt::Key_Return : Qt::Key_Enter);
        EXPECT_EQ(Spectrum.Spectra[1].Count, 20);
        // The count of 20 could be left from the round before; the state shows that a new sweep
        // ran, because the timer call had set it back to 1.
        EXPECT_EQ(Spectrum.SweepState, 3);
        form->Timer1Timer();
        ++round;
    }
    // A value typed into the field is the one the sweep uses.
    form->Edit3->setFocus();
    form->Edit3->clear();
    QTest::keyClicks(form->Edit3, "20");
    QTest::keyClick(form->Edit3, Qt::Key_Return);
    EXPECT_EQ(Spectrum.FrequencyStep, 20);
    EXPECT_EQ(Spectrum.Spectra[1].Count, 10);
    form->Timer1Timer();
    EXPECT_TRUE(log.lines.filter("mbiguous").isEmpty()) << log.lines.join('\n').toStdString();
}

// With no points anywhere the command stops at a message and asks for no file name; with points it
// asks for one and writes without a further message.
TEST_F(MainWindowTest, ExportSpectraAsCsv)
{
    // Nothing to export: a message, no dialog.
    for (int k = 1; k <= 4; ++k)
        Spectrum.Spectra[static_cast<std::size_t>(k)].Count = 0;
    form->ExportSpectraCsv->trigger();
    EXPECT_TRUE(dialogs.Script.FileDialogs.empty());
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);

    SetParameters("100", "200", "10", "50");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Timer1Timer();
    QTemporaryDir dir;
    const QString path = dir.filePath("spectra.csv");
    dialogs.Script.FileNames.push_back(path);
    form->ExportSpectraCsv->trigger();
    ASSERT_EQ(dialogs.Script.FileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.Script.FileDialogs[0].DefaultExt, "csv");
    // Still the one message from the empty attempt above: a successful export is silent.
    EXPECT_EQ(dialogs.Script.Messages.size(), 1u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return at the end of each line, which is why
    // the heading is compared with it.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 12); // heading, ten points, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "frequency_Hz,spectrum_1\r");
    // The first point is start plus step, 100 + 10, written with six decimals. Slots 2 to 4 are
    // empty and get no column.
    EXPECT_TRUE(lines[1].startsWith("110.000000,"));
}

// Needs neither the rig nor the main window, so it uses no fixture.
TEST(VersionWindowTest, TextsAndPicture)
{
    TForm6 form;
    EXPECT_EQ(form.windowTitle(), "Version");
    EXPECT_EQ(form.size(), QSize(333, 230));
    QStringList texts;
    for (QLabel* label : form.findChildren<QLabel*>())
        texts << label->text();
    for (const char* t : {"Version:", "Wavelore 8.1", "Date:", "February 13, 2016"})
        EXPECT_TRUE(texts.contains(t)) << t;
    // Compares two pixels far apart: a picture filled with a single colour would have the same
    // value at both.
    const QPixmap picture = TForm6::VersionPicture();
    EXPECT_EQ(picture.size(), QSize(300, 100));
    const QImage image = picture.toImage();
    EXPECT_NE(image.pixel(5, 95), image.pixel(235, 12)); // not a blank picture

    // The picture and the Close button come with the first show, and only once.
    form.show();
    ASSERT_EQ(form.findChildren<QDialogButtonBox*>().size(), 1);
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(300, 100));
    form.hide();
    // The second show must find the picture and the button box in place; adding them again would
    // give two boxes or change the window's size.
    form.show();
    EXPECT_EQ(form.findChildren<QDialogButtonBox*>().size(), 1);
    EXPECT_EQ(form.size(), QSize(333, 230));
    form.findChildren<QDialogButtonBox*>().front()->button(QDialogButtonBox::Close)->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
