// AudioLayerTest.cpp -- the parts every backend shares: ring buffer, FFT scale, WAV parsing.
#include "audio/UnitAudioLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Checks the audio parts that need no device: the ring of recorded frames, the 1024-point
// transform and the WAV header parser. Frames are interleaved pairs of left and right floats, and
// the ring numbers them from the first one written. Several ring tests store the frame's own
// number as its sample, so a misplaced or overwritten frame shows up as a wrong value. Transform
// results use the same pair layout, with bin k of the left channel at 2 * k and of the right at 2
// * k + 1.
const double kPi = std::acos(-1.0);
}

TEST(RecordRing, NewestFramesInOrderAcrossTheWrapAndZerosBeforeAnyRecording)
{
    TRecordRing ring;
    // Filled with -1 so that the zeros expected below must have been written by the read.
    std::vector<float> out(2 * 1024, -1.0f);
    ring.ReadNewest(out.data(), 1024);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);

    // 3 frames only: the older 1021 read as silence, the 3 stand at the end.
    const float three[6] = {1, -1, 2, -2, 3, -3};
    ring.Write(three, 3);
    ring.ReadNewest(out.data(), 1024);
    // The three frames take places 1021 to 1023 of 1024. Place 1020 is the last silent one, and
    // index 2 * 1023 + 1 is the right channel of the newest frame.
    EXPECT_EQ(out[2 * 1020], 0.0f);
    EXPECT_EQ(out[2 * 1021], 1.0f);
    EXPECT_EQ(out[2 * 1023 + 1], -3.0f);

    // Past the capacity, in odd chunk sizes so the wrap falls inside a write.
    ring.Clear();
    std::uint64_t frame = 0;
    std::vector<float> chunk;
    // More than two full turns of the ring. Left holds the frame number and right its negative,
    // which also reveals swapped channels.
    while (frame < TRecordRing::Capacity * 2 + 777) {
        chunk.clear();
        for (int i = 0; i < 1001; ++i, ++frame) {
            chunk.push_back(static_cast<float>(frame));
            chunk.push_back(-static_cast<float>(frame));
        }
        ring.Write(chunk.data(), 1001);
    }
    ring.ReadNewest(out.data(), 1024);
    for (int i = 0; i < 1024; ++i) {
        // The newest frame has the number frame - 1, because counting starts at 0; it belongs at i
        // = 1023.
        const float expected = static_cast<float>(frame - 1024 + i);
        ASSERT_EQ(out[2 * i], expected) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], -expected) << "frame " << i;
    }
    EXPECT_EQ(ring.FramesWritten(), frame);
}

TEST(RecordRing, RunsEndingAtAnEarlierFrameAreReadOnlyWhileHeld)
{
    TRecordRing ring;
    std::vector<float> chunk;
    std::uint64_t frame = 0;
    while (frame < TRecordRing::Capacity + 5000) { // the oldest 5000 frames are overwritten
        chunk.clear();
        for (int i = 0; i < 999; ++i, ++frame) {
            chunk.push_back(static_cast<float>(frame));
            chunk.push_back(-static_cast<float>(frame));
        }
        ring.Write(chunk.data(), 999);
    }
    // Number of the first frame still in the ring. A run of 1024 ending at E covers E - 1024 to E
    // - 1, so an end of oldest + 1024 just fits, while oldest + 1023 would need one frame already
    // overwritten. An end of frame + 1 needs a frame not yet written.
    const std::uint64_t oldest = frame - TRecordRing::Capacity;
    struct
    {
        std::uint64_t end;
        TFrameSpan span;
    } const cases[] = {
        {frame, TFrameSpan::Held},
        {frame - 123456, TFrameSpan::Held},
        {oldest + 1024, TFrameSpan::Held},
        {oldest + 1023, TFrameSpan::NoLongerHeld},
        {frame + 1, TFrameSpan::NotYetRecorded},
    };
    for (const auto& c : cases) {
        std::vector<float> got(2 * 1024, -1.0f);
        // The visitor may get the run in several pieces, since a run can cross the end of the
        // ring's storage. n is the piece's length and at its offset in the run, both in frames,
        // hence the factor 2 for floats.
        const TFrameSpan span = ring.VisitEnding(c.end, 1024, [&](const float* f, std::size_t n, std::size_t at) {
            ASSERT_NE(f, nullptr); // every frame here was recorded
            std::copy(f, f + 2 * n, got.begin() + 2 * static_cast<std::ptrdiff_t>(at));
        });
        ASSERT_EQ(span, c.span) << "end " << c.end;
        // Locate must give the same verdict as the visit, without handing out any frames.
        EXPECT_EQ(ring.Locate(c.end, 1024), c.span);
        if (span != TFrameSpan::Held)
            continue;
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(got[2 * i], static_cast<float>(c.end - 1024 + i)) << "end " << c.end << " frame " << i;
    }

    // At the newest frame the past read is the newest read.
    TFFT1024 fft;
    std::vector<float> newest(kFFTValues), past(kFFTValues);
    fft.Transform(ring, newest.data());
    // Exact equality is expected, because both calls transform the same 1024 frames.
    EXPECT_EQ(fft.Transform(ring, frame, past.data()), TFrameSpan::Held);
    EXPECT_EQ(newest, past);
}

TEST(RecordRing, SilenceKeepsTheRunningCountOfTheDevice)
{
    struct Case { const char* name; std::size_t silent; };
    const Case cases[] = {{"short stretch", 100}, {"longer than the ring", 3 * TRecordRing::Capacity + 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordRing ring;
        const std::vector<float> ones(2 * 2000, 1.0f);
        ring.Write(ones.data(), 2000);
        // Silence counts as recorded frames, so the numbering stays in step with the device, even
        // when the silence is longer than the whole ring.
        ring.WriteSilence(c.silent);
        ring.Write(ones.data(), 50);
        // The run ending at frame 2000 starts at 976 and is held while total is at most 976 +
        // Capacity. With 2050 sounding frames, that leaves Capacity - 1074 for the silence, the
        // bound used at the end of the loop.
        const std::uint64_t total = 2000 + c.silent + 50;
        ASSERT_EQ(ring.FramesWritten(), total);
        // The frames ending at the newest one: ones, silence, ones, each by its number.
        std::vector<float> got(2 * 1024, -1.0f);
        ASSERT_EQ(ring.VisitEnding(total, 1024, [&](const float* f, std::size_t n, std::size_t at) {
            ASSERT_NE(f, nullptr);
            std::copy(f, f + 2 * n, got.begin() + 2 * static_cast<std::ptrdiff_t>(at));
        }), TFrameSpan::Held);
        // In the short case total is 2150 and the window covers frames 1126 to 2149: ones up to
        // 1999, zeros from 2000 to 2099, then 50 ones. In the long case only the last 50 are ones.
        for (int i = 0; i < 1024; ++i) {
            const std::uint64_t n = total - 1024 + static_cast<std::uint64_t>(i);
            ASSERT_EQ(got[2 * i], n < 2000 || n >= 2000 + c.silent ? 1.0f : 0.0f) << i;
        }
        // The frames before the silence stay readable under their own numbers while held.
        EXPECT_EQ(ring.Locate(2000, 1024), c.silent < TRecordRing::Capacity - 1074 ? TFrameSpan::Held
                                                                                    : TFrameSpan::NoLongerHeld);
    }
}

TEST(RecordRing, SixteenBitFramesAreScaledToFullScaleOne)
{
    TRecordRing ring;
    // Two stereo frames. The divisor is 32768, so -32768 gives exactly -1 and 16384 gives 0.5,
    // while 32767 stays just below 1 and needs the tolerance.
    const std::int16_t frames[4] = {-32768, 16384, 32767, 0};
    ring.WriteS16(frames, 2);
    float out[4];
    ring.ReadNewest(out, 2);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_NEAR(out[2], 1.0f, 1e-4);
    EXPECT_EQ(out[3], 0.0f);
}

TEST(FFT1024, HannScaleAndChannelOrder)
{
    // Full-scale sine centred on bin 23 on the left, a quarter on bin 100 on the right.
    std::vector<float> frames(2 * 1024);
    // Whole numbers of cycles in 1024 frames put each tone exactly on its bin, so the window
    // spreads it to the direct neighbours only.
    for (int i = 0; i < 1024; ++i) {
        frames[2 * i] = static_cast<float>(std::sin(2 * kPi * 23 * i / 1024.0));
        frames[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * kPi * 100 * i / 1024.0));
    }
    TFFT1024 fft;
    std::vector<float> out(kFFTValues);
    fft.Transform(frames.data(), out.data());
    // A full-scale sine reads 0.5 at its bin, so the quarter-scale one on the right reads 0.125.
    EXPECT_NEAR(out[2 * 23], 0.5, 1e-6);
    EXPECT_NEAR(out[2 * 22], 0.25, 1e-6); // Hann: the neighbours read half
    EXPECT_NEAR(out[2 * 100 + 1], 0.125, 1e-6);
    // Each tone must stay out of the other channel.
    EXPECT_NEAR(out[2 * 100], 0.0, 1e-6);
    EXPECT_NEAR(out[2 * 23 + 1], 0.0, 1e-6);
    EXPECT_NEAR(out[2 * 300], 0.0, 1e-6);
}

namespace {
// Builds an image with a 44-byte header followed by zeros. The header claims dataBytes while
// actualBytes really follow, so a test can make the two disagree: 1000 claimed and 10 present give
// 54 bytes.
std::vector<std::uint8_t> Wav(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, std::uint32_t dataBytes,
                              std::uint32_t actualBytes)
{
    std::vector<std::uint8_t> image(44 + actualBytes, 0);
    // The bytes are written lowest first by shifting, so the result does not depend on the byte
    // order of the machine.
    auto put32 = [&](int at, std::uint32_t v) { for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i)); };
    auto put16 = [&](int at, std::uint16_t v) { image[at] = static_cast<std::uint8_t>(v); image[at + 1] = static_cast<std::uint8_t>(v >> 8); };
    std::memcpy(&image[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&image[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, format);
    put16(22, channels);
    put32(24, 44100);
    put32(28, 44100u * channels * 2);
    put16(32, static_cast<std::uint16_t>(channels * 2));
    put16(34, bits);
    std::memcpy(&image[36], "data", 4);
    put32(40, dataBytes);
    return image;
}
} // namespace

TEST(WavImage, AcceptsOnly16BitPcmAndCutsTheDataToTheImage)
{
    struct Case { const char* name; std::uint16_t format, channels, bits; std::uint32_t claimed, actual; bool ok; std::uint64_t bytes; };
    // The data length is the smaller of claimed and present, cut to whole frames: 7 bytes of
    // 16-bit stereo hold one frame of 4 bytes. Refused formats have no length to compare.
    const Case cases[] = {
        {"mono", 1, 1, 16, 100, 100, true, 100},
        {"stereo", 1, 2, 16, 100, 100, true, 100},
        {"claims more than it holds", 1, 1, 16, 1000, 10, true, 10},
        {"odd byte cut to whole frames", 1, 2, 16, 7, 7, true, 4},
        {"float", 3, 1, 32, 100, 100, false, 0},
        {"8 bit", 1, 1, 8, 100, 100, false, 0},
        {"six channels", 1, 6, 16, 120, 120, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Wav(c.format, c.channels, c.bits, c.claimed, c.actual);
        TWavInfo info;
        ASSERT_EQ(ParseWavImage(image.data(), image.size(), info), c.ok);
        if (c.ok) {
            EXPECT_EQ(info.DataOffset, 44u);
            EXPECT_EQ(info.DataBytes, c.bytes);
        }
    }
    TWavInfo info;
    const auto image = Wav(1, 1, 16, 100, 100);
    // The format data occupies bytes 20 to 35, so an image of 30 bytes ends in the middle of it.
    EXPECT_FALSE(ParseWavImage(image.data(), 30, info)); // cut inside the format chunk
    EXPECT_FALSE(ParseWavImage(nullptr, 0, info));
}
