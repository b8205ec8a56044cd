// UnitFitPlot.cpp -- TFit::UpdatePlot, the one part of TFit that needs the chart. Kept
// apart so that programs using only the fit logic do not pull in the chart.
#include "fit/UnitFit.h"

#include "chart/UnitChartModel.h"

#include <algorithm>
#include <cmath>

void TFit::UpdatePlot()
{
    if (FitChart == nullptr)
        return;
    TChartModel& chart = *FitChart;
    chart.Axis.XCaption = "Frequency";
    chart.Axis.XUnit = "Hz";
    chart.Axis.YCaption = "Amplitude";
    chart.Axis.YUnit = "a.u.";
    chart.Axis.YUsePrefix = false;

    TData& measured = chart.Data[1];
    TData& activePeak = chart.Data[2];
    TData& fitCurve = chart.Data[3];
    // Never write past the chart's arrays, whatever its capacity.
    std::int32_t n = Measurement.Points();
    for (const TData* set : {&measured, &activePeak, &fitCurve}) {
        const auto held = static_cast<std::int32_t>(std::min(set->X.size(), set->Y.size())) - 1;
        n = std::min(n, std::max<std::int32_t>(0, held));
    }
    const TPeak& peak = Peaks[static_cast<std::size_t>(std::clamp(ActivePeak, 1, PeakCount))];

    measured.Visible = true;
    measured.Count = n;
    fitCurve.Visible = true;
    fitCurve.Count = n;
    activePeak.Visible = ShowActivePeak;
    activePeak.Count = n;
    for (std::int32_t i = 1; i <= n; ++i) {
        const double x = Measurement.X(i);
        measured.X[i] = x;
        measured.Y[i] = Measurement.Y(i);
        fitCurve.X[i] = x;
        fitCurve.Y[i] = FitValue(x);
        const double single = CAbs(PeakResponse(peak, x));
        activePeak.X[i] = x;
        activePeak.Y[i] = std::isfinite(single) ? single : 0.0;
    }
    chart.Rescale();
    chart.Paint();
}
