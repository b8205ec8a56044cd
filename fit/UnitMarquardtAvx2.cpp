// UnitMarquardtAvx2.cpp -- the curvature pass with four points per AVX2 vector. This file
// alone is compiled for AVX2 and is entered only after the processor has been asked.
#include "fit/UnitMarquardtLanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// Supplies the four-lane vector type that the curvature template runs on, and the entry point that
// instantiates it. The caller fills a TCurvatureJob, CurvatureAvx2 hands it to the template, and
// the sums come back in the same job. In a build without AVX2 the entry point returns false and
// leaves the job untouched. Load and Store need addresses aligned to 32 bytes.
struct TAvx2
{
    static constexpr int Lanes = 4;
    __m256d V;

    static TAvx2 Set(double d) { return TAvx2{_mm256_set1_pd(d)}; }
    static TAvx2 Load(const double* p) { return TAvx2{_mm256_load_pd(p)}; }
    static void Store(double* p, TAvx2 a) { _mm256_store_pd(p, a.V); }
    static TAvx2 Sqrt(TAvx2 a) { return TAvx2{_mm256_sqrt_pd(a.V)}; }
    static TAvx2 ZeroWhereZero(TAvx2 test, TAvx2 a)
    {
        // The compare gives all ones where test is 0, and andnot clears those lanes of a. A NaN in
        // test compares unequal, so its lane keeps a.
        return TAvx2{_mm256_andnot_pd(_mm256_cmp_pd(test.V, _mm256_setzero_pd(), _CMP_EQ_OQ), a.V)};
    }
    static bool AllZero(TAvx2 a, TAvx2 b)
    {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d both = _mm256_and_pd(_mm256_cmp_pd(a.V, zero, _CMP_EQ_OQ), _mm256_cmp_pd(b.V, zero, _CMP_EQ_OQ));
        return _mm256_movemask_pd(both) == 0xF;
    }
    /// See TSse2::ZeroAmplitudeGivesZero.
    static bool ZeroAmplitudeGivesZero(TAvx2 nRe, TAvx2 nIm, TAvx2 dd)
    {
        const __m256d zero = _mm256_setzero_pd();
        const auto equal = [](__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); };
        // v - v is 0 for a finite v and NaN for an infinity or a NaN, so comparing it with 0 tests
        // for finiteness.
        const __m256d finite = _mm256_and_pd(_mm256_and_pd(equal(_mm256_sub_pd(nRe.V, nRe.V), zero),
                                                           equal(_mm256_sub_pd(nIm.V, nIm.V), zero)),
                                             equal(_mm256_sub_pd(dd.V, dd.V), zero));
        // A dd of 1e-200 squares to 0 and fails here, because term would then divide 0 by 0.
        const __m256d divisible = _mm256_or_pd(equal(dd.V, zero),
                                               _mm256_cmp_pd(_mm256_mul_pd(dd.V, dd.V), zero, _CMP_NEQ_UQ));
        return _mm256_movemask_pd(_mm256_and_pd(finite, divisible)) == 0xF;
    }
    friend TAvx2 operator+(TAvx2 a, TAvx2 b) { return TAvx2{_mm256_add_pd(a.V, b.V)}; }
    friend TAvx2 operator-(TAvx2 a, TAvx2 b) { return TAvx2{_mm256_sub_pd(a.V, b.V)}; }
    friend TAvx2 operator*(TAvx2 a, TAvx2 b) { return TAvx2{_mm256_mul_pd(a.V, b.V)}; }
    friend TAvx2 operator/(TAvx2 a, TAvx2 b) { return TAvx2{_mm256_div_pd(a.V, b.V)}; }
};

} // namespace

bool CurvatureAvx2(TCurvatureJob& job)
{
    marquardt_lanes::curvature<TAvx2>(job);
    return true;
}
#else
bool CurvatureAvx2(TCurvatureJob&)
{
    return false;
}
#endif
