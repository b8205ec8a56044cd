// PatternFitTest.cpp -- the angular pattern fit: exact patterns of every order, |P_3| with
// noise, too few values, wave functions measured on the simulated resonator at its l = 1
// and l = 2 modes, and the fitted curve on the polar chart that new values remove.
#include "WaveFunctionOnSimulator.h"
#include "common/UnitMath.h"
#include "common/UnitDialogs.h"
#include "wavefunction/UnitPatternFit.h"
#include "wavefunction/UnitPolarModel.h"
#include "wavefunction/UnitWaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {


/// P_l by the closed forms of the tables (not the recurrence the unit uses).
double legendreClosed(int l, double x)
{
    // Horner form in x squared; the odd orders carry one more factor x. Each case gives 1 at x =
    // 1, a quick check after an edit: for l = 4, (35 - 30 + 3) / 8 = 1.
    const double x2 = x * x;
    switch (l) {
    case 0: return 1;
    case 1: return x;
    case 2: return (3 * x2 - 1) / 2;
    case 3: return (5 * x2 - 3) * x / 2;
    case 4: return ((35 * x2 - 30) * x2 + 3) / 8;
    case 5: return ((63 * x2 - 70) * x2 + 15) * x / 8;
    case 6: return (((231 * x2 - 315) * x2 + 105) * x2 - 5) / 16;
    case 7: return (((429 * x2 - 693) * x2 + 315) * x2 - 35) * x / 16;
    // The formula is that of l = 8, and an order not listed above gets it too.
    default: return ((((6435 * x2 - 12012) * x2 + 6930) * x2 - 1260) * x2 + 35) / 128;
    }
}

/// The angles the window measures in 10 degree steps: theta of alpha = 0..180 (polar) or
/// phi = alpha (azimuthal).
std::vector<double> windowAngles(bool azimuthal)
{
    // Gives 19 angles. The polar ones run only from 90 to 180 degrees, which is enough: |P_l| has
    // the same values on the other side of 90.
    std::vector<double> angles;
    for (int alpha = 0; alpha <= 180; alpha += 10)
        angles.push_back(azimuthal ? TWaveFunction::PhiFromAlpha(alpha) : TWaveFunction::ThetaFromAlpha(alpha));
    return angles;
}

} // namespace

TEST(PatternFit, ExactPatternsOfEveryOrderAreNamed)
{
    for (const bool azimuthal : {false, true}) {
        const std::vector<double> angles = windowAngles(azimuthal);
        for (int order = 0; order <= PatternMaxOrder; ++order) {
            SCOPED_TRACE(testing::Message() << (azimuthal ? "m = " : "l = ") << order);
            std::vector<double> values;
            for (double a : angles) {
                const double r = a * Pi / 180;
                // The factor 2.5 is the scale the fit has to find again, and the absolute value
                // leaves it no signs to go by.
                values.push_back(2.5 * std::fabs(azimuthal ? std::cos(order * r) : legendreClosed(order, std::cos(r))));
            }
            const TPatternFitResult fit = FitPattern(angles, values, azimuthal);
            ASSERT_TRUE(fit.Fitted);
            EXPECT_EQ(fit.Best.Order, order);
            EXPECT_NEAR(fit.Best.Scale, 2.5, 1e-9);
            EXPECT_LT(fit.Best.Residual, 1e-9);
            // The second best must be clearly worse, 0.05 against less than 1e-9, so that the
            // named order is no toss-up between two close fits.
            EXPECT_GT(fit.RunnerUp.Residual, 0.05);
            EXPECT_NE(fit.RunnerUp.Order, order);
        }
    }
}

TEST(PatternFit, NoisyP3IsNamedL3)
{
    const std::vector<double> angles = windowAngles(false);
    // A fixed seed repeats the same run each time; the generator lives outside the loop so that
    // each draw gets noise of its own.
    std::mt19937 rng(1);
    for (int draw = 0; draw < 50; ++draw) {
        SCOPED_TRACE(draw);
        std::normal_distribution<double> noise(0, 0.05); // 5 % of the largest value, 1
        std::vector<double> values;
        // The noise is added before the absolute value is taken, so near a zero of P_3 a negative
        // sum is folded up to a small positive value.
        for (double a : angles)
            values.push_back(std::fabs(legendreClosed(3, std::cos(a * Pi / 180)) + noise(rng)));
        const TPatternFitResult fit = FitPattern(angles, values, false);
        EXPECT_EQ(fit.Best.Order, 3);
    }
}

TEST(PatternFit, TooFewValuesAskForMore)
{
    // Three pairs go in, but the one with a NaN angle does not count, which leaves 2 and misses
    // the minimum of 3.
    const TPatternFitResult fit = FitPattern({90, 100, std::nan("")}, {1, 2, 3}, false);
    EXPECT_FALSE(fit.Fitted);
    EXPECT_EQ(fit.Values, 2);
    EXPECT_EQ(PatternFitText(fit), "Fit Pattern needs at least 3 stored values (2 stored).");
    TPolarModel chart;
    // Switched on by hand first, so that the check below shows a failed fit hiding an older curve.
    chart.Data[2].Visible = true;
    ShowPatternCurve(chart, fit);
    EXPECT_FALSE(chart.Data[2].Visible);
}

TEST(PatternFit, TextNamesBestAndRunnerUp)
{
    TPatternFitResult fit;
    fit.Fitted = true;
    // The text rounds the residuals to three decimals, 0.0123 to 0.012 and 0.3106 to 0.311, and
    // leaves out the 1.0.
    fit.Best = {2, 1.0, 0.0123};
    fit.RunnerUp = {4, 1.0, 0.3106};
    EXPECT_EQ(PatternFitText(fit), "Best l=2 (residual 0.012), next l=4 (residual 0.311)");
    fit.Azimuthal = true;
    EXPECT_EQ(PatternFitText(fit), "Best m=2 (residual 0.012), next m=4 (residual 0.311)");
}

namespace {

class PatternOnSimulator : public WaveFunctionOnSimulator
{
protected:
    void measure(double frequency)
    {
        // Without this, values from the frequency measured before would stay in the global store,
        // which both modes share.
        WaveFunction.Clear();
        WaveFunction.Frequency = frequency;
        for (int alpha = 0; alpha <= 180; alpha += 10) {
            WaveFunction.Angle = alpha;
            WaveFunction.MeasureValue();
        }
    }
};

} // namespace

TEST_F(PatternOnSimulator, WaveFunctionsAtTheL1AndL2ModesAreNamed)
{
    for (const int l : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "l = " << l);
        measure(modeFrequency(l));
        // One value for each angle from 0 to 180 in steps of 10.
        ASSERT_EQ(WaveFunction.Values.Count, 19);
        const TPatternFitResult fit = FitStoredPattern(WaveFunction);
        ASSERT_TRUE(fit.Fitted);
        EXPECT_EQ(fit.Best.Order, l);
        // A ratio instead of the fixed limits used for exact patterns: the best residual of a
        // measured curve need not be near zero.
        EXPECT_GE(fit.RunnerUp.Residual, 2 * fit.Best.Residual)
            << "best " << fit.Best.Residual << ", runner-up l=" << fit.RunnerUp.Order << " " << fit.RunnerUp.Residual;
    }
}

TEST_F(PatternOnSimulator, TheCurveIsSet2AndGoesWithNewValuesOrClear)
{
    measure(modeFrequency(2));
    // A copy, so that the comparison below sees the set as it was before the curve was drawn.
    const TData before = chart.Data[1];
    const TPatternFitResult fit = FitStoredPattern(WaveFunction);
    ShowPatternCurve(chart, fit);
    const TData& curve = chart.Data[2];
    EXPECT_TRUE(curve.Visible);
    EXPECT_EQ(curve.Count, 361);
    EXPECT_EQ(curve.Color, PatternCurveColor);
    EXPECT_NE(curve.Color, chart.Data[1].Color);
    // Point j stands for j - 1 degrees, so 361 points cover 0 to 360 with both ends. The step of
    // 30 samples 13 of them.
    for (int j = 1; j <= 361; j += 30) {
        const double r = (j - 1) * Pi / 180;
        EXPECT_NEAR(curve.Y[j], fit.Best.Scale * std::fabs(legendreClosed(2, std::cos(r))), 1e-9);
    }
    // Set 1 untouched.
    EXPECT_EQ(chart.Data[1].Count, before.Count);
    EXPECT_EQ(chart.Data[1].Color, before.Color);
    for (int j = 1; j <= before.Count; ++j)
        EXPECT_EQ(chart.Data[1].Y[j], before.Y[j]);

    // Angle 0 was measured already, so the count of pairs need not grow for the curve to go.
    WaveFunction.Angle = 0;
    WaveFunction.MeasureValue(); // a new value
    EXPECT_FALSE(chart.Data[2].Visible);
    // Drawn again so that Clear has a visible curve to remove.
    ShowPatternCurve(chart, FitStoredPattern(WaveFunction));
    EXPECT_TRUE(chart.Data[2].Visible);
    WaveFunction.Clear();
    EXPECT_FALSE(chart.Data[2].Visible);
}
