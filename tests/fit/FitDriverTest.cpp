// FitDriverTest.cpp -- TFit: parameter layout, range rules, steps, phase, recovery of
// known peaks, and the fast evaluation against the plain one over whole fits.
#include "fit/UnitFit.h"
#include "FitTestSupport.h"

#include "common/UnitDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

struct FitFixture : ::testing::Test
{
    void SetUp() override { fit.Init(); }
    /// Runs the fit loop of the window: steps until FitDone, at most 49.
    int runFit()
    {
        int steps = 0;
        do {
            if (!fit.FitStep())
                break;
            fit.ParametersToPeaks();
            ++steps;
        } while (!fit.FitDone());
        fit.ParametersToPeaks();
        return steps;
    }
    TFit fit;
};

} // namespace

TEST_F(FitFixture, ActivePeaksTwoAndFiveGiveTheirBlocks)
{
    TMessdaten md = ModelSpectrum({{1000, 10, 1, 0}}, 900, 10, 21, 0);
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    fit.Peaks[2] = MakePeak(950, 12, 0.5, Pi / 2, true);
    fit.Peaks[5] = MakePeak(1050, 8, 2, -Pi, true);
    ASSERT_EQ(fit.PrepareFit(), 0);
    EXPECT_EQ(fit.FitCount, 8);
    const int expected[] = {5, 6, 7, 8, 17, 18, 19, 20};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(fit.ParameterList[j + 1], expected[j]);
    EXPECT_EQ(fit.Lambda, -1);
    EXPECT_EQ(fit.Iteration, 0);
    EXPECT_EQ(fit.Parameters[5], 950);
    EXPECT_EQ(fit.Parameters[6], 12);
    EXPECT_EQ(fit.Parameters[7], 0.5 * std::cos(Pi / 2));
    EXPECT_EQ(fit.Parameters[8], 0.5 * std::sin(Pi / 2));
    EXPECT_EQ(fit.Parameters[19], 2 * std::cos(-Pi));
    EXPECT_EQ(fit.Parameters[2], 20); // reset width of inactive peak 1
    ASSERT_TRUE(fit.FitStep());
    EXPECT_EQ(fit.ParameterList[9], 1);
    EXPECT_EQ(fit.ParameterList[12], 4);
    EXPECT_EQ(fit.ParameterList[13], 9);
    EXPECT_EQ(fit.ParameterList[32], 32);
    EXPECT_EQ(fit.Iteration, 1);
}

TEST_F(FitFixture, RangeRulesAndResults)
{
    struct Case { const char* name; double min, max; bool active; int result; int points; };
    const Case cases[] = {
        {"ends included", 1000, 1020, true, 0, 3},
        {"two points, no peak", 1000, 1010, false, 1, 2},
        {"three points, no peak", 1000, 1020, false, 2, 3},
        {"empty range", 2000, 3000, true, 1, 0},
        {"inverted range", 1020, 1000, true, 1, 0},
    };
    TMessdaten md = ModelSpectrum({{1010, 10, 1, 0}}, 990, 10, 5, 0); // 990 .. 1030
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fit.ResetPeaks();
        fit.SetMeasurement(md);
        fit.Peaks[1] = MakePeak(1010, 10, 1, 0, c.active);
        fit.RangeMin = c.min;
        fit.RangeMax = c.max;
        EXPECT_EQ(fit.PrepareFit(), c.result);
        EXPECT_EQ(fit.PointCount, c.points);
        if (c.points == 3) {
            EXPECT_EQ(fit.FitX[1], 1000);
            EXPECT_EQ(fit.FitX[3], 1020);
            EXPECT_EQ(fit.FitSigma[2], 1);
        }
    }
}

TEST_F(FitFixture, DefaultRange)
{
    EXPECT_EQ(fit.Measurement.Count, 0);
    fit.SetDefaultRange();
    EXPECT_EQ(fit.RangeMin, 0);
    EXPECT_EQ(fit.RangeMax, 1);
    TMessdaten md = ModelSpectrum({{1010, 10, 1, 0}}, 990, 10, 5, 0);
    md.X[2] = 5000; // not sorted
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    EXPECT_EQ(fit.RangeMin, 990);
    EXPECT_EQ(fit.RangeMax, 5000);
}

TEST_F(FitFixture, MeasurementIsSharedUpToTheCountTakenAndClamped)
{
    TMessdaten slot;
    slot.X.assign(100001, 0.0);
    slot.Y.assign(100001, 0.0);
    slot.Count = 3;
    for (int i = 1; i <= 3; ++i)
        slot.X[i] = 100.0 * i;
    EXPECT_TRUE(fit.SetMeasurement(slot));
    slot.X[2] = 250; // a later sweep writes into the slot
    slot.X[4] = 400;
    slot.Count = 4;
    EXPECT_EQ(fit.Measurement.Points(), 3);
    EXPECT_EQ(fit.Measurement.X(2), 250);

    slot.Count = 100000;
    EXPECT_FALSE(fit.SetMeasurement(slot));
    EXPECT_EQ(fit.Measurement.Points(), MaxMeasurementPoints);

    TMessdaten tooShort; // a count larger than its arrays is never read past them
    tooShort.X.assign(5, 0.0);
    tooShort.Y.assign(3, 0.0);
    tooShort.Count = 50;
    EXPECT_TRUE(fit.SetMeasurement(tooShort));
    EXPECT_EQ(fit.Measurement.Points(), 2);
    fit.SetDefaultRange();
    EXPECT_EQ(fit.PrepareFit(), 1);

    fit.ResetPeaks();
    EXPECT_EQ(fit.Measurement.Points(), 0);
}

TEST(FitPhase, PhaseAngleAndParametersToPeaks)
{
    struct Case { double re, im, phase; };
    const Case cases[] = {
        {0, 0, 0}, {0, 2, Pi / 2}, {0, -2, -Pi / 2}, {1, 1, Pi / 4},
        {-1, 1, 3 * Pi / 4}, {-1, -1, -3 * Pi / 4}, {-2, 0, -Pi}, {-2, -0.0, -Pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.re << "," << c.im);
        EXPECT_NEAR(TFit::PhaseAngle(c.re, c.im), c.phase, 1e-15);
    }
    TFit fit;
    fit.Init();
    fit.Parameters[1] = 1000, fit.Parameters[2] = 10, fit.Parameters[3] = -2, fit.Parameters[4] = 0;
    fit.Peaks[2].Phase = 1.5; // inactive, C = (0, 0)
    fit.ParametersToPeaks();
    EXPECT_EQ(fit.Peaks[1].Amplitude, 2);
    EXPECT_EQ(fit.Peaks[1].Phase, -Pi);
    EXPECT_EQ(fit.Peaks[2].Amplitude, 0);
    EXPECT_EQ(fit.Peaks[2].Phase, 0);
}

TEST(FitDoneRule, ThresholdAndStepLimit)
{
    struct Case { double chi, previous; int iteration; bool done; };
    const Case cases[] = {
        {1.0, 1.0, 5, false},          // rejected step: no change
        {1.0, 1.0 + 5e-13, 5, true},   // tiny change
        {1.0, 1.0 + 5e-12, 5, false},  // not small enough
        {1.0, 1.0, 48, false},
        {1.0, 1.0, 49, true},          // the 49th step ends it
    };
    TFit fit;
    for (const Case& c : cases) {
        fit.ChiSquare = c.chi;
        fit.PreviousChiSquare = c.previous;
        fit.Iteration = c.iteration;
        EXPECT_EQ(fit.FitDone(), c.done) << c.chi << " " << c.previous << " " << c.iteration;
    }
}

TEST_F(FitFixture, NegativeWidthIsMadePositiveAndSolverRestarts)
{
    TMessdaten md = ModelSpectrum({{1000, 10, 1, 0}}, 950, 5, 21, 0);
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    fit.Peaks[1] = MakePeak(1000, 10, 1, 0, true);
    ASSERT_EQ(fit.PrepareFit(), 0);
    ASSERT_TRUE(fit.FitStep()); // at the exact values: chi-square 0, step rejected
    EXPECT_EQ(fit.Lambda, 0.01);
    fit.Parameters[2] = -10; // the solver's next trial cannot beat chi-square 0
    ASSERT_TRUE(fit.FitStep());
    EXPECT_EQ(fit.Parameters[2], 10);
    EXPECT_EQ(fit.Lambda, -1);
    ASSERT_TRUE(fit.FitStep()); // starts afresh: 0.001, then rejected again
    EXPECT_EQ(fit.Lambda, 0.01);
    EXPECT_EQ(fit.Iteration, 3);
}

TEST_F(FitFixture, StopsAfterAtMost49Steps)
{
    // Noisy data far from the start values: chi-square keeps moving for a while.
    TMessdaten md = ModelSpectrum({{1500, 20, 1, 0.3}, {1540, 25, 0.7, 2.0}}, 1300, 2, 200, 0.05);
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    fit.Peaks[1] = MakePeak(1450, 60, 0.3, 0, true);
    fit.Peaks[2] = MakePeak(1600, 5, 0.3, 0, true);
    ASSERT_EQ(fit.PrepareFit(), 0);
    const int steps = runFit();
    EXPECT_LE(steps, 49);
    EXPECT_EQ(fit.Iteration, steps);
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(std::isfinite(fit.Peaks[i].Frequency) && std::isfinite(fit.Peaks[i].Amplitude));
}

TEST_F(FitFixture, RecoversKnownPeaksWithinTheNoise)
{
    const std::vector<Truth> truth = {{1500, 20, 1.0, 0.4}, {2500, 30, 0.6, -1.2}, {2580, 25, 0.8, 2.5}};
    const double noise = 0.002;
    TMessdaten md = ModelSpectrum(truth, 1000, 5, 501, noise, 42);
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    fit.Peaks[1] = MakePeak(1505, 26, 0.8, 0.1, true);
    fit.Peaks[2] = MakePeak(2494, 24, 0.5, -0.9, true);
    fit.Peaks[3] = MakePeak(2585, 30, 0.6, 2.2, true);
    ASSERT_EQ(fit.PrepareFit(), 0);
    runFit();

    // The model sees only the modulus of the sum, so one common phase of all peaks is
    // free: compare phases relative to peak 1. With noise 0.002 on amplitudes near 1 and
    // about ten points per width, the errors expected are about 0.03 Hz in frequency and
    // 0.005 in relative amplitude; the bounds below are several times that and far below
    // the start errors.
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const int b = static_cast<int>(i) + 1;
        SCOPED_TRACE(b);
        EXPECT_NEAR(fit.Peaks[b].Frequency, truth[i].f, 0.2);
        EXPECT_NEAR(fit.Peaks[b].Width, truth[i].w, 0.5);
        EXPECT_NEAR(fit.Peaks[b].Amplitude, truth[i].a, 0.02);
        const double relative = fit.Peaks[b].Phase - fit.Peaks[1].Phase;
        EXPECT_NEAR(std::remainder(relative - (truth[i].phase - truth[0].phase), 2 * Pi), 0.0, 0.02);
    }
    EXPECT_NEAR(fit.ChiSquare / fit.PointCount, noise * noise, 0.3 * noise * noise);
}

// A peak placed by a click starts at phase 0. For a lone peak the model then cannot see
// the imaginary part of C at all: its derivative is zero but for rounding noise. That
// noise must not turn into a step of millions, or every trial is rejected and the fit
// never moves.
TEST_F(FitFixture, LonePeakPlacedAtPhaseZeroIsFitted)
{
    for (const int pointsPerWidth : {1, 2, 10}) {
        SCOPED_TRACE(pointsPerWidth);
        TMessdaten md = ModelSpectrum({{2272, 17.7, 9.7, 0.0}}, 2000, 17.7 / pointsPerWidth,
                                  static_cast<int>(600 / (17.7 / pointsPerWidth)), 0.0);
        fit.SetMeasurement(md);
        fit.SetDefaultRange();
        fit.Peaks[1] = MakePeak(2275.8, 20, 9.63, 0.0, true);
        ASSERT_EQ(fit.PrepareFit(), 0);
        runFit();
        EXPECT_NEAR(fit.Peaks[1].Frequency, 2272, 0.01);
        EXPECT_NEAR(fit.Peaks[1].Width, 17.7, 0.01);
        EXPECT_NEAR(fit.Peaks[1].Amplitude, 9.7, 0.001);
        fit.ResetPeaks();
    }
}

TEST(FitSpeedPath, WholeFitsAreBitIdenticalToPlainEvaluation)
{
    struct Case { const char* name; std::vector<Truth> truth; std::vector<TPeak> start; double noise; };
    const Case cases[] = {
        {"one peak", {{1000, 10, 1, 0.5}}, {MakePeak(1003, 14, 0.8, 0, true)}, 0.01},
        {"three of eight, peak 4 unset", {{1500, 20, 1, 0.4}, {1550, 30, 0.6, -1.2}, {1700, 25, 0.8, 2.5}},
         {MakePeak(1495, 25, 0.8, 0, true), MakePeak(1560, 25, 0.5, 0, true), MakePeak(1690, 30, 0.6, 0, true)}, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMessdaten md = ModelSpectrum(c.truth, 900, 3, 400, c.noise, 3);
        using P = TMarquardt::TVectorPath;
        for (P path : {P::Scalar, P::Sse2, P::Avx2, P::Widest}) {
            SCOPED_TRACE(static_cast<int>(path));
            if (!TMarquardt::VectorPathAvailable(path))
                continue;
            Marquardt.VectorPath = path;
            TFit fast, plain;
            for (TFit* f : {&fast, &plain}) {
                f->Init();
                f->SetMeasurement(md);
                f->SetDefaultRange();
                for (std::size_t i = 0; i < c.start.size(); ++i)
                    f->Peaks[static_cast<int>(i) + 1] = c.start[i];
                ASSERT_EQ(f->PrepareFit(), 0);
            }
            for (int step = 1; step <= 25; ++step) {
                Marquardt.PlainEvaluation = false;
                ASSERT_TRUE(fast.FitStep());
                Marquardt.PlainEvaluation = true;
                ASSERT_TRUE(plain.FitStep());
                Marquardt.PlainEvaluation = false;
                ASSERT_EQ(std::memcmp(&fast.Parameters, &plain.Parameters, sizeof fast.Parameters), 0)
                    << "step " << step;
                ASSERT_EQ(std::memcmp(&fast.Curvature, &plain.Curvature, sizeof fast.Curvature), 0);
                ASSERT_EQ(std::memcmp(&fast.ChiSquare, &plain.ChiSquare, sizeof(double)), 0);
                ASSERT_EQ(fast.Lambda, plain.Lambda);
            }
        }
        Marquardt.VectorPath = P::Widest;
    }
}

TEST_F(FitFixture, UnfittableStartEndsTheFit)
{
    TMessdaten md = ModelSpectrum({{1000, 10, 1, 0}}, 950, 5, 21, 0);
    fit.SetMeasurement(md);
    fit.SetDefaultRange();
    fit.Peaks[1] = MakePeak(1e300, 10, 1, 0, true);
    ASSERT_EQ(fit.PrepareFit(), 0);
    EXPECT_FALSE(fit.FitStep());
    EXPECT_EQ(fit.Iteration, 0);
    EXPECT_EQ(fit.Parameters[1], 1e300);
}

TEST(FitCurve, ValuesStayFiniteWhereTheDenominatorVanishes)
{
    TFit fit;
    fit.Init();
    fit.Peaks[1] = MakePeak(0, 20, 1, 0, true);  // F = 0 at x = 0
    fit.Peaks[2] = MakePeak(500, 0, 1, 0, true); // W = 0 at x = F
    EXPECT_EQ(fit.FitValue(0.0), 0.0);
    EXPECT_EQ(fit.FitValue(500.0), 0.0);
    fit.Peaks[3] = MakePeak(1000, 10, 2, 0.3, true);
    EXPECT_NEAR(fit.FitValue(1000.0), 2.0, 1e-12);
    EXPECT_NEAR(CAbs(TFit::PeakResponse(fit.Peaks[3], 990)), 2 * 0.7124, 2e-4);
}
