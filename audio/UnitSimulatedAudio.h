// UnitSimulatedAudio.h -- TSimulatedAudio: a virtual resonator wired between the output and
// the input, used whenever no sound server answers and by every test that needs sound.
//
// Time comes from Clock(): real time in the program, virtual time in tests (it moves only
// when somebody sleeps). Playback advances SampleRate frames per second of that clock; the
// input is computed on demand, up to now, as the resonator's answer to what has played.
// Single-threaded: call it from one thread only.
#pragma once

#include "audio/UnitAudioLayer.h"

#include <complex>
#include <map>
#include <string>
#include <vector>

/// One driven damped mode of the resonator.
struct TResonatorMode
{
    double FrequencyHz = 1000;
    double WidthHz = 20;    ///< full width at half power
    double Amplitude = 1;   ///< input / output amplitude at resonance (before the angle)
    int Order = 0;          ///< l: the mode answers with P_l(cos theta)
};

/// One input of the simulated recording mixer.
struct TSimulatedInput
{
    std::string Name;
    std::uint32_t Kind = kInputTypeMic;
    bool On = false;
    float Volume = 1.0f;
    bool CarriesResonator = false; ///< false: only noise (and the injected sine) reaches it
};

class TSimulatedAudio : public TAudioLayer
{
public:
    /// An air-filled sphere of 5 cm radius (lowest modes 2.3 .. 9.8 kHz), inputs
    /// "Microphone" (on, carries the resonator) and "Line-in" (off, noise only).
    TSimulatedAudio();
    ~TSimulatedAudio() override;

    /// Modes of an air-filled rigid sphere below `maxHz`: f = c z'_ln / (2 pi a), with z'_ln
    /// the zeros of the derivative of the spherical Bessel function j_l.
    static std::vector<TResonatorMode> SphereModes(double radiusMeters, double speedOfSound, double maxHz);

    void SetModes(std::vector<TResonatorMode> modes);
    const std::vector<TResonatorMode>& Modes() const { return modes_; }
    /// Replaces the input list (before RecordStart; the recording keeps running otherwise).
    void SetInputs(std::vector<TSimulatedInput> inputs);
    const std::vector<TSimulatedInput>& Inputs() const { return inputs_; }
    /// Adds a sine of `amplitude` (full scale 1) at `frequencyHz` to every input that
    /// carries the resonator; amplitude 0 switches it off.
    void SetInjectedSine(double frequencyHz, double amplitude);
    /// Peak noise at every input (full scale 1); default 1e-4.
    void SetNoiseLevel(double level);
    double PolarAngle() const { return thetaDegrees_; }
    /// What the resonator answers at `frequencyHz` in steady state (complex gain, angle applied).
    std::complex<double> Response(double frequencyHz) const;

    // TAudioLayer
    std::uint32_t GetVersion() override;
    bool RecordInit() override;
    bool Init(std::uint32_t sampleRate, void* window) override;
    bool GetInputName(int index, std::string& name) override;
    std::int64_t GetInput(int index, float* volume) override;
    bool SetInput(int index, std::uint32_t flags, float volume) override;
    std::uint32_t RecordStart(std::uint32_t sampleRate, int channels) override;
    std::uint32_t StreamCreateMemory(const std::uint8_t* image, std::uint64_t length) override;
    bool StreamFree(std::uint32_t stream) override;
    bool ChannelPlay(std::uint32_t handle, bool restart) override;
    int ChannelIsActive(std::uint32_t handle) override;
    std::int64_t ChannelGetPosition(std::uint32_t handle) override;
    bool ChannelGetPositionAndInputFrame(std::uint32_t stream, std::int64_t& position,
                                         std::uint64_t& inputFrame) override;
    bool ChannelSetPosition(std::uint32_t handle, std::uint64_t bytes) override;
    bool ChannelStop(std::uint32_t handle) override;
    float GetVolume() override;
    bool SetVolume(float volume) override;
    std::string DeviceName() override;
    void RecordFree() override;
    void Free() override;
    void Stop() override;
    void SetPolarAngle(double thetaDegrees) override;

protected:
    std::uint32_t RecordingHandle() const override { return recording_ ? kRecordHandle : 0; }
    void UpdateRecording() override;

private:
    static constexpr std::uint32_t kRecordHandle = 0x10001;

    struct TStream
    {
        const std::uint8_t* Image = nullptr;
        TWavInfo Info;
        bool Playing = false;
        std::uint64_t StartFrame = 0;  ///< device frame at which playback (re)started
        std::uint64_t StartByte = 0;   ///< byte of sample data played at StartFrame
        std::uint64_t Byte = 0;        ///< position while not playing
    };

    /// Device frames since Init; never goes backwards even if the clock is swapped.
    std::uint64_t NowFrame();
    /// Computes the input up to now and settles streams that reached their end, so a change
    /// of state that follows applies from now on only.
    void Settle();
    /// The same up to device frame `now` (as NowFrame gave it).
    void SettleUntil(std::uint64_t now);
    void ComputeInput(std::uint64_t untilFrame);
    void SettleStreamEnds(std::uint64_t frame);
    std::uint64_t BytePosition(const TStream& stream, std::uint64_t frame) const;
    double OutputSample(std::uint64_t frame) const;
    void RebuildModeState();

    std::vector<TResonatorMode> modes_;
    std::vector<TSimulatedInput> inputs_;
    std::map<std::uint32_t, TStream> streams_;
    std::uint32_t nextStream_ = 0x20001;

    bool recordInit_ = false;
    bool outputInit_ = false;
    bool recording_ = false;
    std::uint32_t sampleRate_ = 44100;
    bool haveStart_ = false;
    std::int64_t startMicros_ = 0;
    std::uint64_t lastFrame_ = 0;
    std::uint64_t computedFrame_ = 0; ///< input exists up to here (exclusive)

    float outputVolume_ = 1.0f;
    double thetaDegrees_ = 0.0;
    double noiseLevel_ = 1e-4;
    double injectedHz_ = 0.0;
    double injectedAmplitude_ = 0.0;
    std::uint64_t noiseState_ = 0x9E3779B97F4A7C15ull;

    // Per mode: pole p = r e^{i w}, state z, output weight A * P_l(cos theta) * 2 (1 - r).
    std::vector<std::complex<double>> poles_;
    std::vector<std::complex<double>> states_;
    std::vector<double> weights_;
    std::vector<float> chunk_;
};
