// UnitFitErrors.cpp -- covariance of the fitted peaks, their standard errors and the report.
#include "fit/UnitFitErrors.h"

#include "common/NumberText.h"
#include "common/UnitMath.h"
#include "common/UnitTextFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {


/// Largest |(alpha * covariance - I)| entry that still counts as an inverse. The
/// elimination stops early on a singular matrix without saying so; this catches it.
constexpr double InverseTolerance = 1e-6;

/// sqrt(g^T C g) for a gradient with at most four non-zero entries.
struct TGradient
{
    // Holds parameter numbers (4i-3 to 4i), not positions in the fit list, because propagated()
    // uses them to address the covariance matrix directly.
    std::array<std::int32_t, 4> Index{};
    std::array<double, 4> Value{};
    // Number of filled slots. Four are enough for the largest case, a phase difference, which
    // takes two parameters of the peak and two of the reference; Add has no bound check, so
    // callers must stay within that.
    int Used = 0;
    void Add(std::int32_t index, double value)
    {
        Index[static_cast<std::size_t>(Used)] = index;
        Value[static_cast<std::size_t>(Used)] = value;
        ++Used;
    }
};

// The double sum counts each pair of different parameters twice, once in each order, so
// correlations enter the error. A gradient without entries gives 0. With one entry of 1, a
// variance of 4 and a scale of 0.25 the result is 1.
double propagated(const TParamMatrix& covariance, const TGradient& g, double scale)
{
    double variance = 0;
    for (int p = 0; p < g.Used; ++p)
        for (int q = 0; q < g.Used; ++q)
            variance += g.Value[static_cast<std::size_t>(p)] * g.Value[static_cast<std::size_t>(q)] *
                        covariance[static_cast<std::size_t>(g.Index[static_cast<std::size_t>(p)])]
                                  [static_cast<std::size_t>(g.Index[static_cast<std::size_t>(q)])];
    // Rounding can leave a variance that is zero in exact arithmetic a hair below zero.
    return std::sqrt(std::max(variance, 0.0) * scale);
}

/// Fills the points of the fit range the way PrepareFit does (weights 1).
std::int32_t rangePoints(const TFit& fit, std::vector<double>& x, std::vector<double>& y, std::vector<double>& sigma)
{
    const std::int32_t count = fit.Measurement.Points();
    x.assign(1, 0.0);
    y.assign(1, 0.0);
    // x.size() counts the unused element 0, so at size 100000 there are 99999 points and one more
    // still fits. This gives the same upper limit as FitCapacity in PrepareFit.
    for (std::int32_t i = 1; i <= count && static_cast<std::int32_t>(x.size()) <= FitCapacity; ++i) {
        const double xi = fit.Measurement.X(i);
        if (fit.RangeMin <= xi && xi <= fit.RangeMax) {
            x.push_back(xi);
            y.push_back(fit.Measurement.Y(i));
        }
    }
    sigma.assign(x.size(), 1.0);
    return static_cast<std::int32_t>(x.size()) - 1;
}

} // namespace

bool TFitErrors::AppliesTo(const TPeak& peak, int index) const
{
    if (index < 1 || index > PeakCount)
        return false;
    const TPeakErrors& e = Peaks[static_cast<std::size_t>(index)];
    // Exact comparison is intended to detect any change: the errors belong to the peak values they
    // were computed from, so an edit or another fit step that alters one value makes them no
    // longer apply.
    return e.Active && peak.Active && e.Frequency == peak.Frequency && e.Width == peak.Width &&
           e.Amplitude == peak.Amplitude && e.Phase == peak.Phase;
}

TFitErrors ComputeFitErrors(const TFit& fit)
{
    TFitErrors errors;
    errors.RangeMin = fit.RangeMin;
    errors.RangeMax = fit.RangeMax;

    TParamVector a{};
    for (int i = 1; i <= PeakCount; ++i) {
        const TPeak& peak = fit.Peaks[static_cast<std::size_t>(i)];
        TPeakErrors& e = errors.Peaks[static_cast<std::size_t>(i)];
        // The values are copied so that the report and AppliesTo keep referring to this state
        // after the fit's own peaks change.
        e.Active = peak.Active;
        e.Frequency = peak.Frequency;
        e.Width = peak.Width;
        e.Amplitude = peak.Amplitude;
        e.Phase = peak.Phase;
        // Frequency 1000 and width 5 give Q = 100. A zero width gives 0 instead of a division by
        // zero.
        e.Q = peak.Width != 0 ? peak.Frequency / (2 * peak.Width) : 0;
        a[static_cast<std::size_t>(4 * i - 3)] = peak.Frequency;
        a[static_cast<std::size_t>(4 * i - 2)] = peak.Width;
        a[static_cast<std::size_t>(4 * i - 1)] = peak.Amplitude * std::cos(peak.Phase);
        a[static_cast<std::size_t>(4 * i)] = peak.Amplitude * std::sin(peak.Phase);
        // The first active peak with a positive amplitude becomes the reference; 0 means none was
        // found.
        if (errors.ReferencePeak == 0 && peak.Active && peak.Amplitude > 0)
            errors.ReferencePeak = i;
    }

    std::vector<double> x, y, sigma;
    errors.Points = rangePoints(fit, x, y, sigma);

    // The fitted parameters: every active block, less the component of the reference
    // peak's C that the common turn (-Im C, Re C) moves most.
    const int r = errors.ReferencePeak;
    // The curve is the magnitude of a sum, so turning all peaks by one common phase does not
    // change it. With every component free the curvature would be singular along that turn, and
    // one component has to be held to remove it.
    std::int32_t held = 0;
    // For C = (3, 1) the turn moves along (-1, 3), mostly in the imaginary part, so 4r is held.
    // The larger component is thus the one that stays free.
    if (r > 0)
        held = std::fabs(a[static_cast<std::size_t>(4 * r - 1)]) >= std::fabs(a[static_cast<std::size_t>(4 * r)])
                   ? 4 * r
                   : 4 * r - 1;
    TParamList list{};
    std::int32_t mfit = 0;
    for (int i = 1; i <= PeakCount; ++i) {
        if (!fit.Peaks[static_cast<std::size_t>(i)].Active)
            continue;
        // With peaks 1 and 2 active, peak 1 as reference and parameter 4 held, the list is 1, 2,
        // 3, 5, 6, 7, 8 and mfit is 7.
        for (int k = 3; k >= 0; --k)
            if (4 * i - k != held)
                list[static_cast<std::size_t>(++mfit)] = 4 * i - k;
    }
    errors.Parameters = mfit;

    // Tested before r == 0, because without an active peak there is no reference either and this
    // message is the more precise one.
    if (mfit == 0) {
        errors.Problem = QStringLiteral("No active peak.");
        return errors;
    }
    if (r == 0) {
        errors.Problem = QStringLiteral("No active peak has an amplitude.");
        return errors;
    }
    // Points minus parameters is the divisor of the error scale below, so equality has to be
    // refused as well.
    if (errors.Points <= mfit) {
        errors.Problem = QStringLiteral("Too few points in the fit range for the errors (N <= M).");
        return errors;
    }

    // The solver's final call: curvature at the peaks, then lambda = 0 turns it into the
    // covariance matrix in parameter order.
    auto solver = std::make_unique<TMarquardt>();
    // The matrices are created on the heap, which keeps these work areas off the stack.
    auto alpha = std::make_unique<TParamMatrix>();
    auto beta = std::make_unique<TParamMatrix>();
    auto covariance = std::make_unique<TParamMatrix>();
    double chiSquare = 0;
    solver->ComputeCurvature(x, y, sigma, errors.Points, a, MaxFitParameters, list, mfit, *alpha, *beta, chiSquare);
    errors.ChiSquare = chiSquare;
    if (!std::isfinite(chiSquare)) {
        errors.Problem = QStringLiteral("The model has no finite value in the fit range.");
        return errors;
    }
    // Copied because MarquardtStep receives alpha as a work matrix, while the identity check below
    // needs the curvature that was inverted.
    const TParamMatrix curvature = *alpha;
    double oldChiSquare = chiSquare;
    double lambda = 0;
    if (!solver->MarquardtStep(x, y, sigma, errors.Points, a, MaxFitParameters, list, mfit, *covariance, *alpha,
                               *beta, chiSquare, oldChiSquare, lambda)) {
        errors.Problem = QStringLiteral("The covariance matrix could not be computed.");
        return errors;
    }

    // alpha * covariance must be the identity; otherwise the elimination met a singular
    // matrix (a peak without amplitude, two peaks on one spot, ...).
    const TParamMatrix& c = *covariance;
    for (std::int32_t j = 1; j <= mfit; ++j) {
        const auto lj = static_cast<std::size_t>(list[static_cast<std::size_t>(j)]);
        // Written as a negated > so that a NaN variance is refused too; a comparison with <= 0
        // would let it through.
        if (!(c[lj][lj] > 0) || !std::isfinite(c[lj][lj])) {
            errors.Problem = QStringLiteral("The fit does not determine every parameter (singular curvature).");
            return errors;
        }
        for (std::int32_t m = 1; m <= mfit; ++m) {
            double sum = 0;
            // The two matrices are indexed differently: curvature by position in the list,
            // covariance by parameter number. With the list 1, 2, 3, 5, position 4 is row 4 of the
            // curvature but row 5 of the covariance.
            for (std::int32_t k = 1; k <= mfit; ++k)
                sum += curvature[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] *
                       c[static_cast<std::size_t>(list[static_cast<std::size_t>(k)])]
                        [static_cast<std::size_t>(list[static_cast<std::size_t>(m)])];
            // The negated <= also rejects a NaN sum.
            if (!(std::fabs(sum - (j == m ? 1.0 : 0.0)) <= InverseTolerance)) {
                errors.Problem = QStringLiteral("The fit does not determine every parameter (singular curvature).");
                return errors;
            }
        }
    }

    // All weights are 1, so the noise level is estimated from the residuals themselves. A
    // chi-square of 0.5 with 107 points and 7 parameters gives 0.5 / 100 = 0.005, the factor on
    // every variance.
    const double scale = errors.ChiSquare / (errors.Points - errors.Parameters);
    const auto reIm = [&a](int i, double& re, double& im) {
        re = a[static_cast<std::size_t>(4 * i - 1)];
        im = a[static_cast<std::size_t>(4 * i)];
    };
    double reRef = 0, imRef = 0;
    reIm(r, reRef, imRef);
    const double a2Ref = reRef * reRef + imRef * imRef;
    for (int i = 1; i <= PeakCount; ++i) {
        TPeakErrors& e = errors.Peaks[static_cast<std::size_t>(i)];
        if (!e.Active)
            continue;
        // One gradient for each reported quantity. Those left empty below, because of a zero
        // amplitude or width, lead to an error of 0.
        TGradient gf, gw, ga, gphi, gq;
        gf.Add(4 * i - 3, 1);
        gw.Add(4 * i - 2, 1);
        double re = 0, im = 0;
        reIm(i, re, im);
        const double a2 = re * re + im * im;
        if (a2 > 0) {
            const double amplitude = std::sqrt(a2);
            // Derivative of sqrt(re² + im²): for (3, 4) the entries are 0.6 and 0.8.
            ga.Add(4 * i - 1, re / amplitude);
            ga.Add(4 * i, im / amplitude);
        }
        // Phases are determined only relative to the reference peak. Its own gradient stays empty,
        // so its phase error is 0, and the other peaks get the error of their difference to it.
        if (i != r && a2 > 0) {
            // d(phi_i - phi_r): phi = atan2(Im, Re) has gradient (-Im, Re) / A^2.
            gphi.Add(4 * i - 1, -im / a2);
            gphi.Add(4 * i, re / a2);
            // The signs are opposite to the two entries above because the reference phase is
            // subtracted.
            gphi.Add(4 * r - 1, imRef / a2Ref);
            gphi.Add(4 * r, -reRef / a2Ref);
        }
        if (e.Width != 0) {
            // Derivatives of Q = f / (2w). For f = 1000 and w = 5 they are 0.1 per Hz of frequency
            // and -20 per Hz of width.
            gq.Add(4 * i - 3, 1 / (2 * e.Width));
            gq.Add(4 * i - 2, -e.Frequency / (2 * e.Width * e.Width));
        }
        e.SigmaFrequency = propagated(c, gf, scale);
        e.SigmaWidth = propagated(c, gw, scale);
        e.SigmaAmplitude = propagated(c, ga, scale);
        e.SigmaPhase = propagated(c, gphi, scale);
        e.SigmaQ = propagated(c, gq, scale);
        const double all[] = {e.SigmaFrequency, e.SigmaWidth, e.SigmaAmplitude, e.SigmaPhase, e.SigmaQ};
        // A NaN variance passes through the std::max in propagated() and is caught here. On this
        // return some peaks may already carry errors, so readers must go by Valid and not by the
        // single values.
        for (double s : all) {
            if (!std::isfinite(s)) {
                errors.Problem = QStringLiteral("The errors are not finite.");
                return errors;
            }
        }
    }
    // Reached only when every check has passed; each earlier return has set Problem instead.
    errors.Valid = true;
    return errors;
}

std::string FormatSignificant(double value, int significant)
{
    // Zero has no logarithm to take a magnitude from, and NaN or infinity has no digits to count.
    if (value == 0 || !std::isfinite(value))
        return FormatFixed(value, 0);
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // For 0.01234 with 3 digits the magnitude is -2 and decimals is 3 - 1 + 2 = 4, giving 0.0123.
    // For 1234.5 it would be -1 and is raised to 0, so the digits before the point all remain.
    const int decimals = std::clamp(significant - 1 - magnitude, 0, 12);
    return FormatFixed(value, decimals);
}

std::string FitReportText(const TFitErrors& errors)
{
    const auto sigma = [&errors](double s, int significant) {
        // The placeholder is a single word, so a row keeps its eleven space-separated columns when
        // no errors are available.
        return errors.Valid ? FormatSignificant(s, significant) : std::string("n/a");
    };
    std::string text =
        "Peak F_Hz sigmaF_Hz W_Hz sigmaW_Hz A_au sigmaA_au Phase_deg sigmaPhase_deg Q sigmaQ\r\n";
    for (int i = 1; i <= PeakCount; ++i) {
        const TPeakErrors& e = errors.Peaks[static_cast<std::size_t>(i)];
        if (!e.Active)
            continue;
        // Peaks keep their own number, so with peak 2 inactive the rows are labelled 1, 3 and so
        // on.
        text += std::to_string(i);
        text += ' ' + FormatFixed(e.Frequency, 3) + ' ' + sigma(e.SigmaFrequency, 3);
        text += ' ' + FormatFixed(e.Width, 3) + ' ' + sigma(e.SigmaWidth, 3);
        text += ' ' + FormatFixed(e.Amplitude, 4) + ' ' + sigma(e.SigmaAmplitude, 3);
        // The error of the phase is converted with the same factor as the phase, as the conversion
        // is linear.
        text += ' ' + FormatFixed(e.Phase * 180 / Pi, 1) + ' ' + sigma(e.SigmaPhase * 180 / Pi, 3);
        text += ' ' + FormatFixed(e.Q, 2) + ' ' + sigma(e.SigmaQ, 3);
        text += "\r\n";
    }
    text += "ChiSquare = " + FormatSignificant(errors.ChiSquare, 6) + "\r\n";
    text += "N = " + std::to_string(errors.Points) + "\r\n";
    text += "M = " + std::to_string(errors.Parameters) + "\r\n";
    text += "Range [Hz] = " + FormatFixed(errors.RangeMin, 1) + ' ' + FormatFixed(errors.RangeMax, 1) + "\r\n";
    text += "Phase reference = peak " + std::to_string(errors.ReferencePeak) + "\r\n";
    // The peak values above are written even without errors; this last line then gives the reason
    // for the n/a entries.
    if (!errors.Valid)
        text += "Errors not available: " + errors.Problem.toStdString() + "\r\n";
    return text;
}

bool SaveFitReport(const TFitErrors& errors, const QString& fileName)
{
    return WriteTextFile(fileName, FitReportText(errors));
}
