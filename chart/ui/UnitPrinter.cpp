// UnitPrinter.cpp -- the shared printer object.
#include "chart/ui/UnitPrinter.h"

#include <QPrinter>

QPrinter& Printer()
{
    // Never deleted: a QPrinter torn down after the QApplication (static destruction
    // order) can touch the print system after it is gone.
    static QPrinter* const printer = new QPrinter(QPrinter::ScreenResolution);
    return *printer;
}
