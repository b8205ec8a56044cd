// UnitFitErrors.h -- standard errors of a fit and the fit report file. The covariance is the
// solver's own (its lambda = 0 call), computed afresh at the present peaks over the fit
// range, scaled by chi-square / (N - M); quality factor Q = F / (2 W) with its error.
//
// The model sees only |sum of C g|, so turning every complex amplitude C by one common
// angle changes nothing: that direction of the curvature matrix is singular. It is
// removed by holding, of the reference peak (the lowest-numbered active peak with an
// amplitude), the component of C that the turn moves most; the covariance of everything
// that does not depend on the common angle -- F, W, A, Q and phase differences -- is the
// same whichever component is held. So each phase error is the error of that peak's phase
// relative to the reference peak, whose own phase error is 0; M counts 4 parameters per
// active peak less the common phase.
#pragma once

#include "fit/UnitFit.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string>

struct TPeakErrors
{
    bool Active = false;
    // The peak as it was when the errors were computed.
    double Frequency = 0, Width = 0, Amplitude = 0, Phase = 0; ///< Hz, Hz, a.u., radians
    double Q = 0;                                              ///< F / (2 W); 0 for W = 0
    // Standard errors; meaningful only when TFitErrors::Valid.
    double SigmaFrequency = 0, SigmaWidth = 0, SigmaAmplitude = 0, SigmaPhase = 0, SigmaQ = 0;
};

struct TFitErrors
{
    /// The sigmas are finite and usable. False: Problem says why (too few points, no
    /// active peak, a singular curvature matrix, ...).
    bool Valid = false;
    QString Problem;
    std::int32_t Points = 0;        ///< N, points in [RangeMin, RangeMax]
    std::int32_t Parameters = 0;    ///< M, fitted parameters less the common phase
    std::int32_t ReferencePeak = 0; ///< phase errors are relative to this peak; 0 when none
    double ChiSquare = 0;           ///< at the peaks below, weights 1
    double RangeMin = 0, RangeMax = 0;
    std::array<TPeakErrors, PeakCount + 1> Peaks{}; ///< 1..8

    /// true when `peak` (number 1..8) is still the peak these errors were computed for:
    /// active then and now, and the same four numbers.
    bool AppliesTo(const TPeak& peak, int index) const;
};

/// Errors for the present peaks of `fit` over its present range (the points PrepareFit
/// would take). Touches neither `fit` nor the program's solver: it uses a solver of its own.
TFitErrors ComputeFitErrors(const TFit& fit);

/// The report: a heading line, one line per active peak (number, F, sigma F, W, sigma W,
/// A, sigma A, phase and its sigma in degrees, Q, sigma Q), then chi-square, N, M, the
/// range and the reference peak, CR LF line ends. A sigma that is not valid is "n/a".
std::string FitReportText(const TFitErrors& errors);

/// Writes FitReportText, replacing the file. False after an error dialog that names the
/// file and the system's reason; what was written stays.
bool SaveFitReport(const TFitErrors& errors, const QString& fileName);

/// A positive number with `significant` digits in fixed notation ("0.00123", "12.3",
/// "1234"), at most 12 decimals; 0 gives "0".
std::string FormatSignificant(double value, int significant);
