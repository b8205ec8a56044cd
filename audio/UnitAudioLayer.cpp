// UnitAudioLayer.cpp -- the recording ring, the 1024-point FFT and the WAV image parser
// shared by every backend.
#include "audio/UnitAudioLayer.h"

#include "common/UnitMath.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- TRecordRing

TRecordRing::TRecordRing() : data_(Capacity * 2, 0.0f) {}

// Running frame n lives at slot n % Capacity, and every writer keeps to that rule. A write
// crossing the end is split: with written_ at 262000, 512 frames go as 144 into the tail and 368
// from slot 0.
void TRecordRing::Write(const float* interleaved, std::size_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames > Capacity) { // only the newest Capacity frames can survive anyway
        interleaved += (frames - Capacity) * 2;
        // Skipped frames still count, otherwise the running numbers would fall behind the device.
        written_ += frames - Capacity;
        frames = Capacity;
    }
    while (frames > 0) {
        const std::size_t at = static_cast<std::size_t>(written_ % Capacity);
        const std::size_t chunk = std::min(frames, Capacity - at);
        std::memcpy(&data_[at * 2], interleaved, chunk * 2 * sizeof(float));
        interleaved += chunk * 2;
        frames -= chunk;
        written_ += chunk;
    }
}

void TRecordRing::WriteSilence(std::size_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t zeroed = std::min(frames, Capacity);
    // Only the last Capacity frames need clearing: for 300000 frames the loop starts at i = 37856.
    // written_ must stay fixed until the loop ends, because each slot is computed from written_ +
    // i.
    for (std::size_t i = frames - zeroed; i < frames; ++i) {
        const std::size_t at = static_cast<std::size_t>((written_ + i) % Capacity) * 2;
        data_[at] = data_[at + 1] = 0.0f;
    }
    written_ += frames;
}

void TRecordRing::WriteS16(const std::int16_t* interleaved, std::size_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (frames > Capacity) {
        interleaved += (frames - Capacity) * 2;
        written_ += frames - Capacity;
        frames = Capacity;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = static_cast<std::size_t>(written_ % Capacity) * 2;
        // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just below 1.
        data_[at] = interleaved[2 * i] / 32768.0f;
        data_[at + 1] = interleaved[2 * i + 1] / 32768.0f;
        ++written_;
    }
}

// With 100 frames written and 1024 requested, the first 924 frames of `out` become silence and the
// 100 real ones follow, so the newest frame is always last. A request above Capacity is cut, and
// the rest of `out` is left untouched.
void TRecordRing::ReadNewest(float* out, std::size_t frames) const
{
    frames = std::min(frames, Capacity);
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t missing = 0;
    if (written_ < frames) {
        missing = frames - static_cast<std::size_t>(written_);
        std::fill(out, out + missing * 2, 0.0f);
    }
    std::size_t left = frames - missing;
    float* dst = out + missing * 2;
    std::size_t at = static_cast<std::size_t>((written_ - left) % Capacity);
    // Takes at most two passes: up to the end of the storage, then on from slot 0.
    while (left > 0) {
        const std::size_t chunk = std::min(left, Capacity - at);
        std::memcpy(dst, &data_[at * 2], chunk * 2 * sizeof(float));
        dst += chunk * 2;
        left -= chunk;
        at = 0;
    }
}

TFrameSpan TRecordRing::Locate(std::uint64_t endFrame, std::size_t frames) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return LocateLocked(endFrame, frames);
}

// The caller must hold mutex_, which is not recursive; VisitEnding therefore calls this rather
// than Locate. With 262244 frames written the oldest held is 100, so a 1024-frame run ending at
// 1124 is Held and one ending at 1123 is NoLongerHeld.
TFrameSpan TRecordRing::LocateLocked(std::uint64_t endFrame, std::size_t frames) const
{
    if (endFrame > written_)
        return TFrameSpan::NotYetRecorded;
    const std::uint64_t oldestHeld = written_ > Capacity ? written_ - Capacity : 0;
    // Frames before frame 0 were never recorded and read as silence; they are not lost.
    const std::uint64_t first = endFrame > frames ? endFrame - frames : 0;
    if (frames > Capacity || first < oldestHeld)
        return TFrameSpan::NoLongerHeld;
    return TFrameSpan::Held;
}

std::uint64_t TRecordRing::FramesWritten() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

// Numbering restarts at 0, so frame numbers obtained before a Clear no longer refer to the same
// frames.
void TRecordRing::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::fill(data_.begin(), data_.end(), 0.0f);
    written_ = 0;
}

// ---------------------------------------------------------------- TFFT1024

// Single precision throughout: the input is 16-bit and the result float, so double
// precision would only cost time (the read is on the sweep's critical path).
struct TFFT1024::TImpl
{
    float* in = nullptr;           // 2 x 1024, channel after channel
    fftwf_complex* out = nullptr;  // 2 x 513
    fftwf_plan plan = nullptr;
    std::vector<float> window;     // Hann x 2/1024, so the magnitudes need no further scaling
};

TFFT1024::TFFT1024() : impl_(std::make_unique<TImpl>())
{
    constexpr int n = kFFTSize;
    // A real transform of 1024 values yields 513 distinct bins, 0 up to and including half the
    // sample rate.
    constexpr int bins = n / 2 + 1;
    impl_->in = fftwf_alloc_real(2 * n);
    impl_->out = fftwf_alloc_complex(2 * bins);
    int size[1] = {n};
    // Planning overwrites the arrays and is not thread-safe: it happens here, once.
    impl_->plan = fftwf_plan_many_dft_r2c(1, size, 2, impl_->in, nullptr, 1, n, impl_->out, nullptr, 1, bins,
                                         FFTW_MEASURE);
    impl_->window.resize(n);
    // The weights run from 0 at i = 0 to 2/1024 at i = 512 and add up to 1. A sine splits evenly
    // between its positive and negative frequency, which is why full scale on a bin reads 0.5.
    for (int i = 0; i < n; ++i)
        impl_->window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * Pi * i / n)) * (2.0 / n));
}

TFFT1024::~TFFT1024()
{
    // The unique_ptr releases only the TImpl itself; the plan and the arrays came from FFTW and
    // must go back through its own functions.
    fftwf_destroy_plan(impl_->plan);
    fftwf_free(impl_->in);
    fftwf_free(impl_->out);
}

namespace {
// Takes bins 0 to 511 of each channel and drops bin 512, which fills `out` with exactly 1024
// values.
void Magnitudes(const fftwf_complex* l, const fftwf_complex* r, float* out)
{
    constexpr int n = kFFTSize;
    // Squared magnitudes, then one vectorisable square root per value (this file is
    // built with -fno-math-errno so the root needs no errno branch; results are unchanged).
    for (int k = 0; k < n / 2; ++k) {
        out[2 * k] = l[k][0] * l[k][0] + l[k][1] * l[k][1];
        out[2 * k + 1] = r[k][0] * r[k][0] + r[k][1] * r[k][1];
    }
    for (int k = 0; k < n; ++k)
        out[k] = std::sqrt(out[k]);
}
} // namespace

void TFFT1024::Transform(const float* frames, float* out)
{
    constexpr int n = kFFTSize;
    float* left = impl_->in;
    float* right = impl_->in + n;
    const float* w = impl_->window.data();
    for (int i = 0; i < n; ++i) {
        left[i] = frames[2 * i] * w[i];
        right[i] = frames[2 * i + 1] * w[i];
    }
    // The plan is bound to impl_->in and impl_->out, so input has to be copied there first. Since
    // every Transform shares these arrays, one object must not be used by two threads at once.
    fftwf_execute(impl_->plan);
    Magnitudes(impl_->out, impl_->out + n / 2 + 1, out);
}

namespace {
/// Windows one visited run of ring frames into the transform's two input rows.
struct TWindowRows
{
    float* left;
    float* right;
    const float* w;
    void operator()(const float* frames, std::size_t count, std::size_t first) const
    {
        // For a null run, `first` is the number of leading frames to clear, not a start position.
        // Rows are addressed by position, so the order in which the runs arrive does not matter.
        if (!frames) { // never recorded: silence
            std::fill(left, left + first, 0.0f);
            std::fill(right, right + first, 0.0f);
            return;
        }
        float* l = left + first;
        float* r = right + first;
        const float* wf = w + first;
        for (std::size_t i = 0; i < count; ++i) {
            l[i] = frames[2 * i] * wf[i];
            r[i] = frames[2 * i + 1] * wf[i];
        }
    }
};
} // namespace

void TFFT1024::Transform(const TRecordRing& ring, float* out)
{
    constexpr int n = kFFTSize;
    // Windowing happens under the ring's lock, but the FFT runs after its release, so a recording
    // thread waits only for the copy.
    ring.VisitNewest(n, TWindowRows{impl_->in, impl_->in + n, impl_->window.data()});
    fftwf_execute(impl_->plan);
    Magnitudes(impl_->out, impl_->out + n / 2 + 1, out);
}

TFrameSpan TFFT1024::Transform(const TRecordRing& ring, std::uint64_t endFrame, float* out)
{
    constexpr int n = kFFTSize;
    const TFrameSpan span = ring.VisitEnding(endFrame, n, TWindowRows{impl_->in, impl_->in + n, impl_->window.data()});
    // Leaving before the FFT keeps `out` unchanged when the run is unavailable.
    if (span != TFrameSpan::Held)
        return span;
    fftwf_execute(impl_->plan);
    Magnitudes(impl_->out, impl_->out + n / 2 + 1, out);
    return span;
}

// ---------------------------------------------------------------- TAudioLayer

TAudioLayer::TAudioLayer() = default;
TAudioLayer::~TAudioLayer() = default;

void TAudioLayer::PrepareFFT()
{
    if (!fft_)
        fft_ = std::make_unique<TFFT1024>();
}

std::int32_t TAudioLayer::ChannelGetData(std::uint32_t handle, float* buffer, std::uint32_t mode)
{
    // RecordingHandle is 0 when nothing records, so without the separate test for 0 a caller's
    // "none" handle would match it.
    if (handle == 0 || handle != RecordingHandle() || buffer == nullptr)
        return -1;
    if (mode != kDataFFT1024Individual && mode != kDataFloat8192Bytes)
        return -1;
    // Must come before the read, or a backend that computes input on demand would deliver old
    // frames.
    UpdateRecording();
    if (mode == kDataFloat8192Bytes) {
        ring_.ReadNewest(buffer, kSampleValues / 2);
        return kSampleValues * static_cast<std::int32_t>(sizeof(float));
    }
    PrepareFFT();
    fft_->Transform(ring_, buffer);
    return kFFTValues * static_cast<std::int32_t>(sizeof(float));
}

std::int32_t TAudioLayer::ChannelGetFFTEndingAt(std::uint32_t handle, float* buffer, std::uint64_t endFrame)
{
    if (handle == 0 || handle != RecordingHandle() || buffer == nullptr)
        return -1;
    UpdateRecording();
    PrepareFFT();
    // A caller can tell waiting from loss: 0 means the same request may succeed later, -1 that the
    // frames have been overwritten. Success returns 4096 bytes.
    switch (fft_->Transform(ring_, endFrame, buffer)) {
    case TFrameSpan::Held:
        return kFFTValues * static_cast<std::int32_t>(sizeof(float));
    case TFrameSpan::NotYetRecorded:
        return 0;
    case TFrameSpan::NoLongerHeld:
        break;
    }
    return -1;
}

std::uint64_t TAudioLayer::RecordedFrames(std::uint32_t handle)
{
    if (handle == 0 || handle != RecordingHandle())
        return 0;
    UpdateRecording();
    return ring_.FramesWritten();
}

bool TAudioLayer::ChannelGetPositionAndInputFrame(std::uint32_t stream, std::int64_t& position,
                                                  std::uint64_t& inputFrame)
{
    if (RecordingHandle() == 0)
        return false;
    // The position is read first and the input count straight after, to keep the two instants
    // close. On failure `position` may already hold -1, while `inputFrame` is unchanged.
    position = ChannelGetPosition(stream);
    if (position < 0)
        return false;
    UpdateRecording();
    inputFrame = ring_.FramesWritten();
    return true;
}

// ---------------------------------------------------------------- WAV images

namespace {
// Assembles little-endian bytes one by one, independent of host byte order and alignment: 44 AC 00
// 00 gives 44100. The top byte is cast first so its shift cannot reach a sign bit.
std::uint32_t ReadU32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
} // namespace

// Walks the chunks after the 12-byte header, skipping unknown ones, until the sample data is
// found. `info` may be partly filled when the result is false, so use it only after true.
bool ParseWavImage(const std::uint8_t* image, std::uint64_t length, TWavInfo& info)
{
    if (image == nullptr || length < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::uint64_t at = 12;
    while (at + 8 <= length) {
        const std::uint8_t* chunk = image + at;
        const std::uint64_t size = ReadU32(chunk + 4);
        const std::uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > length)
                return false;
            const std::uint16_t format = ReadU16(image + body);
            info.Channels = ReadU16(image + body + 2);
            info.SampleRate = ReadU32(image + body + 4);
            const std::uint16_t bits = ReadU16(image + body + 14);
            if (format != 1 || bits != 16 || info.Channels < 1 || info.Channels > 2 || info.SampleRate == 0)
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame size below depends on the channel count, so the format chunk has to come
            // first.
            if (!haveFormat)
                return false;
            // A header that claims more than the image holds is cut to the image.
            const std::uint64_t available = std::min<std::uint64_t>(size, length - body);
            // Stereo frames take 4 bytes, so 1003 available bytes are cut to 1000.
            const std::uint64_t frameBytes = 2u * info.Channels;
            info.DataOffset = body;
            info.DataBytes = available - available % frameBytes;
            return true;
        }
        // Chunks start on even offsets: one of 5 bytes occupies 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return false;
}
