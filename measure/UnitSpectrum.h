// UnitSpectrum.h -- TSpectrum: the four spectrum slots, the sweep that fills them, the
// single-tone amplitude measurement, spectrum files and the live views' fill operations.
#pragma once

#include "common/UnitDataType.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TChartModel;

/// How far a running sweep or tone has got, for a progress display.
struct TMeasureProgress
{
    enum class TKind
    {
        None,  ///< nothing runs (sent once when a sweep or tone ends)
        Sweep,
        Tone,
    };
    TKind Kind = TKind::None;
    std::int32_t Step = 0;    ///< sweep: the step being measured, 1..Steps
    std::int32_t Steps = 0;   ///< sweep: how many steps it has
    double FrequencyHz = 0;   ///< the step's or the tone's frequency
    double SecondsLeft = 0;   ///< playback still to come
};

/// Capacity of each slot's X and Y arrays (indices 0..100000; index 0 unused).
constexpr std::int32_t SpectrumSlotCapacity = 100001;
/// Most points a spectrum can hold: the main chart's data sets end at index 99999.
constexpr std::int32_t SpectrumMaxPoints = 99999;

/// SweepState values.
constexpr std::uint8_t SweepRunning = 0;
constexpr std::uint8_t SweepIdle = 1;
constexpr std::uint8_t SweepStarting = 2;
constexpr std::uint8_t SweepFinished = 3; ///< finished, or a stop was asked for
/// ToneState values.
constexpr std::uint8_t TonePlaying = 0;
constexpr std::uint8_t ToneIdle = 1;
constexpr std::uint8_t TonePreparing = 2;

class TSpectrum
{
public:
    /// Called once for every rewind of a sweep (the main window shows its notice). May be empty.
    std::function<void()> OnRewind;
    /// Called while a sweep or tone runs, just before pending events are let run (every
    /// 10 ms or so), and once with Kind None when it ends. May be empty.
    std::function<void(const TMeasureProgress&)> OnProgress;

    /// Slots 1..4; Spectra[0] is never used. Init sizes every slot to SpectrumSlotCapacity.
    std::array<TMessdaten, 5> Spectra;
    /// 1..4: the slot that sweeps, files, the fit and Clear act on. Read afresh at every
    /// sweep step, so switching it during a sweep sends the following points elsewhere.
    std::int32_t ActiveSpectrum = 1;

    double StartFrequency = 100;   ///< Hz; gets no point of its own
    double StopFrequency = 10000;  ///< Hz
    double FrequencyStep = 10;     ///< Hz
    double CurrentFrequency = 100; ///< Hz, the step being measured
    double TimePerStep = 50;       ///< milliseconds per frequency step

    bool SingleChannel = false; ///< false: mean of both channels
    bool LeftChannel = true;    ///< with SingleChannel: left (true) or right (false)

    /// 1 idle, 2 starting, 0 sweeping, 3 finished or stop requested.
    std::uint8_t SweepState = SweepIdle;
    /// 1 idle, 2 preparing the tone, 0 tone playing.
    std::uint8_t ToneState = ToneIdle;

    // Charts filled by this object; not owned. Any of them may be null (nothing is drawn).
    TChartModel* MainChart = nullptr;
    TChartModel* LiveSignalChart = nullptr;
    TChartModel* LiveFftChart = nullptr;

    /// Initial values, empty slots of full capacity, and MyBass.SampleRate = 44100.
    /// Does not start audio (the main window calls MyBass.StartAudio).
    void Init();

    /// Plays one sweep into the active slot; returns when playback ended or was stopped.
    /// Proceeds only when the audio is ready and recording, SweepState is SweepIdle or
    /// SweepStarting and nothing plays. Lets pending events run every 10 ms or so, so handlers (Stop,
    /// timers, clicks, edits) run nested inside this call at any step length. Each step
    /// reads the input that was recorded when playback passed the step's end, however late
    /// the loop gets there; only a step whose input is no longer held costs a rewind.
    void MeasureSpectrum();

    /// Plays a tone of `durationSeconds` at `frequencyHz` and returns 100 x the band
    /// amplitude of the input one second into it, after the whole tone has played. Returns
    /// 0 without sound unless the audio is ready, no tone or sweep runs and nothing plays.
    /// Pending events run every 10 ms or so while the tone plays.
    double MeasureAmplitude(double durationSeconds, double frequencyHz);

    /// Copies the active slot into data set ActiveSpectrum of MainChart, makes it
    /// visible, rescales and repaints.
    void ShowSpectrum();

    /// Stops playback and rewinds it to byte 0; a running sweep ends at its next test.
    void StopSweep();

    /// Root-sum-square of the seven FFT bins round `frequencyHz` (0.5 x (L + R) unless a
    /// single channel is chosen), from the newest 1024 input samples. Bins outside
    /// 0..511 are left out of the sum rather than read, so a frequency at the edge uses
    /// the bins that exist and one far outside gives 0.
    double BandAmplitude(double frequencyHz);
    /// The same band amplitude from a given FFT read (`values`: 1024 floats as GetFFT
    /// gives them).
    double BandAmplitudeOf(const float* values, double frequencyHz) const;

    /// Writes the active slot as "x y" lines with three decimals, CR LF. Errors go to
    /// Dialogs().Error with the system's text; returns false then.
    bool SaveSpectrum(const QString& fileName);

    /// Reads the active slot from a file (see UnitSpectrumFile.cpp for the exact rules)
    /// and shows it. On an unreadable token, an I/O error or a file that is not a regular
    /// file (or is larger than TextFileMaxBytes): Dialogs().Error, the slot stays exactly
    /// as it was, no redraw; returns false.
    bool OpenSpectrum(const QString& fileName);

    /// Live views: fill data set 1 of LiveSignalChart / LiveFftChart from the newest
    /// input. Nothing happens unless the audio is ready and recording.
    void ShowLiveSignal();
    void ShowLiveFft();

    /// The active slot (ActiveSpectrum clamped to 1..4).
    TMessdaten& ActiveSlot();

private:
    /// Where the input stood at an instant playback was heard at byte Position.
    struct TPlayAnchor
    {
        bool Valid = false;
        std::int64_t Position = 0;
        std::uint64_t InputFrame = 0;
    };
    enum class TWaitEnd
    {
        Passed,    ///< playback passed the byte or ended by itself
        Abandoned, ///< stopped from outside (Stop, the audio went away)
    };
    enum class TReadEnd
    {
        Read,      ///< fftBuffer_ holds the step's FFT
        Gone,      ///< those frames are no longer held
        Abandoned, ///< stopped from outside while waiting for them
    };
    /// Polls every 2 ms, letting events run every 10 ms or so, until playback passes
    /// byte `target` of the image or stops, or `keepGoing` turns false. `position` ends as
    /// the last position seen (the image size once stopped); `anchor` follows the newest
    /// position snapshot taken while playback ran.
    template <class KeepGoing>
    TWaitEnd WaitPastByte(std::int64_t target, std::int64_t& position, TPlayAnchor& anchor, KeepGoing keepGoing);
    /// Reads into fftBuffer_ the FFT of the 1024 input frames that ended when playback was
    /// heard at byte `target` (found from `anchor`; without one, the newest frames). Waits
    /// as WaitPastByte while they are still to be recorded.
    template <class KeepGoing>
    TReadEnd ReadFftAtByte(std::int64_t target, const TPlayAnchor& anchor, KeepGoing keepGoing);
    /// Sends the progress and processes pending events when 10 ms have passed since the
    /// last time (`always`: now).
    void LetEventsRun(bool always = false);

    std::vector<float> fftBuffer_;
    TMeasureProgress progress_;
    std::int64_t lastEventsMicros_ = 0;
    int sweepDepth_ = 0; ///< sweep loops running (a nested start is refused)
};

extern TSpectrum Spectrum;
