// UnitAudioLayer.h -- TAudioLayer: the sound card operations TMyBass relies on, and the
// part every backend shares: the recording ring buffer, the newest 1024 frames as floats
// and the 1024-point FFT of them.
//
// Handles are small non-zero numbers; 0 means "none" or "failed". Every call with an
// unknown or stale handle, or an input index that does not exist (also -1), is answered
// harmlessly (false / 0 / -1), never with a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// Input flags as GetInput reports them and SetInput takes them.
constexpr std::uint32_t kInputOff = 0x00010000;       ///< GetInput: input switched off; SetInput: switch off
constexpr std::uint32_t kInputOn = 0x00020000;        ///< SetInput: switch on
constexpr std::uint32_t kInputTypeMask = 0xFF000000;  ///< kind of the input (see TMyBass::InputKindName)
constexpr std::uint32_t kInputTypeDigital = 0x01000000;
constexpr std::uint32_t kInputTypeLine = 0x02000000;
constexpr std::uint32_t kInputTypeMic = 0x03000000;
constexpr std::uint32_t kInputTypeSynth = 0x04000000;
constexpr std::uint32_t kInputTypeCD = 0x05000000;
constexpr std::uint32_t kInputTypePhone = 0x06000000;
constexpr std::uint32_t kInputTypeSpeaker = 0x07000000;
constexpr std::uint32_t kInputTypeWave = 0x08000000;
constexpr std::uint32_t kInputTypeAux = 0x09000000;
constexpr std::uint32_t kInputTypeAnalog = 0x0A000000;

/// ChannelGetData modes (the same numbers the sweep engine and the live views were written for).
constexpr std::uint32_t kDataFFT1024Individual = 0x80000012; ///< 512 magnitudes per channel, L/R interleaved
constexpr std::uint32_t kDataFloat8192Bytes = 0x40002000;    ///< newest 1024 stereo frames as floats

/// Number of floats each ChannelGetData mode writes.
constexpr int kFFTValues = 1024;    ///< 512 bins x 2 channels
constexpr int kSampleValues = 2048; ///< 1024 frames x 2 channels
constexpr int kFFTSize = 1024;

/// Channel states as ChannelIsActive reports them.
constexpr int kActiveStopped = 0;
constexpr int kActivePlaying = 1;
constexpr int kActiveStalled = 2;
constexpr int kActivePaused = 3;

/// The version every backend reports: 2.4 in the high 16 bits.
constexpr std::uint32_t kAudioLayerVersion = 0x02040000;

/// Where a run of recorded frames stands in the ring.
enum class TFrameSpan
{
    Held,           ///< every frame of the run can be read (frames before the first read as 0)
    NotYetRecorded, ///< the run ends after the newest frame
    NoLongerHeld,   ///< the run starts before the oldest frame still held
};

/// Recorded stereo frames, newest last, each with its running number since creation or the
/// last Clear (the first frame is 0). Thread-safe: a backend's recording thread writes, the
/// user-interface thread reads. Holds about six seconds, so a reader that comes late by up
/// to a second or so still finds the frames it wants; older frames are overwritten.
class TRecordRing
{
public:
    static constexpr std::size_t Capacity = 262144; ///< frames; a power of two

    TRecordRing();
    /// Appends `frames` interleaved stereo frames (2 floats each).
    void Write(const float* interleaved, std::size_t frames);
    /// Appends `frames` silent frames: the running count stays that of the device even when
    /// a stretch is not computed.
    void WriteSilence(std::size_t frames);
    /// Appends interleaved 16-bit stereo frames, scaled to -1..1.
    void WriteS16(const std::int16_t* interleaved, std::size_t frames);
    /// Copies the newest `frames` frames (<= Capacity) into `out` (2 * frames floats), oldest
    /// first. Frames never recorded read as 0.
    void ReadNewest(float* out, std::size_t frames) const;
    /// Calls visit(frames, count, skipped) with the newest `frames` frames (<= Capacity) under
    /// the ring's lock: `skipped` frames never recorded come first (read them as 0), then one
    /// or two contiguous runs of interleaved frames, oldest first. Keep `visit` short.
    template <class Visit>
    void VisitNewest(std::size_t frames, Visit visit) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        VisitLocked(written_, frames, visit);
    }
    /// The same for the `frames` frames that end just before running frame `endFrame`
    /// (frames endFrame - frames .. endFrame - 1). Visits only when they are held.
    template <class Visit>
    TFrameSpan VisitEnding(std::uint64_t endFrame, std::size_t frames, Visit visit) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const TFrameSpan span = LocateLocked(endFrame, frames);
        if (span == TFrameSpan::Held)
            VisitLocked(endFrame, frames, visit);
        return span;
    }
    /// Where the `frames` frames ending just before running frame `endFrame` stand now.
    TFrameSpan Locate(std::uint64_t endFrame, std::size_t frames) const;
    /// Frames written since creation or the last Clear.
    std::uint64_t FramesWritten() const;
    void Clear();

private:
    TFrameSpan LocateLocked(std::uint64_t endFrame, std::size_t frames) const;
    template <class Visit>
    void VisitLocked(std::uint64_t endFrame, std::size_t frames, Visit& visit) const
    {
        if (frames > Capacity)
            frames = Capacity;
        const std::size_t missing = endFrame < frames ? frames - static_cast<std::size_t>(endFrame) : 0;
        std::size_t left = frames - missing;
        std::size_t at = static_cast<std::size_t>((endFrame - left) % Capacity);
        std::size_t done = missing;
        while (left > 0) {
            const std::size_t chunk = left < Capacity - at ? left : Capacity - at;
            visit(&data_[at * 2], chunk, done);
            done += chunk;
            left -= chunk;
            at = 0;
        }
        if (missing > 0)
            visit(static_cast<const float*>(nullptr), std::size_t(0), missing);
    }

    mutable std::mutex mutex_;
    std::vector<float> data_; ///< Capacity * 2 floats
    std::uint64_t written_ = 0;
};

/// The FFT the sweep engine and the live FFT view read: Hann window over the newest 1024
/// frames per channel, |X_k| * 2 / 1024 for k = 0..511, left and right interleaved. A
/// full-scale sine centred on a bin reads 0.5. The plan is made once per object.
class TFFT1024
{
public:
    TFFT1024();
    ~TFFT1024();
    TFFT1024(const TFFT1024&) = delete;
    TFFT1024& operator=(const TFFT1024&) = delete;
    /// `frames`: 1024 interleaved stereo frames; `out`: 1024 floats.
    void Transform(const float* frames, float* out);
    /// The same for the newest 1024 frames of `ring`, windowed straight out of it.
    void Transform(const TRecordRing& ring, float* out);
    /// The same for the 1024 frames of `ring` ending just before running frame `endFrame`;
    /// `out` is written only when they are held.
    TFrameSpan Transform(const TRecordRing& ring, std::uint64_t endFrame, float* out);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

class TAudioLayer
{
public:
    TAudioLayer();
    virtual ~TAudioLayer();
    TAudioLayer(const TAudioLayer&) = delete;
    TAudioLayer& operator=(const TAudioLayer&) = delete;

    /// 2.4 in the high 16 bits for every working backend.
    virtual std::uint32_t GetVersion() = 0;
    /// Opens the default recording device. True on success.
    virtual bool RecordInit() = 0;
    /// Opens the default output device at `sampleRate`. `window` is the main window's
    /// object, kept by no backend so far; may be null.
    virtual bool Init(std::uint32_t sampleRate, void* window) = 0;
    /// Name of input `index`; false past the last input (and for negative indices).
    virtual bool GetInputName(int index, std::string& name) = 0;
    /// Flags of input `index` (kInputOff, kind bits) and its volume 0..1 in `volume`
    /// (may be null); -1 when the input does not exist.
    virtual std::int64_t GetInput(int index, float* volume) = 0;
    /// `flags`: kInputOff, kInputOn or 0 (leave it); `volume` 0..1, or < 0 to leave it.
    /// False when the input does not exist.
    virtual bool SetInput(int index, std::uint32_t flags, float volume) = 0;
    /// Starts the stereo 16-bit recording into the ring buffer. Recording handle or 0.
    virtual std::uint32_t RecordStart(std::uint32_t sampleRate, int channels) = 0;
    /// A playback stream over a whole WAV image in memory, read in place: the image must
    /// stay unchanged and alive until StreamFree. Only PCM 16-bit mono or stereo. 0 on failure.
    virtual std::uint32_t StreamCreateMemory(const std::uint8_t* image, std::uint64_t length) = 0;
    /// Stops and releases a stream; the image it read may then change.
    virtual bool StreamFree(std::uint32_t stream) = 0;
    /// Starts (or resumes) playback from the current position; `restart` goes to byte 0 first.
    virtual bool ChannelPlay(std::uint32_t handle, bool restart) = 0;
    /// kActiveStopped, kActivePlaying, kActiveStalled or kActivePaused.
    virtual int ChannelIsActive(std::uint32_t handle) = 0;
    /// Playback: byte of sample data being heard now (0 = first sample, header excluded).
    /// -1 for an unknown handle.
    virtual std::int64_t ChannelGetPosition(std::uint32_t handle) = 0;
    /// Playback goes on from `bytes` (of sample data); a playing stream keeps playing.
    virtual bool ChannelSetPosition(std::uint32_t handle, std::uint64_t bytes) = 0;
    /// Stops playback (position kept) or the recording.
    virtual bool ChannelStop(std::uint32_t handle) = 0;
    /// Recording data. `mode` kDataFFT1024Individual writes kFFTValues floats,
    /// kDataFloat8192Bytes kSampleValues floats. Returns the bytes written, -1 on a wrong
    /// handle or mode (then `buffer` is left alone).
    std::int32_t ChannelGetData(std::uint32_t handle, float* buffer, std::uint32_t mode);
    /// FFT as kDataFFT1024Individual of the 1024 recorded frames that end just before running
    /// frame `endFrame` (see RecordedFrames). Bytes written; 0 when they are not recorded yet,
    /// -1 when they are no longer held or for a wrong handle (`buffer` is then left alone).
    std::int32_t ChannelGetFFTEndingAt(std::uint32_t handle, float* buffer, std::uint64_t endFrame);
    /// Running count of the frames recorded so far (brought up to now first); 0 for a wrong handle.
    std::uint64_t RecordedFrames(std::uint32_t handle);
    /// Play position of `stream` (as ChannelGetPosition) and the running input frame that is
    /// recorded at the instant that byte is heard, so the two stand on one time line. By
    /// default the input count after bringing the recording up to now; a backend whose
    /// streams have latency corrects for it. False for a wrong handle or no recording.
    virtual bool ChannelGetPositionAndInputFrame(std::uint32_t stream, std::int64_t& position,
                                                 std::uint64_t& inputFrame);
    /// Plans the FFT now (FFTW measures for a noticeable while), so that the first
    /// ChannelGetData of a sweep, tone or live view does not stall it.
    void PrepareFFT();
    /// Output volume 0..1; -1 when unknown.
    virtual float GetVolume() = 0;
    virtual bool SetVolume(float volume) = 0;
    /// Description of the output device in use.
    virtual std::string DeviceName() = 0;
    virtual void RecordFree() = 0;
    virtual void Free() = 0;
    virtual void Stop() = 0;

    /// True once the sound server this backend talks to went away (every stream has ended
    /// and calls answer harmlessly); false for backends without a server.
    virtual bool ServerLost() const { return false; }
    /// After ServerLost: one short try to reach the server again. True when the devices are
    /// open again (the recording is not: RecordStart follows); the ring keeps counting
    /// frames on, and the input recorded before is used again when it still exists.
    virtual bool Reconnect() { return false; }

    /// Turns the simulator's virtual hemisphere (degrees); real backends ignore it.
    virtual void SetPolarAngle(double /*thetaDegrees*/) {}

    /// The recording ring (tests and benchmarks may write to it directly).
    TRecordRing& Ring() { return ring_; }

protected:
    /// Handle of the running recording, 0 when none: ChannelGetData answers only for it.
    virtual std::uint32_t RecordingHandle() const = 0;
    /// Called before every data read so a backend that computes its input on demand can
    /// bring the ring up to now.
    virtual void UpdateRecording() {}

    TRecordRing ring_;

private:
    std::unique_ptr<TFFT1024> fft_;
};

/// Parsed PCM WAV image; false when the image is no 16-bit PCM mono/stereo WAV.
struct TWavInfo
{
    std::uint32_t SampleRate = 0;
    std::uint16_t Channels = 0;
    std::uint64_t DataOffset = 0; ///< byte offset of the first sample in the image
    std::uint64_t DataBytes = 0;  ///< length of the sample data, cut to whole frames in the image
};
bool ParseWavImage(const std::uint8_t* image, std::uint64_t length, TWavInfo& info);
