// UnitSpectrum.cpp -- TSpectrum: slots, band amplitude, the sweep loop, the tone
// measurement, copying to the main chart and the live views' fill operations.
#include "measure/UnitSpectrum.h"

#include "audio/UnitMyBass.h"
#include "chart/UnitChartModel.h"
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
constexpr int PollMillis = 2;       // how often a measurement looks at the play position
/// Longest time a measurement runs without letting pending events run: Stop, captions and
/// edits stay responsive whatever the step length.
constexpr std::int64_t EventIntervalMicros = 10000;

/// Data set 1 of a live view from `points` interleaved left/right values: x = xOf(i), y the
/// channel mix of the settings (mean of both, or the single chosen channel), amplitude in
/// a.u. without prefix. Values go to indices 0..points-1 with Count = points - 1, so the
/// chart (which starts at index 1) leaves the first value out.
template <typename XOf>
void fillLiveChart(TChartModel& chart, const std::vector<float>& stereo, int points, const char* xCaption,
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
    SweepState = SweepIdle;
    ToneState = ToneIdle;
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
    return BandAmplitudeOf(fftBuffer_.data(), frequencyHz);
}

double TSpectrum::BandAmplitudeOf(const float* values, double frequencyHz) const
{
    const double rate = MyBass.SampleRate > 0 ? static_cast<double>(MyBass.SampleRate) : 44100.0;
    const double centre = RoundHalfEven(frequencyHz / rate * 1024.0);
    double sumLeft = 0.0, sumRight = 0.0;
    if (std::isfinite(centre)) {
        // Bins outside 0..511 do not exist: they are left out, never read.
        const double first = std::max(centre - 3.0, 0.0);
        const double last = std::min(centre + 3.0, static_cast<double>(FftBins - 1));
        for (double bin = first; bin <= last; bin += 1.0) {
            const auto k = static_cast<std::size_t>(bin);
            const double left = values[2 * k];
            const double right = values[2 * k + 1];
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

void TSpectrum::LetEventsRun(bool always)
{
    if (!always && Clock().NowMicros() - lastEventsMicros_ < EventIntervalMicros)
        return;
    if (OnProgress)
        OnProgress(progress_);
    QCoreApplication::processEvents();
    lastEventsMicros_ = Clock().NowMicros();
}

template <class KeepGoing>
TSpectrum::TWaitEnd TSpectrum::WaitPastByte(std::int64_t target, std::int64_t& position, TPlayAnchor& anchor,
                                            KeepGoing keepGoing)
{
    const auto imageSize = static_cast<std::int64_t>(MyBass.SynthBuffer.size());
    const double bytesPerSecond = 2.0 * std::max<double>(MyBass.SampleRate, 1.0);
    // Looks before it sleeps: a loop that is behind reads the steps already passed one after
    // the other, without waiting for the scheduler in between.
    for (;;) {
        if (!keepGoing())
            return TWaitEnd::Abandoned;
        std::int32_t heard = 0;
        std::uint64_t inputFrame = 0;
        const bool snapped = MyBass.PositionSnapshot(heard, inputFrame);
        // Playback only goes from playing to stopped here: still playing after the snapshot
        // means the snapshot was taken while it played, so it ties the play position to the
        // input. One taken after the end would tie the last byte to a later input frame.
        const bool stopped = MyBass.IsStopped();
        if (snapped && !stopped)
            anchor = TPlayAnchor{true, heard, inputFrame};
        if (stopped) {
            position = imageSize;
            progress_.SecondsLeft = 0;
            return TWaitEnd::Passed;
        }
        position = snapped ? heard : MyBass.PlayPosition();
        progress_.SecondsLeft = std::max<double>(imageSize - position, 0) / bytesPerSecond;
        if (position > target)
            return TWaitEnd::Passed;
        Clock().SleepMillis(PollMillis);
        LetEventsRun();
    }
}

template <class KeepGoing>
TSpectrum::TReadEnd TSpectrum::ReadFftAtByte(std::int64_t target, const TPlayAnchor& anchor, KeepGoing keepGoing)
{
    if (fftBuffer_.size() != static_cast<std::size_t>(FftFloats))
        fftBuffer_.assign(FftFloats, 0.0f);
    if (!anchor.Valid) {
        // No position was ever tied to the input (playback ended before the first poll):
        // the newest input is the nearest there is. A failed read keeps the old contents.
        MyBass.GetFFT(fftBuffer_.data());
        return TReadEnd::Read;
    }
    // Bytes of 16-bit mono audio, two per frame; halved toward zero, so a target just
    // behind the anchor ends the read at the anchor's own frame.
    const std::int64_t end = static_cast<std::int64_t>(anchor.InputFrame) + (target - anchor.Position) / 2;
    const std::uint64_t endFrame = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    for (;;) {
        switch (MyBass.GetFFTEndingAt(fftBuffer_.data(), endFrame)) {
        case TMyBass::TPastRead::Read:
            return TReadEnd::Read;
        case TMyBass::TPastRead::Gone:
            return TReadEnd::Gone;
        case TMyBass::TPastRead::NotYetRecorded:
            break;
        }
        // Only when playback ended before the target: its last frames are still arriving.
        Clock().SleepMillis(PollMillis);
        LetEventsRun();
        if (!keepGoing())
            return TReadEnd::Abandoned;
    }
}

void TSpectrum::MeasureSpectrum()
{
    if (!MyBass.Ready || !MyBass.IsRecording()) {
        SweepState = SweepIdle;
        return;
    }
    if (SweepState == SweepRunning || SweepState == SweepFinished)
        return;
    if (MyBass.IsPlaying())
        return;
    if (sweepDepth_ > 0) {
        // Started from a handler nested in a sweep that is still winding down: refused,
        // and finished so the main window's timer gives the button back.
        SweepState = SweepFinished;
        return;
    }

    const double rate = static_cast<double>(MyBass.SampleRate);
    const std::int64_t stepBytes = 2 * static_cast<std::int64_t>(RoundHalfEven(rate * TimePerStep / 1000.0));

    // A refused sweep keeps the slot as it was: it is emptied only once the image is made.
    if (!MyBass.SynthesizeSweep(StartFrequency, StopFrequency, FrequencyStep, TimePerStep)) {
        SweepState = SweepFinished;
        return;
    }
    ActiveSlot().Count = 0;

    // Planning the transform inside the first step would cost a rewind.
    MyBass.PrepareFFT();
    SweepState = SweepRunning;
    ++sweepDepth_;
    MyBass.Play();
    CurrentFrequency = StartFrequency;
    // How far a rewind moves playback back: 0.4 s of samples counted as bytes, i.e.
    // 0.2 s of 16-bit mono audio.
    const std::int64_t rewindBytes = static_cast<std::int64_t>(RoundHalfEven(0.4 * rate));
    const double steps = std::ceil((StopFrequency - StartFrequency) / FrequencyStep - 1e-9);
    progress_ = TMeasureProgress{};
    progress_.Kind = TMeasureProgress::TKind::Sweep;
    progress_.Steps = static_cast<std::int32_t>(std::clamp(steps, 1.0, 1e9));
    progress_.SecondsLeft = static_cast<double>(MyBass.SynthBuffer.size()) / (2.0 * rate);
    lastEventsMicros_ = Clock().NowMicros();
    // The sweep goes on while it is not stopped and the input it measures still records.
    auto keepGoing = [this] { return SweepState == SweepRunning && MyBass.Ready && MyBass.IsRecording(); };

    TPlayAnchor anchor;
    bool fullReported = false;
    bool chartBehind = false; // points stored without redrawing the chart
    bool abandoned = false;
    // While playing, the position counts bytes of sample data (the image without its 44-byte
    // header), so a step whose target lies at or beyond that end is the last one: it ends when
    // playback stops. A loop that is behind goes on after the end through the steps it has
    // not read yet.
    const auto dataEnd = static_cast<std::int64_t>(MyBass.SynthBuffer.size()) - 44;
    bool moreSteps = true;
    while (moreSteps) {
        CurrentFrequency = CurrentFrequency + FrequencyStep;
        const double stepsDone = (CurrentFrequency - StartFrequency) / FrequencyStep;
        const std::int64_t target =
            44 + 2 * static_cast<std::int64_t>(RoundHalfEven(stepsDone * rate * TimePerStep / 1000.0));
        progress_.Step = static_cast<std::int32_t>(std::min(RoundHalfEven(stepsDone), 1e9));
        progress_.FrequencyHz = CurrentFrequency;

        moreSteps = target < dataEnd;
        std::int64_t pos = 0;
        TReadEnd read = TReadEnd::Abandoned;
        if (WaitPastByte(target, pos, anchor, keepGoing) == TWaitEnd::Passed)
            read = ReadFftAtByte(target, anchor, keepGoing);
        if (read == TReadEnd::Abandoned) {
            abandoned = true;
            break;
        }

        if (read == TReadEnd::Gone) {
            // The step's input is no longer held: play the step again from shortly before
            // its end. No point for this frequency; the next pass takes the next one. When
            // playback has ended meanwhile and steps follow, it has to start again to bring
            // them; after the last step there is nothing to play again.
            const bool ended = MyBass.IsStopped();
            const std::int64_t newPos = std::max<std::int64_t>(target - rewindBytes, 0);
            if (!ended || moreSteps) {
                MyBass.SetPlayPosition(static_cast<std::int32_t>(std::min<std::int64_t>(newPos, INT32_MAX)));
                if (ended)
                    MyBass.Play();
            }
            anchor = TPlayAnchor{};
            if (OnRewind)
                OnRewind();
        } else {
            const double amplitude = 100.0 * BandAmplitudeOf(fftBuffer_.data(), CurrentFrequency);
            // Read afresh: a handler run during the last step may have switched or
            // cleared the slot.
            TMessdaten& slot = ActiveSlot();
            if (slot.Count < SpectrumMaxPoints) {
                slot.Count += 1;
                slot.X[slot.Count] = CurrentFrequency;
                slot.Y[slot.Count] = amplitude;
                // A loop that is a step or more behind catches up first and redraws once
                // it is back on time (or at the end).
                const bool behind = pos > target + stepBytes;
                chartBehind = behind;
                if (slot.Count > 2 && !behind)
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
        LetEventsRun();
    }
    --sweepDepth_;
    // Stopped by something other than the Stop button (the input stopped recording):
    // no sound may go on playing without a sweep.
    if (abandoned && SweepState == SweepRunning)
        StopSweep();
    if (chartBehind && ActiveSlot().Count > 2)
        ShowSpectrum();
    // Left as it is when a handler made it idle (the audio went away); finished otherwise.
    if (SweepState != SweepIdle)
        SweepState = SweepFinished;
    progress_ = TMeasureProgress{};
    if (OnProgress)
        OnProgress(progress_);
}

double TSpectrum::MeasureAmplitude(double durationSeconds, double frequencyHz)
{
    if (!MyBass.Ready || ToneState != ToneIdle || SweepState != SweepIdle || MyBass.IsPlaying())
        return 0.0;
    ToneState = TonePreparing;
    if (!MyBass.SynthesizeTone(durationSeconds, frequencyHz)) {
        ToneState = ToneIdle;
        return 0.0;
    }
    ToneState = TonePlaying;
    MyBass.Play();
    const double rate = static_cast<double>(MyBass.SampleRate);
    progress_ = TMeasureProgress{};
    progress_.Kind = TMeasureProgress::TKind::Tone;
    progress_.FrequencyHz = frequencyHz;
    progress_.SecondsLeft = static_cast<double>(MyBass.SynthBuffer.size()) / (2.0 * rate);
    lastEventsMicros_ = Clock().NowMicros();
    auto keepGoing = [] { return MyBass.Ready; };

    // The resonator needs a second to settle: the amplitude is that of the input recorded
    // when playback had played one second of the tone, however late this loop gets there.
    const std::int64_t settledByte = 44 + 2 * static_cast<std::int64_t>(RoundHalfEven(rate));
    TPlayAnchor anchor;
    std::int64_t pos = 0;
    double amplitude = 0.0;
    if (WaitPastByte(settledByte, pos, anchor, keepGoing) == TWaitEnd::Passed &&
        ReadFftAtByte(settledByte, anchor, keepGoing) == TReadEnd::Read)
        amplitude = 100.0 * BandAmplitudeOf(fftBuffer_.data(), frequencyHz);
    // Events keep running while the rest of the tone plays; the state bytes keep a sweep or
    // a second tone from starting meanwhile.
    const double bytesPerSecond = 2.0 * std::max(rate, 1.0);
    const auto imageSize = static_cast<std::int64_t>(MyBass.SynthBuffer.size());
    while (!MyBass.IsStopped() && keepGoing()) {
        Clock().SleepMillis(1);
        progress_.SecondsLeft = std::max<double>(imageSize - MyBass.PlayPosition(), 0) / bytesPerSecond;
        LetEventsRun();
    }
    ToneState = ToneIdle;
    progress_ = TMeasureProgress{};
    if (OnProgress)
        OnProgress(progress_);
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
