// SweptModeFit.h -- what the fit tests on the simulated resonator share: a sweep across one
// of its modes and a fit of one peak to it. Header-only; the rig must be started.
#pragma once

#include "FitTestSupport.h"
#include "fit/UnitFit.h"
#include "measure/UnitSpectrum.h"
#include "audio/UnitSimulatedAudio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

/// Sweeps four widths either side of `mode` in steps of `stepHz`, 200 ms a step, into the
/// active slot, and returns that slot.
inline const TMessdaten& SweepAcrossMode(const TResonatorMode& mode, double stepHz)
{
    Spectrum.StartFrequency = std::round(mode.FrequencyHz - 4 * mode.WidthHz);
    Spectrum.StopFrequency = std::round(mode.FrequencyHz + 4 * mode.WidthHz);
    Spectrum.FrequencyStep = stepHz;
    Spectrum.TimePerStep = 200;
    Spectrum.SweepState = SweepStarting;
    Spectrum.MeasureSpectrum();
    return Spectrum.Spectra[static_cast<std::size_t>(Spectrum.ActiveSpectrum)];
}

/// The largest amplitude of the slot's points.
inline double HighestAmplitude(const TMessdaten& slot)
{
    return *std::max_element(slot.Y.begin() + 1, slot.Y.begin() + slot.Count + 1);
}

/// Fits peak 1, started at the given values, to the whole of `slot` until the fit is done;
/// false when it could not start or a step failed.
inline bool FitOnePeak(TFit& fit, const TMessdaten& slot, double frequency, double width, double amplitude)
{
    fit.Init();
    fit.SetMeasurement(slot);
    fit.SetDefaultRange();
    fit.Peaks[1].Frequency = frequency;
    fit.Peaks[1].Width = width;
    fit.Peaks[1].Amplitude = amplitude;
    fit.Peaks[1].Active = true;
    return fit.PrepareFit() == 0 && StepUntilDone(fit);
}
