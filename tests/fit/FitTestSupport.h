// FitTestSupport.h -- small helpers the fit tests share.
#pragma once

#include "fit/UnitFit.h"

inline constexpr double Pi = 3.14159265358979323846;

/// Frequency, width, amplitude, phase -- in the order people quote a resonance.
inline TPeak MakePeak(double f, double w, double a, double phase, bool active)
{
    TPeak p;
    p.Frequency = f;
    p.Width = w;
    p.Amplitude = a;
    p.Phase = phase;
    p.Active = active;
    return p;
}
