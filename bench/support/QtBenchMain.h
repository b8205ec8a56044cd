// QtBenchMain.h -- main() body for benchmark programs that paint with Qt: the offscreen
// platform unless the caller chose one, a QApplication for the whole run, then Google
// Benchmark. Header-only (each bench folder builds its own programs).
#pragma once

#include <QApplication>
#include <QtGlobal>
#include <benchmark/benchmark.h>

inline int RunQtBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
