// UnitSpectrum.cpp -- TSpectrum: slots, band amplitude, the sweep loop, the tone
// measurement, copying to the main chart and the live views' fill operations.
#include "measure/UnitSpectrum.h"

#include "audio/UnitMyBass.h"
#include "chart/UnitPlotFunction.h"
#include "common/NumberText.h"
#include "common/UnitClock.h"
#include "common/UnitDialogs.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

TSpectrum Spectrum;

namespace {

constexpr int FftBins = 512;        // magnitudes per channel in one FFT read
constexpr int FftFloats = 2 * FftBins;
constexpr int LiveFrames = 1024;    // stereo frames in one sample read

/// Data set 1 of a live view from `points` interleaved left/right values: x = xOf(i), y the
/// channel mix of the settings (mean of both, or the single chosen channel), amplitude in
/// a.u. without prefix. Values go to indices 0..points-1 with Count = points - 1, so the
/// chart (which starts at index 1) leaves the first value out.
template <typename XOf>
void fillLiveChart(TPlotFunction& chart, const std::vector<float>& stereo, int points, const char* xCaption,
                   const char* xUnit, bool singleChannel, bool leftChannel, XOf xOf)
{
    chart.SetCapacity(points);
    TData& data = chart.Data[1];
    data.Count = points - 1;
    chart.Axis.XCaption = xCaption;
    chart.Axis.XUnit = xUnit;
    chart.Axis.YUsePrefix = false;
    chart.Axis.YCaption = "Amplitude";
    chart.Axis.YUnit = "a.u.";
    for (int i = 0; i < points; ++i) {
        const double left = stereo[2 * i];
        const double right = stereo[2 * i + 1];
        data.X[i] = xOf(i);
        data.Y[i] = !singleChannel ? (left + right) * 0.5 : (leftChannel ? left : right);
    }
    chart.Rescale();
    chart.Paint();
}

} // namespace

void TSpectrum::Init()
{
    ActiveSpectrum = 1;
    StartFrequency = 100;
    StopFrequency = 10000;
    FrequencyStep = 10;
    CurrentFrequency = 100;
    TimePerStep = 50;
    SingleChannel = false;
    LeftChannel = true;
    SweepState = 1;
    ToneState = 1;
    for (TMessdaten& slot : Spectra) {
        slot.X.assign(SpectrumSlotCapacity, 0.0);
        slot.Y.assign(SpectrumSlotCapacity, 0.0);
        slot.Count = 0;
    }
    fftBuffer_.assign(FftFloats, 0.0f);
    MyBass.SampleRate = 44100;
}

TMessdaten& TSpectrum::ActiveSlot()
{
    TMessdaten& slot = Spectra[static_cast<std::size_t>(std::clamp(ActiveSpectrum, 1, 4))];
    // Guards callers that skipped Init: every index up to the capacity must exist.
    if (slot.X.size() < static_cast<std::size_t>(SpectrumSlotCapacity)) {
        slot.X.resize(SpectrumSlotCapacity, 0.0);
        slot.Y.resize(SpectrumSlotCapacity, 0.0);
    }
    return slot;
}

double TSpectrum::BandAmplitude(double frequencyHz)
{
    if (fftBuffer_.size() != static_cast<std::size_t>(FftFloats))
        fftBuffer_.assign(FftFloats, 0.0f);
    // A failed read leaves the previous contents; the result is not checked.
    MyBass.GetFFT(fftBuffer_.data());

    const double rate = MyBass.SampleRate > 0 ? static_cast<double>(MyBass.SampleRate) : 44100.0;
    const double centre = RoundHalfEven(frequencyHz / rate * 1024.0);
    double sumLeft = 0.0, sumRight = 0.0;
    if (std::isfinite(centre)) {
        // Bins outside 0..511 do not exist: they are left out, never read.
        const double first = std::max(centre - 3.0, 0.0);
        const double last = std::min(centre + 3.0, static_cast<double>(FftBins - 1));
        for (double bin = first; bin <= last; bin += 1.0) {
            const auto k = static_cast<std::size_t>(bin);
            const double left = fftBuffer_[2 * k];
            const double right = fftBuffer_[2 * k + 1];
            sumLeft += left * left;
            sumRight += right * right;
        }
    }
    const double l = std::sqrt(sumLeft);
    const double r = std::sqrt(sumRight);
    if (!SingleChannel)
        return (l + r) * 0.5;
    return LeftChannel ? l : r;
}

void TSpectrum::MeasureSpectrum()
{
    if (!MyBass.Ready || !MyBass.IsRecording()) {
        SweepState = 1;
        return;
    }
    if (SweepState == 0 || SweepState == 3)
        return;
    if (MyBass.IsPlaying())
        return;

    ActiveSlot().Count = 0;
    const double rate = static_cast<double>(MyBass.SampleRate);
    const std::int64_t stepBytes = 2 * static_cast<std::int64_t>(RoundHalfEven(rate * TimePerStep / 1000.0));

    if (!MyBass.SynthesizeSweep(StartFrequency, StopFrequency, FrequencyStep, TimePerStep)) {
        SweepState = 3;
        return;
    }

    // Planning the transform inside the first step would cost a rewind.
    MyBass.PrepareFFT();
    SweepState = 0;
    MyBass.Play();
    CurrentFrequency = StartFrequency;
    // How far a rewind moves playback back: 0.4 s of samples counted as bytes, i.e.
    // 0.2 s of 16-bit mono audio.
    const std::int64_t rewindBytes = static_cast<std::int64_t>(RoundHalfEven(0.4 * rate));

    bool fullReported = false;
    while (MyBass.IsPlaying()) {
        CurrentFrequency = CurrentFrequency + FrequencyStep;
        const double stepsDone = (CurrentFrequency - StartFrequency) / FrequencyStep;
        const std::int64_t target =
            44 + 2 * static_cast<std::int64_t>(RoundHalfEven(stepsDone * rate * TimePerStep / 1000.0));

        std::int64_t pos = 0;
        do {
            Clock().SleepMillis(2);
            pos = MyBass.PlayPosition();
        } while (!(pos > target || MyBass.IsStopped()));

        if (pos > target + stepBytes) {
            const std::int64_t newPos = std::max<std::int64_t>(target - rewindBytes, 0);
            MyBass.SetPlayPosition(static_cast<std::int32_t>(std::min<std::int64_t>(newPos, INT32_MAX)));
            if (OnRewind)
                OnRewind();
        } else {
            const double amplitude = 100.0 * BandAmplitude(CurrentFrequency);
            // Read afresh: a handler run during the last step may have switched or
            // cleared the slot.
            TMessdaten& slot = ActiveSlot();
            if (slot.Count < SpectrumMaxPoints) {
                slot.Count += 1;
                slot.X[slot.Count] = CurrentFrequency;
                slot.Y[slot.Count] = amplitude;
                if (slot.Count > 2)
                    ShowSpectrum();
            } else if (!fullReported) {
                // Only reachable by switching to a slot already holding a long spectrum
                // from a file; said once, the sweep goes on.
                fullReported = true;
                Dialogs().Message(QString("Spectrum %1 is full with %2 points: the following points of "
                                          "this sweep are not stored.")
                                      .arg(std::clamp(ActiveSpectrum, 1, 4))
                                      .arg(SpectrumMaxPoints));
            }
        }
        QCoreApplication::processEvents();
    }
    SweepState = 3;
}

double TSpectrum::MeasureAmplitude(double durationSeconds, double frequencyHz)
{
    if (!MyBass.Ready || ToneState != 1 || SweepState != 1 || MyBass.IsPlaying())
        return 0.0;
    ToneState = 2;
    if (!MyBass.SynthesizeTone(durationSeconds, frequencyHz)) {
        ToneState = 1;
        return 0.0;
    }
    ToneState = 0;
    MyBass.Play();
    // The resonator needs time to settle; no events run meanwhile, so no handler can
    // start anything that touches playback.
    Clock().SleepMillis(1000);
    const double amplitude = 100.0 * BandAmplitude(frequencyHz);
    do {
        Clock().SleepMillis(1);
        QCoreApplication::processEvents();
    } while (!MyBass.IsStopped());
    ToneState = 1;
    return amplitude;
}

void TSpectrum::ShowSpectrum()
{
    if (!MainChart)
        return;
    const std::int32_t set = std::clamp(ActiveSpectrum, 1, 4);
    TMessdaten& slot = ActiveSlot();
    TData& data = MainChart->Data[static_cast<std::size_t>(set)];
    // Never past the chart's capacity, whatever the slot holds.
    const std::int32_t capacity = static_cast<std::int32_t>(std::min(data.X.size(), data.Y.size()));
    const std::int32_t count = std::clamp(slot.Count, 0, std::max(capacity - 1, 0));

    TAxis& axis = MainChart->Axis;
    axis.XCaption = "Frequency";
    axis.XUnit = "Hz";
    axis.YUsePrefix = false;
    axis.YCaption = "Amplitude";
    axis.YUnit = "a.u.";
    data.Visible = true;
    data.Count = count;
    std::copy(slot.X.begin() + 1, slot.X.begin() + 1 + count, data.X.begin() + 1);
    std::copy(slot.Y.begin() + 1, slot.Y.begin() + 1 + count, data.Y.begin() + 1);
    MainChart->Rescale();
    MainChart->Paint();
}

void TSpectrum::StopSweep() { MyBass.StopPlayback(); }

void TSpectrum::ShowLiveSignal()
{
    if (!LiveSignalChart || !MyBass.Ready || !MyBass.IsRecording())
        return;
    std::vector<float> frames(2 * LiveFrames, 0.0f);
    MyBass.GetSampleData(frames.data());
    const double rate = static_cast<double>(MyBass.SampleRate);
    fillLiveChart(*LiveSignalChart, frames, LiveFrames, "Time", "s", SingleChannel, LeftChannel,
                  [rate](int i) { return i / rate; });
}

void TSpectrum::ShowLiveFft()
{
    if (!LiveFftChart || !MyBass.Ready || !MyBass.IsRecording())
        return;
    std::vector<float> bins(FftFloats, 0.0f);
    MyBass.GetFFT(bins.data());
    const double rate = static_cast<double>(MyBass.SampleRate);
    fillLiveChart(*LiveFftChart, bins, FftBins, "Frequency", "Hz", SingleChannel, LeftChannel,
                  [rate](int i) { return i / 1024.0 * rate; });
}
