// UnitModeMarkers.cpp -- sphere eigenfrequencies as chart markers and the nearest mode of a peak.
#include "measure/UnitModeMarkers.h"

#include "audio/UnitSphereModes.h"
#include "common/UnitMath.h"
#include "common/NumberText.h"

#include <algorithm>
#include <cmath>

TModeMarkers ModeMarkers;

namespace {


/// The search covers l = 0..40. The first zero of j_l' lies above l for l >= 1, so every
/// zero below this x is found.
constexpr double CompleteBelowX = 41.0;

} // namespace

double SpeedOfSoundInAir(double celsius)
{
    const double ratio = 1.0 + celsius / 273.15;
    if (!std::isfinite(ratio) || ratio <= 0)
        return 0;
    return 331.3 * std::sqrt(ratio);
}

double ModeListLimitHz(double radiusMeters, double speedOfSound)
{
    if (!(radiusMeters > 0) || !(speedOfSound > 0))
        return 0;
    return CompleteBelowX * speedOfSound / (2.0 * Pi * radiusMeters);
}

std::vector<TSphereMode> SphereModeList(double radiusMeters, double speedOfSound, double maxHz)
{
    std::vector<TSphereMode> list;
    if (!(radiusMeters > 0) || !(speedOfSound > 0) || !(maxHz > 0) || !std::isfinite(radiusMeters) ||
        !std::isfinite(speedOfSound) || !std::isfinite(maxHz))
        return list;
    // The zeros of j_l' of every order, tabulated where the table reaches; SphereZeros
    // counts from the first positive zero, which is n = 1 except for l = 0, whose zero at
    // x = 0 counts as n = 1.
    const double maxX = maxHz * 2.0 * Pi * radiusMeters / speedOfSound;
    for (int l = 0; l <= kSphereZerosMaxOrder; ++l) {
        std::int32_t n = l == 0 ? 1 : 0;
        for (const double x : SphereZeros(l, maxX)) {
            TSphereMode m;
            m.L = l;
            m.N = ++n;
            m.X = x;
            m.FrequencyHz = speedOfSound * x / (2.0 * Pi * radiusMeters);
            list.push_back(m);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const TSphereMode& a, const TSphereMode& b) {
        return a.FrequencyHz < b.FrequencyHz || (a.FrequencyHz == b.FrequencyHz && a.L < b.L);
    });
    return list;
}

QString SphereModeLabel(const TSphereMode& mode)
{
    return QStringLiteral("l=%1 n=%2").arg(mode.L).arg(mode.N);
}

bool NearestSphereMode(const std::vector<TSphereMode>& modes, double frequencyHz, TSphereMode& nearest)
{
    if (modes.empty() || !(frequencyHz > 0) || !std::isfinite(frequencyHz))
        return false;
    const auto distance = [frequencyHz](const TSphereMode& m) { return std::fabs(m.FrequencyHz - frequencyHz); };
    nearest = *std::min_element(modes.begin(), modes.end(),
                                [&](const TSphereMode& a, const TSphereMode& b) { return distance(a) < distance(b); });
    return true;
}

bool TModeMarkers::Update(double maxHz)
{
    Note.clear();
    if (!Visible) {
        Modes.clear(); // nothing is shown or named; the search is the slow part
        return true;
    }
    const double radius = RadiusCm / 100.0;
    const double c = SpeedOfSoundInAir(Celsius);
    const double complete = ModeListLimitHz(radius, c);
    double limit = maxHz;
    if (limit > complete) {
        limit = complete;
        Note = QStringLiteral("Sphere modes are marked up to %1 Hz only.").arg(FormatFixedQ(complete, 0));
    }
    Modes = SphereModeList(radius, c, limit);
    return Note.isEmpty();
}

std::vector<TChartMarker> TModeMarkers::ChartMarkers() const
{
    std::vector<TChartMarker> markers;
    if (!Visible)
        return markers;
    markers.reserve(Modes.size());
    for (const TSphereMode& mode : Modes)
        markers.push_back({mode.FrequencyHz, SphereModeLabel(mode)});
    return markers;
}

QString TModeMarkers::NearestModeText(double frequencyHz) const
{
    TSphereMode mode;
    if (!Visible || !NearestSphereMode(Modes, frequencyHz, mode))
        return {};
    const double deviation = (frequencyHz - mode.FrequencyHz) / mode.FrequencyHz;
    if (std::fabs(deviation) > NearFraction)
        return {};
    return QStringLiteral("nearest mode %1, %2 Hz, %3 %")
        .arg(SphereModeLabel(mode), FormatFixedQ(mode.FrequencyHz, 0), FormatFixedQ(100 * deviation, 1));
}
