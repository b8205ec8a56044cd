// ModeMarkersTest.cpp -- eigenfrequencies of an air-filled sphere: the zeros x'(l, n)
// against published values, the speed of sound, the marker list and its limits, the
// nearest mode of a peak, and a default sweep on the simulated resonator whose every peak
// lies at the marker of the mode the simulator put there.
#include "MeasureFixture.h"
#include "common/UnitMath.h"

#include "measure/UnitModeMarkers.h"

#include <QTemporaryDir>
#include <QFile>
#include <cmath>
#include <map>

namespace {


struct PublishedZero
{
    int l, n;
    double x;
};

/// Zeros of j_l' as the tables give them (x'(0, n) are the zeros of j_1; x'(0, 1) = 0).
/// x'(3, 1) is 4.5140996 (a root of j_2(x) = 4 j_3(x) / x, checked to 20 digits with
/// arbitrary precision); a value of 4.51408 that circulates is off in the fifth decimal.
const PublishedZero published[] = {
    {1, 1, 2.08158}, {2, 1, 3.34209}, {0, 2, 4.49341}, {3, 1, 4.51410}, {4, 1, 5.64670}, {1, 2, 5.94037},
    {5, 1, 6.75646}, {2, 2, 7.28993}, {0, 3, 7.72525}, {6, 1, 7.85108}, {3, 2, 8.58375}, {7, 1, 8.93484},
};

} // namespace

TEST(SphereModes, ZerosAgreeWithThePublishedValuesToFiveDecimals)
{
    // c = 2 pi R makes f = x'.
    const std::vector<TSphereMode> modes = SphereModeList(1.0, 2 * Pi, 9.0);
    ASSERT_EQ(modes.size(), std::size(published)) << "every zero below 9 and no other";
    for (std::size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "x'(" << published[i].l << "," << published[i].n << ")");
        EXPECT_EQ(modes[i].L, published[i].l);
        EXPECT_EQ(modes[i].N, published[i].n);
        EXPECT_NEAR(modes[i].X, published[i].x, 5e-6);
        EXPECT_NEAR(modes[i].FrequencyHz, published[i].x, 5e-6);
        EXPECT_EQ(SphereModeLabel(modes[i]),
                  QString("l=%1 n=%2").arg(published[i].l).arg(published[i].n));
    }
    // Orders up to at least 10 are found: x'(10, 1) = 12.14320.
    const std::vector<TSphereMode> higher = SphereModeList(1.0, 2 * Pi, 12.2);
    bool tenth = false;
    for (const TSphereMode& m : higher)
        tenth = tenth || (m.L == 10 && m.N == 1 && std::fabs(m.X - 12.14320) < 5e-6);
    EXPECT_TRUE(tenth);
}

TEST(SphereModes, SpeedOfSoundAndUnusableInput)
{
    EXPECT_DOUBLE_EQ(SpeedOfSoundInAir(0), 331.3);
    EXPECT_NEAR(SpeedOfSoundInAir(20), 343.2146, 5e-4);
    EXPECT_EQ(SpeedOfSoundInAir(-273.15), 0);
    EXPECT_EQ(SpeedOfSoundInAir(-300), 0);
    EXPECT_TRUE(SphereModeList(0, 343, 10000).empty());
    EXPECT_TRUE(SphereModeList(0.05, 0, 10000).empty());
    EXPECT_TRUE(SphereModeList(0.05, 343, std::nan("")).empty());
    TSphereMode nearest;
    EXPECT_FALSE(NearestSphereMode({}, 1000, nearest));
}

TEST(SphereModes, MarkersAndTheNearestModeOfAPeak)
{
    TModeMarkers markers; // 5.0 cm, 20 degrees
    ASSERT_TRUE(markers.Update(10000));
    EXPECT_TRUE(markers.ChartMarkers().empty()) << "hidden by default";
    markers.Visible = true;
    ASSERT_TRUE(markers.Update(10000));
    EXPECT_TRUE(markers.Note.isEmpty());
    const std::vector<TChartMarker> chart = markers.ChartMarkers();
    ASSERT_EQ(chart.size(), markers.Modes.size());
    const double c = SpeedOfSoundInAir(20);
    const double f21 = 3.34209 * c / (2 * Pi * 0.05); // 3651.3 Hz
    bool found = false;
    for (const TChartMarker& m : chart)
        if (m.Label == "l=2 n=1") {
            found = true;
            EXPECT_NEAR(m.X, f21, 0.01);
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(markers.NearestModeText(0.996 * f21), "nearest mode l=2 n=1, 3651 Hz, -0.4 %");
    EXPECT_EQ(markers.NearestModeText(1.02 * f21), "nearest mode l=2 n=1, 3651 Hz, 2.0 %");
    EXPECT_EQ(markers.NearestModeText(1.1 * f21), "") << "no marker near";
    markers.Visible = false;
    EXPECT_EQ(markers.NearestModeText(f21), "");
}

TEST(SphereModes, TheListIsCutWhereItWouldBeIncomplete)
{
    TModeMarkers markers;
    markers.RadiusCm = 100; // x' = 41 is reached at 2.24 kHz
    markers.Visible = true;
    EXPECT_FALSE(markers.Update(22050));
    EXPECT_EQ(markers.Note.toStdString(), "Sphere modes are marked up to 2240 Hz only.");
    ASSERT_FALSE(markers.Modes.empty());
    for (const TSphereMode& m : markers.Modes) {
        EXPECT_LE(m.X, 41.0);
        EXPECT_LE(m.L, 40);
    }
    EXPECT_TRUE(markers.Update(2000));
    EXPECT_TRUE(markers.Note.isEmpty());
}

TEST(SphereModes, TheMarkersAreTheModesTheSimulatorRings)
{
    // Both read the same zeros; the simulator lists them as resonances, the markers name
    // them. Past the table's x = 20 both compute them (4 cm sphere at 300 m/s: x = 20 is
    // at 23.9 kHz).
    for (const double maxHz : {10000.0, 30000.0}) {
        const std::vector<TSphereMode> list = SphereModeList(0.04, 300.0, maxHz);
        const std::vector<TResonatorMode> rung = TSimulatedAudio::SphereModes(0.04, 300.0, maxHz);
        ASSERT_EQ(list.size(), rung.size()) << maxHz;
        ASSERT_FALSE(list.empty());
        std::map<int, int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].L, rung[i].Order) << i;
            EXPECT_DOUBLE_EQ(list[i].FrequencyHz, rung[i].FrequencyHz) << i;
            EXPECT_EQ(list[i].N, ++seen[list[i].L] + (list[i].L == 0 ? 1 : 0)) << i;
        }
    }
}

class SphereModesOnSimulator : public MeasureFixture
{
};

TEST_F(SphereModesOnSimulator, EveryPeakOfADefaultSweepLiesAtTheMarkerOfItsMode)
{
    // The simulator's modes, named by matching them to the published zeros (its own
    // speed of sound is 343 m/s, its radius 5 cm).
    std::map<const TResonatorMode*, QString> simulatorLabel;
    for (const TResonatorMode& mode : simulator->Modes()) {
        for (const PublishedZero& z : published)
            if (std::fabs(mode.FrequencyHz - z.x * 343.0 / (2 * Pi * 0.05)) < 0.5)
                simulatorLabel[&mode] = QString("l=%1 n=%2").arg(z.l).arg(z.n);
    }
    ASSERT_EQ(simulatorLabel.size(), std::size(published)) << "the simulator's modes below 10 kHz";

    Spectrum.SweepState = 2; // the default sweep: 100 .. 10000 Hz, 10 Hz, 50 ms
    Spectrum.MeasureSpectrum();
    const TMessdaten& slot = Spectrum.Spectra[1];
    ASSERT_GT(slot.Count, 900);

    TModeMarkers markers;
    markers.Visible = true;
    ASSERT_TRUE(markers.Update(10000));
    const std::vector<TChartMarker> chartMarkers = markers.ChartMarkers();

    double top = 0;
    for (int i = 1; i <= slot.Count; ++i)
        top = std::max(top, slot.Y[i]);
    int peaks = 0;
    for (int i = 4; i <= slot.Count - 3; ++i) {
        bool maximum = slot.Y[i] > 0.05 * top;
        for (int k = i - 3; k <= i + 3 && maximum; ++k)
            maximum = k == i || (k < i ? slot.Y[k] < slot.Y[i] : slot.Y[k] <= slot.Y[i]);
        if (!maximum)
            continue;
        ++peaks;
        const double f = slot.X[i];
        SCOPED_TRACE(testing::Message() << "peak at " << f << " Hz");
        const TResonatorMode* put = nullptr;
        for (const auto& entry : simulatorLabel)
            if (put == nullptr || std::fabs(entry.first->FrequencyHz - f) < std::fabs(put->FrequencyHz - f))
                put = entry.first;
        const QString label = simulatorLabel[put];
        const TChartMarker* marker = nullptr;
        for (const TChartMarker& m : chartMarkers)
            if (m.Label == label)
                marker = &m;
        ASSERT_NE(marker, nullptr) << label.toStdString();
        EXPECT_LT(std::fabs(f - marker->X) / marker->X, 0.01) << label.toStdString() << " at " << marker->X;
    }
    // (0,2) and (3,1) lie 0.5 % apart and make one peak; the other ten stand alone.
    EXPECT_GE(peaks, 10);
}

TEST_F(SphereModesOnSimulator, SavingASpectrumSavesNoMarker)
{
    Spectrum.SweepState = 2;
    Spectrum.StopFrequency = 3000;
    Spectrum.MeasureSpectrum();
    QTemporaryDir dir;
    ASSERT_TRUE(Spectrum.SaveSpectrum(dir.filePath("plain.dat")));
    TModeMarkers markers;
    markers.Visible = true;
    markers.Update(10000);
    chart->Markers = markers.ChartMarkers();
    ASSERT_FALSE(chart->Markers.empty());
    Spectrum.ShowSpectrum();
    ASSERT_TRUE(Spectrum.SaveSpectrum(dir.filePath("marked.dat")));
    QFile plain(dir.filePath("plain.dat")), marked(dir.filePath("marked.dat"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(marked.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), marked.readAll());
    // Nor do the markers widen the chart's range.
    EXPECT_LE(chart->Axis.XMax, 3000);
}
