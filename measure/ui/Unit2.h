// Unit2.h -- TForm2: the Live Image window: the newest 1024 input frames as a time trace.
#pragma once

#include "measure/ui/UnitLiveView.h"

/// Fills Spectrum.LiveSignalChart through Spectrum.ShowLiveSignal.
class TForm2 : public TLiveViewWindow
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

extern TForm2* Form2;
