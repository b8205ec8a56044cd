// SphereZerosTest.cpp -- x'(l, n), the zeros of j_l': published values, the table against
// the computation it replaces, and each zero against a second form of j_l'.
#include "audio/UnitSphereModes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// x j_l'(x) = l j_l(x) - x j_{l+1}(x): the other recurrence than the one the computation uses.
double ScaledDerivative(int l, double x)
{
    return l * std::sph_bessel(static_cast<unsigned>(l), x) - x * std::sph_bessel(static_cast<unsigned>(l + 1), x);
}

} // namespace

TEST(SphereZeros, MatchPublishedValues)
{
    struct Case { int l, n; double x; };
    const Case cases[] = {
        {1, 1, 2.08158}, {2, 1, 3.34209}, {0, 2, 4.49341}, {3, 1, 4.51410}, {1, 2, 5.94037}, {7, 1, 8.93484},
        // l = 0: j_0' = -j_1, whose zeros solve tan x = x.
        {0, 3, 7.72525}, {0, 7, 20.37130}, {0, 8, 23.51945},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "l " << c.l << " n " << c.n);
        EXPECT_NEAR(SphereZero(c.l, c.n), c.x, 5e-6);
        // The computation alone, without the table.
        const std::vector<double> computed = ComputeSphereZeros(c.l, c.x + 0.5);
        const std::size_t index = static_cast<std::size_t>(c.n - (c.l == 0 ? 2 : 1));
        ASSERT_GT(computed.size(), index);
        EXPECT_NEAR(computed[index], c.x, 5e-6);
    }
    // x = 0 is the first zero of l = 0 only; the zero of every l >= 2 at x = 0 is not counted.
    EXPECT_EQ(SphereZero(0, 1), 0.0);
    EXPECT_GT(SphereZero(2, 1), 3.0);
    EXPECT_TRUE(std::isnan(SphereZero(-1, 1)));
    EXPECT_TRUE(std::isnan(SphereZero(1, 0)));
}

TEST(SphereZeros, TableHoldsWhatTheComputationGives)
{
    const std::vector<TSphereZero>& table = TabulatedSphereZeros();
    std::size_t at = 0;
    for (int l = 0; l <= kSphereZerosMaxOrder; ++l) {
        SCOPED_TRACE(testing::Message() << "l " << l);
        const std::vector<double> computed = ComputeSphereZeros(l, kSphereZerosMaxX);
        int n = l == 0 ? 2 : 1;
        for (const double x : computed) {
            ASSERT_LT(at, table.size()) << "missing x'(" << l << ", " << n << ")";
            EXPECT_EQ(table[at].Order, l);
            EXPECT_EQ(table[at].Number, n);
            EXPECT_NEAR(table[at].X, x, 1e-13 * x);
            EXPECT_NEAR(SphereZero(l, n), x, 1e-13 * x);
            ++at;
            ++n;
        }
        // Reading from the table gives the computation's list, whatever the bound.
        for (const double maxX : {0.5, 2.0815, 9.1597, 12.3, kSphereZerosMaxX}) {
            const std::vector<double> expected = ComputeSphereZeros(l, maxX);
            const std::vector<double> read = SphereZeros(l, maxX);
            ASSERT_EQ(read.size(), expected.size()) << "up to " << maxX;
            for (std::size_t i = 0; i < read.size(); ++i)
                EXPECT_NEAR(read[i], expected[i], 1e-13 * expected[i]);
        }
    }
    EXPECT_EQ(at, table.size()) << "entries beyond order " << kSphereZerosMaxOrder << " or x " << kSphereZerosMaxX;
}

TEST(SphereZeros, EachTabulatedZeroIsAZeroOfTheOtherForm)
{
    const std::vector<TSphereZero>& table = TabulatedSphereZeros();
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TSphereZero& z = table[i];
        SCOPED_TRACE(testing::Message() << "l " << z.Order << " n " << z.Number);
        EXPECT_GT(z.X, 0.0);
        EXPECT_LE(z.X, kSphereZerosMaxX);
        EXPECT_NEAR(ScaledDerivative(z.Order, z.X), 0.0, 1e-12);
        // A sign change, not a touch: the form changes sign just either side.
        EXPECT_LT(ScaledDerivative(z.Order, z.X - 1e-6) * ScaledDerivative(z.Order, z.X + 1e-6), 0.0);
        // None skipped: j_l has exactly one zero between successive zeros of j_l'.
        if (i > 0 && table[i - 1].Order == z.Order) {
            EXPECT_EQ(z.Number, table[i - 1].Number + 1);
            const unsigned l = static_cast<unsigned>(z.Order);
            const double from = table[i - 1].X, to = z.X;
            int signChanges = 0;
            double previous = std::sph_bessel(l, from);
            for (int k = 1; k <= 2000; ++k) {
                const double value = std::sph_bessel(l, from + (to - from) * k / 2000.0);
                signChanges += (previous < 0) != (value < 0);
                previous = value;
            }
            EXPECT_EQ(signChanges, 1);
        }
    }
}
