// FitErrorsTest.cpp -- standard errors of fitted peaks: against a covariance computed
// another way (own model, own finite-difference Jacobian, Householder QR), against the
// spread of fits to many noisy copies of one spectrum, the free common phase, the cases
// without errors, and the report text.
#include "support/ScriptedDialogs.h"
#include "fit/UnitFitErrors.h"
#include "FitTestSupport.h"

#include "common/UnitDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

/// |sum of C 2WF / (F^2 - x^2 - 2i W x)| written with std::complex: the model in its closed
/// form, not the solver's split evaluation.
double closedFormModel(const std::vector<Truth>& peaks, double x)
{
    std::complex<double> sum = 0;
    // Peaks add as complex numbers before the magnitude is taken, so their relative phases shape
    // the spectrum and a phase common to them all drops out. At x = F the denominator is -2iWF, so
    // a lone peak reaches exactly a: F = 1000, W = 10, a = 1 gives 20000 / -20000i, magnitude 1.
    for (const Truth& p : peaks)
        sum += std::polar(p.a, p.phase) * (2 * p.w * p.f) / std::complex<double>(p.f * p.f - x * x, -2 * p.w * x);
    return std::abs(sum);
}

struct Spectrum
{
    std::vector<double> X, Y; // index 0 unused, as in TMessdaten
};

// Points run from index 1 to n with x = from + step * (i - 1): 900, 1 and 301 give 900 to 1200.
// The generator is taken by reference, so repeated calls continue its sequence and get fresh
// noise, while an equal seed repeats it.
TMessdaten noisySpectrum(const std::vector<Truth>& peaks, double from, double step, int n, double noise,
                         std::mt19937& rng)
{
    TMessdaten md;
    md.X.assign(static_cast<std::size_t>(n) + 2, 0.0);
    md.Y.assign(static_cast<std::size_t>(n) + 2, 0.0);
    md.Count = n;
    std::normal_distribution<double> gauss(0, noise);
    for (int i = 1; i <= n; ++i) {
        md.X[static_cast<std::size_t>(i)] = from + step * (i - 1);
        md.Y[static_cast<std::size_t>(i)] = closedFormModel(peaks, md.X[static_cast<std::size_t>(i)]) + gauss(rng);
    }
    return md;
}

/// Puts the peaks into `fit` (all active), fits to convergence and returns the errors.
TFitErrors fitAndErrors(TFit& fit, const TMessdaten& md, const std::vector<Truth>& start)
{
    // One TFit may serve many spectra, so peaks left from the previous one go first.
    fit.ResetPeaks();
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    for (std::size_t k = 0; k < start.size(); ++k)
        fit.Peaks[k + 1] = MakePeak(start[k].f, start[k].w, start[k].a, start[k].phase, true);
    EXPECT_EQ(fit.PrepareFit(), 0);
    StepUntilDone(fit);
    return ComputeFitErrors(fit);
}

/// Covariance (J^T J)^-1 = R^-1 R^-T from a Householder QR of the N x M Jacobian.
std::vector<std::vector<double>> covarianceByQr(std::vector<std::vector<double>> j)
{
    // Needs at least one row, no fewer rows than columns, and independent columns: dependent ones
    // put a zero or mere rounding noise on the diagonal of R, by which the inversion divides. The
    // copy j is overwritten with R; Q is not kept, because J^T J = R^T R whatever Q is.
    const std::size_t n = j.size();
    const std::size_t m = j[0].size();
    for (std::size_t k = 0; k < m; ++k) {
        double norm = 0;
        for (std::size_t i = k; i < n; ++i)
            norm += j[i][k] * j[i][k];
        norm = std::sqrt(norm);
        // The sign opposite to j[k][k] makes v[k] a sum of magnitudes, free of cancellation.
        // Column (3, 4): norm 5, alpha -5, v = (8, 4), vv = 80, dot = 40, so one whole v is
        // subtracted and (-5, 0) remains.
        const double alpha = j[k][k] > 0 ? -norm : norm;
        std::vector<double> v(n, 0.0);
        for (std::size_t i = k; i < n; ++i)
            v[i] = j[i][k];
        v[k] -= alpha;
        double vv = 0;
        for (std::size_t i = k; i < n; ++i)
            vv += v[i] * v[i];
        for (std::size_t c = k; c < m; ++c) {
            double dot = 0;
            for (std::size_t i = k; i < n; ++i)
                dot += v[i] * j[i][c];
            for (std::size_t i = k; i < n; ++i)
                j[i][c] -= 2 * dot / vv * v[i];
        }
    }
    // R is the upper m x m block; invert it by back substitution, then R^-1 R^-T.
    std::vector<std::vector<double>> inv(m, std::vector<double>(m, 0.0));
    for (std::size_t c = 0; c < m; ++c) {
        // Solves R x = unit vector c from the last row up. The test reads r before decrementing
        // it, so the unsigned index takes m - 1 down to 0 and never wraps inside the body.
        for (std::size_t r = m; r-- > 0;) {
            double s = r == c ? 1.0 : 0.0;
            for (std::size_t k = r + 1; k < m; ++k)
                s -= j[r][k] * inv[k][c];
            inv[r][c] = s / j[r][r];
        }
    }
    std::vector<std::vector<double>> cov(m, std::vector<double>(m, 0.0));
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < m; ++b)
            for (std::size_t k = 0; k < m; ++k)
                cov[a][b] += inv[a][k] * inv[b][k];
    return cov;
}

const std::vector<Truth> twoPeaks = {{1000, 10, 1.0, 0.3}, {1060, 15, 0.6, 1.1}};

} // namespace

TEST(FitErrors, AgreeWithAnIndependentJacobianAndQrCovariance)
{
    std::mt19937 rng(7);
    const TMessdaten md = noisySpectrum(twoPeaks, 900, 1, 301, 0.01, rng);
    TFit fit;
    fit.Init();
    const TFitErrors errors = fitAndErrors(fit, md, twoPeaks);
    ASSERT_TRUE(errors.Valid) << errors.Problem.toStdString();
    EXPECT_EQ(errors.Points, 301);
    // Four values a peak make 8, less one for the common phase, which the magnitude cannot show.
    EXPECT_EQ(errors.Parameters, 7);
    EXPECT_EQ(errors.ReferencePeak, 1);

    // Parameters F1 W1 A1 F2 W2 A2 phi2 with phi1 held at its fitted value: the common
    // phase removed by construction.
    std::vector<Truth> fitted;
    for (int k = 1; k <= 2; ++k)
        fitted.push_back({fit.Peaks[k].Frequency, fit.Peaks[k].Width, fit.Peaks[k].Amplitude, fit.Peaks[k].Phase});
    const auto model = [&](const std::vector<double>& p, double x) {
        std::vector<Truth> peaks = fitted;
        peaks[0] = {p[0], p[1], p[2], fitted[0].phase};
        peaks[1] = {p[3], p[4], p[5], p[6]};
        return closedFormModel(peaks, x);
    };
    const std::vector<double> p0 = {fitted[0].f, fitted[0].w, fitted[0].a, fitted[1].f,
                                    fitted[1].w, fitted[1].a, fitted[1].phase};
    std::vector<std::vector<double>> jac;
    double chiSquare = 0;
    for (int i = 1; i <= md.Count; ++i) {
        const double x = md.X[static_cast<std::size_t>(i)];
        std::vector<double> row;
        for (std::size_t k = 0; k < p0.size(); ++k) {
            // The step scales with the parameter but has a floor: 0.01 for a frequency of 1000,
            // 1e-5 for amplitudes and phases below 1. Without the floor a value near zero would
            // leave almost no step to divide by.
            const double h = 1e-5 * std::max(1.0, std::fabs(p0[k]));
            std::vector<double> up = p0, down = p0;
            up[k] += h;
            down[k] -= h;
            row.push_back((model(up, x) - model(down, x)) / (2 * h));
        }
        jac.push_back(row);
        const double d = md.Y[static_cast<std::size_t>(i)] - model(p0, x);
        chiSquare += d * d;
    }
    const auto cov = covarianceByQr(jac);
    // Residual variance with 301 - 7 = 294 degrees of freedom; it turns (J^T J)^-1 into a
    // covariance of the parameters, since the noise level is not passed to the fit.
    const double scale = chiSquare / (md.Count - 7.0);
    const auto sigma = [&](std::size_t k) { return std::sqrt(cov[k][k] * scale); };
    EXPECT_NEAR(errors.ChiSquare, chiSquare, 1e-9 * chiSquare);

    struct Row
    {
        const char* name;
        double reported, independent;
    };
    const double q2 = fitted[1].f / (2 * fitted[1].w);
    // Q = F / (2W): variance from the F, W block of the covariance.
    const double dqdf = 1 / (2 * fitted[1].w), dqdw = -fitted[1].f / (2 * fitted[1].w * fitted[1].w);
    // The cross term counts, because frequency and width come from the same fit and may be
    // correlated. Indices 3 and 4 are F2 and W2; near 1060 and 15 the derivatives are about 0.033
    // and -2.36.
    const double sigmaQ2 =
        std::sqrt((dqdf * dqdf * cov[3][3] + 2 * dqdf * dqdw * cov[3][4] + dqdw * dqdw * cov[4][4]) * scale);
    EXPECT_NEAR(errors.Peaks[2].Q, q2, 1e-12 * q2);
    const Row rows[] = {
        {"sigma F1", errors.Peaks[1].SigmaFrequency, sigma(0)}, {"sigma W1", errors.Peaks[1].SigmaWidth, sigma(1)},
        {"sigma A1", errors.Peaks[1].SigmaAmplitude, sigma(2)}, {"sigma F2", errors.Peaks[2].SigmaFrequency, sigma(3)},
        {"sigma W2", errors.Peaks[2].SigmaWidth, sigma(4)},     {"sigma A2", errors.Peaks[2].SigmaAmplitude, sigma(5)},
        {"sigma phi2-phi1", errors.Peaks[2].SigmaPhase, sigma(6)}, {"sigma Q2", errors.Peaks[2].SigmaQ, sigmaQ2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Guards the next check, whose tolerance shrinks to nothing with the expected value: two
        // zeros would agree.
        EXPECT_GT(row.independent, 0);
        EXPECT_NEAR(row.reported, row.independent, 0.01 * row.independent);
    }
    EXPECT_EQ(errors.Peaks[1].SigmaPhase, 0); // the reference
}

TEST(FitErrors, MatchTheSpreadOfFitsToTwoHundredNoisyCopies)
{
    constexpr int Draws = 200;
    std::mt19937 rng(2024);
    TFit fit;
    fit.Init();
    struct Stat
    {
        const char* name;
        double sum = 0, sumSquares = 0, sumReported = 0;
        void Add(double value, double reported)
        {
            sum += value;
            sumSquares += value * value;
            sumReported += reported;
        }
        double Spread() const
        {
            const double mean = sum / Draws;
            return std::sqrt((sumSquares - Draws * mean * mean) / (Draws - 1));
        }
        double MeanReported() const { return sumReported / Draws; }
    };
    Stat stats[7] = {{"F1"}, {"W1"}, {"A1"}, {"F2"}, {"W2"}, {"A2"}, {"phi2 - phi1"}};
    int valid = 0;
    for (int d = 0; d < Draws; ++d) {
        const TMessdaten md = noisySpectrum(twoPeaks, 900, 1, 301, 0.02, rng);
        const TFitErrors e = fitAndErrors(fit, md, twoPeaks);
        // Leaving out an invalid draw would make the divisor Draws in Stat wrong, so the count is
        // asserted before any statistic is read.
        if (!e.Valid)
            continue;
        ++valid;
        for (int k = 1; k <= 2; ++k) {
            stats[3 * (k - 1) + 0].Add(fit.Peaks[k].Frequency, e.Peaks[k].SigmaFrequency);
            stats[3 * (k - 1) + 1].Add(fit.Peaks[k].Width, e.Peaks[k].SigmaWidth);
            stats[3 * (k - 1) + 2].Add(fit.Peaks[k].Amplitude, e.Peaks[k].SigmaAmplitude);
        }
        // Only the difference is determined. Bringing it into -Pi to Pi keeps a full turn from
        // inflating the spread: phases -3.1 and 3.1 differ by -6.2, which becomes 0.083.
        const double dphi = std::remainder(fit.Peaks[2].Phase - fit.Peaks[1].Phase, 2 * Pi);
        stats[6].Add(dphi, e.Peaks[2].SigmaPhase);
    }
    ASSERT_EQ(valid, Draws);
    for (const Stat& s : stats) {
        SCOPED_TRACE(s.name);
        // A spread taken from 200 draws is itself uncertain by about 1 / sqrt(2 * 199), or 5
        // percent, so 20 percent leaves about four such deviations.
        EXPECT_NEAR(s.MeanReported(), s.Spread(), 0.2 * s.Spread())
            << "mean reported " << s.MeanReported() << ", spread " << s.Spread();
    }
}

TEST(FitErrors, FiniteWhateverTheCommonPhase)
{
    // The held component of the reference switches from Im C to Re C as its phase
    // passes 45 degrees; neither choice may leave a singular matrix or change a result.
    std::mt19937 rng(3);
    // Filled by the first pass, so phase 0.0 must stay first in the list.
    double sigmaF1AtZero = 0;
    // Added to the 0.3 of peak 1, an offset of 0.5 gives 0.8, just beyond Pi / 4 = 0.785, while
    // 0.0 stays below it.
    for (const double phase : {0.0, 0.5, Pi / 4, 1.2, Pi / 2, -Pi / 2, 3.0, -Pi}) {
        SCOPED_TRACE(phase);
        std::vector<Truth> peaks = twoPeaks;
        for (Truth& p : peaks)
            p.phase += phase;
        // A new generator with the same seed for each pass repeats the noise exactly, so only the
        // phase differs between passes.
        std::mt19937 same(3);
        const TMessdaten md = noisySpectrum(peaks, 900, 1, 301, 0.01, same);
        TFit fit;
        fit.Init();
        const TFitErrors e = fitAndErrors(fit, md, peaks);
        ASSERT_TRUE(e.Valid) << e.Problem.toStdString();
        for (int k = 1; k <= 2; ++k) {
            const TPeakErrors& p = e.Peaks[k];
            for (double s : {p.SigmaFrequency, p.SigmaWidth, p.SigmaAmplitude, p.SigmaPhase, p.SigmaQ})
                EXPECT_TRUE(std::isfinite(s));
            EXPECT_GT(p.SigmaFrequency, 0);
        }
        EXPECT_GT(e.Peaks[2].SigmaPhase, 0);
        // The same noise turned by a common phase is the same measurement.
        if (phase == 0.0)
            sigmaF1AtZero = e.Peaks[1].SigmaFrequency;
        else
            EXPECT_NEAR(e.Peaks[1].SigmaFrequency, sigmaF1AtZero, 1e-3 * sigmaF1AtZero);
    }
}

TEST(FitErrors, NoErrorsWithoutAWellPosedFit)
{
    std::mt19937 rng(5);
    const TMessdaten md = noisySpectrum({twoPeaks[0]}, 900, 1, 301, 0.01, rng);
    struct Case
    {
        const char* name;
        std::vector<TPeak> peaks;
        double rangeMin, rangeMax;
    };
    // Three points, 900 to 902, against the 4 - 1 = 3 parameters of one peak leave N - M = 0 to
    // divide by. Two equal peaks give equal columns in the Jacobian, hence a singular matrix. No
    // fit is run here: the peaks go straight to ComputeFitErrors.
    const Case cases[] = {
        {"no active peak", {MakePeak(1000, 10, 1, 0, false)}, 900, 1200},
        {"active peak without amplitude", {MakePeak(1000, 10, 0, 0, true)}, 900, 1200},
        {"N equal to M", {MakePeak(1000, 10, 1, 0, true)}, 900, 902},
        {"two peaks on one spot", {MakePeak(1000, 10, 1, 0, true), MakePeak(1000, 10, 1, 0, true)}, 900, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFit fit;
        fit.Init();
        fit.SetMeasurement(md);
        for (std::size_t k = 0; k < c.peaks.size(); ++k)
            fit.Peaks[k + 1] = c.peaks[k];
        fit.RangeMin = c.rangeMin;
        fit.RangeMax = c.rangeMax;
        const TFitErrors e = ComputeFitErrors(fit);
        EXPECT_FALSE(e.Valid);
        EXPECT_FALSE(e.Problem.isEmpty());
        const std::string report = FitReportText(e);
        EXPECT_EQ(report.find("nan"), std::string::npos) << report;
        EXPECT_EQ(report.find("inf"), std::string::npos) << report;
    }
}

TEST(FitErrors, BelongOnlyToThePeaksTheyWereComputedFor)
{
    std::mt19937 rng(11);
    const TMessdaten md = noisySpectrum(twoPeaks, 900, 1, 301, 0.01, rng);
    TFit fit;
    fit.Init();
    const TFitErrors e = fitAndErrors(fit, md, twoPeaks);
    ASSERT_TRUE(e.Valid);
    // Both the values and the peak number must match: the same peak under number 2 is refused.
    EXPECT_TRUE(e.AppliesTo(fit.Peaks[1], 1));
    EXPECT_FALSE(e.AppliesTo(fit.Peaks[1], 2));
    EXPECT_FALSE(e.AppliesTo(fit.Peaks[3], 3)); // inactive
    TPeak moved = fit.Peaks[2];
    moved.Width += 0.002; // one wheel step
    EXPECT_FALSE(e.AppliesTo(moved, 2));
}

TEST(FitErrors, ReportText)
{
    TFitErrors e;
    e.Valid = true;
    e.Points = 120;
    e.Parameters = 7;
    e.ReferencePeak = 2;
    e.ChiSquare = 0.001234567;
    e.RangeMin = 900;
    e.RangeMax = 1219.95;
    TPeakErrors& p2 = e.Peaks[2];
    // In order: a flag, frequency, width, amplitude, phase, Q, then the sigmas of these five in
    // the same order. Phases are in radians here and in degrees in the report.
    p2 = {true, 1523.25, 12.5, 0.8, -Pi / 2, 60.93, 0.01234, 0.5, 0.000123456, 0, 2.5};
    TPeakErrors& p5 = e.Peaks[5];
    p5 = {true, 2000, 20, 1.25, Pi / 4, 50, 1.5, 2.25, 0.01, 0.02, 1234.5};
    // Sigmas keep three significant digits and whole numbers in full: 0.01234 prints 0.0123,
    // 1234.5 prints 1234, an exact zero prints 0. The phase error 0.02 becomes 0.02 * 180 / Pi =
    // 1.146, printed 1.15.
    EXPECT_EQ(FitReportText(e),
              "Peak F_Hz sigmaF_Hz W_Hz sigmaW_Hz A_au sigmaA_au Phase_deg sigmaPhase_deg Q sigmaQ\r\n"
              "2 1523.250 0.0123 12.500 0.500 0.8000 0.000123 -90.0 0 60.93 2.50\r\n"
              "5 2000.000 1.50 20.000 2.25 1.2500 0.0100 45.0 1.15 50.00 1234\r\n"
              "ChiSquare = 0.00123457\r\n"
              "N = 120\r\n"
              "M = 7\r\n"
              "Range [Hz] = 900.0 1220.0\r\n"
              "Phase reference = peak 2\r\n");
    // The stored numbers stay, only the validity changes: fitted values are still printed, while
    // each sigma, even the 0 of the reference, becomes n/a.
    e.Valid = false;
    e.Problem = "No active peak has an amplitude.";
    const std::string invalid = FitReportText(e);
    EXPECT_NE(invalid.find("2 1523.250 n/a 12.500 n/a 0.8000 n/a -90.0 n/a 60.93 n/a\r\n"), std::string::npos)
        << invalid;
    EXPECT_NE(invalid.find("Errors not available: No active peak has an amplitude.\r\n"), std::string::npos);
}

TEST(FitErrors, SaveFitReportWritesTheTextAndReportsAFailure)
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TFitErrors e;
    const QString path = dir.filePath("report.txt");
    ASSERT_TRUE(SaveFitReport(e, path));
    QFile file(path);
    // Opened without QIODevice::Text, so the CR LF pairs are compared as written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), FitReportText(e));
    EXPECT_FALSE(SaveFitReport(e, dir.filePath("missing/report.txt")));
    ASSERT_EQ(dialogs.Script.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Script.Messages[0].Text.startsWith("Cannot create"));
    // On Linux this device opens normally and refuses each write for lack of space, which reaches
    // the failure after a successful open.
    if (QFile::exists("/dev/full")) {
        EXPECT_FALSE(SaveFitReport(e, "/dev/full"));
        ASSERT_EQ(dialogs.Script.Messages.size(), 2u);
        EXPECT_EQ(dialogs.Script.Messages[1].Text, "Cannot write file \"/dev/full\". No space left on device.");
    }
}
