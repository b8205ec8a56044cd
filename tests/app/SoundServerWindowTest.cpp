// SoundServerWindowTest.cpp -- the main window and Configure Soundcard on a private
// PulseAudio test server (tools/start-test-sound-server), in real time: the user's volumes
// stay as they were, and a server that goes away mid-sweep and comes back. Skips when
// PULSE_SERVER is not set (no sound server tests wanted).
#include "app/Unit1.h"
#include "audio/UnitMyBass.h"
#include "audio/UnitPulseAudio.h"
#include "audio/ui/Unit7.h"
#include "measure/UnitSpectrum.h"
#include "support/PrivateSoundServer.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

/// Lets the windows' timers and events run for up to `seconds` of real time, or until `done`.
void RunEventsFor(double seconds, const std::function<bool()>& done = [] { return false; })
{
    const auto start = Steady::now();
    while (!done() && SecondsSince(start) < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class SoundServerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "PULSE_SERVER is not set: start tools/start-test-sound-server and export its address";
        server = std::make_unique<TPrivateServer>();
        ASSERT_TRUE(server->Running());
        MyBass.ExitProgram = [] {};
    }
    void TearDown() override
    {
        form7.reset();
        Form7 = nullptr;
        form.reset();
        MyBass.Shutdown();
        QCoreApplication::processEvents();
        server.reset();
    }
    /// The main window as the program creates it: it probes for the server and starts the
    /// recording on it.
    void StartMainWindow()
    {
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        ASSERT_NE(dynamic_cast<TPulseAudio*>(MyBass.Layer()), nullptr) << "the main window did not choose the server";
        ASSERT_TRUE(MyBass.Ready);
    }
    void SetParameters(const char* start, const char* stop, const char* step, const char* time)
    {
        form->Edit1->setText(start);
        form->Edit2->setText(stop);
        form->Edit3->setText(step);
        form->Edit4->setText(time);
    }

    TScopedScriptedDialogs dialogs;
    std::unique_ptr<TPrivateServer> server;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm7> form7;
};

TEST_F(SoundServerWindowTest, StartConfigureSoundcardAndTimersLeaveTheUsersVolumes)
{
    struct TCase
    {
        int Output, Input;
    };
    for (const TCase& c : {TCase{15, 50}, TCase{50, 15}}) {
        SCOPED_TRACE("output " + std::to_string(c.Output) + " %, input " + std::to_string(c.Input) + " %");
        server->Pactl("set-sink-volume @DEFAULT_SINK@ " + std::to_string(c.Output) + "%");
        server->Pactl("set-source-volume @DEFAULT_SOURCE@ " + std::to_string(c.Input) + "%");
        ASSERT_EQ(PercentOf(server->Pactl("get-sink-volume @DEFAULT_SINK@")), c.Output);

        StartMainWindow();
        if (HasFatalFailure())
            return;
        form7 = std::make_unique<TForm7>();
        Form7 = form7.get();
        form->ConfigureSoundCard->trigger(); // the menu item shows the window
        ASSERT_TRUE(form7->isVisible());
        RunEventsFor(2.0); // the main window's timer four times, Configure Soundcard's twice

        EXPECT_EQ(form->TrackBar1->value(), c.Output);
        EXPECT_EQ(form7->TrackBar2->value(), c.Output);
        EXPECT_EQ(form7->TrackBar1->value(), c.Input);
        EXPECT_EQ(PercentOf(server->Pactl("get-sink-volume @DEFAULT_SINK@")), c.Output);
        EXPECT_EQ(PercentOf(server->Pactl("get-source-volume @DEFAULT_SOURCE@")), c.Input);
        EXPECT_TRUE(dialogs.Script.Messages.empty()) << dialogs.Script.Texts().join("; ").toStdString();

        form7.reset();
        Form7 = nullptr;
        form.reset();
        MyBass.Shutdown();
        QCoreApplication::processEvents();
        // Shutting down moves nothing either.
        EXPECT_EQ(PercentOf(server->Pactl("get-sink-volume @DEFAULT_SINK@")), c.Output);
        EXPECT_EQ(PercentOf(server->Pactl("get-source-volume @DEFAULT_SOURCE@")), c.Input);
    }
}

TEST_F(SoundServerWindowTest, ServerKilledMidSweepSaysSoOnceAndTheNextSweepWorksOnceItIsBack)
{
    StartMainWindow();
    if (HasFatalFailure())
        return;
    // 1000 Hz to 1800 Hz in 10 Hz steps of 50 ms: 4 s; the server dies half a second in.
    SetParameters("1000", "1800", "10", "50");
    bool killed = false;
    Steady::time_point killedAt;
    QTimer::singleShot(500, form.get(), [&] {
        server->Kill();
        killedAt = Steady::now();
        killed = true;
    });
    form->Button1Click(); // returns once the sweep has ended
    ASSERT_TRUE(killed) << "the sweep ended before the server went away";
    // How long the sweep went on after the server died: a figure, not a check.
    RecordProperty("sweep_end_after_kill_ms", static_cast<int>(1000 * SecondsSince(killedAt)));
    EXPECT_LT(Spectrum.ActiveSlot().Count, 80);

    // The main window's timer finds the server gone, says so and gives the button back.
    RunEventsFor(3.0, [&] { return !dialogs.Script.Messages.empty() && form->Button1->text() == "Measure"; });
    RunEventsFor(1.0); // however often the timer runs meanwhile, the message comes once
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u) << dialogs.Script.Texts().join("; ").toStdString();
    EXPECT_EQ(dialogs.Script.Messages[0].Text, TMyBass::kDeviceLostText);
    EXPECT_EQ(Spectrum.SweepState, SweepIdle);
    EXPECT_EQ(Spectrum.ToneState, ToneIdle);
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_FALSE(MyBass.Ready);
    const std::int32_t pointsKept = Spectrum.ActiveSlot().Count;

    // Measure while nothing records says why and leaves everything idle.
    form->Button1Click();
    ASSERT_EQ(dialogs.Script.Messages.size(), 2u);
    EXPECT_TRUE(dialogs.Script.Messages[1].Text.startsWith("No input is recording"));
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(Spectrum.SweepState, SweepIdle);
    EXPECT_EQ(Spectrum.ActiveSlot().Count, pointsKept);
    // So does a click on the chart, which would play a tone.
    double x = 1200, y = 0;
    form->SpectrumChartClick(x, y);
    ASSERT_EQ(dialogs.Script.Messages.size(), 3u);
    EXPECT_TRUE(dialogs.Script.Messages[2].Text.startsWith("No sound device plays"));
    EXPECT_EQ(Spectrum.ToneState, ToneIdle);

    // Back on the same address: the timers bring the recording back, nothing else done.
    ASSERT_TRUE(server->Start());
    RunEventsFor(3.0 * TMyBass::kReconnectIntervalMs / 1000.0, [] { return MyBass.Ready; });
    ASSERT_TRUE(MyBass.Ready);
    EXPECT_TRUE(MyBass.IsRecording());
    EXPECT_EQ(Spectrum.ActiveSlot().Count, pointsKept);
    const std::uint64_t framesBefore = MyBass.Layer()->RecordedFrames(MyBass.RecordChannel);
    RunEventsFor(4.0, [&] { return MyBass.Layer()->RecordedFrames(MyBass.RecordChannel) > framesBefore; });
    EXPECT_GT(MyBass.Layer()->RecordedFrames(MyBass.RecordChannel), framesBefore);

    // A short sweep from the main window stores every step's point.
    SetParameters("1000", "1500", "100", "50");
    form->Button1Click();
    const TMessdaten& slot = Spectrum.ActiveSlot();
    ASSERT_EQ(slot.Count, 5);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_DOUBLE_EQ(slot.X[k], 1000 + 100.0 * k);
        // The recording hears the tone through the monitor (about 7.5; silence reads 0).
        EXPECT_GT(slot.Y[k], 1.0) << "step " << k;
    }
    RunEventsFor(2.0, [&] { return form->Button1->text() == "Measure"; });
    EXPECT_EQ(form->Button1->text(), "Measure");
    EXPECT_EQ(Spectrum.SweepState, SweepIdle);
    EXPECT_EQ(dialogs.Script.Messages.size(), 3u) << dialogs.Script.Texts().join("; ").toStdString();
}

TEST_F(SoundServerWindowTest, ServerKilledDuringAToneSaysSoOnceAndLeavesTheToneIdle)
{
    StartMainWindow();
    if (HasFatalFailure())
        return;
    bool killed = false;
    QTimer::singleShot(500, form.get(), [&] {
        server->Kill();
        killed = true;
    });
    double x = 1000, y = 0;
    form->SpectrumChartClick(x, y); // a 10 s tone; returns once it has ended
    ASSERT_TRUE(killed);
    RunEventsFor(3.0, [&] { return !dialogs.Script.Messages.empty(); });
    RunEventsFor(1.0);
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u) << dialogs.Script.Texts().join("; ").toStdString();
    EXPECT_EQ(dialogs.Script.Messages[0].Text, TMyBass::kDeviceLostText);
    EXPECT_EQ(Spectrum.ToneState, ToneIdle);
    EXPECT_EQ(Spectrum.SweepState, SweepIdle);
    EXPECT_EQ(form->Button1->text(), "Measure");
}

} // namespace
