// UnitFit.h -- TFit: the fit driver. Holds the spectrum being fitted, the eight peaks,
// the fit range and all solver state; turns peaks into solver parameters and back, and
// fills the Fit window's chart with the measurement, the fit curve and the active peak.
#pragma once

#include "common/UnitDataType.h"
#include "fit/UnitComplex.h"
#include "fit/UnitMarquardt.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TChartModel;

constexpr int PeakCount = 8;
/// FitX, FitY and FitSigma hold points 1..FitCapacity.
constexpr std::int32_t FitCapacity = 100000;
/// The most points of a measurement the fit takes: the chart shows 1..99999.
constexpr std::int32_t MaxMeasurementPoints = 99999;

struct TPeak
{
    double Frequency = 0; ///< Hz
    double Amplitude = 0; ///< a.u.; never negative after a fit
    double Width = 20;    ///< Hz
    double Phase = 0;     ///< radians
    bool Active = false;
};

/// The spectrum being fitted. It refers to the point arrays of a spectrum slot (not
/// owned, not copied), so points written later into that slot are seen here, but only up
/// to Count, which is fixed when the spectrum is handed over. Every read goes through
/// X(i)/Y(i) with 1 <= i <= Points(), which also respects the arrays' present length.
struct TFitMeasurement
{
    const std::vector<double>* XData = nullptr;
    const std::vector<double>* YData = nullptr;
    std::int32_t Count = 0;

    /// Count, but never more than the arrays hold (index 0 unused).
    std::int32_t Points() const;
    double X(std::int32_t i) const { return (*XData)[static_cast<std::size_t>(i)]; }
    double Y(std::int32_t i) const { return (*YData)[static_cast<std::size_t>(i)]; }
};

class TFit
{
public:
    /// Own (empty) measurement arrays, reset peaks, FitState 1, ShowActivePeak false.
    /// Sizes FitX/FitY/FitSigma once. Must run before anything else.
    void Init();
    /// Measurement count 0 (back to the own empty arrays), every peak reset, ActivePeak 1.
    void ResetPeaks();
    /// Takes `slot` as the measurement: its arrays by reference, its Count at this moment.
    /// `slot` must outlive the use (the spectrum slots live as long as the program).
    /// Returns false when the slot held more than MaxMeasurementPoints points and only
    /// the first MaxMeasurementPoints were taken.
    bool SetMeasurement(const TMessdaten& slot);
    /// Fills the chart's sets 1 (measurement), 2 (active peak) and 3 (fit curve), then
    /// rescales and repaints. Does nothing without FitChart.
    void UpdatePlot();
    /// Range = the lowest and highest frequency of the measurement; 0..1 when it is empty.
    void SetDefaultRange();
    /// Copies the points in [RangeMin, RangeMax] and the peaks into the solver's arrays.
    /// 0: ready; 1: fewer than 3 points in the range; 2: no active peak.
    std::int32_t PrepareFit();
    /// One solver iteration; widths that turned negative are made positive (and the
    /// solver restarts at the next step). Returns false when the fit cannot go on: the
    /// model has no finite value at the start parameters. Parameters are then unchanged.
    bool FitStep();
    /// true when chi-square changed by less than 1e-12 (but changed), or after 49 steps.
    bool FitDone() const;
    void ParametersToPeaks();

    /// The peak's complex response at x; 0 where its denominator vanishes (see
    /// ResonanceTerm in UnitMarquardt.h).
    static TComplex PeakResponse(const TPeak& peak, double x);
    /// The same with the phase factor e^(i Phase) of the peak already computed.
    static TComplex PeakResponse(const TPeak& peak, double x, TComplex phaseFactor);
    /// Angle of (re, im) in [-pi, pi): a negative real value gives -pi.
    static double PhaseAngle(double re, double im);
    /// |sum of the active peaks' responses| at x, 0 where that is not finite.
    double FitValue(double x) const;

    /// The two result files (CR LF lines). They return false after showing an error
    /// dialog naming the file and the system's reason; what was written stays.
    bool SaveFitFunction(const QString& fileName) const;
    bool SaveFitParameter(const QString& fileName) const;
    /// The file contents, as SaveFitFunction / SaveFitParameter write them.
    std::string FitFunctionText() const;
    std::string FitParameterText() const;

    std::int32_t PointCount = 0;
    std::int32_t FitCount = 0;
    std::int32_t ListLength = 0;
    std::int32_t Iteration = 0;
    std::vector<double> FitX;
    std::vector<double> FitY;
    std::vector<double> FitSigma;
    TParamVector Parameters{};
    TParamList ParameterList{};
    TParamMatrix Covariance{};
    TParamMatrix Curvature{};
    double ChiSquare = 0;
    double OldChiSquare = 0;
    double PreviousChiSquare = 0;
    double Lambda = 0;
    TParamMatrix Gradient{};
    TFitMeasurement Measurement;
    std::array<TPeak, PeakCount + 1> Peaks{}; ///< 1..8; Peaks[0] unused
    TChartModel* FitChart = nullptr;          ///< not owned
    std::int32_t ActivePeak = 1;              ///< 1..8
    bool ShowActivePeak = false;
    std::uint8_t FitState = 1;                ///< 1 idle, 2 starting, 0 running, 3 stop requested
    double RangeMin = 0;
    double RangeMax = 1;

private:
    TMessdaten ownMeasurement_; ///< empty arrays the measurement points at by default
    /// e^(i Phase) of each peak for the phase it was computed at: FitValue runs for every
    /// point of a curve, and the factor does not depend on x.
    struct TPhaseFactor
    {
        double Phase = 0;
        TComplex Factor;
        bool Known = false;
    };
    mutable std::array<TPhaseFactor, PeakCount + 1> phaseFactors_{};
};

extern TFit Fit;
