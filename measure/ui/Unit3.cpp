// Unit3.cpp -- TForm3: the Live FFT window: the FFT of the newest 1024 input samples.
#include "measure/ui/Unit3.h"

#include "measure/UnitSpectrum.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : TLiveViewWindow(parent, "Live FFT of Input Signal", 467, 294, &TSpectrum::LiveFftChart,
                      &TSpectrum::ShowLiveFft)
{
}
