// PulseAudioTest.cpp -- the PulseAudio backend against a real server with null devices
// (tools/start-test-sound-server: sink "Lab" whose monitor is the default source, null
// sources "Microphone" and "Line-In"). Skips when PULSE_SERVER is not set.
#include "AudioTestSupport.h"
#include "audio/UnitPulseAudio.h"

#include <QTemporaryDir>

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
        bass.UseBackend(std::make_unique<TPulseAudio>());
        bass.StartAudio();
        if (!bass.Ready)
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

    // Levels are the source's and the sink's linear volumes.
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

TEST_F(PulseEngine, LoopbackToneReadsBin23AndThePositionRunsInRealTime)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(StartAndWaitForInput());
    bass.SelectInput(0); // the default source is the monitor of Lab; make sure of it
    std::vector<std::string> names;
    int selected = -1;
    bass.ListInputs(names, selected);
    const int monitor = IndexOf(names, "Monitor of Lab");
    ASSERT_GE(monitor, 0);
    bass.SelectInput(monitor);
    bass.SetOutputVolume(1.0);

    ASSERT_TRUE(bass.SynthesizeTone(2, 1000));
    std::vector<float> samples(kSampleValues);
    bass.Play();
    const auto played = Steady::now();
    // Loopback delay: how far the newest recorded frame lags the frame the position says is
    // heard. Counted in frames while the tone's start is inside the newest 1024 frames.
    double worstMs = -1, sumMs = 0;
    int reads = 0;
    while (SecondsSince(played) < 1.0 && reads < 20) {
        const std::int32_t heard = bass.PlayPosition() / 2;
        ASSERT_TRUE(bass.GetSampleData(samples.data()));
        int first = -1;
        for (int k = 0; k < 1024 && first < 0; ++k)
            if (std::abs(samples[2 * k]) > 0.02f)
                first = k;
        if (first > 0) {
            const double lagMs = (heard - (1024 - first)) / 44.1;
            worstMs = std::max(worstMs, lagMs);
            sumMs += lagMs;
            ++reads;
        } else if (first == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    ASSERT_GT(reads, 0) << "the tone never reached the recording";
    std::printf("[ loopback ] newest input lags the heard position by %.1f ms on average, %.1f ms at most "
                "(%d reads); playback buffer %u bytes\n",
                sumMs / reads, worstMs, reads,
                static_cast<TPulseAudio*>(bass.Layer())->PlaybackBufferBytes());
    RecordProperty("loopback_ms_mean", static_cast<int>(std::lround(sumMs / reads)));
    EXPECT_LT(worstMs, 15.0);
    EXPECT_GT(worstMs, -5.0); // the input cannot run ahead of what is heard

    // Real-time rate over one second.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = Steady::now();
    const std::int32_t p0 = bass.PlayPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::int32_t p1 = bass.PlayPosition();
    const double rate = (p1 - p0) / SecondsSince(t0);
    std::printf("[ loopback ] position advanced %.0f bytes/s (88200 expected)\n", rate);
    EXPECT_NEAR(rate, 88200, 88200 * 0.03);

    std::vector<float> fft(kFFTValues);
    ASSERT_TRUE(bass.GetFFT(fft.data()));
    EXPECT_NEAR(PeakBin(fft), 23, 1);
    // 4000/32768 full scale through a unity path: about 0.06 in the centre bin.
    EXPECT_GT(fft[2 * 23], 0.03);

    const auto waitEnd = Steady::now();
    while (!bass.IsStopped() && SecondsSince(waitEnd) < 3.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_EQ(bass.PlayPosition(), static_cast<std::int32_t>(bass.SynthBuffer.size()));
    EXPECT_NEAR(SecondsSince(played), 2.0, 0.3);
}

TEST_F(PulseEngine, EachFiftyMillisecondStepReadsItsOwnFrequency)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(StartAndWaitForInput());
    std::vector<std::string> names;
    int selected = -1;
    bass.ListInputs(names, selected);
    bass.SelectInput(IndexOf(names, "Monitor of Lab"));
    // 500 Hz per 50 ms step: the previous step's frequency lies 11.6 bins lower.
    const double start = 1000, stop = 8000, step = 500, time = 50;
    ASSERT_TRUE(bass.SynthesizeSweep(start, stop, step, time));
    bass.Play();
    double frequency = start;
    int own = 0, total = 0;
    std::vector<float> fft(kFFTValues);
    while (bass.IsPlaying()) {
        frequency += step;
        const double target = 44 + 2 * std::nearbyint((frequency - start) / step * 44100 * time / 1000);
        std::int32_t position = 0;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            position = bass.PlayPosition();
        } while (!(position > target) && !bass.IsStopped());
        if (bass.IsStopped())
            break; // the last step is read after the end, from silence on its way in
        ASSERT_TRUE(bass.GetFFT(fft.data()));
        const double peak = PeakBin(fft) * 44100.0 / 1024;
        ++total;
        if (std::abs(peak - frequency) < std::abs(peak - (frequency - step)))
            ++own;
        else
            std::printf("[ sweep ] step at %.0f Hz read its peak at %.0f Hz\n", frequency, peak);
    }
    EXPECT_GE(total, 10);
    // One or two steps may read stale input when the machine stalls the recording thread.
    EXPECT_GE(own, total - 2) << own << " of " << total << " steps read their own frequency";
}

TEST(PulseServerGone, KillingTheServerMidSweepEndsTheSweepWithoutHanging)
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    const std::string script = std::string(WAVELORE_SOURCE_DIR) + "/tools/start-test-sound-server";
    std::string address;
    if (FILE* pipe = popen(("'" + script + "' '" + dir.path().toStdString() + "'").c_str(), "r")) {
        char line[512];
        if (std::fgets(line, sizeof line, pipe))
            address = line;
        pclose(pipe);
    }
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
        address.pop_back();
    ASSERT_FALSE(address.empty());
    std::ifstream pidFile(dir.path().toStdString() + "/pid");
    long pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);

    const std::string saved = std::getenv("PULSE_SERVER");
    setenv("PULSE_SERVER", address.c_str(), 1);
    TScopedScriptedDialogs dialogs;
    TMyBass bass;
    bass.ExitProgram = [] {};
    bass.UseBackend(std::make_unique<TPulseAudio>());
    bass.StartAudio();
    setenv("PULSE_SERVER", saved.c_str(), 1);
    ASSERT_TRUE(bass.Ready);
    ASSERT_TRUE(bass.SynthesizeSweep(1000, 2000, 10, 50)); // 5 s
    bass.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(bass.IsPlaying());
    kill(static_cast<pid_t>(pid), SIGKILL);

    const auto killed = Steady::now();
    while (bass.IsPlaying() && SecondsSince(killed) < 4.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(bass.IsPlaying());
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_LT(SecondsSince(killed), 2.0);
    EXPECT_FALSE(bass.IsRecording());

    // Everything afterwards answers at once.
    const auto after = Steady::now();
    std::vector<float> fft(kFFTValues);
    bass.GetFFT(fft.data());
    bass.SetOutputVolume(0.5);
    EXPECT_EQ(bass.GetOutputVolume(), 0.0);
    bass.SelectInput(0);
    EXPECT_FALSE(bass.SynthesizeTone(1, 1000)); // no stream without a server
    bass.Play();
    EXPECT_TRUE(bass.IsStopped());
    bass.Shutdown();
    EXPECT_LT(SecondsSince(after), 1.0);
}
