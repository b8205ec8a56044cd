// WaveFunctionStoreTest.cpp -- the wave function store: insertion order, theta/phi, and the
// four curves that UpdatePlot writes into the polar chart's data set 1.
#include "wavefunction/UnitPolarModel.h"
#include "wavefunction/UnitWaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

/// A chart that only counts redraws.
class TCountingChart : public TPolarModel
{
public:
    TCountingChart()
    {
        // The arrays start with 361 elements, so the tests with longer curves also show that
        // UpdatePlot enlarges them.
        SetCapacity(361);
        Data[1].Visible = true;
    }
    // Counts and draws nothing, so the tests need no window and can check how often the store asks
    // for a redraw.
    void Paint() override { ++Paints; }
    int Paints = 0;
};

// One point of the curve: the angle in degrees and the distance from the centre.
struct TPoint
{
    double Angle;
    double Amplitude;
};

// Copies the points out, so a list taken before a later UpdatePlot does not change with it.
std::vector<TPoint> curve(const TPolarModel& chart)
{
    std::vector<TPoint> points(1, TPoint{0, 0}); // index 0 unused, as in the set
    for (std::int32_t j = 1; j <= chart.Data[1].Count; ++j)
        points.push_back({chart.Data[1].X[static_cast<std::size_t>(j)], chart.Data[1].Y[static_cast<std::size_t>(j)]});
    return points;
}

// Compares exactly, because a centre point is written as plain zeros. A value at angle 0 is no
// centre point as long as its amplitude is not 0.
bool atCentre(const TPoint& p) { return p.Angle == 0 && p.Amplitude == 0; }

class WaveFunctionStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init comes before the chart is attached, the same order as in the other fixtures.
        store.Init();
        store.PolarChart = &chart;
    }
    /// alpha = from, from + step, ..., to with amplitude 1 + alpha / 100 (all different, > 0).
    void fill(int from, int to, int step)
    {
        for (int alpha = from; alpha <= to; alpha += step)
            store.StoreValue(alpha, 1 + alpha / 100.0);
    }
    // Must stay the same formula as in fill, since the tests use it to tell which alpha a point
    // came from.
    double amplitudeAt(double alpha) const { return 1 + alpha / 100.0; }

    TWaveFunction store;
    TCountingChart chart;
};

TEST_F(WaveFunctionStore, InitGivesTheStartValues)
{
    EXPECT_EQ(store.Angle, 0);
    EXPECT_EQ(store.Frequency, 1000.0);
    EXPECT_FALSE(store.LiftedDegeneracy);
    EXPECT_FALSE(store.CompleteBySymmetry);
    EXPECT_EQ(store.StepSize, 10);
    EXPECT_EQ(store.AzimuthalColor, 0x008000u);
    EXPECT_EQ(store.PolarColor, 0xFF0000u);
    // 361 pairs and the unused index 0.
    EXPECT_EQ(store.Values.X.size(), 362u);
    EXPECT_EQ(store.Values.Y.size(), 362u);
    EXPECT_EQ(store.Values.Count, 0);
}

TEST_F(WaveFunctionStore, KeepsAnglesSortedAndUnique)
{
    // The angles come in as 20, 0, 10, so one pair has to go in front of another and one between
    // two.
    store.StoreValue(20, 2.0);
    store.StoreValue(0, 0.5);
    store.StoreValue(10, 1.0);
    ASSERT_EQ(store.Values.Count, 3);
    EXPECT_EQ(store.Values.X[1], 0);
    EXPECT_EQ(store.Values.X[2], 10);
    EXPECT_EQ(store.Values.X[3], 20);
    EXPECT_EQ(store.Values.Y[1], 0.5);
    EXPECT_EQ(store.Values.Y[2], 1.0);
    EXPECT_EQ(store.Values.Y[3], 2.0);

    // The same angle again keeps one pair with the second value, also a 0.
    store.StoreValue(10, 7.0);
    // A zero is a measured value like the others: it replaces the 2.0 and does not remove the
    // pair.
    store.StoreValue(20, 0.0);
    ASSERT_EQ(store.Values.Count, 3);
    EXPECT_EQ(store.Values.Y[2], 7.0);
    EXPECT_EQ(store.Values.Y[3], 0.0);
}

TEST_F(WaveFunctionStore, DropsTheValueAfterThe361st)
{
    // The angles 0 to 360 in steps of 1 fill the store to its last place.
    for (int alpha = 0; alpha <= 360; ++alpha)
        store.StoreValue(alpha, alpha);
    ASSERT_EQ(store.Values.Count, 361);
    // One angle past the upper end and one below the lower end: neither may push out a stored
    // pair.
    store.StoreValue(400, 1.0);
    store.StoreValue(-5, 1.0);
    EXPECT_EQ(store.Values.Count, 361);
    EXPECT_EQ(store.Values.X[361], 360);
    EXPECT_EQ(store.Values.X[1], 0);
    // A full store drops even a known angle (the capacity test comes first).
    store.StoreValue(10, 99.0);
    // Alpha 10 is pair 11, because alpha 0 is pair 1; it keeps its 10.0 although 99.0 was offered.
    EXPECT_EQ(store.Values.Y[11], 10.0);
}

TEST(WaveFunctionAngles, ThetaAndPhi)
{
    EXPECT_EQ(TWaveFunction::ThetaFromAlpha(0), 90.0);
    // (cos 90 - 1) / 2 = -0.5, and arccos of that is 120 degrees. A tolerance is needed because
    // the cosine of 90 degrees does not come out as an exact 0.
    EXPECT_NEAR(TWaveFunction::ThetaFromAlpha(90), 120.0, 1e-12);
    EXPECT_EQ(TWaveFunction::ThetaFromAlpha(180), 180.0);
    EXPECT_EQ(TWaveFunction::ThetaFromAlpha(360), 90.0);
    EXPECT_NEAR(TWaveFunction::ThetaFromAlpha(270), 120.0, 1e-12);
    // Beyond 360 the angle is not wrapped round but gives 0, which no alpha from 0 to 360 does.
    EXPECT_EQ(TWaveFunction::ThetaFromAlpha(361), 0.0);
    // Independent form: cos theta = (cos alpha - 1) / 2, theta within 90..180.
    for (double alpha = 0; alpha <= 360; alpha += 7.5) {
        SCOPED_TRACE(alpha);
        const double theta = TWaveFunction::ThetaFromAlpha(alpha);
        EXPECT_GE(theta, 90.0);
        EXPECT_LE(theta, 180.0);
        // Compares the cosines, so the check needs no arccos of its own.
        EXPECT_NEAR(std::cos(theta * M_PI / 180), (std::cos(alpha * M_PI / 180) - 1) / 2, 1e-12);
    }
    EXPECT_EQ(TWaveFunction::PhiFromAlpha(0), 0.0);
    EXPECT_EQ(TWaveFunction::PhiFromAlpha(135), 135.0);
    EXPECT_EQ(TWaveFunction::PhiFromAlpha(360), 360.0);
    // The range is closed, so 360 itself is kept, while anything outside it, above or below, gives
    // 0.
    EXPECT_EQ(TWaveFunction::PhiFromAlpha(360.5), 0.0);
    EXPECT_EQ(TWaveFunction::PhiFromAlpha(-1), 0.0);
}

TEST_F(WaveFunctionStore, UncompletedCurvesRunFromTheCentreAndBack)
{
    fill(0, 180, 30);
    // Alpha 0, 30, ..., 180.
    const int n = 7;
    for (const bool azimuthal : {false, true}) {
        SCOPED_TRACE(azimuthal ? "azimuthal" : "polar");
        store.LiftedDegeneracy = azimuthal;
        store.UpdatePlot();
        const auto p = curve(chart);
        // One centre point in front of the values and one behind them.
        ASSERT_EQ(chart.Data[1].Count, n + 2);
        EXPECT_TRUE(atCentre(p[1]));
        EXPECT_TRUE(atCentre(p[n + 2]));
        for (int i = 1; i <= n; ++i) {
            const double alpha = 30.0 * (i - 1);
            // The same stored pairs serve both modes; only the angle they are drawn at differs,
            // such as 90 or 120 degrees for alpha 90.
            const double angle = azimuthal ? alpha : TWaveFunction::ThetaFromAlpha(alpha);
            EXPECT_EQ(p[static_cast<std::size_t>(i + 1)].Angle, angle);
            EXPECT_EQ(p[static_cast<std::size_t>(i + 1)].Amplitude, amplitudeAt(alpha));
        }
        EXPECT_EQ(chart.Data[1].Color, azimuthal ? store.AzimuthalColor : store.PolarColor);
    }
}

TEST_F(WaveFunctionStore, PolarCompletedFullRangeJoinsEverySeamAndCloses)
{
    fill(0, 180, 10);
    // The curve is four mirrored blocks of n points with three seams between them and one point at
    // each end, 4 * 19 + 5 = 81. The blocks are points 2 to 20, 22 to 40, 42 to 60 and 62 to 80;
    // the seams are 21, 41 and 61.
    const int n = 19;
    store.CompleteBySymmetry = true;
    // Storing the values may have painted already, so only the difference counts: one update, one
    // redraw.
    const int paintsBefore = chart.Paints;
    store.UpdatePlot();
    EXPECT_EQ(chart.Paints, paintsBefore + 1);
    const auto p = curve(chart);
    ASSERT_EQ(chart.Data[1].Count, 81);
    EXPECT_EQ(4 * n + 5, 81);
    // Closed: P1 = P2 = last point = (0°, value at alpha 180).
    EXPECT_EQ(p[2].Angle, 0.0);
    EXPECT_EQ(p[2].Amplitude, amplitudeAt(180));
    EXPECT_EQ(p[1].Angle, p[2].Angle);
    EXPECT_EQ(p[1].Amplitude, p[2].Amplitude);
    EXPECT_EQ(p[81].Angle, p[2].Angle);
    EXPECT_EQ(p[81].Amplitude, p[2].Amplitude);
    // Seams repeat their lower neighbour: 90° (alpha 0), 180° (alpha 180), 270° (alpha 0).
    for (const int seam : {n + 2, 2 * n + 3, 3 * n + 4}) {
        SCOPED_TRACE(seam);
        EXPECT_EQ(p[static_cast<std::size_t>(seam)].Angle, p[static_cast<std::size_t>(seam - 1)].Angle);
        EXPECT_EQ(p[static_cast<std::size_t>(seam)].Amplitude, p[static_cast<std::size_t>(seam - 1)].Amplitude);
    }
    EXPECT_EQ(p[n + 2].Angle, 90.0);
    EXPECT_EQ(p[2 * n + 3].Angle, 180.0);
    EXPECT_EQ(p[3 * n + 4].Angle, 270.0);
    // No point of the curve passes through the centre, and the angle never goes back.
    for (int j = 1; j <= 81; ++j) {
        EXPECT_FALSE(atCentre(p[static_cast<std::size_t>(j)])) << "point " << j;
        // Points 1 and 2 are equal and were checked above, so the comparison starts with point 3.
        if (j >= 3 && j <= 80) { // point 81 closes the curve at 0°
            EXPECT_GE(p[static_cast<std::size_t>(j)].Angle, p[static_cast<std::size_t>(j - 1)].Angle) << "point " << j;
        }
    }
    EXPECT_EQ(p[80].Angle, 360.0);
    // The four blocks mirror each other: 180 - theta, theta, 360 - theta, 180 + theta.
    EXPECT_NEAR(p[11].Angle, 180 - TWaveFunction::ThetaFromAlpha(90), 1e-12);
    // The first block runs backwards from alpha 180 at point 2, so point 11 is nine steps of 10
    // further down, at alpha 90. Its angle is 180 - 120 = 60.
    EXPECT_EQ(p[11].Amplitude, amplitudeAt(90));
    EXPECT_EQ(chart.Data[1].Color, store.PolarColor);
}

TEST_F(WaveFunctionStore, AzimuthalCompletedFullRangeJoinsAt180AndAtTheEnds)
{
    fill(0, 180, 10);
    store.CompleteBySymmetry = true;
    store.LiftedDegeneracy = true;
    store.UpdatePlot();
    const auto p = curve(chart);
    // Two blocks of 19, one seam and two ends: 2 * 19 + 3. Points 2 to 20 are alpha itself, points
    // 22 to 40 are 360 - alpha in reverse order.
    ASSERT_EQ(chart.Data[1].Count, 41);
    EXPECT_EQ(p[20].Angle, 180.0);
    EXPECT_EQ(p[21].Angle, 180.0); // middle seam = its lower neighbour
    EXPECT_EQ(p[21].Amplitude, p[20].Amplitude);
    EXPECT_EQ(p[22].Angle, 180.0);
    // 360 and 0 degrees are the same direction, so the step to the last point leaves no gap in the
    // drawing.
    EXPECT_EQ(p[40].Angle, 360.0);
    EXPECT_EQ(p[41].Angle, 0.0); // closed: last = first = P2
    EXPECT_EQ(p[41].Amplitude, amplitudeAt(0));
    EXPECT_EQ(p[1].Angle, 0.0);
    EXPECT_EQ(p[1].Amplitude, amplitudeAt(0));
    EXPECT_EQ(chart.Data[1].Color, store.AzimuthalColor);
}

TEST_F(WaveFunctionStore, HalfRangeGoesThroughTheCentreWhereItCannotJoin)
{
    fill(0, 90, 10);
    const int n = 10;
    store.CompleteBySymmetry = true;
    store.UpdatePlot();
    auto p = curve(chart);
    // Theta covers only 90 to 120 here, so the four blocks cover 60 to 90, 90 to 120, 240 to 270
    // and 270 to 300. Blocks that meet are joined directly; a gap is bridged through the centre.
    ASSERT_EQ(chart.Data[1].Count, 4 * n + 5);
    EXPECT_EQ(p[n + 2].Angle, 90.0);          // first seam joins at theta 90
    EXPECT_FALSE(atCentre(p[n + 2]));
    EXPECT_TRUE(atCentre(p[2 * n + 3]));      // 120° and 240° do not meet
    EXPECT_EQ(p[3 * n + 4].Angle, 270.0);     // third seam joins
    EXPECT_FALSE(atCentre(p[3 * n + 4]));
    EXPECT_TRUE(atCentre(p[1]));              // ends: 60° and 300° do not meet
    EXPECT_TRUE(atCentre(p[4 * n + 5]));

    store.LiftedDegeneracy = true;
    store.UpdatePlot();
    p = curve(chart);
    // With phi the blocks are 0 to 90 and 270 to 360, so now the ends meet and the middle has the
    // gap, the other way round than in the polar curve.
    ASSERT_EQ(chart.Data[1].Count, 2 * n + 3);
    EXPECT_TRUE(atCentre(p[n + 2]));          // 90° and 270°
    EXPECT_FALSE(atCentre(p[1]));             // 0° and 360° close the curve
    EXPECT_EQ(p[2 * n + 3].Angle, 0.0);
}

TEST_F(WaveFunctionStore, ClearPutsEveryPointAtTheCentre)
{
    struct Case
    {
        bool azimuthal, completed;
        int count;
    };
    // The counts are those of the full curves with no values in them: n + 2 gives 2, 2n + 3 gives
    // 3 and 4n + 5 gives 5.
    for (const Case c : {Case{false, false, 2}, Case{true, false, 2}, Case{true, true, 3}, Case{false, true, 5}}) {
        SCOPED_TRACE(c.count);
        // Filled again for each case, so that Clear has a real curve to remove.
        fill(0, 180, 30);
        store.LiftedDegeneracy = c.azimuthal;
        store.CompleteBySymmetry = c.completed;
        store.Clear();
        EXPECT_EQ(store.Values.Count, 0);
        ASSERT_EQ(chart.Data[1].Count, c.count);
        for (const auto& point : curve(chart))
            EXPECT_TRUE(atCentre(point));
        // With no values left the scale falls back to 1, not to 0.
        EXPECT_EQ(chart.MaxAmplitude, 1.0);
    }
}

TEST_F(WaveFunctionStore, FineListsCompletedGrowTheDataSet)
{
    // 1° steps: 181 values, 4 * 181 + 5 = 729 points, twice the 361 elements the window sets.
    fill(0, 180, 1);
    store.CompleteBySymmetry = true;
    store.UpdatePlot();
    ASSERT_EQ(chart.Data[1].Count, 729);
    // 729 points and the unused index 0.
    EXPECT_GE(chart.Data[1].X.size(), 730u);
    EXPECT_GE(chart.Data[1].Y.size(), 730u);
    EXPECT_EQ(chart.Data[1].X[729], 0.0);
    EXPECT_EQ(chart.Data[1].Y[729], amplitudeAt(180));
    // The largest amplitude is 1 + 180 / 100 = 2.8; the chart's scale follows the new curve.
    EXPECT_EQ(chart.MaxAmplitude, amplitudeAt(180));

    // A full store (361 pairs) completed polar: 1449 points.
    store.Clear();
    // Half-degree steps fit 361 different angles into 0 to 180. Clear does not reset
    // CompleteBySymmetry, so the curve is still completed.
    for (int alpha = 0; alpha <= 360; ++alpha)
        store.StoreValue(alpha * 0.5, 1.0);
    store.UpdatePlot();
    EXPECT_EQ(chart.Data[1].Count, 4 * 361 + 5);
}

TEST_F(WaveFunctionStore, UpdatePlotWithoutChartDoesNothing)
{
    // Detaches the chart that SetUp attached; storing, updating and clearing must all work without
    // one, and the old chart must get no redraw.
    store.PolarChart = nullptr;
    store.StoreValue(0, 1);
    store.UpdatePlot();
    store.Clear();
    EXPECT_EQ(chart.Paints, 0);
}

} // namespace
