// UnitModeMarkers.h -- TModeMarkers: the eigenfrequencies of an air-filled rigid sphere,
// f(l, n) = x'(l, n) c / (2 pi R), as labelled markers for the main chart, and the mode
// nearest to a fitted peak. No window here: the main window's "Sphere Modes..." dialog
// edits the settings, the chart draws the markers, the Fit window names the nearest mode.
#pragma once

#include "chart/UnitChartMarkers.h"

#include <QString>
#include <cstdint>
#include <vector>

/// One mode of the sphere. n counts the zeros of j_l' from x = 0 upwards, with the zero at
/// x = 0 of j_0' counted as (0, 1): the lowest radial mode is (0, 2), x' = 4.49341, as the
/// published tables number it. (0, 1) itself is the uniform pressure at 0 Hz and is never
/// listed.
struct TSphereMode
{
    std::int32_t L = 0;
    std::int32_t N = 1;
    double X = 0;           ///< x'(l, n)
    double FrequencyHz = 0; ///< x' c / (2 pi R)
};

/// Speed of sound in air at `celsius`: 331.3 sqrt(1 + T / 273.15) m/s. 0 at or below
/// absolute zero (no sound).
double SpeedOfSoundInAir(double celsius);

/// The list below `maxHz`, ascending in frequency (ties: lower l first). Empty for a
/// radius, speed or limit that is not positive and finite. Orders l = 0..40 are searched,
/// so the list is complete only for x' below 41 (see ModeListLimitHz).
std::vector<TSphereMode> SphereModeList(double radiusMeters, double speedOfSound, double maxHz);

/// The frequency up to which SphereModeList is complete for this sphere.
double ModeListLimitHz(double radiusMeters, double speedOfSound);

/// "l=1 n=1".
QString SphereModeLabel(const TSphereMode& mode);

/// The mode whose frequency is nearest to `frequencyHz`; false for an empty list or a
/// frequency that is not positive and finite.
bool NearestSphereMode(const std::vector<TSphereMode>& modes, double frequencyHz, TSphereMode& nearest);

/// Settings of the main window's "Sphere Modes..." command and the list they give.
class TModeMarkers
{
public:
    /// Limits of the dialog's fields: a radius outside them or a temperature at or below
    /// absolute zero is refused.
    static constexpr double MinRadiusCm = 0.5;
    static constexpr double MaxRadiusCm = 100.0;
    static constexpr double MinCelsius = -273.0;
    static constexpr double MaxCelsius = 1000.0;
    /// The Fit window names a mode only when the peak lies within this fraction of it.
    static constexpr double NearFraction = 0.03;

    double RadiusCm = 5.0;
    double Celsius = 20.0;
    bool Visible = false;

    /// Recomputes Modes for the settings, up to `maxHz` (none while not Visible). Returns
    /// false when the list had to be cut below `maxHz` where it stops being complete; Note
    /// then says where.
    bool Update(double maxHz);
    /// The markers for the chart: every mode of Modes with its label, none when not Visible.
    std::vector<TChartMarker> ChartMarkers() const;
    /// "nearest mode l=2 n=1, 3649 Hz, -0.4 %" (deviation of the peak from the mode) when
    /// markers are shown and a mode lies within NearFraction of `frequencyHz`; else empty.
    QString NearestModeText(double frequencyHz) const;

    std::vector<TSphereMode> Modes;
    QString Note; ///< what the last Update cut, empty when nothing
};

extern TModeMarkers ModeMarkers;
