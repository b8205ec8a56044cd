// UnitMyBass.cpp -- the audio engine.
#include "audio/UnitMyBass.h"

#include "audio/UnitPulseAudio.h"
#include "audio/UnitSimulatedAudio.h"
#include "common/UnitMath.h"
#include "common/NumberText.h"
#include "common/UnitClock.h"
#include "common/UnitDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Drives one audio layer (PulseAudio, a simulator or an injected backend) and holds the handles of
// its recording and its playback stream. StartAudio creates the layer; without one, Play does
// nothing and a synthesis fails with a message. Synthesis checks its parameters, releases the old
// stream, writes a WAV image into SynthBuffer and opens a new stream that reads that memory in
// place, so the buffer must not be refilled while a stream exists. CheckDevice has to be polled:
// it notices a lost server and later restarts the recording.
TMyBass MyBass;

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr double kAmplitude = 4000.0;

// Writes byte by byte, lowest first, so the header is little-endian on any host: 44100 (0xAC44)
// becomes 44 AC 00 00.
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

/// Rounded (halves to even) and stored as a signed 16-bit sample; |value| <= 4000 here.
inline std::int16_t ToSample(double value) { return static_cast<std::int16_t>(std::nearbyint(value)); }

} // namespace

TMyBass::~TMyBass()
{
    // At process exit: release the backend's threads before the globals they use go away.
    if (layer_) {
        ReleaseStream();
        layer_->RecordFree();
        layer_->Free();
        layer_.reset();
    }
}

// Only stored here. The next StartAudio moves it out, so it serves one start and a later one
// probes for a server again.
void TMyBass::UseBackend(std::unique_ptr<TAudioLayer> backend) { nextBackend_ = std::move(backend); }

void TMyBass::SetSimulatedPolarAngle(double thetaDegrees)
{
    if (layer_)
        layer_->SetPolarAngle(thetaDegrees);
}

void TMyBass::EndProgram()
{
    // A replaced hook may return, so callers must leave their own function after calling this.
    if (ExitProgram)
        ExitProgram();
    else
        std::exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------- start

void TMyBass::StartAudio(void* window)
{
    Ready = false;
    lost_ = false;
    SynthBuffer.clear();
    if (layer_) { // a second start replaces the first layer cleanly
        ReleaseStream();
        layer_->RecordFree();
        layer_->Free();
        layer_.reset();
    }
    // A handle from the previous layer means nothing to the new one.
    RecordChannel = 0;
    if (nextBackend_)
        layer_ = std::move(nextBackend_);
    else if (TPulseAudio::ServerAnswers())
        layer_ = std::make_unique<TPulseAudio>();
    else
        layer_ = std::make_unique<TSimulatedAudio>();

    // Only the high word is compared, so a difference in the low word is accepted.
    if ((layer_->GetVersion() >> 16) != 0x0204) {
        Dialogs().SystemMessage("Error", "An incorrect version of BASS.DLL was loaded");
        EndProgram();
        return;
    }
    // RecordInit runs first, and when it fails Init is skipped. The cleanup below therefore has to
    // cope with a layer that is only half opened.
    if (!layer_->RecordInit() || !layer_->Init(SampleRate, window)) {
        layer_->RecordFree();
        layer_->Free();
        Dialogs().Error("Cannot start default recording device!");
        EndProgram();
        return;
    }
    // Walks the inputs until the layer has no name for an index. The last one switched on wins,
    // and -1 left at the end means none was.
    int lastOn = -1;
    std::string name;
    for (int i = 0; layer_->GetInputName(i, name); ++i) {
        const std::int64_t flags = layer_->GetInput(i, nullptr);
        if (flags >= 0 && (flags & kInputOff) == 0)
            lastOn = i;
    }
    if (lastOn < 0) {
        Dialogs().Error("Cannot start recording");
        return;
    }
    Ready = StartRecording(lastOn);
}

bool TMyBass::StartRecording(int input)
{
    if (input < 0 || !layer_)
        return false;
    // Two channels are required: the FFT and sample reads deliver left and right values, and the
    // PulseAudio backend refuses any other count.
    RecordChannel = layer_->RecordStart(SampleRate, 2);
    if (RecordChannel == 0) {
        Dialogs().Error("Couldn't start recording!");
        return false;
    }
    return true;
}

void TMyBass::PrepareFFT()
{
    if (layer_ && RecordChannel != 0)
        layer_->PrepareFFT();
}

// ---------------------------------------------------------------- inputs and levels

void TMyBass::ListInputs(std::vector<std::string>& items, int& selected)
{
    if (!layer_)
        return;
    std::string name;
    for (int i = 0; layer_->GetInputName(i, name); ++i) {
        items.push_back(name);
        const std::int64_t flags = layer_->GetInput(i, nullptr);
        // The result is an index into `items`, not an input number. With 2 entries already in the
        // list, input 1 makes the size 4 and `selected` 3.
        if (flags >= 0 && (flags & kInputOff) == 0)
            selected = static_cast<int>(items.size()) - 1;
    }
}

void TMyBass::ListInputs(QStringList& items, int& selected)
{
    std::vector<std::string> names;
    // Collected in a separate list with its own -1, so the caller's `selected` survives when no
    // input is on. The entries already in `items` are added back as `base`.
    int chosen = -1;
    ListInputs(names, chosen);
    const int base = static_cast<int>(items.size());
    for (const auto& n : names)
        items.append(QString::fromLocal8Bit(n.c_str()));
    if (chosen >= 0)
        selected = base + chosen;
}

void TMyBass::SelectInput(int index)
{
    if (!layer_)
        return;
    // The loop has no body because SetInput does the work and returns false past the last input.
    // The negative volume tells the layer to leave the level alone.
    for (int i = 0; layer_->SetInput(i, kInputOff, -1.0f); ++i) {
    }
    if (index >= 0)
        layer_->SetInput(index, kInputOn, -1.0f);
}

std::string TMyBass::KindNameOfFlags(std::int64_t flags)
{
    // Must come before the cast: a negative error value would turn into set type bits and could
    // match a kind.
    if (flags < 0)
        return "Undefined";
    switch (static_cast<std::uint32_t>(flags) & kInputTypeMask) {
    case kInputTypeDigital: return "Digital";
    case kInputTypeLine: return "Line-in";
    case kInputTypeMic: return "Microphone";
    case kInputTypeSynth: return "Midi synth";
    case kInputTypeCD: return "Analog CD";
    case kInputTypePhone: return "Telephone";
    case kInputTypeSpeaker: return "PC Speaker";
    case kInputTypeWave: return "Wave/pcm";
    case kInputTypeAux: return "Aux";
    case kInputTypeAnalog: return "Analog";
    default: return "Undefined";
    }
}

std::string TMyBass::InputKindName(int index)
{
    if (!layer_ || index < 0)
        return "Undefined";
    return KindNameOfFlags(layer_->GetInput(index, nullptr));
}

double TMyBass::GetInputLevel(int index)
{
    if (!layer_ || index < 0)
        return 0.0;
    float volume = 0.0f;
    if (layer_->GetInput(index, &volume) < 0)
        return 0.0;
    return std::clamp(static_cast<double>(volume), 0.0, 1.0);
}

void TMyBass::SetInputLevel(int index, double level)
{
    // std::clamp lets NaN through, so it has to be refused before the clamp below.
    if (!layer_ || index < 0 || !std::isfinite(level))
        return;
    // kInputOn goes along with the level, so with the PulseAudio backend this also moves a running
    // recording to that input.
    layer_->SetInput(index, kInputOn, static_cast<float>(std::clamp(level, 0.0, 1.0)));
}

double TMyBass::GetOutputVolume()
{
    if (!layer_)
        return 0.0;
    const float volume = layer_->GetVolume();
    // The layer reports an unknown volume as a negative number, for example when PulseAudio does
    // not answer the query.
    return volume < 0.0f ? 0.0 : std::min(static_cast<double>(volume), 1.0);
}

void TMyBass::SetOutputVolume(double volume)
{
    if (layer_ && std::isfinite(volume))
        layer_->SetVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0)));
}

std::string TMyBass::DeviceName() { return layer_ ? layer_->DeviceName() : std::string(); }

// ---------------------------------------------------------------- synthesis

void TMyBass::ReleaseStream()
{
    // May be called repeatedly: once PlayStream is 0 there is nothing left to stop or free.
    if (PlayStream != 0 && layer_) {
        layer_->ChannelStop(PlayStream);
        layer_->StreamFree(PlayStream);
    }
    PlayStream = 0;
}

std::int16_t* TMyBass::BeginImage(std::uint32_t samples)
{
    const std::size_t bytes = kHeaderBytes + 2u * static_cast<std::size_t>(samples);
    // Never two big images at once: give the old block back before asking for the new one.
    SynthBuffer.clear();
    // clear() keeps the capacity, so a block that is large enough is reused. Swapping with an
    // empty vector is what really frees a block that is too small.
    if (SynthBuffer.capacity() < bytes)
        std::vector<std::uint8_t>().swap(SynthBuffer);
    SynthBuffer.resize(bytes);
    std::uint8_t* h = SynthBuffer.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + 2n - 8 = 2n + 36. One second at 44100
    // Hz gives 88236 here and 88200 in the data chunk below.
    PutU32(h + 4, 2u * samples + 36u);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    PutU32(h + 16, 16);
    // Format tag 1 is plain PCM and the next field is one channel. With 16-bit samples that makes
    // 2 bytes per frame, which the byte rate and block size below must match.
    PutU16(h + 20, 1);
    PutU16(h + 22, 1);
    PutU32(h + 24, SampleRate);
    PutU32(h + 28, 2u * SampleRate);
    PutU16(h + 32, 2);
    PutU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, 2u * samples);
    // Valid only until SynthBuffer is next resized or freed.
    return reinterpret_cast<std::int16_t*>(h + kHeaderBytes);
}

bool TMyBass::CreateStream()
{
    // The layer gets the address of SynthBuffer, not ownership. The previous stream must already
    // be released, since its handle is overwritten here.
    PlayStream = layer_ ? layer_->StreamCreateMemory(SynthBuffer.data(), SynthBuffer.size()) : 0;
    if (PlayStream == 0) {
        Dialogs().Error("Error creating sweep sound");
        return false;
    }
    return true;
}

bool TMyBass::SynthesizeSweep(double start, double stop, double step, double timePerStep)
{
    const double rate = SampleRate;
    // Steps times milliseconds per step, turned into samples. From 100 to 1100 Hz in 10 Hz steps
    // of 50 ms is 100 steps or 5 s, so 220500 samples.
    const double count = std::nearbyint((stop - start) * rate / step * timePerStep / 1000.0);
    // Also stops a step that leads away from `stop` (negative count) and a zero step between
    // different frequencies (infinite). NaN compares false and falls through to the last check.
    if (count < 0 || count > 3600.0 * rate) {
        Dialogs().Message("Sweep longer than an hour");
        return false;
    }
    // A separate limit, because short steps pass the hour check: 0 to 20000 Hz by 0.1 Hz at 1 ms
    // lasts only 200 s but has 200000 steps.
    if ((stop - start) / step > 99999) {
        Dialogs().Message("Too many data points");
        return false;
    }
    // Stop equal to start (or a step count that rounds to nothing, or NaN parameters):
    // there is no sweep to build and the frequency increment would divide by zero.
    if (!(count >= 1)) {
        Dialogs().Message("Sweep has no samples: the stop frequency must differ from the start frequency");
        return false;
    }
    // The checks above keep the count between 1 and one hour of samples, 158760000 at 44100 Hz, so
    // the cast cannot overflow.
    const auto n = static_cast<std::uint32_t>(count);
    ReleaseStream(); // the old stream reads SynthBuffer in place: it must go before the image changes
    std::int16_t* samples = BeginImage(n);
    double t = 0.0;
    const double dt = 1.0 / rate;
    // Pi and not 2 Pi, because the phase is omega * t and both factors grow, which doubles the
    // rate of change. From 100 to 1100 Hz omega ends at the value for 600 Hz, while the frequency
    // heard reaches 1100 Hz.
    const double dOmega = Pi * (stop - start) / count;
    double omega = 2.0 * Pi * start;
    // Little-endian host assumed by the direct 16-bit stores (x86, ARM).
    for (std::uint32_t i = 0; i < n; ++i) {
        omega += dOmega;
        samples[i] = ToSample(kAmplitude * std::sin(omega * t));
        t += dt;
    }
    return CreateStream();
}

bool TMyBass::SynthesizeTone(double duration, double frequency)
{
    const double rate = SampleRate;
    const double count = std::nearbyint(rate * duration);
    // A negative or endless duration would ask for an impossible buffer.
    if (!(count >= 0) || count > 3600.0 * rate) {
        Dialogs().Message("Tone longer than an hour");
        return false;
    }
    const auto n = static_cast<std::uint32_t>(count);
    ReleaseStream();
    std::int16_t* samples = BeginImage(n);
    double t = 0.0;
    const double dt = 1.0 / rate;
    for (std::uint32_t i = 0; i < n; ++i) {
        samples[i] = ToSample(kAmplitude * std::sin(2.0 * Pi * frequency * t));
        t += dt;
    }
    return CreateStream();
}

// ---------------------------------------------------------------- playback

void TMyBass::Play()
{
    // With the PulseAudio backend a stream that has played to its end stays stopped here until its
    // position is moved back.
    if (layer_ && PlayStream != 0)
        layer_->ChannelPlay(PlayStream, false);
}

void TMyBass::StopPlayback()
{
    if (layer_ && PlayStream != 0) {
        // Stop comes before the seek: the PulseAudio backend restarts a stream that is moved while
        // it plays.
        layer_->ChannelStop(PlayStream);
        layer_->ChannelSetPosition(PlayStream, 0);
    }
}

std::int32_t TMyBass::PlayPosition()
{
    if (SynthBuffer.empty())
        return 0;
    // The full size lies beyond any sample byte, so a finished sound reads as past its end: a
    // one-second tone has 88200 data bytes and returns 88244. Passing this test also guarantees a
    // layer and a stream for the call below.
    if (IsStopped())
        return static_cast<std::int32_t>(std::min<std::size_t>(SynthBuffer.size(), INT32_MAX));
    const std::int64_t position = layer_->ChannelGetPosition(PlayStream);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, INT32_MAX));
}

void TMyBass::SetPlayPosition(std::int32_t bytes)
{
    // A negative value would become a huge unsigned position in the cast.
    if (layer_ && PlayStream != 0 && bytes >= 0)
        layer_->ChannelSetPosition(PlayStream, static_cast<std::uint64_t>(bytes));
}

bool TMyBass::IsRecording()
{
    return layer_ && RecordChannel != 0 && layer_->ChannelIsActive(RecordChannel) == kActivePlaying;
}

bool TMyBass::IsPlaying()
{
    return layer_ && PlayStream != 0 && layer_->ChannelIsActive(PlayStream) == kActivePlaying;
}

bool TMyBass::IsStopped()
{
    return !layer_ || PlayStream == 0 || layer_->ChannelIsActive(PlayStream) == kActiveStopped;
}

void TMyBass::Shutdown()
{
    if (!layer_)
        return;
    if (RecordChannel != 0)
        layer_->ChannelStop(RecordChannel);
    StopPlayback();
    ReleaseStream(); // the stream reads SynthBuffer: it goes before the buffer
    // Swapping gives the memory back, whereas clear() would keep the block allocated.
    std::vector<std::uint8_t>().swap(SynthBuffer);
    layer_->RecordFree();
    layer_->Free();
    layer_->Stop();
    layer_.reset();
    RecordChannel = 0;
    Ready = false;
    lost_ = false;
}

// ---------------------------------------------------------------- a server that goes and comes

bool TMyBass::DeviceLost() const { return lost_ || (layer_ && layer_->ServerLost()); }

void TMyBass::CheckDevice()
{
    if (!layer_)
        return;
    const std::int64_t now = Clock().NowMicros();
    // Two phases share this method: while lost_ is false it looks for a loss, afterwards it only
    // tries to get back.
    if (!lost_) {
        if (!layer_->ServerLost())
            return;
        // Every stream has ended with the server: stopped, the image and slots kept.
        lost_ = true;
        Ready = false;
        RecordChannel = 0;
        if (PlayStream != 0)
            layer_->ChannelStop(PlayStream);
        nextReconnectMicros_ = now + kReconnectIntervalMs * std::int64_t(1000);
        // Shown after the state is settled. With lost_ already true, later calls take the retry
        // path and do not repeat the message.
        Dialogs().Error(kDeviceLostText);
        return;
    }
    if (now < nextReconnectMicros_)
        return;
    // Set before the attempt, so a failed one also waits the full interval.
    nextReconnectMicros_ = now + kReconnectIntervalMs * std::int64_t(1000);
    if (!layer_->Reconnect())
        return;
    // The old recording ended with the server, so a new handle is needed. If this fails lost_
    // stays true, and at the next try the PulseAudio backend's Reconnect succeeds at once if the
    // connection still stands.
    RecordChannel = layer_->RecordStart(SampleRate, 2);
    if (RecordChannel == 0)
        return; // the server is back but the recording did not start: try again later
    lost_ = false;
    Ready = true;
}

// ---------------------------------------------------------------- recording data

bool TMyBass::GetFFT(float* values)
{
    return layer_ && layer_->ChannelGetData(RecordChannel, values, kDataFFT1024Individual) > 0;
}

bool TMyBass::GetSampleData(float* values)
{
    // 8192 bytes are 1024 frames of two 4-byte floats.
    return layer_ && layer_->ChannelGetData(RecordChannel, values, kDataFloat8192Bytes) > 0;
}

bool TMyBass::PositionSnapshot(std::int32_t& position, std::uint64_t& inputFrame)
{
    if (!layer_ || RecordChannel == 0 || PlayStream == 0 || SynthBuffer.empty())
        return false;
    std::int64_t heard = 0;
    // Both numbers come from a single layer call. Asking for them separately would let new input
    // arrive in between and shift one against the other.
    if (!layer_->ChannelGetPositionAndInputFrame(PlayStream, heard, inputFrame))
        return false;
    position = static_cast<std::int32_t>(std::clamp<std::int64_t>(heard, 0, INT32_MAX));
    return true;
}

TMyBass::TPastRead TMyBass::GetFFTEndingAt(float* values, std::uint64_t endFrame)
{
    if (!layer_)
        return TPastRead::Gone;
    // The sign carries the answer: positive is a finished read, zero means the frames are still to
    // come, negative means they cannot be had.
    const std::int32_t bytes = layer_->ChannelGetFFTEndingAt(RecordChannel, values, endFrame);
    if (bytes > 0)
        return TPastRead::Read;
    return bytes == 0 ? TPastRead::NotYetRecorded : TPastRead::Gone;
}

TMyBass::TPastRead TMyBass::GetFFTFramesAgo(float* values, std::uint64_t framesAgo)
{
    if (!layer_ || RecordChannel == 0)
        return TPastRead::Gone;
    // Read once, so the limit and the subtraction use the same count. With 100000 frames recorded,
    // 4410 frames ago ends at frame 95590; without the limit a larger distance would wrap around
    // to a huge frame number.
    const std::uint64_t newest = layer_->RecordedFrames(RecordChannel);
    if (framesAgo > newest) // before the recording started: only silence was there
        framesAgo = newest;
    return GetFFTEndingAt(values, newest - framesAgo);
}
