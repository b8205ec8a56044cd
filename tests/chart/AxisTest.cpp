// AxisTest.cpp -- axis ranges, 1-2-5 steps, prefixes, decimals, tick sequences, texts
// and the page-fit rule of printouts; no window involved.
#include "chart/UnitAxis.h"
#include "chart/UnitChartModel.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

/// Values at indices 1..n (index 0 holds a decoy that must never be read).
std::vector<double> points(std::initializer_list<double> values)
{
    std::vector<double> v{-1e300};
    v.insert(v.end(), values);
    return v;
}

QStringList labels(const TAxisRange& a)
{
    QStringList texts;
    for (double t : AxisTicks(a.Min, a.Max, a.Step).Ticks)
        texts << AxisLabelText(t, a.Factor, a.Decimals);
    return texts;
}

} // namespace

TEST(Axis, RescaleTable)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double min, max, step;
        const char* prefix;
        double factor;
        int decimals;
        const char* caption;
        const char* firstLabel;
        const char* lastLabel;
    };
    const std::vector<Case> cases = {
        {"no point", points({}), 0, 1, 0.10000000000000006, "", 1, 1, "Frequency [Hz]", "0.0", "1.0"},
        {"all zero", points({0, 0, 0}), 0, 1e-18, 1e-18, "a", 1e18, 0, "Frequency [aHz]", "0", "1"},
        {"kilohertz", points({100, 750, 2000}), 100, 2000, 200.00000000000014, "K", 1e-3, 1, "Frequency [KHz]", "0.2", "2.0"},
        {"999.9 has no prefix", points({0, 999.9}), 0, 999.9, 100.00000000000007, "", 1, 0, "Frequency [Hz]", "0", "900"},
        {"1000 is kilo", points({0, 1000}), 0, 1000, 100.00000000000007, "K", 1e-3, 1, "Frequency [KHz]", "0.0", "1.0"},
        {"negative kilo", points({-5000, -100}), -5000, -100, 500.00000000000034, "K", 1e-3, 1, "Frequency [KHz]", "-5.0", "-0.5"},
        {"milli", points({0.001, 0.002}), 0.001, 0.002, 0.00010000000000000005, "m", 1e3, 1, "Frequency [mHz]", "1.0", "2.0"},
        {"mega", points({2e6, 3e6}), 2e6, 3e6, 100000.00000000007, "M", 1e-6, 1, "Frequency [MHz]", "2.0", "3.0"},
        {"NaN ignored", points({NAN, 1, 3}), 1, 3, 0.20000000000000012, "", 1, 1, "Frequency [Hz]", "1.0", "3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.values.size()) - 1;
        const TAxisRange a = RescaleAxisRange({{&c.values, n}}, true);
        EXPECT_EQ(a.Min, c.min);
        EXPECT_EQ(a.Max, c.max);
        EXPECT_EQ(a.Step, c.step); // exact: the accumulated value is the behaviour
        EXPECT_EQ(a.Prefix, QString::fromUtf8(c.prefix));
        EXPECT_EQ(a.Factor, c.factor);
        EXPECT_EQ(a.Decimals, c.decimals);
        EXPECT_EQ(AxisCaptionText("Frequency", true, a.Prefix, "Hz"), QString(c.caption));
        const QStringList texts = labels(a);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.front(), QString(c.firstLabel)) << texts.join(' ').toStdString();
        EXPECT_EQ(texts.back(), QString(c.lastLabel)) << texts.join(' ').toStdString();
    }
}

TEST(Axis, EmptyChartLabelsAndMicroSign)
{
    const TAxisRange a = RescaleAxisRange({}, true);
    EXPECT_EQ(labels(a).join(' '), QString("0.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0"));
    QString prefix;
    double factor = 0;
    AxisPrefix(5e-6, prefix, factor);
    EXPECT_EQ(prefix, QString(QChar(0x00B5)));
    EXPECT_EQ(factor, 1e6);
    AxisPrefix(std::numeric_limits<double>::infinity(), prefix, factor);
    EXPECT_EQ(prefix, QString("T"));
}

TEST(Axis, HiddenOrEmptySetsAndCountBeyondArrays)
{
    // Only the sets handed in count; a Count beyond the arrays reads what is there.
    const std::vector<double> wide = points({-1e9, 1e9});
    const std::vector<double> narrow = points({2, 4});
    TAxisRange a = RescaleAxisRange({{&narrow, 2}, {&wide, 0}}, true);
    EXPECT_EQ(a.Min, 2);
    EXPECT_EQ(a.Max, 4);
    a = RescaleAxisRange({{&narrow, 1000}}, true);
    EXPECT_EQ(a.Min, 2);
    EXPECT_EQ(a.Max, 4);
}

TEST(Axis, WithoutPrefixCaptionKeepsBrackets)
{
    const std::vector<double> v = points({100, 2000});
    const TAxisRange a = RescaleAxisRange({{&v, 2}}, false);
    EXPECT_EQ(a.Prefix, QString());
    EXPECT_EQ(a.Factor, 1);
    EXPECT_EQ(a.Decimals, 0);
    EXPECT_EQ(AxisCaptionText("Frequency", false, "K", "Hz"), QString("Frequency [Hz]"));
    EXPECT_EQ(AxisCaptionText("Amplitude", true, "", "a.u."), QString("Amplitude [a.u.]"));
}

TEST(Axis, Decimals)
{
    struct Case { double step, factor; int decimals; };
    const Case cases[] = {{0.5, 1, 1}, {0.2, 1, 1}, {0.10000000000000006, 1, 1}, {0.05, 1, 2},
                          {0.01, 1, 2}, {0.005, 1, 3}, {1, 1, 0}, {200.00000000000014, 1e-3, 1},
                          {0, 1, 0}, {NAN, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(AxisDecimals(c.step, c.factor), c.decimals);
    }
}

TEST(Axis, StepSearchIsBounded)
{
    EXPECT_EQ(AxisStep(1), 0.10000000000000006);
    EXPECT_EQ(AxisStep(1000), 100.00000000000007);
    EXPECT_LE(AxisStep(1e300), 1.1e16);
    EXPECT_LE(AxisStep(std::numeric_limits<double>::infinity()), 1.1e16);
    EXPECT_EQ(AxisStep(NAN), 1e-18);
}

TEST(Axis, TickSequenceEdges)
{
    // Zero step replaced by the range: ticks at 0 and r only.
    TTickSequence s = AxisTicks(0, 7, 7);
    EXPECT_EQ(s.Ticks, (std::vector<double>{0, 7}));
    EXPECT_FALSE(s.LimitReached);

    // A range of 1e18 with the step stuck near 1e16 needs more than 100 candidates.
    const std::vector<double> huge = points({0, 1e18});
    const TAxisRange a = RescaleAxisRange({{&huge, 2}}, true);
    s = AxisTicks(a.Min, a.Max, a.Step);
    EXPECT_TRUE(s.LimitReached);
    EXPECT_EQ(s.Ticks.size(), 99u); // the first candidate lies below the minimum

    // Negative minimum: the first candidate lies less than a step below it.
    s = AxisTicks(-0.55, 0.3, 0.1);
    ASSERT_FALSE(s.Ticks.empty());
    EXPECT_NEAR(s.Ticks.front(), -0.5, 1e-12);

    // Degenerate input never faults or loops.
    EXPECT_EQ(AxisTicks(5, 5, 0).Ticks, (std::vector<double>{5}));
    EXPECT_TRUE(AxisTicks(NAN, 1, 0.1).Ticks.empty());
    EXPECT_TRUE(AxisTicks(0, 1, NAN).Ticks.empty());
    EXPECT_TRUE(AxisTicks(-INFINITY, INFINITY, 1e16).Ticks.empty());
    EXPECT_TRUE(AxisTicks(0, 1, -0.1).Ticks.empty());
    // min / step beyond the 64-bit range: bounded by the candidate limit.
    s = AxisTicks(1e10, 1e10 + 1e-5, 1e-12);
    EXPECT_LE(s.Ticks.size(), 100u);
}

TEST(Axis, ConstantDataGetsARangeWithTicks)
{
    // 7.475 + 1e-18 is 7.475: the range would stay zero. It is widened around the value,
    // so there are ordinary ticks and labels and the value maps to the middle.
    struct Case
    {
        double value;
        bool usePrefix;
    };
    for (const Case c : {Case{7.475, false}, Case{5, true}, Case{-300, true}, Case{0.02, true}, Case{1e15, false},
                         Case{1e50, false}, Case{-1e50, false}}) {
        SCOPED_TRACE(c.value);
        const std::vector<double> v = points({c.value, c.value, c.value});
        const TAxisRange a = RescaleAxisRange({{&v, 3}}, c.usePrefix);
        EXPECT_LT(a.Min, c.value);
        EXPECT_GT(a.Max, c.value);
        EXPECT_EQ(AxisDataPixel(c.value, a.Min, a.Max, a.Factor, 400), 200);
        if (std::fabs(c.value) > 1e17)
            continue; // ranges of 1e18 and more meet the step search's bound (the tick limit)
        const TTickSequence ticks = AxisTicks(a.Min, a.Max, a.Step);
        EXPECT_FALSE(ticks.LimitReached);
        EXPECT_GE(ticks.Ticks.size(), 2u);
        EXPECT_LE(ticks.Ticks.size(), 13u);
    }
    // Values from 1e100 on never lower the limit's start value 1e100, so a constant above
    // it is no zero range; the lowest double cannot grow downwards.
    const double largest = std::numeric_limits<double>::max();
    const std::vector<double> top = points({-largest});
    const TAxisRange t = RescaleAxisRange({{&top, 1}}, false);
    EXPECT_EQ(t.Min, -largest);
    EXPECT_EQ(t.Max, -1e100);
    // 0 keeps the 1e-18 rule: labels 0 and 1 in atto units.
    const std::vector<double> zero = points({0, 0});
    const TAxisRange z = RescaleAxisRange({{&zero, 2}}, true);
    EXPECT_EQ(z.Min, 0);
    EXPECT_EQ(z.Max, 1e-18);
    EXPECT_EQ(labels(z), (QStringList{"0", "1"}));
    // 7.475 everywhere: labels of one decimal around it.
    const std::vector<double> flat = points({7.475, 7.475});
    EXPECT_EQ(labels(RescaleAxisRange({{&flat, 2}}, false)),
              (QStringList{"6.8", "7.0", "7.2", "7.4", "7.6", "7.8", "8.0", "8.2"}));
}

TEST(Axis, HugeValuesMapInsideTheAxis)
{
    // (v - min) * extent overflows for values near the largest doubles; the position must
    // still be the one the quotient gives.
    EXPECT_EQ(AxisDataPixel(1.5e306, 1e306, 2e306, 1, 400), 200);
    EXPECT_EQ(AxisDataPixel(2e306, 1e306, 2e306, 1, 400), 400);
    EXPECT_EQ(AxisPixel(1.5e306, 1e306, 2e306, 400), 200);
    EXPECT_EQ(AxisPixel(1.7e308, 0, 1.7e308, 400), 400);
}

TEST(Axis, LayoutNeverNegative)
{
    // Labels of 300 digits are wider than any chart: the plot area shrinks to nothing.
    TAxis axis;
    axis.YMin = 1e300;
    axis.YMax = 2e300;
    axis.YFactor = 1;
    axis.YDecimals = 0;
    QImage device(300, 60, QImage::Format_RGB32);
    const TChartLayout layout = ChartLayout(axis, &device);
    EXPECT_GE(layout.LeftMargin, 0);
    EXPECT_GE(layout.RightMargin, 0);
    EXPECT_GE(layout.TopMargin, 0);
    EXPECT_GE(layout.BottomMargin, 0);
    EXPECT_LE(layout.LeftMargin + layout.RightMargin, 300);
    EXPECT_LE(layout.TopMargin + layout.BottomMargin, 60);
    // A chart with room keeps the margins of its labels.
    QImage wide(4000, 400, QImage::Format_RGB32);
    axis.YMin = 0;
    axis.YMax = 1;
    axis.YDecimals = 1;
    const TChartLayout normal = ChartLayout(axis, &wide);
    const TChartLayout unfitted = ChartLayout(axis, nullptr);
    EXPECT_EQ(normal.LeftMargin, unfitted.LeftMargin);
    EXPECT_EQ(normal.BottomMargin, unfitted.BottomMargin);
}

TEST(Axis, LabelsNeverReadMinusZero)
{
    // Accumulated ticks: -700..300 puts the tick meant for 0 at about -8.5e-14.
    const std::vector<double> v = points({-700, 300});
    const TAxisRange a = RescaleAxisRange({{&v, 2}}, false);
    const QStringList texts = labels(a);
    EXPECT_TRUE(texts.contains("0")) << texts.join(' ').toStdString();
    for (const QString& t : texts)
        EXPECT_FALSE(t.startsWith("-0")) << t.toStdString();
    EXPECT_EQ(AxisLabelText(-8.5e-14, 1, 1), QString("0.0"));
    EXPECT_EQ(AxisLabelText(-0.04, 1, 1), QString("0.0"));
    EXPECT_EQ(AxisLabelText(-0.05, 1, 1), QString("-0.1")); // halves to even on the digit: -0.05 is below
    EXPECT_EQ(AxisLabelText(-0.5, 1, 0), QString("0"));
}

TEST(Axis, PixelMappingRoundsHalfToEven)
{
    EXPECT_EQ(AxisPixel(0.5, 0, 1, 5), 2);   // 2.5 -> 2
    EXPECT_EQ(AxisPixel(0.7, 0, 1, 5), 4);   // 3.5 -> 4
    EXPECT_EQ(AxisPixel(1, 0, 1, 800), 800);
    EXPECT_EQ(AxisPixel(1e300, 0, 1, 800), 16777216);
    EXPECT_EQ(AxisPixel(NAN, 0, 1, 800), 0);
    EXPECT_EQ(AxisDataPixel(1500, 100, 2000, 1e-3, 950), 700);
}

TEST(Axis, LabelTextsAndColours)
{
    EXPECT_EQ(AxisLabelText(0.30000000000000004, 1, 1), QString("0.3"));
    EXPECT_EQ(AxisLabelText(-0.5, 1, 2), QString("-0.50"));
    EXPECT_EQ(AxisLabelText(1200, 1e-3, 1), QString("1.2"));
    EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x123456), QColor(0x56, 0x34, 0x12));
}

TEST(Axis, PrintTargetFitsThePage)
{
    // Wide chart: full page width from the top left.
    EXPECT_EQ(PrintTargetRect(4800, 6800, 800, 400), QRect(0, 0, 4800, 2400));
    // Tall chart: full page height, centred across.
    EXPECT_EQ(PrintTargetRect(4800, 6800, 300, 900), QRect(1266, 0, 2267, 6800));
    EXPECT_TRUE(PrintTargetRect(4800, 6800, 0, 900).isEmpty());
}
