// PaintProfile.cpp -- calls Paint of the benchmark's chart a given number of times and
// nothing else, for instruction counts under valgrind --tool=callgrind (which, unlike
// timings, do not depend on the load of the machine):
//   valgrind --tool=callgrind --toggle-collect='TPlotFunction::Paint*' chart_paint_profile 99999 20
#include "ChartOnScreen.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int points = argc > 1 ? std::atoi(argv[1]) : 99999;
    const int paints = argc > 2 ? std::atoi(argv[2]) : 20;
    if (points < 2 || points > 100000 || paints < 1)
        return 2;
    TChartOnScreen screen(points);
    for (int i = 0; i < paints; ++i)
        screen.Chart->Paint();
    return 0;
}
