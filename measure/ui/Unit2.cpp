// Unit2.cpp -- TForm2: the Live Image window: the newest 1024 input frames as a time trace.
#include "measure/ui/Unit2.h"

#include "measure/UnitSpectrum.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent)
    : TLiveViewWindow(parent, "Live Image of Input Signal ", 605, 217, &TSpectrum::LiveSignalChart,
                      &TSpectrum::ShowLiveSignal)
{
}
