// UnitPatternFit.cpp -- least-squares choice of the angular order of a wave function.
#include "wavefunction/UnitPatternFit.h"

#include "common/NumberText.h"
#include "common/UnitMath.h"
#include "wavefunction/UnitPolarModel.h"
#include "wavefunction/UnitWaveFunction.h"

#include <algorithm>
#include <cmath>

namespace {

// Finds the angular order that best explains a set of amplitudes by trying each order from 0 to
// PatternMaxOrder with its own best scale and ranking the remaining errors. FitStoredPattern turns
// stored values into angles and passes them to FitPattern, whose result then goes to
// PatternFitText for the message and to ShowPatternCurve for the chart. Fitting and drawing share
// PatternBasis, so the curve shown is the function that was fitted. Both consumers check Fitted
// first, because Best and RunnerUp hold only defaults without a fit.
constexpr std::int32_t CurvePoints = 361; ///< 0..360 degrees

/// P_l(x) by the three-term recurrence.
double legendre(std::int32_t l, double x)
{
    if (l <= 0)
        return 1.0;
    double previous = 1.0;
    double current = x;
    for (std::int32_t k = 1; k < l; ++k) {
        // For l = 2 the single pass has k = 1 and gives (3 * x * x - 1) / 2, so x = 0.5 yields
        // -0.125. For l = 1 the loop is skipped and x is returned.
        const double next = ((2.0 * k + 1.0) * x * current - k * previous) / (k + 1.0);
        previous = current;
        current = next;
    }
    return current;
}

} // namespace

double PatternBasis(bool azimuthal, std::int32_t order, double angleDeg)
{
    const double angle = angleDeg * Pi / 180;
    // The absolute value drops the sign of the lobes. Order 2 at 90 degrees gives |-0.5| = 0.5 in
    // polar mode and |cos 180| = 1 in azimuthal mode.
    return azimuthal ? std::fabs(std::cos(order * angle)) : std::fabs(legendre(order, std::cos(angle)));
}

TPatternFitResult FitPattern(const std::vector<double>& anglesDeg, const std::vector<double>& amplitudes,
                             bool azimuthal)
{
    TPatternFitResult result;
    result.Azimuthal = azimuthal;
    std::vector<double> angles, values;
    const std::size_t n = std::min(anglesDeg.size(), amplitudes.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Angle and value are dropped as a pair to stay aligned. A single NaN would otherwise
        // spoil the sums of every order.
        if (std::isfinite(anglesDeg[i]) && std::isfinite(amplitudes[i])) {
            angles.push_back(anglesDeg[i]);
            values.push_back(amplitudes[i]);
        }
    }
    result.Values = static_cast<std::int32_t>(values.size());
    if (result.Values < PatternMinValues)
        return result;

    for (std::int32_t order = 0; order <= PatternMaxOrder; ++order) {
        double sumYB = 0, sumBB = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double b = PatternBasis(azimuthal, order, angles[i]);
            sumYB += values[i] * b;
            sumBB += b * b;
        }
        // For order 0 each b is 1 and the scale is the mean: values 1, 2, 3 give 6 / 3 = 2 and a
        // residual of sqrt(2 / 3) = 0.816.
        const double scale = sumBB > 0 ? sumYB / sumBB : 0.0;
        double sumSquares = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double d = values[i] - scale * PatternBasis(azimuthal, order, angles[i]);
            sumSquares += d * d;
        }
        result.Candidates[static_cast<std::size_t>(order)] = {order, scale,
                                                              std::sqrt(sumSquares / static_cast<double>(values.size()))};
    }
    // Sorts a copy, since Candidates must stay indexed by order. The stable sort keeps the lower
    // order first when residuals are equal.
    std::array<TPatternCandidate, PatternMaxOrder + 1> ranked = result.Candidates;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const TPatternCandidate& a, const TPatternCandidate& b) { return a.Residual < b.Residual; });
    result.Best = ranked[0];
    result.RunnerUp = ranked[1];
    result.Fitted = true;
    return result;
}

TPatternFitResult FitStoredPattern(const TWaveFunction& store)
{
    std::vector<double> angles, values;
    // Index 0 is unused, so the last valid index is the array size less one. The cast to a signed
    // type comes before the subtraction, so empty arrays give -1 and the loop does not run.
    const std::int32_t count = std::min<std::int32_t>(
        store.Values.Count, static_cast<std::int32_t>(std::min(store.Values.X.size(), store.Values.Y.size())) - 1);
    for (std::int32_t i = 1; i <= count; ++i) {
        const double alpha = store.Values.X[static_cast<std::size_t>(i)];
        angles.push_back(store.LiftedDegeneracy ? TWaveFunction::PhiFromAlpha(alpha)
                                                : TWaveFunction::ThetaFromAlpha(alpha));
        values.push_back(store.Values.Y[static_cast<std::size_t>(i)]);
    }
    return FitPattern(angles, values, store.LiftedDegeneracy);
}

QString PatternFitText(const TPatternFitResult& result)
{
    if (!result.Fitted)
        return QStringLiteral("Fit Pattern needs at least %1 stored values (%2 stored).")
            .arg(PatternMinValues)
            .arg(result.Values);
    const QString name = result.Azimuthal ? QStringLiteral("m") : QStringLiteral("l");
    return QStringLiteral("Best %1=%2 (residual %3), next %1=%4 (residual %5)")
        .arg(name)
        .arg(result.Best.Order)
        .arg(FormatFixedQ(result.Best.Residual, 3))
        .arg(result.RunnerUp.Order)
        .arg(FormatFixedQ(result.RunnerUp.Residual, 3));
}

void ShowPatternCurve(TPolarModel& chart, const TPatternFitResult& result)
{
    if (!result.Fitted) {
        // HidePatternCurve does not redraw, so the scale and picture are refreshed here to remove
        // an earlier curve.
        HidePatternCurve(chart);
        chart.Rescale();
        chart.Paint();
        return;
    }
    chart.EnsureCapacity(2, CurvePoints);
    TData& set = chart.Data[2];
    for (std::int32_t j = 1; j <= CurvePoints; ++j) {
        // Index 1 is 0 degrees and index 361 is 360 degrees, which closes the curve.
        const double angle = j - 1;
        set.X[static_cast<std::size_t>(j)] = angle;
        set.Y[static_cast<std::size_t>(j)] =
            result.Best.Scale * PatternBasis(result.Azimuthal, result.Best.Order, angle);
    }
    set.Count = CurvePoints;
    set.Color = PatternCurveColor;
    set.Style = psLine;
    set.Visible = true;
    // Has to follow Visible and Count, because Rescale considers only the visible points.
    chart.Rescale();
    chart.Paint();
}

void HidePatternCurve(TPolarModel& chart)
{
    chart.Data[2].Visible = false;
    chart.Data[2].Count = 0;
}
