// UnitWaveFunction.h -- TWaveFunction: the measured angle/amplitude pairs of one wave
// function, their reading as polar (theta) or azimuthal (phi) dependency, the curve
// completed by symmetry on the polar chart, and the wave function text file.
#pragma once

#include "common/UnitDataType.h"

#include <QString>
#include <cstdint>

class TPolarModel;

/// Pairs the store can hold: X and Y have this many elements, index 0 unused.
constexpr std::int32_t WaveFunctionCapacity = 362;
constexpr std::int32_t WaveFunctionMaxValues = WaveFunctionCapacity - 1;

/// Results of OpenData.
constexpr std::int32_t OpenDataOk = 0;
constexpr std::int32_t OpenDataNotWaveFunction = 1; ///< first line is neither heading; nothing changed
constexpr std::int32_t OpenDataFailed = 2;          ///< already reported through Dialogs(); nothing changed

class TWaveFunction
{
public:
    /// Initial values: Angle 0, Frequency 1000 Hz, polar mode, not completed, StepSize 10,
    /// colours green (azimuthal) and blue (polar), an empty store of full capacity.
    /// PolarChart is left as it is.
    void Init();

    /// Measures a 2 s tone at Frequency (Spectrum.MeasureAmplitude) at the hemisphere angle
    /// Angle, stores the pair and redraws. A busy or unready engine gives 0, which is stored
    /// like any value. Events run during the tone, so other handlers may run nested.
    void MeasureValue();

    /// Inserts (alpha, amplitude) keeping alpha ascending and unique; an alpha already
    /// stored gets the new amplitude. A full store (361 pairs) drops the value silently.
    void StoreValue(double alpha, double amplitude);

    /// Empties the store and redraws (the curve collapses to the centre).
    void Clear();

    /// Writes data set 1 of PolarChart from the store (one of the four cases: polar or
    /// azimuthal, completed by symmetry or not), growing the set when the curve needs more
    /// points than it holds, then rescales and paints. Without a PolarChart it does nothing.
    void UpdatePlot();

    /// Polar angle theta in degrees that the hemisphere angle alpha (degrees) stands for:
    /// 90 at alpha 0 and 360, 180 at alpha 180; 0 beyond 360.
    static double ThetaFromAlpha(double alpha);
    /// Azimuthal angle phi = alpha for 0 <= alpha <= 360, otherwise 0.
    static double PhiFromAlpha(double alpha);

    /// Writes the heading for the current mode, the column headings and one
    /// "alpha angle amplitude" line per pair (3 decimals, CR LF), replacing the file.
    /// On an I/O error: Dialogs().Error with the system's text and false; the part written
    /// so far stays.
    bool SaveData(const QString& fileName);

    /// Reads a wave function file; theta/phi are recomputed from alpha, pairs keep the file's
    /// order, LiftedDegeneracy follows the heading and the curve is redrawn. Returns
    /// OpenDataNotWaveFunction when line 1 is not exactly one of the headings, and
    /// OpenDataFailed (after Dialogs().Error) on an I/O error, a file that is not a regular
    /// file or is larger than TextFileMaxBytes, an unreadable number, or an alpha whose
    /// theta is not finite; in every case the store and the mode stay as they were. More than 361 pairs: the first
    /// 361 are kept and Dialogs().Message says how many were left out.
    std::int32_t OpenData(const QString& fileName);

    std::int32_t Angle = 0;        ///< alpha in whole degrees of the next MeasureValue
    double Frequency = 1000.0;     ///< Hz
    bool LiftedDegeneracy = false; ///< azimuthal (true) or polar (false) dependency
    bool CompleteBySymmetry = false;
    std::int32_t StepSize = 10;    ///< degrees between entries of the window's angle list
    TColor AzimuthalColor = clGreen;
    TColor PolarColor = clBlue;
    TDatenWaveFunction Values;     ///< pairs at 1..Count
    TPolarModel* PolarChart = nullptr; ///< the window's polar plot; not owned
};

extern TWaveFunction WaveFunction;
