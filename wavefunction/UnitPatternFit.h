// UnitPatternFit.h -- which angular pattern a measured wave function shows: the stored
// amplitudes fitted by least squares in one scale a as a |P_l(cos theta)| (polar mode) or
// a |cos(m phi)| (azimuthal mode), for every order 0..8, and the fitted curve for the
// polar chart's data set 2.
#pragma once

#include "common/UnitDataType.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class TPolarModel;
class TWaveFunction;

constexpr std::int32_t PatternMaxOrder = 8;
/// Fewer stored values than this are not fitted.
constexpr std::int32_t PatternMinValues = 3;
/// Colour of the fitted curve (data set 2 of the polar chart): red, apart from the
/// measured curve's blue or green.
constexpr TColor PatternCurveColor = clRed;

struct TPatternCandidate
{
    std::int32_t Order = 0; ///< l or m
    double Scale = 0;       ///< a
    double Residual = 0;    ///< root mean square of (value - a basis), a.u.
};

struct TPatternFitResult
{
    bool Fitted = false;      ///< false: fewer than PatternMinValues values
    bool Azimuthal = false;   ///< m and |cos(m phi)| instead of l and |P_l(cos theta)|
    std::int32_t Values = 0;
    std::array<TPatternCandidate, PatternMaxOrder + 1> Candidates{}; ///< by order
    TPatternCandidate Best, RunnerUp;
};

/// |P_l(cos theta)| or |cos(m phi)| at `angleDeg`.
double PatternBasis(bool azimuthal, std::int32_t order, double angleDeg);

/// Least squares in the one scale for each order: a = sum(y b) / sum(b^2) (0 when every b
/// is 0), residual = sqrt(sum((y - a b)^2) / N). Best is the smallest residual (the lower
/// order on a tie), RunnerUp the next. Non-finite values are left out.
TPatternFitResult FitPattern(const std::vector<double>& anglesDeg, const std::vector<double>& amplitudes,
                             bool azimuthal);

/// FitPattern over the stored values of `store` (not the curve completed by symmetry),
/// with theta or phi from each alpha as the store computes them for its mode.
TPatternFitResult FitStoredPattern(const TWaveFunction& store);

/// "Best l=2 (residual 0.012), next l=0 (residual 0.310)", or the request for more values.
QString PatternFitText(const TPatternFitResult& result);

/// Data set 2 of `chart`: a basis of the best order, 0..360 degrees in 1 degree steps,
/// shown in PatternCurveColor; then rescale and paint. Set 1 is not touched.
void ShowPatternCurve(TPolarModel& chart, const TPatternFitResult& result);
/// Hides data set 2 (the curve belongs to values that have changed); no redraw.
void HidePatternCurve(TPolarModel& chart);
