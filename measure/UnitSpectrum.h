// UnitSpectrum.h -- TSpectrum: the four spectrum slots, the sweep that fills them, the
// single-tone amplitude measurement, spectrum files and the live views' fill operations.
#pragma once

#include "common/UnitDataType.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TPlotFunction;

/// Capacity of each slot's X and Y arrays (indices 0..100000; index 0 unused).
constexpr std::int32_t SpectrumSlotCapacity = 100001;
/// Most points a spectrum can hold: the main chart's data sets end at index 99999.
constexpr std::int32_t SpectrumMaxPoints = 99999;

class TSpectrum
{
public:
    /// Called once for every rewind of a sweep (the main window shows its notice). May be empty.
    std::function<void()> OnRewind;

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
    std::uint8_t SweepState = 1;
    /// 1 idle, 2 preparing the tone, 0 tone playing.
    std::uint8_t ToneState = 1;

    // Charts filled by this object; not owned. Any of them may be null (nothing is drawn).
    TPlotFunction* MainChart = nullptr;
    TPlotFunction* LiveSignalChart = nullptr;
    TPlotFunction* LiveFftChart = nullptr;

    /// Initial values, empty slots of full capacity, and MyBass.SampleRate = 44100.
    /// Does not start audio (the main window calls MyBass.StartAudio).
    void Init();

    /// Plays one sweep into the active slot; returns when playback ended or was stopped.
    /// Proceeds only when the audio is ready and recording, SweepState is 1 or 2 and
    /// nothing plays. Processes pending events after every step, so handlers (Stop,
    /// timers, clicks) run nested inside this call.
    void MeasureSpectrum();

    /// Plays a tone of `durationSeconds` at `frequencyHz` and returns 100 x the band
    /// amplitude read one second into it, after the whole tone has played. Returns 0
    /// without sound unless the audio is ready, no tone or sweep runs and nothing plays.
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
    std::vector<float> fftBuffer_;
};

extern TSpectrum Spectrum;
