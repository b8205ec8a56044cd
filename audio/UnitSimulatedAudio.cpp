// UnitSimulatedAudio.cpp -- the simulated resonator backend.
#include "audio/UnitSimulatedAudio.h"

#include "audio/UnitSphereModes.h"
#include "common/UnitClock.h"
#include "common/UnitMath.h"

#include <algorithm>
#include <cmath>

namespace {

/// Legendre polynomial P_l(x) by the three-term recurrence.
double Legendre(int l, double x)
{
    // Orders of zero and below share P_0 = 1. Otherwise the pair (previous, current) starts as P_0
    // = 1 and P_1 = x, so order 1 skips the loop. For l = 2 and x = 0.5 the single pass gives (3 *
    // 0.5 * 0.5 - 1) / 2 = -0.125.
    if (l <= 0)
        return 1.0;
    double previous = 1.0, current = x;
    for (int k = 1; k < l; ++k) {
        const double next = ((2.0 * k + 1.0) * x * current - k * previous) / (k + 1.0);
        previous = current;
        current = next;
    }
    return current;
}

// Inputs of the simulated mixer beyond the resonator are never louder than this.
constexpr double kFullScale = 1.0;

} // namespace

TSimulatedAudio::TSimulatedAudio()
{
    // SetModes calls Settle, which returns at once while neither side is initialised, so
    // construction never reads the clock.
    SetModes(SphereModes(0.05, 343.0, 10000.0));
    inputs_ = {
        {"Microphone", kInputTypeMic, true, 1.0f, true},
        {"Line-in", kInputTypeLine, false, 1.0f, false},
    };
}

TSimulatedAudio::~TSimulatedAudio() = default;

std::vector<TResonatorMode> TSimulatedAudio::SphereModes(double radiusMeters, double speedOfSound, double maxHz)
{
    std::vector<TResonatorMode> modes;
    // The negated comparisons also reject NaN, which a plain `<= 0` test would let through.
    if (!(radiusMeters > 0) || !(speedOfSound > 0) || !(maxHz > 0))
        return modes;
    // Turns the frequency limit into a limit on the zero x. With the constructor's values this is
    // 10000 * 2 pi * 0.05 / 343 = 9.16, below kSphereZerosMaxX, so the zeros come from the table.
    const double maxX = maxHz * 2.0 * Pi * radiusMeters / speedOfSound;
    for (int l = 0; l <= kSphereZerosMaxOrder; ++l) {
        // Counts overtones within one order from 0. SphereZeros leaves out x = 0, so for l = 0
        // overtone 0 is x = 4.49.
        int radial = 0;
        for (const double x : SphereZeros(l, maxX)) {
            TResonatorMode mode;
            // The inverse of the maxX conversion: x = 2.0816 in the 5 cm sphere gives about 2273
            // Hz, and the width below becomes about 17.7 Hz.
            mode.FrequencyHz = speedOfSound * x / (2.0 * Pi * radiusMeters);
            mode.WidthHz = 12.0 + 2.5 * mode.FrequencyHz / 1000.0;
            // Higher orders and overtones couple less to a microphone at the pole.
            mode.Amplitude = 1.6 / (1.0 + 0.2 * l) / (1.0 + 0.5 * radial);
            mode.Order = l;
            modes.push_back(mode);
            ++radial;
        }
    }
    // The loops produce modes grouped by order, so their frequencies are interleaved until sorted
    // here.
    std::sort(modes.begin(), modes.end(),
              [](const TResonatorMode& a, const TResonatorMode& b) { return a.FrequencyHz < b.FrequencyHz; });
    return modes;
}

void TSimulatedAudio::SetModes(std::vector<TResonatorMode> modes)
{
    // Input is computed lazily, so the frames up to now must be produced with the old modes before
    // these are replaced. Every setter that affects the sound settles first for the same reason.
    Settle();
    modes_ = std::move(modes);
    RebuildModeState();
}

void TSimulatedAudio::SetInputs(std::vector<TSimulatedInput> inputs)
{
    Settle();
    inputs_ = std::move(inputs);
}

void TSimulatedAudio::SetInjectedSine(double frequencyHz, double amplitude)
{
    Settle();
    injectedHz_ = frequencyHz;
    // A non-finite amplitude switches the sine off; std::clamp alone would pass NaN on into the
    // samples.
    injectedAmplitude_ = std::isfinite(amplitude) ? std::clamp(amplitude, 0.0, kFullScale) : 0.0;
}

void TSimulatedAudio::SetNoiseLevel(double level)
{
    Settle();
    noiseLevel_ = std::isfinite(level) ? std::clamp(level, 0.0, kFullScale) : 0.0;
}

void TSimulatedAudio::SetPolarAngle(double thetaDegrees)
{
    // The previous angle stays in force, since a NaN cosine would spoil the weights of the modes.
    if (!std::isfinite(thetaDegrees))
        return;
    Settle();
    thetaDegrees_ = thetaDegrees;
    RebuildModeState();
}

// Derives the recursion coefficients from modes_, the angle and the sample rate, so it must run
// after a change to any of them. ComputeInput and Response both read the result, which keeps the
// predicted gain in line with the computed signal.
void TSimulatedAudio::RebuildModeState()
{
    const double rate = sampleRate_ > 0 ? sampleRate_ : 44100.0;
    const double cosTheta = std::cos(DegToRad(thetaDegrees_));
    const std::size_t n = modes_.size();
    poles_.resize(n);
    weights_.resize(n);
    states_.resize(n, {0.0, 0.0}); // a changed angle keeps what rings, as a turned resonator would
    for (std::size_t m = 0; m < n; ++m) {
        // The pole radius sets the decay per frame: a 20 Hz width at 44100 Hz gives r = 0.99858.
        // The floor of 0.1 Hz keeps r below 1 even for a zero or negative width, so a mode always
        // dies away.
        const double r = std::exp(-Pi * std::max(modes_[m].WidthHz, 0.1) / rate);
        const double w = 2.0 * Pi * modes_[m].FrequencyHz / rate;
        poles_[m] = std::polar(r, w);
        // A real sine at resonance builds the state up to about 1 / (2 (1 - r)), so the last
        // factor brings the peak back to roughly Amplitude. The Legendre value may be negative:
        // order 1 at 180 degrees answers in opposite phase, and near 90 degrees it almost
        // vanishes.
        weights_[m] = modes_[m].Amplitude * Legendre(modes_[m].Order, cosTheta) * 2.0 * (1.0 - r);
    }
}

std::complex<double> TSimulatedAudio::Response(double frequencyHz) const
{
    const double rate = sampleRate_ > 0 ? sampleRate_ : 44100.0;
    const double w = 2.0 * Pi * frequencyHz / rate;
    std::complex<double> gain = 0.0;
    for (std::size_t m = 0; m < poles_.size(); ++m) {
        // ComputeInput keeps only the real part of each state, which equals the mean of two
        // filters, one with pole p and one with its conjugate. The conjugate filter's gain at w is
        // conj(hMinus), hence the sum and the factor 0.5. Output volume and input volumes are not
        // included.
        const std::complex<double> hPlus = 1.0 / (1.0 - poles_[m] * std::polar(1.0, -w));
        const std::complex<double> hMinus = 1.0 / (1.0 - poles_[m] * std::polar(1.0, w));
        gain += weights_[m] * (hPlus + std::conj(hMinus)) * 0.5;
    }
    return gain;
}

// ---------------------------------------------------------------- time and input

std::uint64_t TSimulatedAudio::NowFrame()
{
    const std::int64_t now = Clock().NowMicros();
    // The first reading becomes device frame 0; Init clears haveStart_ to begin a new count.
    if (!haveStart_) {
        haveStart_ = true;
        startMicros_ = now;
    }
    const std::int64_t elapsed = now - startMicros_;
    if (elapsed > 0) {
        // Half a second at 44100 Hz gives frame 22050. The product is formed in long double so a
        // long run cannot overflow an integer, and taking the maximum holds the count still when
        // the clock steps back.
        const auto frame = static_cast<std::uint64_t>((static_cast<long double>(elapsed) * sampleRate_) / 1000000.0L);
        lastFrame_ = std::max(lastFrame_, frame);
    }
    return lastFrame_;
}

// Derives the position from the frame instead of storing it: a stereo stream started at byte 0 is
// at byte 400 after 100 frames. The result stops at DataBytes, but the stream itself is only
// marked as ended by SettleStreamEnds.
std::uint64_t TSimulatedAudio::BytePosition(const TStream& stream, std::uint64_t frame) const
{
    if (!stream.Playing)
        return stream.Byte;
    const std::uint64_t blockAlign = 2u * stream.Info.Channels;
    const std::uint64_t advanced = (frame > stream.StartFrame ? frame - stream.StartFrame : 0) * blockAlign;
    return std::min(stream.Info.DataBytes, stream.StartByte + advanced);
}

// Averages the channels of each stream and adds the streams together. The sum may exceed full
// scale; clipping happens only at the converter step in ComputeInput.
double TSimulatedAudio::OutputSample(std::uint64_t frame) const
{
    double sum = 0.0;
    for (const auto& [handle, stream] : streams_) {
        if (!stream.Playing || frame < stream.StartFrame)
            continue;
        const std::uint64_t blockAlign = 2u * stream.Info.Channels;
        const std::uint64_t byte = stream.StartByte + (frame - stream.StartFrame) * blockAlign;
        // An incomplete block at the end of the data is not played, which also keeps the read
        // below inside the sample data.
        if (byte + blockAlign > stream.Info.DataBytes)
            continue;
        const std::uint8_t* p = stream.Image + stream.Info.DataOffset + byte;
        double value = 0.0;
        for (unsigned c = 0; c < stream.Info.Channels; ++c) {
            // Joins the bytes low first, then reinterprets them as signed: 0x00 0x80 becomes
            // -32768, which scales to -1.0.
            const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * c] | (p[2 * c + 1] << 8)));
            value += s / 32768.0;
        }
        sum += value / stream.Info.Channels;
    }
    return sum * outputVolume_;
}

void TSimulatedAudio::SettleStreamEnds(std::uint64_t frame)
{
    for (auto& [handle, stream] : streams_) {
        if (stream.Playing && BytePosition(stream, frame) >= stream.Info.DataBytes) {
            stream.Playing = false;
            stream.Byte = stream.Info.DataBytes;
        }
    }
}

void TSimulatedAudio::ComputeInput(std::uint64_t untilFrame)
{
    // Without a recording the frames are skipped for good: nothing reaches the ring, and neither
    // the modes nor the noise generator advance.
    if (!recording_) {
        computedFrame_ = untilFrame;
        return;
    }
    // After a long idle stretch only the newest seconds can still matter: the ring holds
    // fewer frames and every mode has rung out long before.
    const std::uint64_t keep = std::max<std::uint64_t>(TRecordRing::Capacity, 4u * sampleRate_);
    // With a keep of 176400 frames and a backlog of 200000, the first 23600 are written as silence
    // and the rest computed. Adding on the right avoids an unsigned wrap when untilFrame is not
    // ahead.
    if (untilFrame > computedFrame_ + keep) {
        // Counted, not computed: a frame's running number stays its device frame, which is
        // what ties the input to the play position.
        ring_.WriteSilence(static_cast<std::size_t>(untilFrame - keep - computedFrame_));
        computedFrame_ = untilFrame - keep;
        std::fill(states_.begin(), states_.end(), std::complex<double>(0.0, 0.0));
    }
    // The mixer settings are read once for the whole span, which is valid because SetInput and
    // SetInputs settle before changing them. Volumes of inputs that are on add up, so two at 1.0
    // give a gain of 2.
    bool anyResonator = false;
    double resonatorGain = 0.0, noiseGain = 0.0;
    for (const auto& input : inputs_) {
        if (!input.On)
            continue;
        noiseGain += input.Volume;
        if (input.CarriesResonator) {
            anyResonator = true;
            resonatorGain += input.Volume;
        }
    }
    // The phase is taken from the absolute device frame, so the sine runs on without a jump
    // between chunks and between calls.
    const double injectedStep = 2.0 * Pi * injectedHz_ / sampleRate_;
    constexpr std::size_t kChunk = 1024;
    chunk_.resize(kChunk * 2);
    while (computedFrame_ < untilFrame) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, untilFrame - computedFrame_));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t frame = computedFrame_ + i;
            const double drive = OutputSample(frame);
            double answer = 0.0;
            // The modes advance even when no input carries the resonator, so switching one on
            // later picks up whatever is still ringing.
            for (std::size_t m = 0; m < poles_.size(); ++m) {
                states_[m] = poles_[m] * states_[m] + drive;
                answer += weights_[m] * states_[m].real();
            }
            double signal = 0.0;
            if (anyResonator) {
                signal = answer;
                if (injectedAmplitude_ > 0)
                    signal += injectedAmplitude_ * std::sin(injectedStep * static_cast<double>(frame));
                signal *= resonatorGain;
            }
            // Both channels carry the same signal but draw separate noise values.
            for (int c = 0; c < 2; ++c) {
                // xorshift64*: cheap, deterministic noise in -1..1
                noiseState_ ^= noiseState_ >> 12;
                noiseState_ ^= noiseState_ << 25;
                noiseState_ ^= noiseState_ >> 27;
                // The shift leaves 53 bits, which a double holds exactly; scaling by 2 / 2^53 and
                // subtracting 1 gives the range from -1 up to but not including 1.
                const double uniform = static_cast<double>((noiseState_ * 2685821657736338717ull) >> 11) * (2.0 / 9007199254740992.0) - 1.0;
                // The fixed 0.2 keeps a noise floor with every input off. One input at volume 1
                // and a level of 1e-4 peak at 1.2e-4, about 4 steps of the 16-bit converter.
                double value = signal + noiseLevel_ * (0.2 + noiseGain) * uniform;
                // 16-bit converter: quantised and clipped like a real input
                value = std::nearbyint(value * 32768.0);
                // The positive limit is one step short of full scale, so a value of 1.5 comes out
                // as 0.99997.
                value = std::clamp(value, -32768.0, 32767.0) / 32768.0;
                chunk_[2 * i + c] = static_cast<float>(value);
            }
        }
        ring_.Write(chunk_.data(), count);
        computedFrame_ += count;
    }
}

void TSimulatedAudio::Settle()
{
    // Before either side is initialised there is no timeline, and reading the clock here would fix
    // its origin too early.
    if (!outputInit_ && !recordInit_)
        return;
    SettleUntil(NowFrame());
}

void TSimulatedAudio::SettleUntil(std::uint64_t now)
{
    // Input comes first: OutputSample skips streams that are not playing, so ending them
    // beforehand would drop their last frames from the recording.
    ComputeInput(now);
    SettleStreamEnds(now);
}

void TSimulatedAudio::UpdateRecording() { Settle(); }

// ---------------------------------------------------------------- TAudioLayer

std::uint32_t TSimulatedAudio::GetVersion() { return kAudioLayerVersion; }

bool TSimulatedAudio::RecordInit()
{
    // Starts the device clock if Init has not done so; a later Init at the same rate continues
    // this timeline.
    NowFrame();
    recordInit_ = true;
    return true;
}

bool TSimulatedAudio::Init(std::uint32_t sampleRate, void* /*window*/)
{
    if (sampleRate == 0)
        return false;
    // Runs before sampleRate_ changes, so the pending input is still computed at the old rate.
    Settle();
    if (!haveStart_ || sampleRate != sampleRate_) {
        sampleRate_ = sampleRate;
        haveStart_ = false;
        // Frame numbers of different rates are not comparable, and NowFrame takes the maximum with
        // lastFrame_, so an old count would hold the new one back.
        lastFrame_ = computedFrame_ = 0;
        NowFrame();
    }
    RebuildModeState();
    outputInit_ = true;
    return true;
}

bool TSimulatedAudio::GetInputName(int index, std::string& name)
{
    if (!recordInit_ || index < 0 || static_cast<std::size_t>(index) >= inputs_.size())
        return false;
    name = inputs_[static_cast<std::size_t>(index)].Name;
    return true;
}

std::int64_t TSimulatedAudio::GetInput(int index, float* volume)
{
    if (!recordInit_ || index < 0 || static_cast<std::size_t>(index) >= inputs_.size())
        return -1;
    const TSimulatedInput& input = inputs_[static_cast<std::size_t>(index)];
    if (volume)
        *volume = input.Volume;
    // Only the kind bits of Kind get through, so the off flag reflects the On state alone.
    return (input.Kind & kInputTypeMask) | (input.On ? 0u : kInputOff);
}

bool TSimulatedAudio::SetInput(int index, std::uint32_t flags, float volume)
{
    if (!recordInit_ || index < 0 || static_cast<std::size_t>(index) >= inputs_.size())
        return false;
    Settle();
    TSimulatedInput& input = inputs_[static_cast<std::size_t>(index)];
    // Off wins if both flags are set; with neither, the switch stays as it is and only the volume
    // may change.
    if (flags & kInputOff)
        input.On = false;
    else if (flags & kInputOn)
        input.On = true;
    // A negative or NaN volume leaves the current one, so a caller can switch an input without
    // knowing its volume.
    if (volume >= 0.0f && std::isfinite(volume))
        input.Volume = std::min(volume, 1.0f);
    return true;
}

std::uint32_t TSimulatedAudio::RecordStart(std::uint32_t sampleRate, int channels)
{
    // There is no rate conversion, so recording must use the device's current rate, and the ring
    // is filled with stereo frames.
    if (!recordInit_ || sampleRate != sampleRate_ || channels != 2)
        return 0;
    Settle();
    if (!recording_) {
        recording_ = true;
        // The recording begins at the present frame; a repeated call returns the same handle and
        // leaves the running one undisturbed.
        computedFrame_ = NowFrame();
    }
    return kRecordHandle;
}

std::uint32_t TSimulatedAudio::StreamCreateMemory(const std::uint8_t* image, std::uint64_t length)
{
    if (!outputInit_)
        return 0;
    TStream stream;
    // No resampler here: a stream at another rate would play at the wrong speed.
    if (!ParseWavImage(image, length, stream.Info) || stream.Info.SampleRate != sampleRate_)
        return 0;
    // Only the pointer is kept, so the caller's image must stay valid until the stream is freed.
    stream.Image = image;
    Settle();
    const std::uint32_t handle = nextStream_++;
    streams_[handle] = stream;
    return handle;
}

bool TSimulatedAudio::StreamFree(std::uint32_t stream)
{
    auto it = streams_.find(stream);
    if (it == streams_.end())
        return false;
    Settle(); // what it played so far still reaches the input
    streams_.erase(it);
    return true;
}

bool TSimulatedAudio::ChannelPlay(std::uint32_t handle, bool restart)
{
    if (handle == kRecordHandle && recording_)
        return true;
    auto it = streams_.find(handle);
    if (it == streams_.end())
        return false;
    Settle();
    const std::uint64_t now = NowFrame();
    TStream& stream = it->second;
    std::uint64_t from = BytePosition(stream, now);
    if (restart)
        from = 0;
    // Resuming a stream that has reached its end, or playing an empty one, succeeds but leaves it
    // stopped; restart is needed to hear it again.
    stream.Playing = from < stream.Info.DataBytes;
    stream.StartByte = stream.Byte = from;
    stream.StartFrame = now;
    return true;
}

int TSimulatedAudio::ChannelIsActive(std::uint32_t handle)
{
    if (handle == kRecordHandle)
        return recording_ ? kActivePlaying : kActiveStopped;
    auto it = streams_.find(handle);
    if (it == streams_.end())
        return kActiveStopped;
    // Playing is cleared only by settling, so without this a stream past its end would still be
    // reported as active.
    Settle();
    return it->second.Playing ? kActivePlaying : kActiveStopped;
}

std::int64_t TSimulatedAudio::ChannelGetPosition(std::uint32_t handle)
{
    auto it = streams_.find(handle);
    if (it == streams_.end())
        return -1;
    // No settling is needed, because BytePosition works from the clock and already stops at the
    // end of the data.
    return static_cast<std::int64_t>(BytePosition(it->second, NowFrame()));
}

bool TSimulatedAudio::ChannelGetPositionAndInputFrame(std::uint32_t stream, std::int64_t& position,
                                                      std::uint64_t& inputFrame)
{
    auto it = streams_.find(stream);
    if (!recording_ || it == streams_.end())
        return false;
    // One reading of the clock for both: the byte played at device frame `now` drives the
    // input frame recorded at `now`, which is the next frame the ring will receive.
    const std::uint64_t now = NowFrame();
    position = static_cast<std::int64_t>(BytePosition(it->second, now));
    // Settle would read the clock again and could run past `now`, separating the two returned
    // values.
    SettleUntil(now);
    inputFrame = ring_.FramesWritten();
    return true;
}

bool TSimulatedAudio::ChannelSetPosition(std::uint32_t handle, std::uint64_t bytes)
{
    auto it = streams_.find(handle);
    if (it == streams_.end())
        return false;
    Settle();
    TStream& stream = it->second;
    const std::uint64_t blockAlign = 2u * stream.Info.Channels;
    // Rounds down to a whole frame, so byte 1003 of a stereo stream becomes 1000 and samples stay
    // aligned. A playing stream carries on from there; a stopped one stays stopped.
    bytes = std::min(bytes - bytes % blockAlign, stream.Info.DataBytes);
    stream.StartByte = stream.Byte = bytes;
    stream.StartFrame = NowFrame();
    if (stream.Playing && bytes >= stream.Info.DataBytes)
        stream.Playing = false;
    return true;
}

bool TSimulatedAudio::ChannelStop(std::uint32_t handle)
{
    if (handle == kRecordHandle) {
        // Fills the ring up to the present frame while recording_ is still set; afterwards those
        // frames would be skipped.
        Settle();
        recording_ = false;
        return true;
    }
    auto it = streams_.find(handle);
    if (it == streams_.end())
        return false;
    Settle();
    TStream& stream = it->second;
    // Must precede clearing Playing, since BytePosition returns the old Byte for a stopped stream.
    stream.Byte = BytePosition(stream, NowFrame());
    stream.Playing = false;
    return true;
}

float TSimulatedAudio::GetVolume() { return outputInit_ ? outputVolume_ : -1.0f; }

bool TSimulatedAudio::SetVolume(float volume)
{
    if (!outputInit_ || !std::isfinite(volume))
        return false;
    Settle();
    outputVolume_ = std::clamp(volume, 0.0f, 1.0f);
    return true;
}

std::string TSimulatedAudio::DeviceName() { return "Simulated resonator"; }

void TSimulatedAudio::RecordFree()
{
    Settle();
    recording_ = false;
    recordInit_ = false;
}

void TSimulatedAudio::Free()
{
    // A recording that is still running keeps what the streams played until now, and goes on
    // without them.
    Settle();
    streams_.clear();
    outputInit_ = false;
}

void TSimulatedAudio::Stop()
{
    Settle();
    for (auto& [handle, stream] : streams_) {
        // Settle has just updated lastFrame_, so every stream stops at the same frame up to which
        // the input was computed.
        stream.Byte = BytePosition(stream, lastFrame_);
        stream.Playing = false;
    }
}
