// PulseAudioTest.cpp -- the PulseAudio backend against a real server with null devices
// (tools/start-test-sound-server: sink "Lab" whose monitor is the default source, null
// sources "Microphone" and "Line-In"). Skips when PULSE_SERVER is not set.
#include "support/PrivateSoundServer.h"
#include "support/ScriptedDialogs.h"
#include "AudioTestSupport.h"
#include "audio/UnitPulseAudio.h"

#include <QTemporaryDir>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

#define REQUIRE_SOUND_SERVER()                                                                                   \
    do {                                                                                                         \
        if (std::getenv("PULSE_SERVER") == nullptr)                                                              \
            GTEST_SKIP() << "PULSE_SERVER is not set: start tools/start-test-sound-server and export its address"; \
    } while (0)

/// Starts `bass` on PulseAudio; whether it is ready.
bool StartOnPulseAudio(TMyBass& bass)
{
    bass.UseBackend(std::make_unique<TPulseAudio>());
    bass.StartAudio();
    return bass.Ready;
}

/// The engine on the real server, in real time.
class PulseEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClock(nullptr);
        bass.ExitProgram = [this] { ++exits; };
    }
    void TearDown() override { bass.Shutdown(); }

    /// Starts the engine on PulseAudio and waits (up to 4 s: the null sink's first block can
    /// take 2 s) until recorded data arrives.
    bool StartAndWaitForInput()
    {
        if (!StartOnPulseAudio(bass))
            return false;
        const auto start = Steady::now();
        while (bass.Layer()->Ring().FramesWritten() == 0 && SecondsSince(start) < 4.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return bass.Layer()->Ring().FramesWritten() > 0;
    }
    int IndexOf(const std::vector<std::string>& names, const std::string& name)
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    TScopedScriptedDialogs dialogs;
    TMyBass bass;
    int exits = 0;
};

} // namespace

TEST_F(PulseEngine, ProbeFindsTheServerAndStartAudioChoosesIt)
{
    REQUIRE_SOUND_SERVER();
    EXPECT_TRUE(TPulseAudio::ServerAnswers());
    bass.StartAudio(); // no backend given: it probes
    EXPECT_TRUE(dialogs.Script.Messages.empty()) << dialogs.Script.Texts().join("; ").toStdString();
    EXPECT_TRUE(bass.Ready);
    EXPECT_TRUE(bass.IsRecording());
    EXPECT_EQ(bass.DeviceName(), "Lab");
    EXPECT_NE(dynamic_cast<TPulseAudio*>(bass.Layer()), nullptr);
}

TEST(PulseProbe, NoServerMeansNoAnswerQuickly)
{
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string restore = saved ? saved : "";
    QTemporaryDir dir;
    setenv("PULSE_SERVER", ("unix:" + dir.path().toStdString() + "/nobody-here").c_str(), 1);
    const auto start = Steady::now();
    EXPECT_FALSE(TPulseAudio::ServerAnswers());
    EXPECT_LT(SecondsSince(start), 2.5);
    if (saved)
        setenv("PULSE_SERVER", restore.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

TEST_F(PulseEngine, InputsAreTheServersSourcesAndSwitchingMovesTheRecording)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(StartAndWaitForInput());
    std::vector<std::string> names;
    int selected = -1;
    bass.ListInputs(names, selected);
    const int monitor = IndexOf(names, "Monitor of Lab");
    const int mic = IndexOf(names, "Microphone");
    const int line = IndexOf(names, "Line-In");
    ASSERT_GE(monitor, 0);
    ASSERT_GE(mic, 0);
    ASSERT_GE(line, 0);
    EXPECT_EQ(selected, monitor); // the default source is the one recorded
    EXPECT_EQ(bass.InputKindName(monitor), "Wave/pcm");
    EXPECT_EQ(bass.InputKindName(mic), "Microphone");
    EXPECT_EQ(bass.InputKindName(line), "Line-in");

    // A tone on the sink reaches the monitor, not the (silent) microphone.
    ASSERT_TRUE(bass.SynthesizeTone(3, 1000));
    bass.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<float> fft(kFFTValues);
    ASSERT_TRUE(bass.GetFFT(fft.data()));
    EXPECT_GT(BandAmplitude(fft, 1000), 1.0);

    bass.SelectInput(mic);
    names.clear();
    selected = -1;
    bass.ListInputs(names, selected);
    EXPECT_EQ(selected, mic);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(bass.GetFFT(fft.data()));
    EXPECT_LT(BandAmplitude(fft, 1000), 0.01);
    EXPECT_TRUE(bass.IsRecording());

    bass.SelectInput(monitor);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(bass.GetFFT(fft.data()));
    EXPECT_GT(BandAmplitude(fft, 1000), 1.0);
    bass.StopPlayback();

    // Levels are the source's and the sink's volumes on the mixer's scale.
    bass.SetInputLevel(line, 0.5);
    EXPECT_NEAR(bass.GetInputLevel(line), 0.5, 0.01);
    bass.SetInputLevel(line, 1.0);
    bass.SelectInput(monitor);
    bass.SetOutputVolume(0.25);
    EXPECT_NEAR(bass.GetOutputVolume(), 0.25, 0.01);
    bass.SetOutputVolume(1.0);
    EXPECT_NEAR(bass.GetOutputVolume(), 1.0, 0.01);
    // Index -1 and past the end: harmless.
    EXPECT_EQ(bass.InputKindName(-1), "Undefined");
    EXPECT_EQ(bass.GetInputLevel(static_cast<int>(names.size())), 0.0);
    bass.SelectInput(-1);
    EXPECT_TRUE(bass.IsRecording());
}

TEST_F(PulseEngine, LoopbackToneReadsBin23AndThePositionEndsAtTheImageSize)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(StartAndWaitForInput());
    std::vector<std::string> names;
    int selected = -1;
    bass.ListInputs(names, selected);
    const int monitor = IndexOf(names, "Monitor of Lab");
    ASSERT_GE(monitor, 0);
    bass.SelectInput(monitor);

    ASSERT_TRUE(bass.SynthesizeTone(1, 1000));
    bass.Play();
    // The input recorded by the instant a byte of the tone is heard never holds the tone
    // ahead of it: while the first 1024 samples are heard, the frames ending at that instant
    // are mostly silence; half a second in, they are all tone.
    std::vector<float> fft(kFFTValues);
    std::int32_t position = 0;
    std::uint64_t frame = 0;
    bool sawStart = false, sawMiddle = false;
    while (!bass.IsStopped() && !(sawStart && sawMiddle)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!bass.PositionSnapshot(position, frame))
            continue;
        const bool start = position > 0 && position < 2 * 256;
        const bool middle = position > 44100 && !sawMiddle;
        if (!start && !middle)
            continue;
        TMyBass::TPastRead read;
        while ((read = bass.GetFFTEndingAt(fft.data(), frame)) == TMyBass::TPastRead::NotYetRecorded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(read, TMyBass::TPastRead::Read);
        if (start) {
            sawStart = true;
            // At most 256 of 1024 frames can hold the tone: a quarter of the full reading.
            EXPECT_LT(fft[2 * 23], 0.03) << "input ahead of the heard output at byte " << position;
        } else {
            sawMiddle = true;
            EXPECT_EQ(PeakBin(fft), 23);
            EXPECT_GT(fft[2 * 23], 0.03); // 4000/32768 full scale: about 0.06 in the centre bin
        }
    }
    EXPECT_TRUE(sawMiddle);
    const auto waitEnd = Steady::now();
    while (!bass.IsStopped() && SecondsSince(waitEnd) < 5.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_EQ(bass.PlayPosition(), static_cast<std::int32_t>(bass.SynthBuffer.size()));
}

namespace {

/// Plays a sweep and reads every step's FFT from the input that ends where that step ended
/// in the heard output, however late the poll comes. Returns, for each step but the last,
/// the sweep's frequency at the middle of that input and the peak frequency read there
/// (the last step ends with playback and is read after the end).
/// As the sweep loop does, it reads the steps still unread when playback ended (an idle
/// null sink may take a short image at once and report it heard) from the last play
/// position tied to the input while playing.
std::vector<std::pair<double, double>> SweepReadingEachStep(TMyBass& bass, double start, double stop, double step,
                                                            double timeMs)
{
    std::vector<std::pair<double, double>> steps;
    if (!bass.SynthesizeSweep(start, stop, step, timeMs))
        return steps;
    bass.Play();
    std::vector<float> fft(kFFTValues);
    const int count = static_cast<int>(std::lround((stop - start) / step));
    std::int32_t position = 0;
    std::uint64_t frame = 0;
    bool tied = false;
    for (int k = 1; k < count; ++k) {
        const std::int64_t target = 44 + 2 * static_cast<std::int64_t>(std::nearbyint(k * 44100.0 * timeMs / 1000));
        bool ended = false;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::int32_t heard = 0;
            std::uint64_t inputFrame = 0;
            const bool snapped = bass.PositionSnapshot(heard, inputFrame);
            ended = bass.IsStopped();
            if (snapped && !ended) {
                position = heard;
                frame = inputFrame;
                tied = true;
            }
        } while (!ended && !(tied && position > target));
        if (!tied)
            return steps;
        const std::int64_t end = static_cast<std::int64_t>(frame) + (target - position) / 2;
        const std::uint64_t endFrame = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        TMyBass::TPastRead read;
        while ((read = bass.GetFFTEndingAt(fft.data(), endFrame)) == TMyBass::TPastRead::NotYetRecorded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (read != TMyBass::TPastRead::Read)
            return steps;
        // The sweep's frequency rises linearly in time, so the transform of the 1024 frames
        // before the step's end peaks at the frequency of their middle, 512 frames before it.
        const double framesPerStep = 44100.0 * timeMs / 1000;
        steps.emplace_back(start + step * (k - 512 / framesPerStep), PeakBin(fft) * 44100.0 / 1024);
    }
    return steps;
}

} // namespace

TEST_F(PulseEngine, EachFiftyMillisecondStepReadsItsOwnFrequency)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(StartAndWaitForInput());
    std::vector<std::string> names;
    int selected = -1;
    bass.ListInputs(names, selected);
    bass.SelectInput(IndexOf(names, "Monitor of Lab"));
    // 500 Hz per 50 ms step, 10 Hz per ms: half a step is an input 25 ms off the heard output,
    // either way.
    const double step = 500;
    const auto steps = SweepReadingEachStep(bass, 1000, 8000, step, 50);
    ASSERT_EQ(steps.size(), 13u);
    for (const auto& [frequency, peak] : steps)
        EXPECT_LT(std::abs(peak - frequency), step / 2) << "window centred at " << frequency << " Hz read " << peak << " Hz";
}

namespace {

/// Calls CheckDevice as the main window's timer would, every 100 ms, until `done` or `seconds` pass.
template <class Done>
void PollDevice(TMyBass& bass, double seconds, Done done)
{
    const auto start = Steady::now();
    while (!done() && SecondsSince(start) < seconds) {
        bass.CheckDevice();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

TEST(PulseServerGone, KilledMidSweepSaysSoOnceAndResumesWhenTheServerIsBack)
{
    REQUIRE_SOUND_SERVER();
    TPrivateServer server;
    ASSERT_TRUE(server.Running());
    TScopedScriptedDialogs dialogs;
    TMyBass bass;
    bass.ExitProgram = [] {};
    ASSERT_TRUE(StartOnPulseAudio(bass));
    ASSERT_TRUE(bass.SynthesizeSweep(1000, 2000, 10, 50)); // 5 s
    bass.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(bass.IsPlaying());
    server.Kill();

    const auto killed = Steady::now();
    while (bass.IsPlaying() && SecondsSince(killed) < 4.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(bass.IsPlaying());
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_LT(SecondsSince(killed), 2.0);
    EXPECT_FALSE(bass.IsRecording());
    EXPECT_TRUE(bass.DeviceLost());

    // The timer's check says so once, however often it runs while the server is away.
    PollDevice(bass, 1.0, [] { return false; });
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u) << dialogs.Script.Texts().join("; ").toStdString();
    EXPECT_EQ(dialogs.Script.Messages[0].Text, TMyBass::kDeviceLostText);
    EXPECT_FALSE(bass.Ready);
    EXPECT_TRUE(bass.DeviceLost());

    // Everything afterwards answers at once.
    const auto after = Steady::now();
    std::vector<float> fft(kFFTValues);
    EXPECT_FALSE(bass.GetFFT(fft.data()));
    std::int32_t position = 0;
    std::uint64_t frame = 0;
    EXPECT_FALSE(bass.PositionSnapshot(position, frame));
    bass.SetOutputVolume(0.5);
    EXPECT_EQ(bass.GetOutputVolume(), 0.0);
    bass.SelectInput(0);
    bass.Play();
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_LT(SecondsSince(after), 1.0);

    // Back on the same address: the recording runs again with nothing else done.
    ASSERT_TRUE(server.Start());
    PollDevice(bass, 3.0 * TMyBass::kReconnectIntervalMs / 1000.0, [&] { return bass.Ready; });
    ASSERT_TRUE(bass.Ready);
    EXPECT_FALSE(bass.DeviceLost());
    EXPECT_TRUE(bass.IsRecording());
    EXPECT_EQ(dialogs.Script.Messages.size(), 1u);
    const std::uint64_t framesBefore = bass.Layer()->RecordedFrames(bass.RecordChannel);
    const auto waitData = Steady::now();
    while (bass.Layer()->RecordedFrames(bass.RecordChannel) == framesBefore && SecondsSince(waitData) < 4.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(bass.Layer()->RecordedFrames(bass.RecordChannel), framesBefore);

    // And a sweep measures every step again.
    const auto steps = SweepReadingEachStep(bass, 1000, 4000, 500, 50);
    ASSERT_EQ(steps.size(), 5u);
    for (const auto& [frequency, peak] : steps)
        EXPECT_LT(std::abs(peak - frequency), 250.0) << "window centred at " << frequency << " Hz read " << peak << " Hz";
    bass.Shutdown();
}

TEST(PulseVolumes, WholePercentsStayAsTheyWereAndReadAsTheMixerShowsThem)
{
    REQUIRE_SOUND_SERVER();
    TPrivateServer server;
    ASSERT_TRUE(server.Running());
    struct TCase
    {
        int Output, Input;
    };
    for (const TCase& c : {TCase{15, 50}, TCase{50, 15}, TCase{100, 1}}) {
        SCOPED_TRACE("output " + std::to_string(c.Output) + " %, input " + std::to_string(c.Input) + " %");
        server.Pactl("set-sink-volume lab " + std::to_string(c.Output) + "%");
        server.Pactl("set-source-volume lab.monitor " + std::to_string(c.Input) + "%");
        TScopedScriptedDialogs dialogs;
        TMyBass bass;
        bass.ExitProgram = [] {};
        ASSERT_TRUE(StartOnPulseAudio(bass));
        std::vector<std::string> names;
        int selected = -1;
        bass.ListInputs(names, selected);
        ASSERT_GE(selected, 0);
        // What the bars show, and what their write-back in hundredths sends.
        const int output = static_cast<int>(std::nearbyint(100 * bass.GetOutputVolume()));
        const int input = static_cast<int>(std::nearbyint(100 * bass.GetInputLevel(selected)));
        EXPECT_EQ(output, c.Output);
        EXPECT_EQ(input, c.Input);
        for (int tick = 0; tick < 3; ++tick) {
            bass.SetOutputVolume(output / 100.0);
            bass.SetInputLevel(selected, input / 100.0);
        }
        bass.Shutdown();
        EXPECT_EQ(PercentOf(server.Pactl("get-sink-volume lab")), c.Output);
        EXPECT_EQ(PercentOf(server.Pactl("get-source-volume lab.monitor")), c.Input);
    }
}
