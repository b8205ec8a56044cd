// UnitMarquardt.cpp -- the Levenberg-Marquardt iteration, its elimination and the model.
//
// Rules a caller relies on:
//  - lambda grows by 10 after a rejected trial and shrinks by 10 after an accepted one;
//    a trial whose chi-square merely equals the old one is rejected.
//  - A trial is accepted only if everything it would store (parameters, alpha, beta,
//    chi-square) is finite, so the caller's accepted state never holds NaN or infinity.
//  - Everything the next iteration needs belongs to the caller; this object keeps scratch
//    storage only and allocates nothing.
#include "fit/UnitMarquardt.h"

#include "common/UnitDialogs.h"
#include "fit/UnitMarquardtLanes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TMarquardt Marquardt;

namespace {

constexpr int BlockCount = MaxFitParameters / 4;

const char* const ListErrorText = "Improper permutation in LISTA";

bool allFinite(const TParamMatrix& m, std::int32_t rows, std::int32_t columns)
{
    for (std::int32_t j = 1; j <= rows; ++j)
        for (std::int32_t k = 1; k <= columns; ++k)
            if (!std::isfinite(m[j][k]))
                return false;
    return true;
}

std::int32_t usablePoints(std::int32_t n, const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& sigma)
{
    // Points live at 1..n, so a vector of size s holds s - 1 of them.
    const auto held = [](const std::vector<double>& v) {
        return v.empty() ? std::int32_t{0} : static_cast<std::int32_t>(v.size() - 1);
    };
    return std::max<std::int32_t>(0, std::min({n, held(x), held(y), held(sigma)}));
}

#if defined(__SSE2__)
// The two perturbations of one parameter (lane 0: +h, lane 1: -h) evaluated side by side.
// Every operation is the scalar one of ResonanceTermParts / ResonanceTerm / CAdd / CAbs
// applied per lane; SSE2 arithmetic is IEEE per lane, so each lane gives the scalar
// result bit for bit.
struct TLanes
{
    __m128d Re;
    __m128d Im;
};

inline void termParts2(__m128d f, __m128d w, __m128d x, TLanes& n, __m128d& dd)
{
    const __m128d two = _mm_set1_pd(2);
    const __m128d four = _mm_set1_pd(4);
    const __m128d d = _mm_sub_pd(_mm_mul_pd(f, f), _mm_mul_pd(x, x));
    const __m128d wx = _mm_mul_pd(_mm_mul_pd(two, w), x);
    n.Re = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(two, w), f), d);
    n.Im = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(four, _mm_mul_pd(w, w)), f), x);
    dd = _mm_add_pd(_mm_mul_pd(d, d), _mm_mul_pd(wx, wx));
}

inline TLanes term2(__m128d cRe, __m128d cIm, const TLanes& n, __m128d dd)
{
    const __m128d zero = _mm_setzero_pd();
    const __m128d mRe = _mm_sub_pd(_mm_mul_pd(cRe, n.Re), _mm_mul_pd(cIm, n.Im));
    const __m128d mIm = _mm_add_pd(_mm_mul_pd(cRe, n.Im), _mm_mul_pd(n.Re, cIm));
    const __m128d q = _mm_add_pd(_mm_mul_pd(dd, dd), _mm_mul_pd(zero, zero));
    const __m128d re = _mm_div_pd(_mm_add_pd(_mm_mul_pd(mRe, dd), _mm_mul_pd(mIm, zero)), q);
    const __m128d im = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(dd, mIm), _mm_mul_pd(mRe, zero)), q);
    const __m128d vanishing = _mm_cmpeq_pd(dd, zero); // ResonanceTerm's D = 0 rule
    return TLanes{_mm_andnot_pd(vanishing, re), _mm_andnot_pd(vanishing, im)};
}

struct TSse2
{
    static constexpr int Lanes = 2;
    __m128d V;

    static TSse2 Set(double d) { return TSse2{_mm_set1_pd(d)}; }
    static TSse2 Load(const double* p) { return TSse2{_mm_load_pd(p)}; }
    static void Store(double* p, TSse2 a) { _mm_store_pd(p, a.V); }
    static TSse2 Sqrt(TSse2 a) { return TSse2{_mm_sqrt_pd(a.V)}; }
    static TSse2 ZeroWhereZero(TSse2 test, TSse2 a)
    {
        return TSse2{_mm_andnot_pd(_mm_cmpeq_pd(test.V, _mm_setzero_pd()), a.V)};
    }
    static bool AllZero(TSse2 a, TSse2 b)
    {
        const __m128d zero = _mm_setzero_pd();
        return _mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(a.V, zero), _mm_cmpeq_pd(b.V, zero))) == 0x3;
    }
    /// C = 0 makes the term zero in every lane: N and D finite, and D = 0 (the zero
    /// rule) or D * D not underflowing to zero.
    static bool ZeroAmplitudeGivesZero(TSse2 nRe, TSse2 nIm, TSse2 dd)
    {
        const __m128d zero = _mm_setzero_pd();
        const __m128d finite = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(nRe.V, nRe.V), zero),
                                                     _mm_cmpeq_pd(_mm_sub_pd(nIm.V, nIm.V), zero)),
                                          _mm_cmpeq_pd(_mm_sub_pd(dd.V, dd.V), zero));
        const __m128d divisible = _mm_or_pd(_mm_cmpeq_pd(dd.V, zero), _mm_cmpneq_pd(_mm_mul_pd(dd.V, dd.V), zero));
        return _mm_movemask_pd(_mm_and_pd(finite, divisible)) == 0x3;
    }
    friend TSse2 operator+(TSse2 a, TSse2 b) { return TSse2{_mm_add_pd(a.V, b.V)}; }
    friend TSse2 operator-(TSse2 a, TSse2 b) { return TSse2{_mm_sub_pd(a.V, b.V)}; }
    friend TSse2 operator*(TSse2 a, TSse2 b) { return TSse2{_mm_mul_pd(a.V, b.V)}; }
    friend TSse2 operator/(TSse2 a, TSse2 b) { return TSse2{_mm_div_pd(a.V, b.V)}; }
};
#endif

} // namespace

#if defined(__SSE2__)
bool CurvatureSse2(TCurvatureJob& job)
{
    marquardt_lanes::curvature<TSse2>(job);
    return true;
}
#else
bool CurvatureSse2(TCurvatureJob&)
{
    return false;
}
#endif

#if !defined(WAVELORE_FIT_AVX2)
bool CurvatureAvx2(TCurvatureJob&)
{
    return false;
}
#endif

bool CurvatureAvx2Available()
{
#if defined(WAVELORE_FIT_AVX2)
    // Asks cpuid and whether the system saves the wide registers.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

bool TMarquardt::VectorPathAvailable(TVectorPath path)
{
    switch (path) {
    case TVectorPath::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case TVectorPath::Avx2: return CurvatureAvx2Available();
    default: return true;
    }
}

double TMarquardt::ModelValue(TParamVector a, double x) const
{
    TComplex sum = CMake(0, 0);
    for (int i = 1; i <= BlockCount; ++i) {
        const TTermParts parts = ResonanceTermParts(a[4 * i - 3], a[4 * i - 2], x);
        sum = CAdd(sum, ResonanceTerm(CMake(a[4 * i - 1], a[4 * i]), parts));
    }
    return CAbs(sum);
}

double TMarquardt::ModelDerivatives(const TParamVector& a, double x, std::int32_t ma)
{
    const double y = ModelValue(a, x);
    ma = std::clamp<std::int32_t>(ma, 0, MaxFitParameters);
    for (std::int32_t k = 1; k <= ma; ++k) {
        TParamVector plus = a;
        TParamVector minus = a;
        plus[k] = a[k] + DerivativeStep;
        minus[k] = a[k] - DerivativeStep;
        Derivatives[k] = (ModelValue(plus, x) - ModelValue(minus, x)) / (2 * DerivativeStep);
    }
    return y;
}

double TMarquardt::ModelDerivativesListed(const TParamVector& a, double x, const TParamList& list,
                                          std::int32_t mfit)
{
    // A perturbation of parameter k changes only the term of its own block. The sum is
    // rebuilt from the unchanged prefix sum of the blocks before it, the new term and the
    // unchanged terms after it, added one by one in block order as ModelValue does:
    // floating-point addition is not associative, so the tail may not be pre-summed.
    // Terms that are exactly zero (inactive peaks) are skipped in the tail; adding a zero
    // can change only the sign of a zero part, which the modulus does not see.
    TTermParts parts[BlockCount + 1];
    TComplex term[BlockCount + 1];
    TComplex prefix[BlockCount + 1];
    std::int32_t tail[BlockCount + 1]; // non-zero blocks in ascending order
    std::int32_t tailCount = 0;
    prefix[0] = CMake(0, 0);
    for (int b = 1; b <= BlockCount; ++b) {
        parts[b] = ResonanceTermParts(a[4 * b - 3], a[4 * b - 2], x);
        term[b] = ResonanceTerm(CMake(a[4 * b - 1], a[4 * b]), parts[b]);
        prefix[b] = CAdd(prefix[b - 1], term[b]);
        if (!(term[b].Re == 0 && term[b].Im == 0))
            tail[tailCount++] = b;
    }
    const double y = CAbs(prefix[BlockCount]);

#if defined(__SSE2__)
    const __m128d xx = _mm_set1_pd(x);
    for (std::int32_t j = 1; j <= mfit; ++j) {
        const std::int32_t k = list[j];
        const int b = (k + 3) / 4;
        const int which = (k - 1) % 4;
        const __m128d value = _mm_set_pd(a[k] - DerivativeStep, a[k] + DerivativeStep);
        __m128d cRe = _mm_set1_pd(a[4 * b - 1]);
        __m128d cIm = _mm_set1_pd(a[4 * b]);
        TLanes n{_mm_set1_pd(parts[b].N.Re), _mm_set1_pd(parts[b].N.Im)};
        __m128d dd = _mm_set1_pd(parts[b].D);
        if (which == 0)
            termParts2(value, _mm_set1_pd(a[4 * b - 2]), xx, n, dd);
        else if (which == 1)
            termParts2(_mm_set1_pd(a[4 * b - 3]), value, xx, n, dd);
        else if (which == 2)
            cRe = value;
        else
            cIm = value;
        const TLanes t = term2(cRe, cIm, n, dd);
        __m128d sumRe = _mm_add_pd(_mm_set1_pd(prefix[b - 1].Re), t.Re);
        __m128d sumIm = _mm_add_pd(_mm_set1_pd(prefix[b - 1].Im), t.Im);
        for (std::int32_t q = 0; q < tailCount; ++q) {
            if (tail[q] > b) {
                sumRe = _mm_add_pd(sumRe, _mm_set1_pd(term[tail[q]].Re));
                sumIm = _mm_add_pd(sumIm, _mm_set1_pd(term[tail[q]].Im));
            }
        }
        const __m128d modulus = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(sumRe, sumRe), _mm_mul_pd(sumIm, sumIm)));
        double both[2];
        _mm_storeu_pd(both, modulus);
        Derivatives[k] = (both[0] - both[1]) / (2 * DerivativeStep);
    }
#else
    const auto perturbed = [&](int b, int which, double value) {
        TComplex t;
        switch (which) {
        case 0: t = ResonanceTerm(CMake(a[4 * b - 1], a[4 * b]), ResonanceTermParts(value, a[4 * b - 2], x)); break;
        case 1: t = ResonanceTerm(CMake(a[4 * b - 1], a[4 * b]), ResonanceTermParts(a[4 * b - 3], value, x)); break;
        case 2: t = ResonanceTerm(CMake(value, a[4 * b]), parts[b]); break;
        default: t = ResonanceTerm(CMake(a[4 * b - 1], value), parts[b]); break;
        }
        TComplex sum = CAdd(prefix[b - 1], t);
        for (std::int32_t q = 0; q < tailCount; ++q)
            if (tail[q] > b)
                sum = CAdd(sum, term[tail[q]]);
        return CAbs(sum);
    };

    for (std::int32_t j = 1; j <= mfit; ++j) {
        const std::int32_t k = list[j];
        const int b = (k + 3) / 4;
        const int which = (k - 1) % 4;
        const double plus = perturbed(b, which, a[k] + DerivativeStep);
        const double minus = perturbed(b, which, a[k] - DerivativeStep);
        Derivatives[k] = (plus - minus) / (2 * DerivativeStep);
    }
#endif
    return y;
}

void TMarquardt::ComputeCurvature(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& sigma, std::int32_t n,
                                  const TParamVector& a, std::int32_t ma, const TParamList& list,
                                  std::int32_t mfit, TParamMatrix& alpha, TParamMatrix& beta,
                                  double& chiSquare)
{
    n = usablePoints(n, x, y, sigma);
    ma = std::clamp<std::int32_t>(ma, 0, MaxFitParameters);
    mfit = std::clamp<std::int32_t>(mfit, 0, ma);
    for (std::int32_t j = 1; j <= mfit; ++j) {
        for (std::int32_t k = 1; k <= j; ++k)
            alpha[j][k] = 0;
        beta[j][1] = 0;
    }
    chiSquare = 0;
    // The vector pass indexes its per-block tables by the list: only a proper list.
    bool listInRange = true;
    for (std::int32_t j = 1; j <= mfit; ++j)
        listInRange = listInRange && list[j] >= 1 && list[j] <= MaxFitParameters;
    if (!PlainEvaluation && VectorPath != TVectorPath::Scalar && listInRange) {
        TCurvatureJob job;
        job.X = x.data();
        job.Y = y.data();
        job.Sigma = sigma.data();
        job.N = n;
        job.A = a.data();
        job.List = list.data();
        job.MFit = mfit;
        double packed[MaxFitParameters * MaxFitParameters];
        double gradient[MaxFitParameters];
        job.Alpha = packed;
        job.Beta = gradient;
        const bool wide = (VectorPath == TVectorPath::Avx2 || VectorPath == TVectorPath::Widest)
                          && CurvatureAvx2Available();
        if ((wide && CurvatureAvx2(job)) || CurvatureSse2(job)) {
            for (std::int32_t j = 1; j <= mfit; ++j) {
                for (std::int32_t k = 1; k <= j; ++k)
                    alpha[j][k] = packed[(j - 1) * MaxFitParameters + k - 1];
                beta[j][1] = gradient[j - 1];
            }
            chiSquare = job.ChiSquare;
            for (std::int32_t j = 2; j <= mfit; ++j)
                for (std::int32_t k = 1; k <= j - 1; ++k)
                    alpha[k][j] = alpha[j][k];
            return;
        }
    }
    double listed[MaxFitParameters + 1];
    for (std::int32_t i = 1; i <= n; ++i) {
        const double ymod = PlainEvaluation ? ModelDerivatives(a, x[i], ma)
                                            : ModelDerivativesListed(a, x[i], list, mfit);
        const double weight = 1 / (sigma[i] * sigma[i]);
        const double dy = y[i] - ymod;
        for (std::int32_t j = 1; j <= mfit; ++j)
            listed[j] = Derivatives[list[j]];
        for (std::int32_t j = 1; j <= mfit; ++j) {
            const double t = listed[j] * weight;
            for (std::int32_t k = 1; k <= j; ++k)
                alpha[j][k] += t * listed[k];
            beta[j][1] += dy * t;
        }
        chiSquare += weight * (dy * dy);
    }
    for (std::int32_t j = 2; j <= mfit; ++j)
        for (std::int32_t k = 1; k <= j - 1; ++k)
            alpha[k][j] = alpha[j][k];
}

void TMarquardt::GaussJordan(TParamMatrix& a, std::int32_t n, TParamMatrix& b, std::int32_t m)
{
    n = std::clamp<std::int32_t>(n, 0, MaxFitParameters);
    m = std::clamp<std::int32_t>(m, 0, MaxFitParameters);
    for (std::int32_t j = 1; j <= n; ++j)
        PivotCount[j] = 0;
    // A pivot this far below the largest entry is rounding noise, not information: a
    // parameter the model cannot see (the imaginary part of a lone peak placed at phase 0,
    // whose derivative is zero but for the last bits) would otherwise get a step of 1e7
    // and every trial would be rejected. Such a matrix counts as singular, so the step is
    // the solution for the parameters that do matter.
    double largest = 0;
    for (std::int32_t j = 1; j <= n; ++j)
        for (std::int32_t k = 1; k <= n; ++k)
            if (std::fabs(a[j][k]) > largest)
                largest = std::fabs(a[j][k]);
    const double pivotFloor = NoisePivotRatio * largest;
    for (std::int32_t l = 1; l <= n; ++l) {
        double big = 0;
        std::int32_t irow = 0;
        std::int32_t icol = 0;
        for (std::int32_t j = 1; j <= n; ++j) {
            if (PivotCount[j] == 1)
                continue;
            for (std::int32_t k = 1; k <= n; ++k) {
                if (PivotCount[k] == 0) {
                    // ">=": of equally large candidates the last one scanned wins.
                    if (std::fabs(a[j][k]) >= big) {
                        big = std::fabs(a[j][k]);
                        irow = j;
                        icol = k;
                    }
                } else if (PivotCount[k] > 1) {
                    return; // singular
                }
            }
        }
        // Only NaN entries were left to choose from: nothing to pivot on.
        if (irow == 0)
            return;
        ++PivotCount[icol];
        if (irow != icol) {
            for (std::int32_t c = 1; c <= n; ++c)
                std::swap(a[irow][c], a[icol][c]);
            for (std::int32_t c = 1; c <= m; ++c)
                std::swap(b[irow][c], b[icol][c]);
        }
        PivotRow[l] = irow;
        PivotColumn[l] = icol;
        if (a[icol][icol] == 0 || (l > 1 && std::fabs(a[icol][icol]) <= pivotFloor))
            return; // singular
        const double pivotInverse = 1 / a[icol][icol];
        a[icol][icol] = 1;
        for (std::int32_t c = 1; c <= n; ++c)
            a[icol][c] *= pivotInverse;
        for (std::int32_t c = 1; c <= m; ++c)
            b[icol][c] *= pivotInverse;
        for (std::int32_t r = 1; r <= n; ++r) {
            if (r == icol)
                continue;
            const double d = a[r][icol];
            a[r][icol] = 0;
            for (std::int32_t c = 1; c <= n; ++c)
                a[r][c] -= a[icol][c] * d;
            for (std::int32_t c = 1; c <= m; ++c)
                b[r][c] -= b[icol][c] * d;
        }
    }
    for (std::int32_t l = n; l >= 1; --l) {
        if (PivotRow[l] != PivotColumn[l]) {
            for (std::int32_t r = 1; r <= n; ++r)
                std::swap(a[r][PivotRow[l]], a[r][PivotColumn[l]]);
        }
    }
}

void TMarquardt::SortCovariance(TParamMatrix& covar, std::int32_t ma, const TParamList& list,
                                std::int32_t mfit)
{
    ma = std::clamp<std::int32_t>(ma, 0, MaxFitParameters);
    mfit = std::clamp<std::int32_t>(mfit, 0, ma);
    for (std::int32_t j = 1; j <= ma - 1; ++j)
        for (std::int32_t i = j + 1; i <= ma; ++i)
            covar[i][j] = 0;
    for (std::int32_t i = 1; i <= mfit - 1; ++i) {
        for (std::int32_t j = i + 1; j <= mfit; ++j) {
            if (list[j] > list[i])
                covar[list[j]][list[i]] = covar[i][j];
            else
                covar[list[i]][list[j]] = covar[i][j];
        }
    }
    const double swap = covar[1][1];
    for (std::int32_t j = 1; j <= ma; ++j) {
        covar[1][j] = covar[j][j];
        covar[j][j] = 0;
    }
    if (mfit >= 1) {
        covar[list[1]][list[1]] = swap;
        for (std::int32_t j = 2; j <= mfit; ++j)
            covar[list[j]][list[j]] = covar[1][j];
    }
    for (std::int32_t j = 2; j <= ma; ++j)
        for (std::int32_t i = 1; i <= j - 1; ++i)
            covar[i][j] = covar[j][i];
}

bool TMarquardt::MarquardtStep(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& sigma, std::int32_t n, TParamVector& a,
                               std::int32_t ma, TParamList& list, std::int32_t mfit,
                               TParamMatrix& covar, TParamMatrix& alpha, TParamMatrix& beta,
                               double& chiSquare, double& oldChiSquare, double& lambda)
{
    if (ma < 1 || ma > MaxFitParameters || mfit < 0 || mfit > ma) {
        Dialogs().Message(ListErrorText);
        return false;
    }
    if (lambda < 0) {
        std::int32_t kk = mfit + 1;
        for (std::int32_t j = 1; j <= ma; ++j) {
            std::int32_t hits = 0;
            for (std::int32_t k = 1; k <= mfit; ++k)
                if (list[k] == j)
                    ++hits;
            if (hits == 0) {
                // An entry outside 1..ma leaves one more index unlisted than there is
                // room for; stop before writing past the list.
                if (kk > ma) {
                    Dialogs().Message(ListErrorText);
                    return false;
                }
                list[kk++] = j;
            } else if (hits > 1) {
                Dialogs().Message(ListErrorText);
                return false;
            }
        }
        if (kk != ma + 1) {
            Dialogs().Message(ListErrorText);
            return false;
        }
        // Evaluate into scratch first: a start point without finite values must leave
        // the caller's state alone.
        double startChiSquare = 0;
        ComputeCurvature(x, y, sigma, n, a, ma, list, mfit, covar, RightHandSide, startChiSquare);
        if (!std::isfinite(startChiSquare) || !allFinite(covar, mfit, mfit)
            || !allFinite(RightHandSide, mfit, 1))
            return false;
        for (std::int32_t j = 1; j <= mfit; ++j) {
            for (std::int32_t k = 1; k <= mfit; ++k)
                alpha[j][k] = covar[j][k];
            beta[j][1] = RightHandSide[j][1];
        }
        chiSquare = startChiSquare;
        lambda = 0.001;
        oldChiSquare = chiSquare;
        for (std::int32_t j = 1; j <= ma; ++j)
            TrialParameters[j] = a[j];
    } else {
        for (std::int32_t j = 1; j <= mfit; ++j) {
            if (list[j] < 1 || list[j] > ma) {
                Dialogs().Message(ListErrorText);
                return false;
            }
        }
    }

    for (std::int32_t j = 1; j <= mfit; ++j) {
        for (std::int32_t k = 1; k <= mfit; ++k)
            covar[j][k] = alpha[j][k];
        covar[j][j] = alpha[j][j] * (1 + lambda);
        RightHandSide[j][1] = beta[j][1];
    }
    GaussJordan(covar, mfit, RightHandSide, 1);
    if (lambda == 0) {
        SortCovariance(covar, ma, list, mfit);
        return true;
    }
    bool trialFinite = true;
    for (std::int32_t j = 1; j <= mfit; ++j) {
        TrialParameters[list[j]] = a[list[j]] + RightHandSide[j][1];
        trialFinite = trialFinite && std::isfinite(TrialParameters[list[j]]);
    }
    ComputeCurvature(x, y, sigma, n, TrialParameters, ma, list, mfit, covar, RightHandSide, chiSquare);
    const bool accepted = chiSquare < oldChiSquare && trialFinite && std::isfinite(chiSquare)
                          && allFinite(covar, mfit, mfit) && allFinite(RightHandSide, mfit, 1);
    if (accepted) {
        lambda = 0.1 * lambda;
        oldChiSquare = chiSquare;
        for (std::int32_t j = 1; j <= mfit; ++j) {
            for (std::int32_t k = 1; k <= mfit; ++k)
                alpha[j][k] = covar[j][k];
            beta[j][1] = RightHandSide[j][1];
            a[list[j]] = TrialParameters[list[j]];
        }
    } else {
        lambda = 10 * lambda;
        chiSquare = oldChiSquare;
    }
    return true;
}
