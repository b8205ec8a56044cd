// UnitFitFiles.cpp -- the fit function file (.dat) and the fit parameter file (.par).
#include "fit/UnitFit.h"

#include "common/NumberText.h"
#include "common/UnitMath.h"
#include "common/UnitTextFile.h"

namespace {


} // namespace

// One line per measured point, x and the model value at that x; points count from 1, and an empty
// measurement gives an empty text. The model gets the full x, not the rounded one that is printed.
std::string TFit::FitFunctionText() const
{
    std::string text;
    const std::int32_t n = Measurement.Points();
    // Only a size estimate, since longer lines just make the string grow.
    text.reserve(static_cast<std::size_t>(n) * 24);
    for (std::int32_t i = 1; i <= n; ++i) {
        const double x = Measurement.X(i);
        text += FormatFixed(x, 3);
        text += ' ';
        text += FormatFixed(FitValue(x), 3);
        text += "\r\n";
    }
    return text;
}

// Blocks keep the peak's own number: with peaks 2 and 5 active the headings are "2. Peak:" and "5.
// Peak:".
std::string TFit::FitParameterText() const
{
    std::string text;
    for (int i = 1; i <= PeakCount; ++i) {
        const TPeak& peak = Peaks[i];
        if (!peak.Active)
            continue;
        text += std::to_string(i) + ". Peak:\r\n";
        text += "Frequency [Hz]   = " + FormatFixed(peak.Frequency, 3) + "\r\n";
        text += "Amplitude [a.u.] = " + FormatFixed(peak.Amplitude, 4) + "\r\n";
        text += "Width [Hz]       = " + FormatFixed(peak.Width, 3) + "\r\n";
        // Held in radians, so pi/2 is written as 90.0.
        text += "Phase [degrees]  = " + FormatFixed(RadToDeg(peak.Phase), 1) + "\r\n";
        text += "\r\n";
    }
    return text;
}

bool TFit::SaveFitFunction(const QString& fileName) const
{
    return WriteTextFile(fileName, FitFunctionText());
}

// With no active peak the text passed on is empty.
bool TFit::SaveFitParameter(const QString& fileName) const
{
    return WriteTextFile(fileName, FitParameterText());
}
