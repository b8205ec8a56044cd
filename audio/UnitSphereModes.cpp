// UnitSphereModes.cpp -- zeros of j_l': the computation, and its results as a table so the
// program need not repeat it at every start.
#include "audio/UnitSphereModes.h"

#include <cmath>
#include <limits>

namespace {

/// d/dx j_l(x).
double SphBesselDerivative(int l, double x)
{
    if (l == 0)
        return -std::sph_bessel(1, x);
    return std::sph_bessel(static_cast<unsigned>(l - 1), x) - (l + 1.0) / x * std::sph_bessel(static_cast<unsigned>(l), x);
}

/// n of the first positive zero: for l = 0, x = 0 is the first.
int FirstPositiveNumber(int l) { return l == 0 ? 2 : 1; }

// ComputeSphereZeros(l, kSphereZerosMaxX) for l = 0 .. kSphereZerosMaxOrder, printed with 17
// significant digits (so each reads back to the same double). SphereZerosTest recomputes it.
// Orders above 17 have no zero up to kSphereZerosMaxX.
const TSphereZero kTable[] = {
    {0, 2, 4.4934094579090633},
    {0, 3, 7.7252518369377086},
    {0, 4, 10.904121659428899},
    {0, 5, 14.066193912831469},
    {0, 6, 17.220755271930777},
    {1, 1, 2.0815759778181011},
    {1, 2, 5.9403699905727123},
    {1, 3, 9.2058401429366654},
    {1, 4, 12.404445021901978},
    {1, 5, 15.579236410387185},
    {1, 6, 18.742645584774756},
    {2, 1, 3.3420936573656945},
    {2, 2, 7.2899323040933499},
    {2, 3, 10.613855042316914},
    {2, 4, 13.846111877326589},
    {2, 5, 17.042902193366686},
    {3, 1, 4.5140996470322818},
    {3, 2, 8.583754956365766},
    {3, 3, 11.97273003219253},
    {3, 4, 15.244513824371442},
    {3, 5, 18.468147776916155},
    {4, 1, 5.6467036204367957},
    {4, 2, 9.8404460430401386},
    {4, 3, 13.2955638588965},
    {4, 4, 16.609345902547581},
    {4, 5, 19.862423961335217},
    {5, 1, 6.7564563302041289},
    {5, 2, 11.070206873729088},
    {5, 3, 14.590552163133435},
    {5, 4, 17.947179534902929},
    {6, 1, 7.8510776794744039},
    {6, 2, 12.279333982590693},
    {6, 3, 15.86322182108665},
    {6, 4, 19.262709941871684},
    {7, 1, 8.9348388783528385},
    {7, 2, 13.472030353338702},
    {7, 3, 17.117505734249264},
    {8, 1, 10.010370746282884},
    {8, 2, 14.651262808325789},
    {8, 3, 18.356318342025752},
    {9, 1, 11.079418389949922},
    {9, 2, 15.819215488933931},
    {9, 3, 19.581889016018252},
    {10, 1, 12.143204100943155},
    {10, 2, 16.977549980165392},
    {11, 1, 13.202620396827765},
    {11, 2, 18.127564101090982},
    {12, 1, 14.258340813424734},
    {12, 2, 19.270293740243623},
    {13, 1, 15.310887383718267},
    {14, 1, 16.36067374845701},
    {15, 1, 17.40803380308656},
    {16, 1, 18.453241371065666},
    {17, 1, 19.496524098234723},
};

} // namespace

std::vector<double> ComputeSphereZeros(int l, double maxX)
{
    std::vector<double> zeros;
    if (l < 0 || !(maxX > 0))
        return zeros;
    const double dx = 0.005;
    double x0 = 0.05;
    double d0 = SphBesselDerivative(l, x0);
    for (double x1 = x0 + dx; x1 <= maxX + dx; x1 += dx) {
        const double d1 = SphBesselDerivative(l, x1);
        if ((d0 < 0) != (d1 < 0)) {
            double a = x0, b = x1, da = d0;
            for (int i = 0; i < 60; ++i) {
                const double m = 0.5 * (a + b);
                const double dm = SphBesselDerivative(l, m);
                if ((dm < 0) == (da < 0)) {
                    a = m;
                    da = dm;
                } else {
                    b = m;
                }
            }
            const double x = 0.5 * (a + b);
            if (x <= maxX)
                zeros.push_back(x);
        }
        x0 = x1;
        d0 = d1;
    }
    return zeros;
}

const std::vector<TSphereZero>& TabulatedSphereZeros()
{
    static const std::vector<TSphereZero> table(std::begin(kTable), std::end(kTable));
    return table;
}

std::vector<double> SphereZeros(int l, double maxX)
{
    if (l < 0 || l > kSphereZerosMaxOrder || !(maxX <= kSphereZerosMaxX))
        return ComputeSphereZeros(l, maxX);
    std::vector<double> zeros;
    for (const TSphereZero& zero : kTable)
        if (zero.Order == l && zero.X <= maxX)
            zeros.push_back(zero.X);
    return zeros;
}

double SphereZero(int l, int n)
{
    if (l < 0 || n < 1)
        return std::numeric_limits<double>::quiet_NaN();
    if (l == 0 && n == 1)
        return 0.0;
    for (const TSphereZero& zero : kTable)
        if (zero.Order == l && zero.Number == n)
            return zero.X;
    // Beyond the table: zeros of j_l' lie a little less than pi apart, so widen until the
    // n-th one is inside.
    const auto index = static_cast<std::size_t>(n - FirstPositiveNumber(l));
    for (double maxX = kSphereZerosMaxX + l + 4.0 * n;; maxX *= 2) {
        const std::vector<double> zeros = ComputeSphereZeros(l, maxX);
        if (zeros.size() > index)
            return zeros[index];
    }
}
