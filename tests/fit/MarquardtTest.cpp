// MarquardtTest.cpp -- the solver: damping schedule, acceptance rule, list completion,
// pivoting, covariance, and the fast derivative path against the plain one.
#include "fit/UnitMarquardt.h"

#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

TParamVector lonePeak(double f, double w, double re, double im)
{
    TParamVector a{};
    a[1] = f;
    a[2] = w;
    a[3] = re;
    a[4] = im;
    return a;
}

/// Eight peaks drawn from `rng` around 1500 .. 5000 Hz that exercise every branch of the
/// evaluation: blocks 3 and 6 inactive (C = 0), block 7 with a negative width.
TParamVector awkwardEightPeaks(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1, 1);
    TParamVector a{};
    for (int b = 1; b <= 8; ++b) {
        a[4 * b - 3] = 1000 + 500 * b + 30 * u(rng);
        a[4 * b - 2] = 15 + 10 * u(rng);
        a[4 * b - 1] = (b == 3 || b == 6) ? 0.0 : u(rng);
        a[4 * b] = (b == 3 || b == 6) ? 0.0 : u(rng);
    }
    a[26] = -a[26];
    return a;
}

/// Points 1..n from the model itself, so chi-square is exactly 0 at `truth`.
struct ExactData
{
    std::vector<double> x, y, sigma;
    ExactData(const TParamVector& truth, double from, double step, int n)
        : x(n + 1), y(n + 1), sigma(n + 1, 1.0)
    {
        TMarquardt m;
        for (int i = 1; i <= n; ++i) {
            x[i] = from + step * (i - 1);
            y[i] = m.ModelValue(truth, x[i]);
        }
    }
    int n() const { return static_cast<int>(x.size()) - 1; }
};

/// The caller's side of an iteration, as the fit driver holds it.
struct SolverState
{
    TParamVector a{};
    TParamList list{};
    int mfit = 0;
    TParamMatrix covar{}, alpha{}, beta{};
    double chi = 0, oldChi = 0, lambda = -1;

    bool step(TMarquardt& m, const ExactData& d)
    {
        return m.MarquardtStep(d.x, d.y, d.sigma, d.n(), a, 32, list, mfit, covar, alpha, beta, chi,
                               oldChi, lambda);
    }
};

bool sameBits(const void* p, const void* q, std::size_t size) { return std::memcmp(p, q, size) == 0; }

} // namespace

TEST(MarquardtModel, LonePeakValues)
{
    TMarquardt m;
    const TParamVector a = lonePeak(1000, 10, 1, 0);
    EXPECT_NEAR(m.ModelValue(a, 1000), 1.0, 1e-12);
    EXPECT_NEAR(m.ModelValue(a, 990), 0.7124, 5e-5);
    EXPECT_NEAR(m.ModelValue(a, 1010), 0.7018, 5e-5);
}

TEST(MarquardtModel, VanishingDenominatorGivesZeroTerm)
{
    TMarquardt m;
    // All blocks unset (F = 0) at x = 0, and a zero-width peak at its own frequency.
    EXPECT_EQ(m.ModelValue(TParamVector{}, 0.0), 0.0);
    TParamVector a = lonePeak(1000, 0, 1, 0);
    EXPECT_EQ(m.ModelValue(a, 1000.0), 0.0);
    // A live peak beside unset blocks at x = 0 is unaffected by them.
    a = lonePeak(1000, 10, 1, 0);
    EXPECT_TRUE(std::isfinite(m.ModelValue(a, 0.0)));
    m.ModelDerivatives(a, 0.0, 32);
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(std::isfinite(m.Derivatives[k])) << k;
}

TEST(MarquardtModel, ListedDerivativesMatchPlainBitForBit)
{
    std::mt19937 rng(7);
    const TParamVector a = awkwardEightPeaks(rng);
    TParamList list{};
    for (int k = 1; k <= 32; ++k)
        list[k] = 33 - k; // every parameter, in an unusual order
    TMarquardt plain, fast;
    for (double x : {0.0, 50.0, 1490.0, 2500.0, 2500.5, 4020.0, 4500.0, 5999.0, 20000.0}) {
        SCOPED_TRACE(x);
        const double y1 = plain.ModelDerivatives(a, x, 32);
        const double y2 = fast.ModelDerivativesListed(a, x, list, 32);
        EXPECT_TRUE(sameBits(&y1, &y2, sizeof y1));
        for (int k = 1; k <= 32; ++k)
            EXPECT_TRUE(sameBits(&plain.Derivatives[k], &fast.Derivatives[k], sizeof(double)))
                << "k=" << k << " plain " << plain.Derivatives[k] << " fast " << fast.Derivatives[k];
    }
}

TEST(MarquardtModel, EveryVectorPathGivesThePlainCurvatureBitForBit)
{
    // The same awkward parameter set as above, fitted in a partial and unusual order; the
    // point counts leave a partly filled vector group at the end, and the points include
    // x = 0, a peak centre and far outliers. Point 5's sigma is tiny so weights differ.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    TParamVector a = awkwardEightPeaks(rng);
    a[30] = 0; // block 8: zero width, a vanishing denominator at its centre
    TParamList everyOne{};
    for (int k = 1; k <= 32; ++k)
        everyOne[k] = 33 - k;
    TParamList some{};
    for (int k : {7, 1, 2, 30, 29, 31, 32, 9, 10, 11, 12})
        some[++some[0]] = k;
    const int someCount = some[0];
    some[0] = 0;
    struct Case { const char* name; const TParamList* list; int mfit; int n; };
    const Case cases[] = {{"all 32, 1 point", &everyOne, 32, 1},
                          {"all 32, 13 points", &everyOne, 32, 13},
                          {"11 of 32, 6 points", &some, someCount, 6},
                          {"11 of 32, 203 points", &some, someCount, 203}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x(c.n + 1), y(c.n + 1), sigma(c.n + 1, 1.0);
        for (int i = 1; i <= c.n; ++i) {
            x[i] = 1200 + 4100.0 * (i - 1) / c.n + 0.37 * u(rng);
            y[i] = 0.5 + 0.1 * u(rng);
        }
        x[1] = 0;
        if (c.n >= 13) {
            x[3] = a[29];
            x[4] = 20000;
            sigma[5] = 1e-3;
        }
        TMarquardt plain;
        plain.PlainEvaluation = true;
        TParamMatrix plainAlpha{}, plainBeta{};
        double plainChi = 0;
        plain.ComputeCurvature(x, y, sigma, c.n, a, 32, *c.list, c.mfit, plainAlpha, plainBeta, plainChi);
        using P = TMarquardt::TVectorPath;
        for (P path : {P::Scalar, P::Sse2, P::Avx2, P::Widest}) {
            SCOPED_TRACE(static_cast<int>(path));
            if (!TMarquardt::VectorPathAvailable(path))
                continue;
            TMarquardt fast;
            fast.VectorPath = path;
            TParamMatrix alpha{}, beta{};
            double chi = 0;
            fast.ComputeCurvature(x, y, sigma, c.n, a, 32, *c.list, c.mfit, alpha, beta, chi);
            EXPECT_TRUE(sameBits(&chi, &plainChi, sizeof chi)) << chi << " " << plainChi;
            for (int j = 1; j <= c.mfit; ++j) {
                EXPECT_TRUE(sameBits(&beta[j][1], &plainBeta[j][1], sizeof(double))) << "beta " << j;
                for (int k = 1; k <= c.mfit; ++k)
                    EXPECT_TRUE(sameBits(&alpha[j][k], &plainAlpha[j][k], sizeof(double)))
                        << "alpha " << j << "," << k;
            }
        }
    }
}

TEST(MarquardtStep, FirstCallCompletesListAndSetsLambda)
{
    TScopedScriptedDialogs dialogs;
    TMarquardt m;
    // The peak sits in block 2 so that the list {5,6,7,8} fits it.
    TParamVector truth{};
    truth[5] = 1000, truth[6] = 10, truth[7] = 1, truth[8] = 0.5;
    ExactData d(truth, 950, 5, 21);

    SolverState accepted;
    accepted.a = truth;
    accepted.a[5] = 1002; // off by 2 Hz: the first step improves
    accepted.list[1] = 5, accepted.list[2] = 6, accepted.list[3] = 7, accepted.list[4] = 8;
    accepted.mfit = 4;
    const TParamVector before = accepted.a;
    ASSERT_TRUE(accepted.step(m, d));
    const int expected[33] = {0, 5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16,
                              17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    for (int k = 1; k <= 32; ++k)
        EXPECT_EQ(accepted.list[k], expected[k]) << k;
    EXPECT_EQ(accepted.lambda, 0.001 * 0.1);
    EXPECT_EQ(accepted.oldChi, accepted.chi);
    EXPECT_NE(accepted.a[5], before[5]);
    for (int k = 1; k <= 32; ++k)
        if (k < 5 || k > 8) {
            EXPECT_EQ(accepted.a[k], before[k]) << "held parameter " << k << " moved";
        }

    // At the exact parameters beta is 0, the step is 0 and the trial's chi-square equals
    // the old one: that counts as a rejection.
    SolverState equal;
    equal.a = truth;
    equal.list = accepted.list;
    equal.mfit = 4;
    ASSERT_TRUE(equal.step(m, d));
    EXPECT_EQ(equal.chi, 0.0);
    EXPECT_EQ(equal.lambda, 0.001 * 10);
    EXPECT_TRUE(dialogs.Script.Messages.empty());
}

TEST(MarquardtStep, RejectionKeepsStateAndRaisesLambda)
{
    TMarquardt m;
    TParamVector truth = lonePeak(1000, 10, 1, 0.5);
    ExactData d(truth, 950, 5, 21);
    SolverState s;
    s.a = truth;
    s.a[1] = 1001;
    s.list[1] = 1, s.list[2] = 2, s.list[3] = 3, s.list[4] = 4;
    s.mfit = 4;
    ASSERT_TRUE(s.step(m, d)); // initialises, accepts
    const double lambda0 = s.lambda;
    // A gradient pointing far away makes the trial worse than the accepted point.
    s.beta[1][1] = 1e6;
    const TParamVector a0 = s.a;
    const TParamMatrix alpha0 = s.alpha, beta0 = s.beta;
    const double old0 = s.oldChi;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(s.step(m, d));
        EXPECT_TRUE(sameBits(&s.a, &a0, sizeof a0));
        EXPECT_TRUE(sameBits(&s.alpha, &alpha0, sizeof alpha0));
        EXPECT_TRUE(sameBits(&s.beta, &beta0, sizeof beta0));
        EXPECT_EQ(s.chi, old0);
        EXPECT_EQ(s.oldChi, old0);
    }
    EXPECT_EQ(s.lambda, lambda0 * 10 * 10);
}

TEST(MarquardtStep, ImproperListShowsMessageAndChangesNothing)
{
    struct Case { const char* name; int entries[4]; };
    const Case cases[] = {
        {"duplicate", {5, 5, 7, 8}},
        {"outside 1..32", {5, 6, 7, 40}},
        {"zero", {0, 6, 7, 8}},
    };
    TParamVector truth = lonePeak(1000, 10, 1, 0);
    ExactData d(truth, 950, 5, 21);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScopedScriptedDialogs dialogs;
        TMarquardt m;
        SolverState s;
        s.a = truth;
        for (int k = 0; k < 4; ++k)
            s.list[k + 1] = c.entries[k];
        s.mfit = 4;
        s.chi = 123;
        EXPECT_FALSE(s.step(m, d));
        EXPECT_EQ(dialogs.Script.Texts(), QStringList{"Improper permutation in LISTA"});
        EXPECT_EQ(dialogs.Script.Messages.at(0).Kind, "message");
        EXPECT_EQ(s.lambda, -1);
        EXPECT_EQ(s.chi, 123);
        EXPECT_TRUE(sameBits(&s.a, &truth, sizeof truth));
    }
}

TEST(MarquardtStep, NonFiniteStartIsRefused)
{
    TMarquardt m;
    TParamVector truth = lonePeak(1000, 10, 1, 0);
    ExactData d(truth, 950, 5, 21);
    SolverState s;
    s.a = truth;
    s.a[1] = 1e300; // F^2 overflows
    s.list[1] = 1, s.list[2] = 2, s.list[3] = 3, s.list[4] = 4;
    s.mfit = 4;
    s.chi = 5;
    EXPECT_FALSE(s.step(m, d));
    EXPECT_EQ(s.lambda, -1);
    EXPECT_EQ(s.chi, 5);
    EXPECT_EQ(s.a[1], 1e300);
}

TEST(MarquardtStep, LambdaZeroGivesFullCovariance)
{
    TMarquardt m;
    TParamVector truth{};
    truth[5] = 1000, truth[6] = 10, truth[7] = 1, truth[8] = 0.5;
    ExactData d(truth, 950, 5, 21);
    SolverState s;
    s.a = truth;
    s.a[5] = 1001;
    // The modulus hides the common phase, so C is fitted through its real part only
    // (Im C held): otherwise alpha is singular and has no inverse to compare with. The
    // list is out of order so that the covariance has to be sorted.
    s.list[1] = 7, s.list[2] = 5, s.list[3] = 6;
    s.mfit = 3;
    ASSERT_TRUE(s.step(m, d));
    const TParamVector a0 = s.a;
    const TParamMatrix alpha0 = s.alpha, beta0 = s.beta;
    const double chi0 = s.chi;
    s.lambda = 0;
    ASSERT_TRUE(s.step(m, d));
    EXPECT_EQ(s.lambda, 0);
    EXPECT_EQ(s.chi, chi0);
    EXPECT_TRUE(sameBits(&s.a, &a0, sizeof a0));
    EXPECT_TRUE(sameBits(&s.alpha, &alpha0, sizeof alpha0));
    EXPECT_TRUE(sameBits(&s.beta, &beta0, sizeof beta0));
    for (int i = 1; i <= 32; ++i) {
        for (int j = 1; j <= 32; ++j) {
            const bool fitted = i >= 5 && i <= 7 && j >= 5 && j <= 7;
            if (!fitted) {
                EXPECT_EQ(s.covar[i][j], 0.0) << i << "," << j;
            }
        }
    }
    // The fitted block, in parameter order, is the inverse of alpha, which is in list
    // order: sum over k of covar[list[i]][list[k]] * alpha[k][j] = identity.
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            double sum = 0;
            for (int k = 1; k <= 3; ++k)
                sum += s.covar[s.list[i]][s.list[k]] * s.alpha[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-6) << i << "," << j;
        }
        EXPECT_GT(s.covar[4 + i][4 + i], 0.0);
        EXPECT_EQ(s.covar[4 + i][4 + (i % 3) + 1], s.covar[4 + (i % 3) + 1][4 + i]);
    }
}

TEST(GaussJordan, TiesTakeTheLaterPivotAndInvert)
{
    TMarquardt m;
    TParamMatrix a{}, b{};
    // |2| twice: at (1,2) and (2,1); the scan order row-then-column ends at (2,1).
    a[1][1] = 1, a[1][2] = 2;
    a[2][1] = 2, a[2][2] = 1;
    b[1][1] = 3, b[2][1] = 3; // solution (1, 1)
    m.GaussJordan(a, 2, b, 1);
    EXPECT_EQ(m.PivotRow[1], 2);
    EXPECT_EQ(m.PivotColumn[1], 1);
    EXPECT_NEAR(b[1][1], 1.0, 1e-15);
    EXPECT_NEAR(b[2][1], 1.0, 1e-15);
    // inverse of [[1,2],[2,1]] is [[-1,2],[2,-1]]/3
    EXPECT_NEAR(a[1][1], -1.0 / 3, 1e-15);
    EXPECT_NEAR(a[1][2], 2.0 / 3, 1e-15);
    EXPECT_NEAR(a[2][1], 2.0 / 3, 1e-15);
    EXPECT_NEAR(a[2][2], -1.0 / 3, 1e-15);
}

TEST(GaussJordan, SingularMatrixEndsWithoutDividingByZero)
{
    TMarquardt m;
    TParamMatrix a{}, b{};
    a[1][1] = 1, a[1][2] = 1;
    a[2][1] = 1, a[2][2] = 1;
    b[1][1] = 1, b[2][1] = 2;
    m.GaussJordan(a, 2, b, 1);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(std::isfinite(b[i][1]));
        for (int j = 1; j <= 2; ++j)
            EXPECT_TRUE(std::isfinite(a[i][j]));
    }
}

TEST(GaussJordan, NoiseLevelPivotCountsAsSingular)
{
    // A parameter the model cannot see: its row and column hold only rounding noise.
    // The other two unknowns are still solved; the blind one gets no step of 1e8.
    TMarquardt m;
    TParamMatrix a{}, b{};
    a[1][1] = 2, a[1][2] = 1, a[1][3] = 1e-10;
    a[2][1] = 1, a[2][2] = 3, a[2][3] = -2e-10;
    a[3][1] = 1e-10, a[3][2] = -2e-10, a[3][3] = 1e-18;
    b[1][1] = 3, b[2][1] = 4, b[3][1] = 1e-10; // (1, 1) for the two that matter
    m.GaussJordan(a, 3, b, 1);
    EXPECT_NEAR(b[1][1], 1.0, 1e-9);
    EXPECT_NEAR(b[2][1], 1.0, 1e-9);
    EXPECT_LT(std::fabs(b[3][1]), 1e-6);
}
