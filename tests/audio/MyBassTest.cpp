// MyBassTest.cpp -- the audio engine on the simulated resonator: start-up and its failures,
// inputs, the WAV images of sweep and tone, refusals, playback and play position.
#include "AudioTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Tests one engine object from start-up to shutdown, with the simulated resonator as its sound
// card and a clock that moves only when told to. Synthesis builds a mono 16-bit WAV image in
// SynthBuffer and creates PlayStream from it; playback then reports byte positions that follow the
// clock. Since time is virtual, positions, frame numbers and samples can be compared exactly.
// Refusals and failures are read from the scripted dialogs and from the count of exit calls. A
// test must start the engine before it synthesises, and synthesise before it plays.
const double kPi = std::acos(-1.0);

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because a
// value of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
// Sample i stands at byte 44 + 2 * i. The cast restores the sign: 0xF060 becomes -4000.
std::int16_t Sample(const std::vector<std::uint8_t>& b, std::size_t i)
{
    return static_cast<std::int16_t>(U16(b, 44 + 2 * i));
}

// Checks all header fields for n mono samples. The RIFF size leaves out the first 8 bytes, hence
// 44 + 2n - 8 = 2n + 36. The size is asserted first so that the reads below stay inside the image;
// a failure there leaves this helper, not the calling test.
void ExpectHeader(const std::vector<std::uint8_t>& image, std::uint32_t n)
{
    ASSERT_EQ(image.size(), 44u + 2u * n);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
    EXPECT_EQ(U32(image, 4), 2 * n + 36);
    EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(image, 16), 16u);
    EXPECT_EQ(U16(image, 20), 1);
    EXPECT_EQ(U16(image, 22), 1);
    EXPECT_EQ(U32(image, 24), 44100u);
    EXPECT_EQ(U32(image, 28), 88200u);
    EXPECT_EQ(U16(image, 32), 2);
    EXPECT_EQ(U16(image, 34), 16);
    EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 40), "data");
    EXPECT_EQ(U32(image, 40), 2 * n);
}

/// Sample `index` of a sweep by the stated recurrence, written out independently.
std::int16_t SweepSampleByRecurrence(double start, double stop, double n, std::size_t index)
{
    // The phase is omega * t with omega itself rising, so the heard frequency climbs twice as fast
    // as omega. That is why the step has pi and not 2 * pi: from 100 to 10000 Hz omega ends at 2 *
    // pi * 5050, while the tone arrives at 10000 Hz.
    double t = 0, omega = 2 * kPi * start;
    const double dOmega = kPi * (stop - start) / n;
    double value = 0;
    for (std::size_t i = 0; i <= index; ++i) {
        // Omega is raised before the sine and t after it, so sample 0 is sin(0) = 0. Both are sums
        // of many small steps; computing them by multiplication would round differently and could
        // miss the exact sample.
        omega = omega + dOmega;
        value = 4000 * std::sin(omega * t);
        t = t + 1.0 / 44100;
    }
    return static_cast<std::int16_t>(std::nearbyint(value));
}

} // namespace

// ---------------------------------------------------------------- start

class FailingSim : public TSimulatedAudio
{
public:
    // With these defaults the simulator starts normally; a test changes one value to make one
    // start step fail.
    std::uint32_t version = kAudioLayerVersion;
    bool recordInitOk = true, initOk = true, recordStartOk = true;
    std::uint32_t GetVersion() override { return version; }
    bool RecordInit() override { return recordInitOk && TSimulatedAudio::RecordInit(); }
    bool Init(std::uint32_t rate, void* w) override { return initOk && TSimulatedAudio::Init(rate, w); }
    // A channel of 0 is how the layer reports that recording did not start.
    std::uint32_t RecordStart(std::uint32_t rate, int ch) override { return recordStartOk ? TSimulatedAudio::RecordStart(rate, ch) : 0; }
};

TEST_F(SimulatedEngine, StartFailuresShowTheirTextAndEndTheProgramOnlyWhenTheyMust)
{
    struct Case { const char* name; std::uint32_t version; bool recordInit, init, recordStart; const char* text; int exits; };
    // Each row breaks a single step. Only a refused recording lets the program go on; the other
    // three call the exit hook once.
    const Case cases[] = {
        {"wrong version", 0x02030000, true, true, true, "An incorrect version of BASS.DLL was loaded", 1},
        {"no recording device", kAudioLayerVersion, false, true, true, "Cannot start default recording device!", 1},
        {"no output device", kAudioLayerVersion, true, false, true, "Cannot start default recording device!", 1},
        {"recording refuses", kAudioLayerVersion, true, true, false, "Couldn't start recording!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the same engine and dialogs, so messages and exit count start afresh
        // each time.
        dialogs.Script.Messages.clear();
        exits = 0;
        auto sim = std::make_unique<FailingSim>();
        sim->version = c.version;
        sim->recordInitOk = c.recordInit;
        sim->initOk = c.init;
        sim->recordStartOk = c.recordStart;
        Start(std::move(sim));
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Text, c.text);
        // Missing devices are reported as "system"; a wrong version and a refused recording as
        // "error".
        EXPECT_EQ(dialogs.Script.Messages[0].Kind, c.exits && c.version != kAudioLayerVersion ? "system" : "error");
        EXPECT_EQ(exits, c.exits);
        EXPECT_FALSE(bass.Ready);
        EXPECT_FALSE(bass.IsRecording());
    }
}

TEST_F(SimulatedEngine, RecordingStartsOnTheLastSwitchedOnInputAndTheListSelectsIt)
{
    auto sim = std::make_unique<TSimulatedAudio>();
    sim->SetInputs({{"Microphone", kInputTypeMic, true, 1.0f, true},
                    {"Line-in", kInputTypeLine, false, 0.5f, false},
                    {"Aux", kInputTypeAux, true, 0.75f, false}});
    Start(std::move(sim));
    EXPECT_TRUE(dialogs.Script.Messages.empty());
    EXPECT_TRUE(bass.Ready);
    EXPECT_NE(bass.RecordChannel, 0u);
    EXPECT_TRUE(bass.IsRecording());

    QStringList items{"stale"};
    int selected = -1;
    bass.ListInputs(items, selected);
    EXPECT_EQ(items, (QStringList{"stale", "Microphone", "Line-in", "Aux"}));
    EXPECT_EQ(selected, 3); // item 2 of the inputs, after the one already in the list

    // This overload gets an empty list, so the selected index is the input's own number, 2.
    std::vector<std::string> names;
    selected = -1;
    bass.ListInputs(names, selected);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(bass.GetInputLevel(2), 0.75);
    EXPECT_EQ(bass.InputKindName(2), "Aux");

    // Choosing an input switches the others off, which the kInputOff bit of inputs 0 and 2
    // confirms below.
    bass.SelectInput(1);
    names.clear();
    selected = -1;
    bass.ListInputs(names, selected);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(bass.Layer()->GetInput(0, nullptr) & kInputOff, kInputOff);
    EXPECT_EQ(bass.Layer()->GetInput(2, nullptr) & kInputOff, kInputOff);

    // The level switches its input on and leaves the others alone.
    bass.SetInputLevel(0, 0.25);
    EXPECT_EQ(bass.GetInputLevel(0), 0.25);
    EXPECT_EQ(bass.Layer()->GetInput(0, nullptr) & kInputOff, 0);
    // Input 1 is still on after input 0 was switched on by its level, so two inputs are on here,
    // unlike after SelectInput.
    EXPECT_EQ(bass.Layer()->GetInput(1, nullptr) & kInputOff, 0);
    EXPECT_EQ(bass.GetInputLevel(1), 0.5);
    bass.SetInputLevel(0, 7.0); // clamped
    EXPECT_EQ(bass.GetInputLevel(0), 1.0);
}

TEST_F(SimulatedEngine, NoInputSwitchedOnLeavesTheProgramRunningWithoutSound)
{
    auto sim = std::make_unique<TSimulatedAudio>();
    sim->SetInputs({{"Microphone", kInputTypeMic, false, 1.0f, true}, {"Line-in", kInputTypeLine, false, 1.0f, false}});
    Start(std::move(sim));
    EXPECT_EQ(dialogs.Script.Texts(), QStringList{"Cannot start recording"});
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(bass.Ready);
    EXPECT_EQ(bass.RecordChannel, 0u);
    // The fill value of 7 shows that a refused read leaves the caller's buffer alone.
    std::vector<float> fft(kFFTValues, 7.0f);
    EXPECT_FALSE(bass.GetFFT(fft.data()));
    EXPECT_EQ(fft[0], 7.0f);

    // Index -1 (nothing selected in the sound card window) is answered harmlessly.
    std::vector<std::string> names;
    int selected = -1;
    bass.ListInputs(names, selected);
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(bass.InputKindName(-1), "Undefined");
    EXPECT_EQ(bass.GetInputLevel(-1), 0.0);
    bass.SetInputLevel(-1, 0.5);
    bass.SelectInput(-1);
    // An index past the end gets the same answers as -1.
    EXPECT_EQ(bass.InputKindName(99), "Undefined");
    EXPECT_EQ(bass.GetInputLevel(99), 0.0);
    // The sound card window works on the layer even without a recording.
    EXPECT_EQ(bass.DeviceName(), "Simulated resonator");
}

TEST_F(SimulatedEngine, KindNamesOfAllElevenKinds)
{
    // The kind sits in the top byte of the flags. Values 1 to 10 have names of their own; 0, 11
    // and 255 stand for everything else and read "Undefined".
    const std::pair<std::uint32_t, const char*> kinds[] = {
        {0x01000000, "Digital"}, {0x02000000, "Line-in"}, {0x03000000, "Microphone"}, {0x04000000, "Midi synth"},
        {0x05000000, "Analog CD"}, {0x06000000, "Telephone"}, {0x07000000, "PC Speaker"}, {0x08000000, "Wave/pcm"},
        {0x09000000, "Aux"}, {0x0A000000, "Analog"}, {0x00000000, "Undefined"}, {0x0B000000, "Undefined"},
        {0xFF000000, "Undefined"},
    };
    std::vector<TSimulatedInput> inputs;
    for (const auto& k : kinds)
        inputs.push_back({"in", k.first, true, 1.0f, false});
    auto sim = std::make_unique<TSimulatedAudio>();
    sim->SetInputs(inputs);
    Start(std::move(sim));
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(bass.InputKindName(static_cast<int>(i)), kinds[i].second) << "flags " << std::hex << kinds[i].first;
    // The off bit shares the word with the kind and must not change the name.
    EXPECT_EQ(TMyBass::KindNameOfFlags(kInputOff | 0x03000000), "Microphone");
}

// ---------------------------------------------------------------- synthesis

TEST_F(SimulatedEngine, SweepImageIsByteExact)
{
    Start();
    ASSERT_TRUE(bass.SynthesizeSweep(100, 10000, 10, 50));
    // 9900 Hz in steps of 10 Hz are 990 steps of 50 ms, or 49.5 s; times 44100 that makes 2182950
    // samples.
    const std::uint32_t n = 2182950;
    ExpectHeader(bass.SynthBuffer, n);
    EXPECT_EQ(U32(bass.SynthBuffer, 4), 4365936u);
    EXPECT_EQ(U32(bass.SynthBuffer, 40), 4365900u);
    // Samples from the start, the middle and the very end: rounding errors of the running sums
    // grow with the index, so the late ones are the strictest test.
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(4410), std::size_t(1000003),
                          std::size_t(n - 2), std::size_t(n - 1)}) {
        EXPECT_EQ(Sample(bass.SynthBuffer, i), SweepSampleByRecurrence(100, 10000, n, i)) << "sample " << i;
    }
    // And it is the chirp it claims to be: the closed form of the phase agrees to a few
    // counts (the recurrence accumulates rounding), frequency from 100 Hz up to 10 kHz.
    for (std::size_t i = 0; i < n; i += 9973) {
        const double t = i / 44100.0;
        // The factor i + 1 is there because omega has already been raised once when sample 0 is
        // taken.
        const double phase = 2 * kPi * 100 * t + (i + 1.0) * kPi * 9900.0 / n * t;
        ASSERT_NEAR(Sample(bass.SynthBuffer, i), 4000 * std::sin(phase), 3.0) << "sample " << i;
    }
    EXPECT_NE(bass.PlayStream, 0u);
}

TEST_F(SimulatedEngine, SweepSampleCountRoundsHalvesToEven)
{
    Start();
    // (Stop - Start) * 44100 / Step * TimePerStep / 1000, exact in binary: 22.5 and 23.5 samples.
    const std::pair<double, std::uint32_t> cases[] = {{22500, 22}, {23500, 24}, {22600, 23}};
    for (const auto& [time, n] : cases) {
        SCOPED_TRACE(time);
        // Step 44100 cancels the sample rate, leaving time / 1000 samples. 22.5 gives 22 and 23.5
        // gives 24, which neither rounding halves up nor cutting off would produce for both; 22.6
        // gives 23.
        ASSERT_TRUE(bass.SynthesizeSweep(0, 1, 44100, time));
        EXPECT_EQ(U32(bass.SynthBuffer, 40), 2 * n);
        EXPECT_EQ(bass.SynthBuffer.size(), 44u + 2 * n);
    }
}

TEST_F(SimulatedEngine, WavImageOpensInSoxWithTheStatedFormat)
{
    if (std::system("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    Start();
    ASSERT_TRUE(bass.SynthesizeSweep(1000, 2000, 100, 50));
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("sweep.wav").toStdString();
    {
        // The inner block closes the file, so everything is on disk before sox opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bass.SynthBuffer.data()), static_cast<std::streamsize>(bass.SynthBuffer.size()));
    }
    // Ten steps of 50 ms last 0.5 s, which is 22050 samples.
    const std::uint32_t n = (static_cast<std::uint32_t>(bass.SynthBuffer.size()) - 44) / 2;
    std::string report;
    if (FILE* pipe = popen(("sox --i '" + path + "' 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            report += line;
        pclose(pipe);
    }
    EXPECT_NE(report.find("Channels       : 1"), std::string::npos) << report;
    EXPECT_NE(report.find("Sample Rate    : 44100"), std::string::npos) << report;
    EXPECT_NE(report.find("Precision      : 16-bit"), std::string::npos) << report;
    EXPECT_NE(report.find("Signed Integer PCM"), std::string::npos) << report;
    EXPECT_NE(report.find("= " + std::to_string(n) + " samples"), std::string::npos) << report;
    // sox reads back the same peak: 4000 of 32767.
    std::string stats;
    // The stat effect writes its figures to the error stream, so 2>&1 is needed to catch them.
    if (FILE* pipe = popen(("sox '" + path + "' -n stat 2>&1").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            stats += line;
        pclose(pipe);
    }
    const auto at = stats.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stats;
    // 18 is the length of the label searched for; the number follows it. The expected peak is 4000
    // / 32768, about 0.1221.
    EXPECT_NEAR(std::stod(stats.substr(at + 18)), 4000.0 / 32768.0, 1e-4) << stats;
}

TEST_F(SimulatedEngine, RefusedSweepsKeepTheOldImageStreamAndPosition)
{
    Start();
    ASSERT_TRUE(bass.SynthesizeSweep(1000, 2000, 100, 50)); // 0.5 s
    const std::vector<std::uint8_t> first = bass.SynthBuffer;
    const std::uint32_t stream = bass.PlayStream;
    bass.Play();
    clock.SleepMillis(100);
    bass.SetPlayPosition(20000);
    clock.SleepMillis(10);
    const std::int32_t position = bass.PlayPosition();
    // 10 ms are 441 samples of 2 bytes, so the position moves on by 882.
    EXPECT_EQ(position, 20000 + 882);

    struct Case { const char* name; double start, stop, step, time; const char* text; };
    // The length in seconds is (stop - start) / step * time / 1000. A falling sweep makes it
    // negative and a zero step infinite; both get the hour text. 100000 steps of 0.1 ms last only
    // 10 s, so there the step limit decides. 500 to 500.001 Hz comes to 0.22 samples and rounds to
    // none, and 0 / 0 is not a number, which gets the same text as no samples.
    const Case cases[] = {
        {"stop below start", 2000, 1000, 10, 50, "Sweep longer than an hour"},
        {"one sample over an hour", 0, 3600.0001, 1, 1000, "Sweep longer than an hour"},
        {"zero step", 100, 200, 0, 50, "Sweep longer than an hour"},
        {"100000 steps", 0, 100000, 1, 0.1, "Too many data points"},
        {"a fraction over 99999 steps", 0, 99999.5, 1, 0.1, "Too many data points"},
        {"stop equal to start", 500, 500, 10, 50,
         "Sweep has no samples: the stop frequency must differ from the start frequency"},
        {"rounds to no sample", 500, 500.001, 10, 50,
         "Sweep has no samples: the stop frequency must differ from the start frequency"},
        {"not a number", 500, 500, 0, 50, "Sweep has no samples: the stop frequency must differ from the start frequency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Script.Messages.clear();
        // The virtual clock stands still during the call, so even the play position must be
        // unchanged afterwards.
        EXPECT_FALSE(bass.SynthesizeSweep(c.start, c.stop, c.step, c.time));
        ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Script.Messages[0].Kind, "message");
        EXPECT_EQ(dialogs.Script.Messages[0].Text, c.text);
        EXPECT_EQ(bass.PlayStream, stream);
        EXPECT_TRUE(bass.SynthBuffer == first);
        EXPECT_TRUE(bass.IsPlaying());
        EXPECT_EQ(bass.PlayPosition(), position);
    }
    // The first sweep plays on to its end.
    clock.SleepMillis(1000);
    EXPECT_TRUE(bass.IsStopped());
    // Once stopped, the position reads as the image size, here 44 + 2 * 22050 = 44144.
    EXPECT_EQ(bass.PlayPosition(), static_cast<std::int32_t>(first.size()));

    // Exactly 99999 steps pass the step test.
    dialogs.Script.Messages.clear();
    EXPECT_TRUE(bass.SynthesizeSweep(0, 99999, 1, 0.1));
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

TEST_F(SimulatedEngine, ToneImageAndItsLimits)
{
    Start();
    ASSERT_TRUE(bass.SynthesizeTone(0.5, 440));
    ExpectHeader(bass.SynthBuffer, 22050);
    // Time is summed up step by step, not taken as i / 44100, because the samples are compared
    // exactly and the two round differently.
    double t = 0;
    for (std::size_t i = 0; i < 22050; ++i) {
        ASSERT_EQ(Sample(bass.SynthBuffer, i), static_cast<std::int16_t>(std::nearbyint(4000 * std::sin(2 * kPi * 440 * t))))
            << "sample " << i;
        t += 1.0 / 44100;
    }
    ASSERT_TRUE(bass.SynthesizeTone(0, 440)); // an empty tone: plays and is over at once
    ExpectHeader(bass.SynthBuffer, 0);
    bass.Play();
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_EQ(bass.PlayPosition(), 44);

    const std::uint32_t stream = bass.PlayStream;
    // A negative length and one that is not a number are refused with the same text as one that is
    // too long, and the empty tone's 44-byte image stays in place.
    for (double duration : {-1.0, 3600.01, std::nan("")}) {
        dialogs.Script.Messages.clear();
        EXPECT_FALSE(bass.SynthesizeTone(duration, 440));
        EXPECT_EQ(dialogs.Script.Texts(), QStringList{"Tone longer than an hour"});
        EXPECT_EQ(bass.PlayStream, stream);
        EXPECT_EQ(bass.SynthBuffer.size(), 44u);
    }
}

TEST_F(SimulatedEngine, AStreamThatCannotBeCreatedLeavesPlayStreamZero)
{
    class NoStreams : public TSimulatedAudio
    {
    public:
        // Handle 0 means that no stream was created.
        std::uint32_t StreamCreateMemory(const std::uint8_t*, std::uint64_t) override { return 0; }
    };
    Start(std::make_unique<NoStreams>());
    EXPECT_FALSE(bass.SynthesizeSweep(1000, 2000, 100, 50));
    EXPECT_EQ(dialogs.Script.Texts(), QStringList{"Error creating sweep sound"});
    EXPECT_EQ(dialogs.Script.Messages[0].Kind, "error");
    EXPECT_EQ(bass.PlayStream, 0u);
    dialogs.Script.Messages.clear();
    EXPECT_FALSE(bass.SynthesizeTone(1, 1000));
    // A tone that fails here shows the same text as a sweep.
    EXPECT_EQ(dialogs.Script.Texts(), QStringList{"Error creating sweep sound"});
    // With PlayStream at 0 there is nothing to start, and Play must accept that.
    bass.Play();
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_FALSE(bass.IsPlaying());
}

// ---------------------------------------------------------------- playback

TEST_F(SimulatedEngine, PlayPositionFollowsTheClock)
{
    Start();
    EXPECT_EQ(bass.PlayPosition(), 0); // nothing synthesised yet
    EXPECT_TRUE(bass.IsStopped());
    ASSERT_TRUE(bass.SynthesizeSweep(100, 1100, 100, 100)); // 1 s, 88244 bytes
    const auto size = static_cast<std::int32_t>(bass.SynthBuffer.size());
    EXPECT_EQ(size, 88244);
    // Reporting the full size when stopped lets a loop that waits for the position to pass a
    // target end even if playback is over.
    EXPECT_EQ(bass.PlayPosition(), size); // stopped: the image size

    bass.Play();
    EXPECT_TRUE(bass.IsPlaying());
    EXPECT_EQ(bass.PlayPosition(), 0);
    clock.SleepMillis(2);
    EXPECT_EQ(bass.PlayPosition(), 176); // 88.2 samples: 88 whole ones
    clock.SleepMillis(98);
    // The position comes from the whole elapsed time: 100 ms are 4410 samples, or 8820 bytes.
    // Adding the 88 and 4321 whole samples of the two waits would give only 8818.
    EXPECT_EQ(bass.PlayPosition(), 8820);

    // Stop: rewound to 0 and stopped; Play goes on from 0.
    bass.StopPlayback();
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_EQ(bass.PlayPosition(), size);
    bass.Play();
    clock.SleepMillis(10);
    // 882 and not 9702: stopping has rewound the stream, so the 10 ms count from 0.
    EXPECT_EQ(bass.PlayPosition(), 882);

    // Backwards while playing (the sweep's rewind), then to the end.
    bass.SetPlayPosition(100);
    EXPECT_EQ(bass.PlayPosition(), 100);
    clock.SleepMillis(10);
    EXPECT_EQ(bass.PlayPosition(), 982);
    clock.SleepMillis(2000);
    EXPECT_FALSE(bass.IsPlaying());
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_EQ(bass.PlayPosition(), size);
}

TEST_F(SimulatedEngine, SnapshotPutsThePositionAndTheInputOnOneTimeLine)
{
    // One broad mode: the microphone answers near the drive frequency all over 1..5 kHz.
    auto sim = std::make_unique<TSimulatedAudio>();
    sim->SetModes({TResonatorMode{3000, 20000, 1, 0}});
    Start(std::move(sim));
    ASSERT_TRUE(bass.Ready);
    // Eight steps of 200 ms, 1.6 s in all.
    const double start = 1000, step = 500, timeMs = 200;
    ASSERT_TRUE(bass.SynthesizeSweep(start, 5000, step, timeMs));
    bass.Play();
    std::int32_t p0 = -1;
    std::uint64_t f0 = 0;
    // f0 is the record frame that belongs to position 0, the common origin for the comparisons
    // below.
    ASSERT_TRUE(bass.PositionSnapshot(p0, f0));
    EXPECT_EQ(p0, 0);
    std::vector<float> fft(kFFTValues);
    for (int k = 1; k < 7; ++k) { // the last one would end after playback
        // Byte position at which step k ends, the 44 header bytes included; for k = 1 it is 44 + 2
        // * 8820 = 17684.
        const std::int64_t target = 44 + 2 * static_cast<std::int64_t>(std::nearbyint(k * 44100 * timeMs / 1000));
        // A loop that comes late (by 30 ms more every step) still reads the step's own frames.
        while (bass.PlayPosition() <= target)
            clock.SleepMillis(2);
        // The delay reaches 180 ms at k = 6, still within the sweep. At k = 7 it would end at 1400
        // + 210 ms, past the 1600 ms of sound.
        clock.SleepMillis(30 * k);
        std::int32_t position = 0;
        std::uint64_t frame = 0;
        ASSERT_TRUE(bass.PositionSnapshot(position, frame));
        // A played sample has 2 bytes and one record frame passes for each, so half the byte
        // position is the number of frames since f0.
        EXPECT_EQ(frame - f0, static_cast<std::uint64_t>(position / 2)) << "one clock reading for both";
        EXPECT_EQ(bass.GetFFTEndingAt(fft.data(), frame + 1), TMyBass::TPastRead::NotYetRecorded);
        // (position - target) / 2 is the lateness in frames; 30 ms are 2646 bytes or 1323 frames.
        // Going back by that many ends the transform at the step's end, however late the loop
        // came.
        ASSERT_EQ(bass.GetFFTEndingAt(fft.data(), frame - (position - target) / 2), TMyBass::TPastRead::Read);
        const double peak = PeakBin(fft) * 44100.0 / 1024;
        // At the end of step k the sweep has reached start + k * step. A deviation below half a
        // step proves that the frames belong to this step and not to a neighbour.
        EXPECT_LT(std::abs(peak - (start + k * step)), step / 2) << "step " << k;
    }
    // Frames older than the ring holds are gone.
    clock.SleepMillis(8000);
    EXPECT_EQ(bass.GetFFTEndingAt(fft.data(), f0 + 1024), TMyBass::TPastRead::Gone);
}

TEST_F(SimulatedEngine, ASynthesisReleasesTheStreamItReplaces)
{
    Start();
    ASSERT_TRUE(bass.SynthesizeTone(1, 1000));
    const std::uint32_t first = bass.PlayStream;
    bass.Play();
    clock.SleepMillis(100);
    ASSERT_TRUE(bass.SynthesizeTone(1, 2000));
    EXPECT_NE(bass.PlayStream, first);
    // The replaced stream was still playing, yet its handle is dead now: no position, and not
    // active.
    EXPECT_EQ(bass.Layer()->ChannelGetPosition(first), -1);
    EXPECT_EQ(bass.Layer()->ChannelIsActive(first), kActiveStopped);
    EXPECT_TRUE(bass.IsStopped()); // the new one waits for Play
}

TEST_F(SimulatedEngine, ShutdownReleasesEverythingAndLaterCallsAreHarmless)
{
    Start();
    ASSERT_TRUE(bass.SynthesizeTone(1, 1000));
    bass.Play();
    clock.SleepMillis(100);
    // Shut down in the middle of playback, with a recording running as well.
    bass.Shutdown();
    EXPECT_FALSE(bass.Ready);
    EXPECT_EQ(bass.Layer(), nullptr);
    EXPECT_TRUE(bass.SynthBuffer.empty());
    // With no image left the position is 0, as before the first synthesis.
    EXPECT_EQ(bass.PlayPosition(), 0);
    EXPECT_TRUE(bass.IsStopped());
    EXPECT_FALSE(bass.IsRecording());
    bass.Play();
    bass.StopPlayback();
    bass.SetPlayPosition(10);
    EXPECT_EQ(bass.GetOutputVolume(), 0.0);
    // Shutdown must bear repetition: this is the second call, and the fixture's TearDown makes a
    // third.
    bass.Shutdown();
}
