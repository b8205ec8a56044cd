// UnitFit.cpp -- TFit: peaks <-> solver parameters, the fit range and the fit steps.
#include "fit/UnitFit.h"

#include "common/UnitMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns peaks into the parameters of an iterative least-squares solver, runs its steps, turns the
// result back and evaluates the model curve. Peak i owns parameters 4i-3 to 4i: frequency, width,
// and the real and imaginary part of its complex amplitude. After Init, SetMeasurement and the
// range select the data and PrepareFit fills the solver's arrays; FitStep is then repeated until
// FitDone, and ParametersToPeaks carries the values back to the peaks. Points, peaks and
// parameters all count from 1.
TFit Fit;

namespace {

std::int32_t heldPoints(const std::vector<double>* v)
{
    // Element 0 is unused, so a vector of 5 holds 4 points. The empty case is handled apart
    // because size() - 1 would wrap around.
    return (v == nullptr || v->empty()) ? 0 : static_cast<std::int32_t>(v->size() - 1);
}

} // namespace

std::int32_t TFitMeasurement::Points() const
{
    return std::max<std::int32_t>(0, std::min({Count, heldPoints(XData), heldPoints(YData)}));
}

void TFit::Init()
{
    ownMeasurement_.X.assign(MaxMeasurementPoints + 2, 0.0);
    ownMeasurement_.Y.assign(MaxMeasurementPoints + 2, 0.0);
    ownMeasurement_.Count = 0;
    FitX.assign(FitCapacity + 1, 0.0);
    FitY.assign(FitCapacity + 1, 0.0);
    FitSigma.assign(FitCapacity + 1, 0.0);
    ResetPeaks();
    FitState = 1;
    ShowActivePeak = false;
}

void TFit::ResetPeaks()
{
    Measurement.XData = &ownMeasurement_.X;
    Measurement.YData = &ownMeasurement_.Y;
    Measurement.Count = 0;
    for (TPeak& peak : Peaks)
        peak = TPeak{};
    ActivePeak = 1;
}

bool TFit::SetMeasurement(const TMessdaten& slot)
{
    Measurement.XData = &slot.X;
    Measurement.YData = &slot.Y;
    Measurement.Count = std::max<std::int32_t>(0, slot.Count);
    // Judged before the count is cut: a slot with 100005 points gives 99999 and false.
    const bool complete = Measurement.Count <= MaxMeasurementPoints;
    Measurement.Count = std::min(Measurement.Count, MaxMeasurementPoints);
    return complete;
}

void TFit::SetDefaultRange()
{
    RangeMin = 100000;
    RangeMax = 0;
    const std::int32_t n = Measurement.Points();
    for (std::int32_t i = 1; i <= n; ++i) {
        if (Measurement.X(i) < RangeMin)
            RangeMin = Measurement.X(i);
        if (Measurement.X(i) > RangeMax)
            RangeMax = Measurement.X(i);
    }
    // RangeMin still at its starting value means that no point lay below 100000, as with an empty
    // measurement.
    if (RangeMin == 100000) {
        RangeMin = 0;
        RangeMax = 1;
    }
}

std::int32_t TFit::PrepareFit()
{
    // One less than the shortest array, for the unused index 0. With empty arrays this is -1 and
    // the loop copies nothing.
    const std::int32_t capacity = std::min<std::int32_t>(
        FitCapacity, static_cast<std::int32_t>(std::min({FitX.size(), FitY.size(), FitSigma.size()})) - 1);
    const std::int32_t count = Measurement.Points();
    std::int32_t n = 0;
    for (std::int32_t i = 1; i <= count && n < capacity; ++i) {
        const double x = Measurement.X(i);
        if (RangeMin <= x && x <= RangeMax) {
            ++n;
            FitX[n] = x;
            FitY[n] = Measurement.Y(i);
            FitSigma[n] = 1;
        }
    }
    PointCount = n;

    // Inactive peaks are written too; whether a parameter is fitted depends on ParameterList
    // alone.
    for (int i = 1; i <= PeakCount; ++i) {
        const TPeak& peak = Peaks[i];
        Parameters[4 * i - 3] = peak.Frequency;
        Parameters[4 * i - 2] = peak.Width;
        Parameters[4 * i - 1] = peak.Amplitude * std::cos(peak.Phase);
        Parameters[4 * i] = peak.Amplitude * std::sin(peak.Phase);
    }

    FitCount = 0;
    ListLength = 1;
    for (int i = 1; i <= PeakCount; ++i) {
        if (!Peaks[i].Active)
            continue;
        FitCount += 4;
        // Peak 2 adds 5, 6, 7, 8. ListLength ends one past the last entry: two active peaks give
        // FitCount 8 and ListLength 9.
        for (int k = 3; k >= 0; --k)
            ParameterList[ListLength++] = 4 * i - k;
    }

    Lambda = -1;
    Iteration = 0;
    if (PointCount < 3)
        return 1;
    if (FitCount < 4)
        return 2;
    return 0;
}

bool TFit::FitStep()
{
    PreviousChiSquare = ChiSquare;
    const bool usable = Marquardt.MarquardtStep(FitX, FitY, FitSigma, PointCount, Parameters,
                                                MaxFitParameters, ParameterList, FitCount, Covariance,
                                                Curvature, Gradient, ChiSquare, OldChiSquare, Lambda);
    if (!usable)
        return false;
    for (int i = 1; i <= PeakCount; ++i) {
        // In PeakResponse the real part of the numerator changes sign with the width and the
        // imaginary part does not, so the flip can change the summed curve. The negative Lambda
        // therefore makes the solver start afresh from the new values.
        if (Parameters[4 * i - 2] < 0) {
            Parameters[4 * i - 2] = std::fabs(Parameters[4 * i - 2]);
            Lambda = -1;
        }
    }
    ++Iteration;
    return true;
}

bool TFit::FitDone() const
{
    const double d = std::fabs(ChiSquare - PreviousChiSquare);
    // An exact zero is no sign of convergence, since a rejected trial step can leave chi-square as
    // it was.
    return (d < 1e-12 && d != 0) || Iteration > 48;
}

void TFit::ParametersToPeaks()
{
    for (int i = 1; i <= PeakCount; ++i) {
        const double re = Parameters[4 * i - 1];
        const double im = Parameters[4 * i];
        Peaks[i].Frequency = Parameters[4 * i - 3];
        Peaks[i].Width = Parameters[4 * i - 2];
        Peaks[i].Amplitude = std::sqrt(re * re + im * im);
        // A peak set to amplitude -2 and phase 0 comes back as amplitude 2 and phase -pi, which is
        // the same complex value.
        Peaks[i].Phase = PhaseAngle(re, im);
    }
}

double TFit::PhaseAngle(double re, double im)
{
    if (re == 0) {
        if (im > 0)
            return Pi / 2;
        if (im < 0)
            return -Pi / 2;
        return 0;
    }
    if (re > 0)
        return std::atan(im / re);
    // atan covers the right half plane only, so the left half is shifted by pi: (-1, 1) gives
    // -pi/4 + pi = 3pi/4, and (-1, -1) gives pi/4 - pi = -3pi/4.
    if (im > 0)
        return std::atan(im / re) + Pi;
    return std::atan(im / re) - Pi;
}

TComplex TFit::PeakResponse(const TPeak& peak, double x)
{
    return PeakResponse(peak, x, CExp(CMake(0, peak.Phase)));
}

TComplex TFit::PeakResponse(const TPeak& peak, double x, TComplex phaseFactor)
{
    const double f = peak.Frequency;
    const double w = peak.Width;
    const double a = peak.Amplitude;
    const double d = f * f - x * x;
    const double wx = 2 * w * x;
    const double denominator = d * d + wx * wx;
    // Happens for instance with width 0 at x equal to the frequency, where the numerator is 0 as
    // well and the division would give NaN.
    if (denominator == 0)
        return CMake(0, 0);
    // At x = f, d is 0 and both the numerator's imaginary part and the denominator contain 4w²f²,
    // so the quotient is i times a: the amplitude is the height at resonance.
    const TComplex numerator = CMake(d * 2 * w * f * a, 4 * (w * w) * f * a * x);
    const TComplex q = CDiv(numerator, CMake(denominator, 0));
    return CMul(q, phaseFactor);
}

double TFit::FitValue(double x) const
{
    TComplex sum = CMake(0, 0);
    for (int j = 1; j <= PeakCount; ++j) {
        if (!Peaks[j].Active)
            continue;
        TPhaseFactor& cached = phaseFactors_[static_cast<std::size_t>(j)];
        // Same bits, not ==: -0 and +0 have factors with differently signed zeros.
        if (!cached.Known || std::memcmp(&cached.Phase, &Peaks[j].Phase, sizeof(double)) != 0) {
            cached.Phase = Peaks[j].Phase;
            cached.Factor = CExp(CMake(0, Peaks[j].Phase));
            cached.Known = true;
        }
        // Responses are added as complex numbers before the magnitude is taken, so two equal peaks
        // with phases pi apart cancel up to rounding.
        sum = CAdd(sum, PeakResponse(Peaks[j], x, cached.Factor));
    }
    const double value = CAbs(sum);
    return std::isfinite(value) ? value : 0.0;
}
