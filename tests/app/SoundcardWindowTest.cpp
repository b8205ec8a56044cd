// SoundcardWindowTest.cpp -- the Configure Soundcard window and the two live views on
// the simulated resonator.
#include "support/SimulatedRig.h"
#include "measure/ui/Unit2.h"
#include "measure/ui/Unit3.h"
#include "audio/ui/Unit7.h"
#include "audio/UnitMyBass.h"
#include "audio/UnitSimulatedAudio.h"
#include "chart/ui/UnitPlotFunction.h"
#include "common/UnitClock.h"
#include "support/ScriptedDialogs.h"
#include "measure/UnitSpectrum.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the sound card window and the two live views against a simulated resonator in virtual time.
// The fixture starts the global MyBass engine on a backend with three inputs and stops it after
// each test. Most tests stop the form's timer and call its handler by hand, so a refresh happens
// at a known moment. Changes then travel both ways: from the engine to the controls on a refresh,
// and from a control to the simulator, which is read back directly.
class AudioWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The inputs must be in place before the rig starts, because the start picks the recording
        // input from them.
        auto backend = std::make_unique<TSimulatedAudio>();
        // Three inputs: 0 and 2 on, 1 off; the recording runs on the last one switched on.
        backend->SetInputs({{"Microphone", kInputTypeMic, true, 0.5f, true},
                            {"Line-in", kInputTypeLine, false, 0.25f, false},
                            {"CD", kInputTypeCD, true, 0.75f, true}});
        simulator = StartSimulatedRig(clock, std::move(backend));
        ASSERT_TRUE(MyBass.Ready);
    }
    void TearDown() override
    {
        StopSimulatedRig();
    }

    TScopedScriptedDialogs dialogs;
    TVirtualClock clock;
    // Not an owner: the backend moves into the rig in SetUp. A test that installs another backend
    // must not use this pointer afterwards.
    TSimulatedAudio* simulator = nullptr;
};

using SoundcardWindowTest = AudioWindowTest;

TEST_F(SoundcardWindowTest, CreationListsInputsAndShowsTheSelectedOne)
{
    TForm7 form;
    form.Timer1->stop();
    EXPECT_EQ(form.windowTitle(), "Configure Soundcard");
    ASSERT_EQ(form.ComboBox1->count(), 3);
    EXPECT_EQ(form.ComboBox1->itemText(1), "Line-in");
    // Item 2 is the last input switched on, and its volume of 0.75 puts the bar at 75.
    EXPECT_EQ(form.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(form.Label3->text(), "Analog CD");
    EXPECT_EQ(form.TrackBar1->value(), 75);
    EXPECT_EQ(form.Label5->text(), "Device: Simulated resonator");
    EXPECT_EQ(form.Button1->text(), "Close");
}

TEST_F(SoundcardWindowTest, ChoosingAnInputSwitchesOnlyThatOneOn)
{
    TForm7 form;
    form.Timer1->stop();
    form.ComboBox1->setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, so without this line the form would show the
    // new item but switch no input.
    emit form.ComboBox1->activated(1); // what a choice by the user sends
    const auto& inputs = simulator->Inputs();
    EXPECT_FALSE(inputs[0].On);
    EXPECT_TRUE(inputs[1].On);
    EXPECT_FALSE(inputs[2].On);
    EXPECT_EQ(form.Label3->text(), "Line-in");
    EXPECT_EQ(form.TrackBar1->value(), 25);

    // Sensitivity: position / 100 goes to the chosen input.
    form.TrackBar1->setValue(40);
    // Position 40 becomes 0.4 on input 1, while input 0 keeps the 0.5 it was created with.
    EXPECT_FLOAT_EQ(simulator->Inputs()[1].Volume, 0.4f);
    EXPECT_FLOAT_EQ(simulator->Inputs()[0].Volume, 0.5f);
}

TEST_F(SoundcardWindowTest, RefreshFollowsTheSoundCardOnlyWhileVisible)
{
    TForm7 form;
    form.Timer1->stop();
    MyBass.SetOutputVolume(0.63);
    form.Timer1Timer(); // hidden: nothing read
    const int before = form.TrackBar2->value();
    EXPECT_NE(before, 63);

    form.show(); // showing refreshes at once
    EXPECT_EQ(form.TrackBar2->value(), 63);
    MyBass.SetOutputVolume(0.2);
    form.Timer1Timer();
    EXPECT_EQ(form.TrackBar2->value(), 20);
    form.TrackBar2->setValue(90);
    EXPECT_NEAR(MyBass.GetOutputVolume(), 0.9, 1e-6);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SoundcardWindowTest, NoInputSwitchedOnPassesMinusOne)
{
    // The fixture has already started a recording, so the engine is shut down before it gets a
    // backend whose only input is off.
    MyBass.Shutdown();
    auto backend = std::make_unique<TSimulatedAudio>();
    backend->SetInputs({{"Microphone", kInputTypeMic, false, 0.5f, true}});
    MyBass.UseBackend(std::move(backend));
    MyBass.StartAudio(nullptr);
    EXPECT_FALSE(MyBass.Ready);
    EXPECT_TRUE(dialogs.Script.Showed("Cannot start recording"));

    TForm7 form;
    form.Timer1->stop();
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form.Label3->text(), "Undefined");
    EXPECT_EQ(form.TrackBar1->value(), 1); // level 0 for index -1, clamped to the bar
}

using LiveViewTest = AudioWindowTest;

TEST_F(LiveViewTest, FftViewShowsAnInjectedSineNearBin23)
{
    TForm3 form;
    form.Timer1->stop();
    EXPECT_EQ(form.windowTitle(), "Live FFT of Input Signal");
    EXPECT_EQ(Spectrum.LiveFftChart, form.Chart);
    simulator->SetInjectedSine(1000, 0.5);
    // 100 ms give 4410 recorded frames, more than the 1024 that one transform needs.
    clock.SleepMillis(100);
    form.show();
    const TData& data = form.Chart->Data[1];
    ASSERT_EQ(data.Count, 511);
    // The search covers bins 1 to 511 and leaves out bin 0. 1000 Hz lies at 1000 / 44100 * 1024 =
    // 23.2, so bin 23 wins; its own frequency is 23 * 44100 / 1024 = 990.527 Hz.
    const auto peak = std::max_element(data.Y.begin() + 1, data.Y.begin() + 512) - data.Y.begin();
    EXPECT_EQ(peak, 23);
    EXPECT_NEAR(data.X[23], 990.527, 0.001);
    EXPECT_EQ(form.Chart->Axis.XCaption, "Frequency");
    EXPECT_EQ(form.Chart->Axis.XUnit, "Hz");
}

TEST_F(LiveViewTest, SignalViewReadsOnlyWhileVisible)
{
    TForm2 form;
    form.Timer1->stop();
    EXPECT_EQ(form.windowTitle(), "Live Image of Input Signal ");
    simulator->SetInjectedSine(1000, 0.5);
    clock.SleepMillis(100);
    const std::int32_t defaultCount = form.Chart->Data[1].Count;
    form.Timer1Timer(); // hidden
    EXPECT_EQ(form.Chart->Data[1].Count, defaultCount);

    form.show();
    const TData& data = form.Chart->Data[1];
    // Count is the last index, not the number of points: indices 0 to 1023 hold 1024 samples,
    // spaced 1 / 44100 s apart.
    ASSERT_EQ(data.Count, 1023);
    EXPECT_EQ(data.X[1], 1 / 44100.0);
    EXPECT_EQ(form.Chart->Axis.XCaption, "Time");
    EXPECT_EQ(form.Chart->Axis.XUnit, "s");
    const double top = *std::max_element(data.Y.begin(), data.Y.begin() + 1024);
    EXPECT_GT(top, 0.1);
    EXPECT_LT(top, 1.0);
}

TEST_F(LiveViewTest, NotReadyLeavesTheChartAtItsDefaults)
{
    MyBass.Ready = false;
    TForm3 form;
    form.Timer1->stop();
    const std::int32_t defaultCount = form.Chart->Data[1].Count;
    const auto capacity = form.Chart->Data[1].X.size();
    form.show();
    form.Timer1Timer();
    EXPECT_EQ(form.Chart->Data[1].Count, defaultCount);
    EXPECT_EQ(form.Chart->Data[1].X.size(), capacity);
    // MyBass is shared by all tests, so the flag is put back before the fixture stops the rig.
    MyBass.Ready = true;
}

} // namespace
