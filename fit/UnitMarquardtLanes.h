// UnitMarquardtLanes.h -- the curvature pass of TMarquardt (model value, listed central
// differences, alpha / beta / chi-square sums) over several points at once, one point
// per SIMD lane.
//
// Every lane performs exactly the scalar operations of ModelValue / ModelDerivatives in
// their order, and SIMD arithmetic is IEEE per lane, so each lane's value is the scalar
// value bit for bit. The sums over points are then taken point after point in the
// scalar order: the vectors run across the columns of alpha and beta, never across
// points. Files that include this must be compiled without floating-point contraction.
//
// Only templates live here, and each instruction set instantiates them with its own
// vector type from an unnamed namespace, so no function compiled for a wider instruction
// set can be shared with (and picked by the linker for) code that runs without it.
#pragma once

#include <cstdint>

/// The inputs and the results of one curvature pass. Points at 1..n; list[1..mfit]
/// names the fitted parameters of a[1..32].
struct TCurvatureJob
{
    const double* X = nullptr;
    const double* Y = nullptr;
    const double* Sigma = nullptr;
    std::int32_t N = 0;
    const double* A = nullptr;
    const std::int32_t* List = nullptr;
    std::int32_t MFit = 0;
    /// Results: Alpha[j * 32 + k] for 0 <= k <= j < MFit (the lower triangle in list
    /// order, 0-based), Beta[j], ChiSquare.
    double* Alpha = nullptr;
    double* Beta = nullptr;
    double ChiSquare = 0;
};

/// The pass with 2 lanes (SSE2); false where the build has no such path.
bool CurvatureSse2(TCurvatureJob& job);
/// The pass with 4 lanes (AVX2); false where the build or the processor has none.
bool CurvatureAvx2(TCurvatureJob& job);
/// true when CurvatureAvx2 can run on this processor.
bool CurvatureAvx2Available();

namespace marquardt_lanes {

constexpr int Blocks = 8;
constexpr int MaxParameters = 32;
constexpr double Step = 1e-6;

/// One resonance term per lane: ResonanceTermParts followed by ResonanceTerm.
template <class V>
struct TTermLanes
{
    V Re, Im;
};

template <class V>
inline void termParts(V f, V w, V x, V& nRe, V& nIm, V& dd)
{
    const V two = V::Set(2);
    const V four = V::Set(4);
    const V d = f * f - x * x;
    const V wx = two * w * x;
    nRe = two * w * f * d;
    nIm = four * (w * w) * f * x;
    dd = d * d + wx * wx;
}

template <class V>
inline TTermLanes<V> term(V cRe, V cIm, V nRe, V nIm, V dd)
{
    const V zero = V::Set(0);
    const V mRe = cRe * nRe - cIm * nIm;
    const V mIm = cRe * nIm + nRe * cIm;
    const V q = dd * dd + zero * zero;
    const V re = (mRe * dd + mIm * zero) / q;
    const V im = (dd * mIm - mRe * zero) / q;
    // ResonanceTerm's rule: D = 0 gives a zero term.
    return TTermLanes<V>{V::ZeroWhereZero(dd, re), V::ZeroWhereZero(dd, im)};
}

/// Alpha rows hold 32 columns plus room for the widest vector's overhang.
constexpr int AlphaStride = MaxParameters;

template <class V>
void curvature(TCurvatureJob& job)
{
    constexpr int L = V::Lanes;
    const double* a = job.A;
    const std::int32_t mfit = job.MFit;
    const double h = Step;
    alignas(64) double alpha[MaxParameters * AlphaStride];
    alignas(64) double beta[MaxParameters];
    for (int i = 0; i < MaxParameters * AlphaStride; ++i)
        alpha[i] = 0;
    for (int i = 0; i < MaxParameters; ++i)
        beta[i] = 0;
    double chiSquare = 0;

    // Per listed parameter: its block, which of the four it is, a + h and a - h.
    int block[MaxParameters];
    int which[MaxParameters];
    double plusValue[MaxParameters];
    double minusValue[MaxParameters];
    for (std::int32_t j = 0; j < mfit; ++j) {
        const std::int32_t k = job.List[j + 1];
        block[j] = (k + 3) / 4;
        which[j] = (k - 1) % 4;
        plusValue[j] = a[k] + h;
        minusValue[j] = a[k] - h;
    }
    V blockF[Blocks + 1], blockW[Blocks + 1], blockRe[Blocks + 1], blockIm[Blocks + 1];
    for (int b = 1; b <= Blocks; ++b) {
        blockF[b] = V::Set(a[4 * b - 3]);
        blockW[b] = V::Set(a[4 * b - 2]);
        blockRe[b] = V::Set(a[4 * b - 1]);
        blockIm[b] = V::Set(a[4 * b]);
    }
    const V twoSteps = V::Set(2 * Step);
    // Blocks with the amplitude C = 0, whose term is zero wherever its parts are finite
    // and the squared denominator does not underflow to zero (else it is NaN).
    bool silent[Blocks + 1];
    for (int b = 1; b <= Blocks; ++b)
        silent[b] = a[4 * b - 1] == 0 && a[4 * b] == 0;

    // derivative[j * L + p]: d model / d a[list[j + 1]] at the group's point p.
    alignas(64) double derivative[MaxParameters * L];
    alignas(64) double value[L];
    // A group's derivatives, one row per point with the columns padded with zeros to
    // whole vectors (Row), and the same times the point's weight (Scaled). Two groups:
    // alpha takes a group's rows while the next group's derivatives are computed, so the
    // multiplications overlap the divisions; each entry still takes its points in order.
    struct TGroupRows
    {
        alignas(64) double Row[L][MaxParameters];
        alignas(64) double Scaled[L][MaxParameters];
        int Count = 0;
    };
    TGroupRows groups[2];
    for (TGroupRows& g : groups)
        for (int p = 0; p < L; ++p)
            for (int c = 0; c < MaxParameters; ++c)
                g.Row[p][c] = g.Scaled[p][c] = 0;
    const int columnVectors = (mfit + L - 1) / L;

    const auto addAlphaRow = [&](const TGroupRows& g, std::int32_t j) {
        double* out = alpha + j * AlphaStride;
        const int vectors = j / L + 1;
        if (g.Count == L) {
            V t[L];
#pragma GCC unroll 4
            for (int p = 0; p < L; ++p)
                t[p] = V::Set(g.Scaled[p][j]);
            for (int c = 0; c < vectors; ++c) {
                V sum = V::Load(out + c * L);
#pragma GCC unroll 4
                for (int p = 0; p < L; ++p)
                    sum = sum + t[p] * V::Load(g.Row[p] + c * L);
                V::Store(out + c * L, sum);
            }
        } else {
            for (int c = 0; c < vectors; ++c) {
                V sum = V::Load(out + c * L);
                for (int p = 0; p < g.Count; ++p)
                    sum = sum + V::Set(g.Scaled[p][j]) * V::Load(g.Row[p] + c * L);
                V::Store(out + c * L, sum);
            }
        }
    };

    int current = 0;
    for (std::int32_t first = 1; first <= job.N; first += L) {
        const int count = job.N - first + 1 < L ? job.N - first + 1 : L;
        TGroupRows& group = groups[current];
        const TGroupRows& previous = groups[1 - current];
        alignas(64) double xs[L];
        for (int p = 0; p < L; ++p)
            xs[p] = job.X[first + (p < count ? p : count - 1)];
        const V x = V::Load(xs);
        V nRe[Blocks + 1], nIm[Blocks + 1], dd[Blocks + 1];
        TTermLanes<V> terms[Blocks + 1];
        TTermLanes<V> prefix[Blocks + 1];
        prefix[0] = TTermLanes<V>{V::Set(0), V::Set(0)};
        // Blocks whose term is zero in every lane are left out of the re-added tails, as
        // the scalar pass leaves out a zero term: adding a zero can change only the sign
        // of a zero part, which the modulus does not see.
        int tail[Blocks];
        int tailCount = 0;
        int tailStart[Blocks + 1]; // first tail entry after block b
        for (int b = 1; b <= Blocks; ++b) {
            termParts(blockF[b], blockW[b], x, nRe[b], nIm[b], dd[b]);
            if (silent[b] && V::ZeroAmplitudeGivesZero(nRe[b], nIm[b], dd[b])) {
                // An inactive peak: its term is a zero in every lane, which the sums skip.
                terms[b] = TTermLanes<V>{V::Set(0), V::Set(0)};
                prefix[b] = prefix[b - 1];
                continue;
            }
            terms[b] = term(blockRe[b], blockIm[b], nRe[b], nIm[b], dd[b]);
            prefix[b] = TTermLanes<V>{prefix[b - 1].Re + terms[b].Re, prefix[b - 1].Im + terms[b].Im};
            if (!V::AllZero(terms[b].Re, terms[b].Im))
                tail[tailCount++] = b;
        }
        for (int b = Blocks, q = tailCount; b >= 1; --b) {
            while (q > 0 && tail[q - 1] > b)
                --q;
            tailStart[b] = q;
        }
        V::Store(value, V::Sqrt(prefix[Blocks].Re * prefix[Blocks].Re + prefix[Blocks].Im * prefix[Blocks].Im));

        const auto modulusWith = [&](int b, int w, double changed) {
            const V v = V::Set(changed);
            TTermLanes<V> t;
            if (w == 0) {
                V r, i, d;
                termParts(v, blockW[b], x, r, i, d);
                t = term(blockRe[b], blockIm[b], r, i, d);
            } else if (w == 1) {
                V r, i, d;
                termParts(blockF[b], v, x, r, i, d);
                t = term(blockRe[b], blockIm[b], r, i, d);
            } else if (w == 2) {
                t = term(v, blockIm[b], nRe[b], nIm[b], dd[b]);
            } else {
                t = term(blockRe[b], v, nRe[b], nIm[b], dd[b]);
            }
            V re = prefix[b - 1].Re + t.Re;
            V im = prefix[b - 1].Im + t.Im;
            for (int q = tailStart[b]; q < tailCount; ++q) {
                re = re + terms[tail[q]].Re;
                im = im + terms[tail[q]].Im;
            }
            return V::Sqrt(re * re + im * im);
        };
        for (std::int32_t j = 0; j < mfit; ++j) {
            const V plus = modulusWith(block[j], which[j], plusValue[j]);
            const V minus = modulusWith(block[j], which[j], minusValue[j]);
            V::Store(derivative + j * L, (plus - minus) / twoSteps);
            addAlphaRow(previous, j); // nothing while previous.Count is 0
        }

        // chi-square and beta take the group's points at once, in order.
        double dyOf[L];
        group.Count = count;
        for (int p = 0; p < count; ++p) {
            const std::int32_t i = first + p;
            const double weight = 1 / (job.Sigma[i] * job.Sigma[i]);
            const double dy = job.Y[i] - value[p];
            dyOf[p] = dy;
            for (std::int32_t j = 0; j < mfit; ++j) {
                group.Row[p][j] = derivative[j * L + p];
                group.Scaled[p][j] = group.Row[p][j] * weight;
            }
            chiSquare += weight * (dy * dy);
        }
        for (int c = 0; c < columnVectors; ++c) {
            V sum = V::Load(beta + c * L);
            for (int p = 0; p < count; ++p)
                sum = sum + V::Set(dyOf[p]) * V::Load(group.Scaled[p] + c * L);
            V::Store(beta + c * L, sum);
        }
        current = 1 - current;
    }
    for (std::int32_t j = 0; j < mfit; ++j)
        addAlphaRow(groups[1 - current], j);

    for (std::int32_t j = 0; j < mfit; ++j) {
        for (std::int32_t k = 0; k <= j; ++k)
            job.Alpha[j * MaxParameters + k] = alpha[j * AlphaStride + k];
        job.Beta[j] = beta[j];
    }
    job.ChiSquare = chiSquare;
}

} // namespace marquardt_lanes
