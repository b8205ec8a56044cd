// Unit4Spectrum.cpp -- TForm4::OpenWithActiveSpectrum, the one place where the Fit window
// meets the spectrum slots (kept apart so the window builds without the measurement layer).
#include "fit/ui/Unit4.h"

#include "measure/UnitSpectrum.h"

#include <algorithm>

void TForm4::OpenWithActiveSpectrum()
{
    OpenWithSpectrum(Spectrum.Spectra[static_cast<std::size_t>(std::clamp(Spectrum.ActiveSpectrum, 1, 4))]);
}
