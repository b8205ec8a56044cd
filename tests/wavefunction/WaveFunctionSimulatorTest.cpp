// WaveFunctionSimulatorTest.cpp -- measuring a wave function on the simulated resonator in
// virtual time: at a mode of order l the stored amplitudes follow |P_l(cos theta)|, theta
// being the polar angle each hemisphere angle stands for.
#include "WaveFunctionOnSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double pi = 3.14159265358979323846;

double legendre(int l, double x)
{
    switch (l) {
    case 0:
        return 1;
    case 1:
        return x;
    case 2:
        return (3 * x * x - 1) / 2;
    default:
        return (5 * x * x * x - 3 * x) / 2;
    }
}


TEST_F(WaveFunctionOnSimulator, ModesOfOrderOneAndTwoDrawTheirLegendreShape)
{
    for (const int l : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "l = " << l);
        const double frequency = modeFrequency(l);
        ASSERT_GT(frequency, 0);
        WaveFunction.Clear();
        WaveFunction.Frequency = frequency;
        const std::int64_t before = clock.NowMicros();
        for (int alpha = 0; alpha <= 180; alpha += 15) {
            WaveFunction.Angle = alpha;
            WaveFunction.MeasureValue();
            // The virtual hemisphere followed the angle being measured.
            EXPECT_EQ(simulator->PolarAngle(), TWaveFunction::ThetaFromAlpha(alpha));
        }
        EXPECT_GE(clock.NowMicros() - before, 13 * 2'000'000); // 2 s of tone per value
        ASSERT_EQ(WaveFunction.Values.Count, 13);

        double largest = 0;
        for (int i = 1; i <= 13; ++i)
            largest = std::max(largest, WaveFunction.Values.Y[static_cast<std::size_t>(i)]);
        ASSERT_GT(largest, 0);
        double shapeLargest = 0;
        for (int i = 1; i <= 13; ++i) {
            const double theta = TWaveFunction::ThetaFromAlpha(WaveFunction.Values.X[static_cast<std::size_t>(i)]);
            shapeLargest = std::max(shapeLargest, std::fabs(legendre(l, std::cos(theta * pi / 180))));
        }
        for (int i = 1; i <= 13; ++i) {
            const double alpha = WaveFunction.Values.X[static_cast<std::size_t>(i)];
            const double theta = TWaveFunction::ThetaFromAlpha(alpha);
            const double expected = std::fabs(legendre(l, std::cos(theta * pi / 180))) / shapeLargest;
            EXPECT_NEAR(WaveFunction.Values.Y[static_cast<std::size_t>(i)] / largest, expected, 0.05)
                << "alpha " << alpha << ", theta " << theta;
        }
        // The curve on the chart: polar, not completed, every value at its theta.
        EXPECT_EQ(chart.Data[1].Count, 15);
        EXPECT_EQ(chart.MaxAmplitude, largest);
    }
}

} // namespace
