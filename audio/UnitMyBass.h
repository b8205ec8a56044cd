// UnitMyBass.h -- TMyBass: the audio engine. Owns the sound card: starts the audio layer
// and the one recording that runs for the life of the program, lists and switches inputs,
// reads and sets levels, synthesises sweeps and tones as 16-bit mono WAV images in memory,
// plays them and reports the play position.
//
// Everything here runs on the user-interface thread. Messages go through Dialogs().
#pragma once

#include "audio/UnitAudioLayer.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMyBass
{
public:
    TMyBass() = default; // trivial: the global exists before Qt and audio are up
    ~TMyBass();
    TMyBass(const TMyBass&) = delete;
    TMyBass& operator=(const TMyBass&) = delete;

    // ---- fields (Part of the sound card's state the rest of the program reads) ----
    std::uint32_t PlayStream = 0;    ///< current playback stream; 0 before the first synthesis
    std::vector<std::uint8_t> SynthBuffer; ///< WAV image of the last sweep or tone; the stream reads it in place
    std::uint32_t RecordChannel = 0; ///< the recording; 0 when it failed to start
    std::uint32_t SampleRate = 44100;
    bool Ready = false;              ///< true once the recording runs

    /// Starts the audio layer and the recording. `window` is the main window (may be null).
    /// Wrong layer version: system box, then the exit hook. Devices that cannot be opened:
    /// error dialog, then the exit hook. No input switched on or a recording that does not
    /// start: error dialog and Ready stays false; the program goes on without sound.
    /// Uses the backend given to UseBackend, else PulseAudio when a server with a default
    /// sink and source answers, else the simulated resonator.
    void StartAudio(void* window = nullptr);
    /// False at once when `input` is negative; otherwise starts the stereo recording (the
    /// index does not choose the input). Error dialog "Couldn't start recording!" on failure.
    bool StartRecording(int input);
    /// Plans the recording's FFT now unless done (FFTW measures for a noticeable while), so
    /// that no later read pays for it: the program calls it once its main window is on
    /// screen, a sweep before its first step. A read before it plans by itself.
    void PrepareFFT();

    /// Appends every input's name (index order) to `items`; `selected` ends as the last
    /// input that is switched on, or stays as it was passed when none is (pass -1).
    void ListInputs(QStringList& items, int& selected);
    void ListInputs(std::vector<std::string>& items, int& selected);
    /// Switches every input off, then input `index` on (volume unchanged). -1: all off.
    void SelectInput(int index);
    /// "Digital", "Line-in", "Microphone", "Midi synth", "Analog CD", "Telephone",
    /// "PC Speaker", "Wave/pcm", "Aux", "Analog" or "Undefined" (also for -1).
    std::string InputKindName(int index);
    /// Kind name for raw input flags (the top byte decides).
    static std::string KindNameOfFlags(std::int64_t flags);
    /// The input's volume 0..1; 0 for an input that does not exist.
    double GetInputLevel(int index);
    /// Sets the input's volume (clamped to 0..1) and switches that input on.
    void SetInputLevel(int index, double level);
    /// Output device volume 0..1 (0 when unknown).
    double GetOutputVolume();
    void SetOutputVolume(double volume);
    /// Name of the output device in use ("" before StartAudio).
    std::string DeviceName();

    /// Linear sweep Start..Stop Hz, Step Hz per step of TimePerStep ms. False after its own
    /// message when refused ("Sweep longer than an hour", "Too many data points", no
    /// samples at all) or when the stream cannot be made; a refusal keeps the old image
    /// and stream, a failed stream leaves PlayStream 0.
    bool SynthesizeSweep(double start, double stop, double step, double timePerStep);
    /// Tone of `duration` s at `frequency` Hz. Refused like a sweep when longer than an hour
    /// or negative.
    bool SynthesizeTone(double duration, double frequency);

    void Play();                     ///< from the current position
    void StopPlayback();             ///< stop and back to byte 0
    /// 0 with no image; the image size (header included) when stopped; else the byte of
    /// sample data being heard.
    std::int32_t PlayPosition();
    void SetPlayPosition(std::int32_t bytes);
    bool IsRecording();
    bool IsPlaying();
    bool IsStopped();                ///< also true when there is no stream at all
    /// Stops the recording and playback, releases the image and the layer.
    void Shutdown();

    /// True from the moment the sound server went away until the recording runs again
    /// after it came back. Meanwhile Ready, IsRecording and IsPlaying are false, IsStopped
    /// is true, and every call is harmless (a synthesis fails with its own message).
    bool DeviceLost() const;
    /// Watches the sound server; call it from the user-interface thread every few hundred
    /// ms (the main window's timer does). When the server went away: says so once
    /// (kDeviceLostText), leaves playback stopped and Ready false. Then tries to reach it
    /// again every kReconnectIntervalMs of Clock() time; once back, the recording starts
    /// again on the input used before (or the default one) and Ready is true again.
    void CheckDevice();
    static constexpr const char* kDeviceLostText =
        "The sound server went away: playback and recording stopped. Wavelore reconnects when it is back.";
    static constexpr int kReconnectIntervalMs = 2000;

    /// FFT of the newest 1024 input frames: kFFTValues floats, bin k of the left channel at
    /// 2k, right at 2k+1, bin k at k * SampleRate / 1024 Hz. False (buffer untouched) when
    /// there is no recording.
    bool GetFFT(float* values);
    /// Newest 1024 stereo input frames as floats: kSampleValues floats, left first.
    bool GetSampleData(float* values);

    /// What a read of past input found.
    enum class TPastRead
    {
        Read,           ///< `values` holds the FFT
        NotYetRecorded, ///< the frames are still to come: ask again shortly
        Gone,           ///< no longer held, or no recording (`values` untouched)
    };
    /// PlayPosition and the running count of input frames recorded at the instant that
    /// byte is heard, on one time line. False without a recording or a playing stream.
    bool PositionSnapshot(std::int32_t& position, std::uint64_t& inputFrame);
    /// FFT as GetFFT of the 1024 input frames ending just before running input frame
    /// `endFrame` (a count as PositionSnapshot gives it).
    TPastRead GetFFTEndingAt(float* values, std::uint64_t endFrame);
    /// FFT as GetFFT of the 1024 input frames that end `framesAgo` frames before the newest.
    TPastRead GetFFTFramesAgo(float* values, std::uint64_t framesAgo);

    // ---- hooks for the program start and for tests ----
    /// The next StartAudio uses `backend` instead of probing for a sound server.
    void UseBackend(std::unique_ptr<TAudioLayer> backend);
    /// The layer in use (null before StartAudio / after Shutdown).
    TAudioLayer* Layer() { return layer_.get(); }
    /// Forwarded to the layer: the simulator turns its virtual hemisphere.
    void SetSimulatedPolarAngle(double thetaDegrees);
    /// What "the program ends at once" does; default std::exit(EXIT_FAILURE). Tests replace it.
    std::function<void()> ExitProgram;

private:
    /// Empties SynthBuffer and sizes it for the header and `samples` samples (one
    /// allocation, no second copy); returns the first sample's address.
    std::int16_t* BeginImage(std::uint32_t samples);
    /// Makes PlayStream over SynthBuffer; error dialog and false when that fails.
    bool CreateStream();
    /// Stops and releases PlayStream so its image may change.
    void ReleaseStream();
    void EndProgram();

    std::unique_ptr<TAudioLayer> layer_;
    std::unique_ptr<TAudioLayer> nextBackend_;
    bool lost_ = false;               ///< the server went away and the recording is not back yet
    std::int64_t nextReconnectMicros_ = 0;
};

extern TMyBass MyBass;
