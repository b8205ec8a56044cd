// PolarPlotHost.h -- what the polar plot tests stand on: a host panel of a given size with
// an initialised plot on it, shown offscreen and painted once. Header-only.
#pragma once

#include "wavefunction/ui/UnitPolarPlot.h"

#include <QApplication>
#include <QWidget>
#include <memory>

struct TPlotHost
{
    explicit TPlotHost(int width, int height)
    {
        host = std::make_unique<QWidget>();
        host->resize(width, height);
        plot = new TPolarPlot(host.get());
        plot->Initialize(host.get());
        plot->CreatePopupMenu();
        plot->SetCapacity(361);
        host->show();
        QApplication::processEvents();
        plot->Paint();
    }
    std::unique_ptr<QWidget> host;
    TPolarPlot* plot = nullptr;
};
