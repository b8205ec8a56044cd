// Unit3.h -- TForm3: the Live FFT window: the FFT of the newest 1024 input samples.
#pragma once

#include "measure/ui/UnitLiveView.h"

/// Fills Spectrum.LiveFftChart through Spectrum.ShowLiveFft.
class TForm3 : public TLiveViewWindow
{
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};

extern TForm3* Form3;
