// UnitMarquardt.h -- TMarquardt: Levenberg-Marquardt minimisation of chi-square for the
// resonance model (up to 32 parameters, eight peaks of four), after the classic
// mrqmin / mrqcof / gaussj / covsrt routines, with central-difference derivatives.
#pragma once

#include "fit/UnitComplex.h"

#include <array>
#include <cstdint>
#include <vector>

/// Capacity of the solver: parameters 1..32 (index 0 unused everywhere).
constexpr int MaxFitParameters = 32;
/// Absolute step of the central differences, the same for every parameter.
constexpr double DerivativeStep = 1e-6;

using TParamVector = std::array<double, MaxFitParameters + 1>;
/// GaussJordan treats a pivot at or below this fraction of the matrix's largest entry as
/// zero (singular).
constexpr double NoisePivotRatio = 1e-13;

using TParamList = std::array<std::int32_t, MaxFitParameters + 1>;
/// [row][column], both 1..32. A vector argument of this type (beta, RightHandSide) uses
/// column 1 only.
using TParamMatrix = std::array<std::array<double, MaxFitParameters + 1>, MaxFitParameters + 1>;

/// One peak's term of the model, split so that a change of the complex amplitude C
/// can reuse N and D. Term = C * N / D.
struct TTermParts
{
    TComplex N;
    double D = 0;
};

/// N = (2 W F d, 4 W^2 F x), D = d^2 + (2 W x)^2 with d = F^2 - x^2.
inline TTermParts ResonanceTermParts(double f, double w, double x)
{
    const double d = f * f - x * x;
    const double wx = 2 * w * x;
    return TTermParts{CMake(2 * w * f * d, 4 * (w * w) * f * x), d * d + wx * wx};
}

/// D = 0 happens only where N = 0 too (x = F with W = 0, or x = 0 with F = 0). Such a
/// peak (zero width or zero frequency) contributes 0 at every other x, so 0 is also its
/// value here; plain division would give NaN and poison the whole sum.
inline TComplex ResonanceTerm(TComplex c, const TTermParts& p)
{
    if (p.D == 0)
        return CMake(0, 0);
    return CDiv(CMul(c, p.N), CMake(p.D, 0));
}

class TMarquardt
{
public:
    /// One iteration (see the header comment of the .cpp for the rules). lambda < 0 starts
    /// a fit: the list is completed with the held parameters, lambda becomes 0.001 and
    /// alpha, beta, chiSquare are computed at a. lambda == 0 turns covar into the
    /// covariance matrix and changes nothing else.
    /// x, y, sigma hold the points at 1..n; n is clamped to what the three vectors hold.
    /// Returns false when the call could not do its work: a bad parameter list (the
    /// message "Improper permutation in LISTA" has been shown), or a start point where
    /// chi-square, alpha or beta is not finite; lambda then stays negative and a, alpha,
    /// beta, chiSquare are as they were. A rejected trial step is not a failure.
    bool MarquardtStep(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& sigma, std::int32_t n, TParamVector& a,
                       std::int32_t ma, TParamList& list, std::int32_t mfit, TParamMatrix& covar,
                       TParamMatrix& alpha, TParamMatrix& beta, double& chiSquare,
                       double& oldChiSquare, double& lambda);

    /// alpha (1..mfit, both triangles), beta (column 1) and chiSquare at a.
    void ComputeCurvature(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& sigma, std::int32_t n, const TParamVector& a,
                          std::int32_t ma, const TParamList& list, std::int32_t mfit,
                          TParamMatrix& alpha, TParamMatrix& beta, double& chiSquare);

    /// Replaces a[1..n][1..n] by its inverse and b[1..n][1..m] by the solutions, full
    /// pivoting. A singular matrix ends it early without a message, leaving a and b
    /// half-eliminated.
    void GaussJordan(TParamMatrix& a, std::int32_t n, TParamMatrix& b, std::int32_t m);

    /// Spreads the mfit x mfit covariance in covar into parameter order 1..ma; held
    /// parameters get zero rows and columns.
    void SortCovariance(TParamMatrix& covar, std::int32_t ma, const TParamList& list,
                        std::int32_t mfit);

    /// Model value at x; Derivatives[1..ma] = central differences of every parameter.
    double ModelDerivatives(const TParamVector& a, double x, std::int32_t ma);

    /// The resonance model: |sum over the eight blocks of C F 2W / (F^2 - x^2 - 2i W x)|,
    /// summed in block order.
    double ModelValue(TParamVector a, double x) const;

    /// The same value and the same derivatives as ModelDerivatives, bit for bit, but only
    /// for the parameters list[1..mfit] (other entries of Derivatives are left alone), and
    /// without recomputing the terms that a perturbation does not change.
    double ModelDerivativesListed(const TParamVector& a, double x, const TParamList& list,
                                  std::int32_t mfit);

    /// true: ComputeCurvature uses ModelDerivatives for every parameter, as in the book
    /// (65 model evaluations per point). Kept as the reference for tests and benchmarks.
    bool PlainEvaluation = false;

    /// The widest vector path ComputeCurvature may use when PlainEvaluation is off; every
    /// path gives the same bits. Widest: AVX2 where the processor has it, else SSE2.
    enum class TVectorPath { Scalar, Sse2, Avx2, Widest };
    TVectorPath VectorPath = TVectorPath::Widest;
    /// true when the path can run here (Scalar and Widest always can).
    static bool VectorPathAvailable(TVectorPath path);

    TParamList PivotCount{};
    TParamList PivotRow{};
    TParamList PivotColumn{};
    TParamVector Derivatives{};
    TParamVector TrialParameters{};
    TParamMatrix RightHandSide{};
};

extern TMarquardt Marquardt;
